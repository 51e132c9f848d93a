/*
 * Checks how reminder settings are worded, how they persist in a JSON file, and which
 * notifications they yield for a set of tasks. The persistence tests work on a temporary folder
 * and open a second store on it to tell what reached the disk from what is only held in memory.
 * The planning tests need no folder: they pass tasks, a lookup for settings, a fixed moment and a
 * calendar to a static function, so results do not depend on the real clock. The last test carries
 * a plan one step further, to the instant it fires.
 */
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Tasks/ReminderSchedule.h"
#include "OstrelKit/Tasks/TaskReminder.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QFile>
#include <QtCore/QDir>
#include <gtest/gtest.h>

using namespace ostrel;
using ostrel::test::TempFolder;

namespace {

// A file that cannot be opened reads as empty, which still differs from the "{}" of a store
// without entries.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(TaskReminder, Texts)
{
    // The largest unit that divides the lead evenly wins: 120 gives 2 hours, but 90 stays in
    // minutes and 2160 stays at 36 hours, being a day and a half. Zero and negative leads both
    // read as the due time.
    const std::pair<std::int64_t, const char *> leads[] = {{0, "At due time"},        {-5, "At due time"},     {5, "5 min before"},
                                                           {60, "1 hour before"},     {1440, "1 day before"},  {90, "90 min before"},
                                                           {120, "2 hours before"},   {2160, "36 hours before"}, {2880, "2 days before"}};
    for (const auto &[m, text] : leads)
        EXPECT_EQ(TaskReminder::leadTitle(m), QString::fromLatin1(text)) << m;
    EXPECT_EQ((TaskReminder{60, TaskReminder::Repeat::weekly, false}).summary(), QStringLiteral("1 hour before \u00B7 weekly"));
    // Muting hides the lead and the repeat rule, though both are still set.
    EXPECT_EQ((TaskReminder{60, TaskReminder::Repeat::weekly, true}).summary(), QStringLiteral("No reminder"));
    EXPECT_EQ(TaskReminder::title(TaskReminder::Repeat::none), QStringLiteral("Never"));
}

TEST(ReminderStore, StoresMovesPrunesAndKeepsGoodEntries)
{
    TempFolder dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("task-reminders.json"));
    {
        ReminderStore store(dir.path());
        store.setReminder(std::nullopt, QStringLiteral("none"));
        EXPECT_EQ(fileBytes(file), QByteArray("{}"));  // written even when nothing changed
        store.setReminder(TaskReminder{30, TaskReminder::Repeat::daily, false}, QStringLiteral("a"));
        store.setReminder(TaskReminder{10, TaskReminder::Repeat::none, true}, QStringLiteral("b"));
        store.setReminder(TaskReminder{}, QStringLiteral("b"));  // the default removes the entry
        EXPECT_FALSE(store.reminder(QStringLiteral("b")));
        store.moveReminder(QStringLiteral("a"), QStringLiteral("a2"));
        EXPECT_EQ(store.reminder(QStringLiteral("a2"))->leadMinutes, 30);
        // Neither moving an id without an entry nor pruning with the one stored id in the keep
        // list may alter the file, so its bytes are compared around both calls.
        const QByteArray before = fileBytes(file);
        store.moveReminder(QStringLiteral("nothing"), QStringLiteral("x"));
        store.prune({QStringLiteral("a2")});
        EXPECT_EQ(fileBytes(file), before);
    }
    {
        // The first store is gone by now, so what this one returns must come from the file, under
        // the new id.
        ReminderStore reread(dir.path());
        EXPECT_EQ(reread.reminder(QStringLiteral("a2")), (TaskReminder{30, TaskReminder::Repeat::daily, false}));
        reread.reset();
        EXPECT_FALSE(reread.reminder(QStringLiteral("a2")));
        reread.prune({});
    }

