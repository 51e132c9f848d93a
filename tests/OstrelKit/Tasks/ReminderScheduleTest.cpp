/*
 * Checks how reminder plans become timed notices and how a table of notices on disk hands them
 * out. The first two tests are calculation alone: the next fire time from partial date components,
 * then the difference between planned and pending notices. The other two drive NoticeSchedule in a
 * temporary folder and open the same path again to see what really reached the file. The current
 * moment is passed in as a fixed Berlin wall-clock time, so the expected times hold on whichever
 * day the tests run.
 */
#include "OstrelKit/Tasks/ReminderSchedule.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

using namespace ostrel;
using Components = ReminderStore::TriggerComponents;
using ostrel::test::TempFolder;

namespace {

const GregorianCalendar &scheduleCalendar()
{
    // Built on the first call and shared from then on. The fixed zone matters for the UTC text
    // checked below: Berlin is two hours ahead of UTC in June, so 09:00 is written as 07:00Z.
    static const GregorianCalendar cal(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    return cal;
}

Date wallClock(int year, int month, int day, int hour, int minute = 0)
{
    // The result is dereferenced unchecked, so pass a date and time that exist in this calendar.
    return *scheduleCalendar().date(year, month, day, hour, minute);
}

ReminderStore::TaskReminderPlan reminderPlan(const char *task, Components components, bool repeats = false, const char *title = "Pay rent")
{
    // The due date stays at 12 June 09:00 whatever components come in, so plans with different
    // components still carry the same dueAt.
    return {QString::fromLatin1(task), QString::fromLatin1(title), QString::fromLatin1(title), QStringLiteral("9:00 AM"),
            wallClock(2026, 6, 12, 9), components, repeats, std::nullopt};
}

PendingNotice otherNotice(const char *id)
{
    // Components and userInfo keep their defaults, so this notice has a fire time but no rule for
    // finding a next one.
    PendingNotice notice;
    notice.identifier = QString::fromLatin1(id);
    notice.fireAt = wallClock(2026, 6, 11, 9);
    return notice;
}

} // namespace

TEST(ReminderSchedule, NextFireDates)
{
    const Date now = wallClock(2026, 6, 10, 10, 30); // a Wednesday
    const struct {
        const char *name;
        // The order is year, month, day, hour, minute, weekday, and an empty part leaves that unit
        // open. Weekdays count from Sunday as 1, so 2 is Monday and 4 is the Wednesday of now.
        Components components;
        // Empty when no match lies ahead. A match in the current minute counts as past: at 10:30 a
        // daily 10:30 moves to 11 June. A day that the month lacks is passed over and not clamped,
        // so the 31st gives 31 July, not 30 June.
        std::optional<Date> expected;
    } cases[] = {
        {"one-off ahead", {2026, 6, 12, 9, 0, std::nullopt}, wallClock(2026, 6, 12, 9)},
        {"one-off passed", {2026, 6, 10, 10, 0, std::nullopt}, std::nullopt},
        {"daily, later today", {std::nullopt, std::nullopt, std::nullopt, 11, 0, std::nullopt}, wallClock(2026, 6, 10, 11)},
        {"daily, tomorrow", {std::nullopt, std::nullopt, std::nullopt, 9, 15, std::nullopt}, wallClock(2026, 6, 11, 9, 15)},
        {"daily, this very minute is past", {std::nullopt, std::nullopt, std::nullopt, 10, 30, std::nullopt}, wallClock(2026, 6, 11, 10, 30)},
        {"weekly on Monday", {std::nullopt, std::nullopt, std::nullopt, 8, 0, 2}, wallClock(2026, 6, 15, 8)},
        {"weekly today, later", {std::nullopt, std::nullopt, std::nullopt, 18, 0, 4}, wallClock(2026, 6, 10, 18)},
        {"weekly today, passed", {std::nullopt, std::nullopt, std::nullopt, 8, 0, 4}, wallClock(2026, 6, 17, 8)},
        {"monthly on the 5th", {std::nullopt, std::nullopt, 5, 9, 0, std::nullopt}, wallClock(2026, 7, 5, 9)},
        {"monthly on the 31st skips June", {std::nullopt, std::nullopt, 31, 9, 0, std::nullopt}, wallClock(2026, 7, 31, 9)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextFireDate(c.components, now, scheduleCalendar()), c.expected);
    }
}

TEST(ReminderSchedule, ReconcilesPlansWithThePendingTable)
{
    const Date now = wallClock(2026, 6, 10, 10);
    const Components oneOff{2026, 6, 12, 9, 0, std::nullopt};
    const Components daily{std::nullopt, std::nullopt, std::nullopt, 9, 0, std::nullopt};
    // Each key is the notice identifier, "task-due-" and the task's id. The map is sorted by it,
    // and the expected additions below come in that same order.
    const std::map<QString, ReminderStore::TaskReminderPlan> plans{
        {QStringLiteral("task-due-same"), reminderPlan("same", oneOff)},
        {QStringLiteral("task-due-near"), reminderPlan("near", oneOff)},
        {QStringLiteral("task-due-far"), reminderPlan("far", oneOff)},
        {QStringLiteral("task-due-retitled"), reminderPlan("retitled", oneOff, false, "Pay the rent")},
        {QStringLiteral("task-due-repeat"), reminderPlan("repeat", daily, true)},
        {QStringLiteral("task-due-new"), reminderPlan("new", oneOff)},
    };
    // Makes a pending notice the same way a plan is turned into one, so that an entry differs from
    // its plan just by what the arguments change.
    const auto pendingOf = [&](const char *task, Components components, bool repeats, double shift, const char *title = "Pay rent") {
        PendingNotice notice = reminderNotice(reminderPlan(task, components, repeats, title), now, scheduleCalendar());
        notice.fireAt = notice.fireAt->addingSeconds(shift);
        return notice;
    };
    // Nine entries: six task reminders, two snoozes and one unrelated notice. With no plans and no
    // tasks left, the first eight are withdrawn, which is the 8 at the end of this test. "near" is
    // 59 seconds off and counts as in step; "far" is a full minute off and is replaced.
    const std::vector<PendingNotice> pending{
        pendingOf("same", oneOff, false, 0),
        pendingOf("near", oneOff, false, 59),
        pendingOf("far", Components{2026, 6, 12, 9, 1, std::nullopt}, false, 0), // the due time moved a minute
        pendingOf("retitled", oneOff, false, 0),
        pendingOf("repeat", daily, false, 0), // the repeat flag changed
        pendingOf("gone", oneOff, false, 0),
        otherNotice("task-snooze-same"),
        otherNotice("task-snooze-done"),
        otherNotice("capture-problem"),
    };
    // The third argument holds the ids of tasks whose snoozes may stay: "same" keeps its snooze
    // and "done" loses it.
    const ReminderChanges changes = reconcileTaskReminders(pending, plans, {QStringLiteral("same")}, now, scheduleCalendar());
    // Changed reminders are not listed here. "far", "repeat" and "retitled" appear among the
    // additions alone, under the identifier they already had.
    EXPECT_EQ(changes.withdraw, (std::vector<QString>{"task-due-gone", "task-snooze-done"}));
    QStringList added;
    for (const PendingNotice &notice : changes.add)
        added << notice.identifier;
    EXPECT_EQ(added, (QStringList{"task-due-far", "task-due-new", "task-due-repeat", "task-due-retitled"}));
    // Index 1 is "task-due-new", as the identifiers just compared show.
    const PendingNotice &fresh = changes.add[1];
    EXPECT_EQ(fresh.category, QStringLiteral("TASK_DUE"));
    EXPECT_EQ(fresh.fireAt, wallClock(2026, 6, 12, 9));
    EXPECT_EQ(fresh.userInfo, (std::map<QString, QString>{{"dueAt", "2026-06-12T07:00:00Z"}, {"taskID", "new"}}));

    // Everything in step: a second run changes nothing.
    std::vector<PendingNotice> settled;
    for (const auto &[id, p] : plans)
        settled.push_back(reminderNotice(p, now, scheduleCalendar()));
    const ReminderChanges none = reconcileTaskReminders(settled, plans, {}, now, scheduleCalendar());
    EXPECT_TRUE(none.withdraw.empty());
    EXPECT_TRUE(none.add.empty());
    // No tasks at all: every task reminder and snooze goes, other notices stay.
    EXPECT_EQ(reconcileTaskReminders(pending, {}, {}, now, scheduleCalendar()).withdraw.size(), 8u);
}

TEST(ReminderSchedule, TheTableSurvivesRestartsAndFiresRepeatsAgain)
{
    const TempFolder dir(false);
    const Components daily{std::nullopt, std::nullopt, std::nullopt, 9, 0, std::nullopt};
    const Date now = wallClock(2026, 6, 10, 8);
    {
        // The inner block ends this table's life before the next one opens, so the later reads
        // come from the file.
        NoticeSchedule table(dir.path());
        EXPECT_TRUE(table.add({reminderNotice(reminderPlan("repeat", daily, true), now, scheduleCalendar()), otherNotice("task-snooze-x")}));
        // The bits for group and others. None of them may be set, so the file is open to its owner
        // alone.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        EXPECT_FALSE(QFileInfo(dir.file(QString::fromLatin1(NoticeSchedule::fileName))).permissions() & others);
    }
    NoticeSchedule table(dir.path());
    ASSERT_EQ(table.pending().size(), 2u);
    EXPECT_EQ(table.pending()[0].components, daily);
    EXPECT_EQ(table.pending()[0].userInfo.at(QStringLiteral("taskID")), QStringLiteral("repeat"));
    // The daily reminder at 10 June 09:00 comes before the snooze at 11 June 09:00. The fire times
    // are read from the file and need no calendar.
    EXPECT_EQ(table.nextFire(), wallClock(2026, 6, 10, 9));
    EXPECT_TRUE(table.takeDue(wallClock(2026, 6, 10, 8, 59), scheduleCalendar()).empty());

    // The program was off for two days: the repeat fires once and moves on; the snooze fires and goes.
    const auto due = table.takeDue(wallClock(2026, 6, 12, 10), scheduleCalendar());
    ASSERT_EQ(due.size(), 2u);
    // Reading the file anew shows that takeDue had already saved the table when it returned; a
    // restart right after it would not fire the snooze again.
    EXPECT_EQ(NoticeSchedule(dir.path()).pending().size(), 1u);
    // The 09:00 times of 10, 11 and 12 June give one firing together. The next is counted from the
    // moment of the call, 12 June 10:00, hence 13 June.
    EXPECT_EQ(NoticeSchedule(dir.path()).nextFire(), wallClock(2026, 6, 13, 9));
    EXPECT_EQ(table.removeWithPrefixes({QStringLiteral("task-due-")}), std::vector<QString>{"task-due-repeat"});
    EXPECT_TRUE(NoticeSchedule(dir.path()).pending().empty());

    // A damaged table is kept aside, not overwritten.
    QFile file(dir.file(QString::fromLatin1(NoticeSchedule::fileName)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    // Closing writes out the buffered bytes, so the table opened next sees the damaged text.
    file.close();
    NoticeSchedule damaged(dir.path());
    EXPECT_TRUE(damaged.pending().empty());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("pending-notices.json.corrupt-*")}).size(), 1);
}

