// The overlay of pending schedule edits: record, settle, roll back and the read marks that decide
// which settled edits a late read still gets.

#include "Ostrel/CalendarBoard/Tasks/TaskScheduleDisplay.h"
#include "TaskFixtures.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Records field patches for the task "t" in a TaskScheduleDisplay and checks how its overlay
// changes a list of tasks. A successful record returns a revision number, which settle and
// rollback take to name that edit. Passing the list through applied lays the edits over it:
// without a read mark only pending edits count, while a mark also brings in edits that settled too
// late for that read. Rolling back returns field keys, and restore uses them to put the old values
// into a list that is already shown.
OpFields fields(std::initializer_list<std::pair<const char *, OpFields>> entries)
{
    OpFields out = OpFields::object();
    for (const auto &[key, value] : entries)
        out[key] = value;
    return out;
}

TaskOut dueTask()
{
    TaskOut t = task("t");
    t.dueAt = at(2026, 3, 10, 9);
    t.recurrence = QStringLiteral("FREQ=DAILY");
    return t;
}

} // namespace

TEST(TaskScheduleDisplay, RecordsOnlyScheduleFields)
{
    TaskScheduleDisplay display;
    const Date now = at(2026, 3, 10, 12);
    // Neither key belongs to the schedule, so record returns nothing and uses up no revision; the
    // next patch therefore gets 1.
    EXPECT_FALSE(display.record(QStringLiteral("t"), fields({{"title", "New"}, {"priority", 2}}), now));
    EXPECT_EQ(display.revision(), 0);

    // A date that does not parse gives no edit; the completion in the same patch still records.
    EXPECT_EQ(display.record(QStringLiteral("t"), fields({{"due_at", "not a date"}, {"done", true}}), now), 1);
    const TaskOut shown = display.applied({dueTask()}, std::nullopt).front();
    EXPECT_EQ(shown.dueAt, dueTask().dueAt);
    EXPECT_TRUE(shown.done);
    EXPECT_EQ(shown.doneAt, now);
    // The raw form is UTC with milliseconds: noon from at() is written as 11:00Z.
    EXPECT_EQ(shown.doneAtRaw, QStringLiteral("2026-03-10T11:00:00.000Z"));

    display.record(QStringLiteral("t"), fields({{"done", false}, {"due_at", nullptr}, {"recurrence", ""}}), now);
    // Laid over the completed task rather than a fresh one, so the cleared completion time and due
    // date can be seen to go.
    const TaskOut reopened = display.applied({shown}, std::nullopt).front();
    EXPECT_FALSE(reopened.done);
    EXPECT_FALSE(reopened.doneAt);
    EXPECT_TRUE(reopened.doneAtRaw.isEmpty());
    EXPECT_FALSE(reopened.dueAt) << "null clears";
    EXPECT_EQ(reopened.recurrence, QString()) << "an empty rule is kept as given";
}

TEST(TaskScheduleDisplay, ReadMarksDecideWhatALateReadGets)
{
    TaskScheduleDisplay display;
    const Date now = at(2026, 3, 10, 12);
    const TaskOut fromService = dueTask();
    const std::int64_t r1 = *display.record(QStringLiteral("t"), fields({{"due_at", nullptr}}), now);

    // The order matters: this mark is taken between record and settle, the other one after settle.
    const TaskScheduleDisplay::ReadMark whilePending = display.readMark();
    display.settle(QStringLiteral("t"), r1);
    const TaskScheduleDisplay::ReadMark afterSettle = display.readMark();

    EXPECT_FALSE(display.applied({fromService}, whilePending).front().dueAt) << "started while pending";
    EXPECT_TRUE(display.applied({fromService}, afterSettle).front().dueAt) << "started after settling";
    EXPECT_TRUE(display.applied({fromService}, std::nullopt).front().dueAt) << "no mark: only pending parts";

    // Recorded after the read started: laid over although the mark never saw it pending.
    const std::int64_t r2 = *display.record(QStringLiteral("t"), fields({{"defer_until", "2026-03-12T08:00:00Z"}}), now);
    display.settle(QStringLiteral("t"), r2);
    EXPECT_TRUE(display.applied({fromService}, afterSettle).front().deferUntil);
}

TEST(TaskScheduleDisplay, ALaterEditKeepsItsFieldThroughTheEarlierOnesSettleAndRollback)
{
    TaskScheduleDisplay display;
    const Date now = at(2026, 3, 10, 12);
    const std::int64_t r1 = *display.record(QStringLiteral("t"), fields({{"due_at", "2026-03-11T08:00:00Z"}}), now);
    display.record(QStringLiteral("t"), fields({{"due_at", "2026-03-12T08:00:00Z"}}), now);
    display.settle(QStringLiteral("t"), r1);
    // 08:00Z on the 12th is 09:00 here; settling the first edit must not uncover its date, the
    // 11th.
    EXPECT_EQ(display.applied({dueTask()}, std::nullopt).front().dueAt, at(2026, 3, 12, 9)) << "revision 2 is pending";
    // The due date now belongs to the second edit, so no key comes back and a caller would restore
    // nothing over the newer date.
    EXPECT_TRUE(display.rollback(QStringLiteral("t"), r1).isEmpty());
}

TEST(TaskScheduleDisplay, RollbackRestoresExactlyThatPatchsFields)
{
    TaskScheduleDisplay display;
    const Date now = at(2026, 3, 10, 12);
    const TaskOut before = dueTask();
    TaskOut other = task("other");
    // A date of its own shows whether restore touches a task other than the one rolled back.
    other.dueAt = at(2026, 1, 1, 9);
    const std::int64_t r = *display.record(QStringLiteral("t"), fields({{"due_at", nullptr}, {"done", true}}), now);
    std::vector<TaskOut> shown = display.applied({before, other}, std::nullopt);
    // Stands for a change made while the edit was pending; restoring the whole old task would lose
    // it.
    shown[0].title = QStringLiteral("Renamed meanwhile");

    const QSet<QString> keys = display.rollback(QStringLiteral("t"), r);
    EXPECT_EQ(keys, (QSet<QString>{QStringLiteral("due_at"), QStringLiteral("done")}));
    const std::vector<TaskOut> restored = TaskScheduleDisplay::restore(shown, before, keys);
    EXPECT_EQ(restored[0].dueAt, before.dueAt);
    EXPECT_FALSE(restored[0].done);
    EXPECT_EQ(restored[0].title, QStringLiteral("Renamed meanwhile"));
    EXPECT_EQ(restored[1], other);
    EXPECT_EQ(display.applied({before}, std::nullopt).front(), before) << "nothing of it is laid over any more";
}