    // One entry without "muted" and one with an unknown rule: the other entries still load.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"({"good":{"leadMinutes":5,"repeatRule":"weekly","muted":false},"bad":{"leadMinutes":5,"repeatRule":"none"},)"
            R"("odd":{"leadMinutes":5,"repeatRule":"hourly","muted":false}})");
    // Closing flushes the buffered bytes; the store created next would otherwise read an
    // incomplete file.
    f.close();
    ReminderStore damaged(dir.path());
    EXPECT_EQ(damaged.reminder(QStringLiteral("good"))->repeatRule, TaskReminder::Repeat::weekly);
    EXPECT_FALSE(damaged.reminder(QStringLiteral("bad")));

    // A file that is no JSON at all is moved aside, never overwritten.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{{{ not json");
    f.close();
    ReminderStore broken(dir.path());
    EXPECT_FALSE(broken.reminder(QStringLiteral("good")));
    broken.setReminder(TaskReminder{5, TaskReminder::Repeat::none, false}, QStringLiteral("new"));
    // The suffix after "corrupt-" varies, hence the wildcard. Exactly one match is required before
    // first() is called, as that needs a non-empty list.
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("task-reminders.json.corrupt-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(fileBytes(QDir(dir.path()).filePath(aside.first())), QByteArray("{{{ not json"));
}

// A reminder that could not be written still holds for this run, and the failure is logged.
TEST(ReminderStore, AnUnwrittenReminderStaysForThisRunAndIsLogged)
{
    TempFolder dir(false);
    ReminderStore store(dir.path());
    // Static, because a message handler is a plain function pointer and the lambda may capture
    // nothing. Being static, the list also outlives the test, so it is cleared before use.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg)
            warnings << text;
    });
    // Fails only the step named "rename". Comparing through string_view compares the text, not the
    // pointers.
    AtomicFileFaults::set([](const char *step, const QString &) { return std::string_view(step) == "rename"; });
    store.setReminder(TaskReminder{5, TaskReminder::Repeat::none, false}, QStringLiteral("t1"));
    // The fault and the message handler are both global, so they are undone before the first
    // ASSERT, which could leave the test early.
    AtomicFileFaults::clear();
    qInstallMessageHandler(previous);
    ASSERT_TRUE(store.reminder(QStringLiteral("t1")));
    // A fresh store on the same folder finds nothing: the reminder lives only in the first store's
    // memory.
    EXPECT_FALSE(ReminderStore(dir.path()).reminder(QStringLiteral("t1")));
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(warnings.first().startsWith(QLatin1String("Task reminder settings could not be written:")));
}

TEST(ReminderStore, Plans)
{
    const GregorianCalendar cal(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    const Date now = *cal.date(2026, 6, 10, 10);
    const auto task = [](const char *id, std::optional<Date> due, bool done = false, const char *title = "Task") {
        TaskOut t;
        t.id = QString::fromLatin1(id);
        t.dueAt = due;
        t.done = done;
        t.title = QString::fromLatin1(title);
        return t;
    };
    // With now at 10:00, two hours ahead is 12:00. "daily" was due yesterday at 10:00 and "past"
    // ten minutes ago; only the former has a repeat to keep it alive.
    const std::vector<TaskOut> tasks{task("plain", now.addingSeconds(7200)),     task("lead", now.addingSeconds(7200)),
                                     task("past", now.addingSeconds(-600)),      task("muted", now.addingSeconds(7200)),
                                     task("done", now.addingSeconds(7200), true), task("nodue", std::nullopt),
                                     task("daily", now.addingSeconds(-86400)),   task("day", *cal.date(2026, 6, 12, 9), false, "")};
    const std::map<QString, TaskReminder> settings{
        {QStringLiteral("lead"), {60, TaskReminder::Repeat::none, false}},
        {QStringLiteral("muted"), {0, TaskReminder::Repeat::none, true}},
        {QStringLiteral("daily"), {0, TaskReminder::Repeat::daily, false}},
        {QStringLiteral("day"), {1440, TaskReminder::Repeat::none, false}},
    };
    const auto plans = ReminderStore::plans(
        tasks,
        [&](const QString &id) -> std::optional<TaskReminder> {
            // Tasks without an entry, such as "plain", get nullopt and are still planned, at their
            // due time.
            const auto it = settings.find(id);
            return it == settings.end() ? std::nullopt : std::optional<TaskReminder>(it->second);
        },
        now, cal);
    QStringList ids;
    for (const auto &entry : plans)
        ids << entry.first;
    // The past, muted, done and undated tasks drop out. The comparison includes order, which is by
    // key.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("task-due-daily"), QStringLiteral("task-due-day"), QStringLiteral("task-due-lead"),
                                QStringLiteral("task-due-plain")}));
    const auto &plain = plans.at(QStringLiteral("task-due-plain"));
    EXPECT_EQ(plain.body, QStringLiteral("12:00\u202fPM"));
    EXPECT_EQ(plain.components, (ReminderStore::TriggerComponents{2026, 6, 10, 12, 0, std::nullopt}));
    EXPECT_FALSE(plain.repeats);
    EXPECT_EQ(plans.at(QStringLiteral("task-due-lead")).body, QStringLiteral("Due 12:00\u202fPM"));
    const auto &daily = plans.at(QStringLiteral("task-due-daily"));
    EXPECT_TRUE(daily.repeats);
    // Only hour and minute are set, so the trigger matches 10:00 on any day; a one-off also pins
    // year, month and day.
    EXPECT_EQ(daily.components, (ReminderStore::TriggerComponents{std::nullopt, std::nullopt, std::nullopt, 10, 0, std::nullopt}));
    EXPECT_TRUE(daily.body.endsWith(QStringLiteral(" \u00B7 repeats daily until done")));
    const auto &day = plans.at(QStringLiteral("task-due-day"));
    // An empty task title falls back to a general heading, while taskTitle stays empty.
    EXPECT_EQ(day.title, QStringLiteral("Task due"));
    EXPECT_TRUE(day.taskTitle.isEmpty());
    // A due moment on another day carries its date; "lead", due today, shows the time alone.
    EXPECT_EQ(day.body, QStringLiteral("Due Jun 12, 9:00\u202fAM"));
}

// The night the clocks go back, 02:00 to 03:00 comes twice: a reminder due in the second of them
// fires at its instant, neither an hour early (planned before the change) nor never (after it).
TEST(ReminderStore, AOneOffInTheRepeatedHourFiresAtItsInstant)
{
    const GregorianCalendar cal(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    const auto utc = [](int day, int hour, int minute, int second = 0) {
        return Date::fromQDateTime(QDateTime(QDate(2026, 10, day), QTime(hour, minute, second), Qt::UTC));
    };
    const Date due = utc(25, 1, 1);   // 02:01 CET, the second 02:01 of the night
    TaskOut task;
    task.id = QStringLiteral("parcel");
    task.title = QStringLiteral("Pick up the parcel");
    task.dueAt = due;
    // The first 02:01 is 00:01 UTC, the second 01:01 UTC. At the earlier moment both lie ahead,
    // and matching the wall clock alone could pick the first; at the later one the first has
    // passed and the due moment is 63 seconds away.
    for (const Date now : {utc(24, 23, 30), utc(25, 0, 59, 57)}) {   // 01:30 and 02:59:57 summer time
        const auto plans = ReminderStore::plans({task}, [](const QString &) { return std::optional<TaskReminder>(); }, now, cal);
        ASSERT_EQ(plans.size(), 1u);
        EXPECT_EQ(reminderNotice(plans.begin()->second, now, cal).fireAt, std::optional<Date>(due))
            << now.toQDateTime().toString(Qt::ISODate).toStdString();
    }
}