// A large table read back at start holds each repeated text (category, keys, time of day) once
// and no spare room, and still reads back every field.
TEST(ReminderSchedule, ATableReadBackHoldsRepeatedTextsOnce)
{
    const TempFolder dir(false);
    const Components once{2026, 6, 12, 9, 0, std::nullopt};
    const Date now = wallClock(2026, 6, 10, 8);
    std::vector<PendingNotice> notices;
    for (int i = 0; i < 300; ++i)
        notices.push_back(reminderNotice(reminderPlan(("t" + std::to_string(i)).c_str(), once), now, scheduleCalendar()));
    // Added last, so the snooze has index 300 and read[299] below is the task t299.
    notices.push_back(otherNotice("task-snooze-x"));
    {
        NoticeSchedule table(dir.path());
        ASSERT_TRUE(table.add(notices));
        EXPECT_EQ(table.pending().capacity(), notices.size());
    }
    const NoticeSchedule table(dir.path());
    const auto &read = table.pending();
    // Compares whole notices, so sharing texts must not cost or change a field.
    ASSERT_EQ(read, notices);
    EXPECT_EQ(read.capacity(), read.size());
    const PendingNotice &first = read.front();
    const PendingNotice &last = read[299];
    // Equal texts could still be separate copies. isSharedWith asks whether both strings use one
    // buffer, which is what the memory saving rests on.
    EXPECT_TRUE(last.category.isSharedWith(first.category));
    EXPECT_TRUE(last.body.isSharedWith(first.body));
    EXPECT_TRUE(last.title.isSharedWith(first.title));
    EXPECT_FALSE(last.identifier.isSharedWith(first.identifier));
    ASSERT_EQ(first.userInfo.size(), 2u);
    // Both maps are sorted by key, so stepping the two iterators together pairs dueAt with dueAt
    // and taskID with taskID.
    for (auto a = first.userInfo.begin(), b = last.userInfo.begin(); a != first.userInfo.end(); ++a, ++b)
        EXPECT_TRUE(a->first.isSharedWith(b->first)) << a->first.toStdString();
    EXPECT_EQ(last.userInfo.at(QStringLiteral("taskID")), QStringLiteral("t299"));

    // Every one still fires on time with its own texts, and the table written after it reads empty.
    NoticeSchedule firing(dir.path());
    EXPECT_TRUE(firing.takeDue(wallClock(2026, 6, 12, 8, 59), scheduleCalendar()).size() == 1u) << "only the snooze";
    // A notice is due at its exact fire time: at 08:59 the 300 reminders were held back, at 09:00
    // they are handed out, in table order.
    const auto due = firing.takeDue(wallClock(2026, 6, 12, 9), scheduleCalendar());
    ASSERT_EQ(due.size(), 300u);
    EXPECT_EQ(due[299].identifier, QStringLiteral("task-due-t299"));
    EXPECT_EQ(due[299].title, QStringLiteral("Pay rent"));
    EXPECT_TRUE(NoticeSchedule(dir.path()).pending().empty());
}
