// The task panel's scope, search and filters, the projection's reuse and expiry, the rows' list
// names and labels, the read-freshness record and the drag context shared by panel and calendar.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskDragContext.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPerformance.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace panel_rules_test {

// Checks the rules behind the task panel without building the panel: which tasks a scope, search
// and filters keep, when projected rows are reused, and the small records for names, labels, read
// freshness and a drag. Moments are passed in and made from this one UTC calendar, so the clock
// and zone of the machine play no part. The projection tests follow one path: setRecords hands
// over tasks and sessions, evaluate makes the rows, and rebuilds() and expires() tell whether they
// were reused and until when. The longer evaluate takes the records and projects them in one call.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));   // weeks from Monday

// A moment in June 2026. Hour and minute default to midnight, so d(11) is also the end of the
// 10th, which the expiry checks rely on.
Date d(int day, int hour = 0, int minute = 0)
{
    return at(cal, 2026, 6, day, hour, minute);   // June 2026: the 8th is a Monday
}

// The tasks' ids, from a list or the projection's rows.
template <typename Tasks>
QStringList ids(const Tasks &tasks)
{
    // Order is kept, so comparing with a list checks the order of the rows as well as which ones
    // are there.
    QStringList out;
    for (const TaskOut &t : tasks)
        out << t.id;
    return out;
}

// Tasks fall in list 1 unless told otherwise, so one given list 2 is enough to test a list scope.
TaskOut titled(QString id, QString title, std::optional<Date> due = std::nullopt, std::int64_t list = 1)
{
    TaskOut t = task(std::move(id), due);
    t.title = std::move(title);
    t.listID = list;
    return t;
}

TEST(TasksInScope, ScopesKeepOrderAndSkipDoneTasks)
{
    // Wednesday noon: the due dates and sessions below are early, running, over or ahead relative
    // to this.
    const Date now = d(10, 12);
    // Due yesterday but put off until tomorrow at 9:00, so its two dates disagree about today.
    TaskOut deferred = titled(QStringLiteral("deferred"), QStringLiteral("x"), d(9));
    deferred.deferUntil = d(11, 9);
    const std::vector<TaskOut> tasks{titled(QStringLiteral("done"), QStringLiteral("x"), d(10, 0, 10)),
                                     titled(QStringLiteral("due-early"), QStringLiteral("x"), d(10, 0, 10), 2),
                                     titled(QStringLiteral("due-next"), QStringLiteral("x"), d(11, 0, 10)),
                                     titled(QStringLiteral("ended"), QStringLiteral("x")),
                                     titled(QStringLiteral("running"), QStringLiteral("x")),
                                     titled(QStringLiteral("overnight"), QStringLiteral("x")),
                                     deferred,
                                     titled(QStringLiteral("overdue"), QStringLiteral("x"), d(3))};
    // Done but otherwise like due-early, with the same due time, and also named in followUps: only
    // the done flag can keep it out of the scopes below.
    std::vector<TaskOut> withDone = tasks;
    withDone[0].done = true;
    // At noon s1 is over, s2 is running, s3 starts today and ends after midnight, and s4 lies
    // ahead but is cancelled.
    const std::vector<WorkSessionOut> sessions{
        session(QStringLiteral("s1"), QStringLiteral("ended"), d(10, 10), d(10, 11)),
        session(QStringLiteral("s2"), QStringLiteral("running"), d(10, 11), d(10, 13)),
        session(QStringLiteral("s3"), QStringLiteral("overnight"), d(10, 23), d(11, 1)),
        session(QStringLiteral("s4"), QStringLiteral("due-next"), d(10, 14), d(10, 15), QStringLiteral("cancelled"))};
    const QSet<QString> followUps{QStringLiteral("ended"), QStringLiteral("done")};
    const auto run = [&](CalendarTaskScope scope, const QSet<QString> &series = {}) {
        return ids(tasksInScope(withDone, scope, QString(), sessions, series, now, cal));
    };
    // Eight tasks less the done one.
    EXPECT_EQ(run({CalendarTaskScope::All{}}).size(), 7);
    // Only running and overnight have a session that still counts. One that has ended or was
    // cancelled leaves its task unscheduled, and so does a due date alone.
    EXPECT_EQ(run({CalendarTaskScope::Unscheduled{}}),
              (QStringList{"due-early", "due-next", "ended", "deferred", "overdue"}));
    // The day is compared, not the distance in time: 23:30 on the 10th finds the task due at 0:10
    // that day, and not the one due 40 minutes later at 0:10 on the 11th.
    EXPECT_EQ(run({CalendarTaskScope::Due{d(10, 23, 30)}}), QStringList{"due-early"});
    EXPECT_EQ(run({CalendarTaskScope::List{2}}), QStringList{"due-early"});
    // The set of follow-up ids picks the tasks here; "done" is in the set and still left out.
    EXPECT_EQ(run({CalendarTaskScope::Series{QStringLiteral("any")}}, followUps), QStringList{"ended"});
    // An empty set means no follow-ups, not that every task passes.
    EXPECT_TRUE(run({CalendarTaskScope::Series{QStringLiteral("any")}}, {}).isEmpty());
    // A task can be today's through its session as well as its due date: overnight has no due date
    // and gets in by its 23:00 start, while overdue still counts a week after the 3rd.
    const QStringList today = run({CalendarTaskScope::Today{}});
    EXPECT_TRUE(today.contains("overnight"));
    EXPECT_TRUE(today.contains("overdue"));
    EXPECT_TRUE(today.contains("due-early"));
    EXPECT_FALSE(today.contains("deferred"));   // the start date decides over a past due date
    EXPECT_FALSE(today.contains("done"));
}

TEST(TasksInScope, SearchFoldsCaseAndAccentsAndListsSkipMeetings)
{
    // The accents stand in a title and the capitals in another, so "cafe" finds both only if case
    // and accents are folded.
    const std::vector<TaskOut> tasks{titled(QStringLiteral("a"), QStringLiteral("Réunion Café")),
                                     titled(QStringLiteral("b"), QStringLiteral("Budget")),
                                     titled(QStringLiteral("c"), QStringLiteral("CAFE order"))};
    const auto search = [&](const char *query) {
        return ids(tasksInScope(tasks, {CalendarTaskScope::All{}}, QString::fromUtf8(query), {}, {}, d(10), cal));
    };
    EXPECT_EQ(search("cafe"), (QStringList{"a", "c"}));
    // A search of nothing but white space counts as no search and keeps every task.
    EXPECT_EQ(search("  \n "), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(search("reunion"), QStringList{"a"});
    EXPECT_TRUE(search("zzz").isEmpty());

    TaskListOut plain, other, meetings;
    plain.id = 1;
    other.id = 2;
    other.systemKey = QStringLiteral("inbox");
    meetings.id = 3;
    meetings.systemKey = QStringLiteral("from_meetings");
    // Only the from_meetings key takes a list out; the inbox has a system key too and stays.
    const auto kept = excludingFromMeetings({plain, other, meetings});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].id, 2);
}

TEST(CalendarTaskProjection, ReusesUntilAnInputOrABoundaryChanges)
{
    std::vector<TaskOut> tasks{titled(QStringLiteral("busy"), QStringLiteral("Busy")),
                               titled(QStringLiteral("free"), QStringLiteral("Free"))};
    // Runs from 13:00 to 14:00; the end is the moment that matters, as the filter drops the task
    // until then.
    const std::vector<WorkSessionOut> sessions{session(QStringLiteral("s"), QStringLiteral("busy"), d(10, 13), d(10, 14))};
    const std::optional<QString> owner = QStringLiteral("scope");
    CalendarTaskFilters noTime;
    noTime.noUpcomingTime = true;
    CalendarTaskProjection projection;
    const CalendarTaskScope all{CalendarTaskScope::All{}};

    EXPECT_EQ(ids(projection.evaluate(tasks, sessions, all, QString(), {}, noTime, owner, d(10, 13), cal)), QStringList{"free"});
    // The rows hold until the first moment they could differ, here the end of the running session.
    EXPECT_EQ(projection.expires(), d(10, 14));
    EXPECT_EQ(ids(projection.evaluate(tasks, sessions, all, QStringLiteral(" \n"), {}, noTime, owner, d(10, 13, 59), cal)),
              QStringList{"free"});
    // One build for both calls: 13:59 is before the expiry, and a search of white space equals the
    // empty one.
    EXPECT_EQ(projection.rebuilds(), 1);
    // The session has ended: the filter no longer drops its task.
    EXPECT_EQ(ids(projection.evaluate(tasks, sessions, all, QString(), {}, noTime, owner, d(10, 14), cal)),
              (QStringList{"busy", "free"}));
    // With no session ahead the next boundary is midnight, where the day changes.
    EXPECT_EQ(projection.expires(), d(11));
    EXPECT_EQ(projection.rebuilds(), 2);
    // The clock went back: rebuilt though the key is equal, the session counting again.
    EXPECT_EQ(ids(projection.evaluate(tasks, sessions, all, QString(), {}, noTime, owner, d(10, 13, 30), cal)), QStringList{"free"});
    EXPECT_EQ(projection.rebuilds(), 3);
    // Typing over the same sessions: still without the task that has time ahead.
    EXPECT_EQ(ids(projection.evaluate(tasks, sessions, all, QStringLiteral("u"), {}, noTime, owner, d(10, 13, 40), cal)), QStringList{});
    EXPECT_EQ(ids(projection.evaluate(tasks, sessions, all, QString(), {}, noTime, owner, d(10, 13, 45), cal)), QStringList{"free"});
    // The search "u" and the return to the empty one each rebuilt, 3 + 2 = 5: going back to an
    // earlier search does not find its old rows kept.
    EXPECT_EQ(projection.rebuilds(), 5);
    // A changed task, owner or query rebuilds; rows keep the given order.
    tasks[1].title = QStringLiteral("Freer");
    EXPECT_EQ(ids(projection.evaluate(tasks, sessions, all, QStringLiteral("FREER"), {}, {}, owner, d(10, 15), cal)),
              QStringList{"free"});
    // Only the owner differs from the call before, so of the two rebuilds since 5 this one is the
    // owner's alone.
    projection.evaluate(tasks, sessions, all, QStringLiteral("FREER"), {}, {}, std::nullopt, d(10, 15), cal);
    EXPECT_EQ(projection.rebuilds(), 7);
}

// The rows point into the tasks they were made from: those stay readable after the holder's
// list is given new records (and its own copy is gone) until the next projection, which reads
// the new ones.
TEST(CalendarTaskProjection, RowsReadTheTasksTheyWereMadeFromUntilTheNextProjection)
{
    const CalendarTaskScope all{CalendarTaskScope::All{}};
    const std::optional<QString> owner = QStringLiteral("scope");
    CalendarTaskProjection projection;
    auto board = std::make_shared<const std::vector<TaskOut>>(
        std::vector<TaskOut>{titled(QStringLiteral("a"), QStringLiteral("Budget plan")), titled(QStringLiteral("b"), QStringLiteral("Trip"))});
    projection.setRecords(board, {});
    const CalendarTaskRows &rows = projection.evaluate(all, QString(), {}, {}, owner, d(10, 9), cal);
    ASSERT_EQ(rows.size(), 2u);

    // Copied while board still holds the list, since the next lines change the title and let the
    // list go.
    std::vector<TaskOut> edited = *board;
    edited[0].title = QStringLiteral("Budget draft");
    // The test gives up its own hold, so from here the old tasks are alive only through the
    // projection.
    board.reset();
    // New records do not touch the rows already made: result() below must still read the old
    // titles.
    projection.setRecords(std::make_shared<const std::vector<TaskOut>>(std::move(edited)), {});
    ASSERT_EQ(projection.result().size(), 2u);
    EXPECT_EQ(projection.result()[0].title, QStringLiteral("Budget plan")) << "the rows as they were made";
    EXPECT_EQ(projection.result()[1].title, QStringLiteral("Trip"));

    // This evaluation moves the rows to the new records, so the search finds "Budget draft";
    // "Trip" does not match and one row is left.
    const CalendarTaskRows &next = projection.evaluate(all, QStringLiteral("budget"), {}, {}, owner, d(10, 9), cal);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].title, QStringLiteral("Budget draft"));
}

// Content is handed over once and keystrokes project the held records; any change of a task or
// a session given later is what the next keystroke sees, and the same content changes nothing.
TEST(CalendarTaskProjection, KeystrokesProjectTheHeldRecordsUntilNewContentArrives)
{
    std::vector<TaskOut> tasks{titled(QStringLiteral("a"), QStringLiteral("Budget plan")),
                               titled(QStringLiteral("b"), QStringLiteral("Budget review"))};
    std::vector<WorkSessionOut> sessions;
    CalendarTaskFilters noTime;
    noTime.noUpcomingTime = true;
    const CalendarTaskScope all{CalendarTaskScope::All{}};
    const std::optional<QString> owner = QStringLiteral("scope");
    CalendarTaskProjection projection;
    // True means the content differs from what was held, so the next evaluation has something new
    // to read.
    EXPECT_TRUE(projection.setRecords(tasks, sessions));
    EXPECT_EQ(ids(projection.evaluate(all, QStringLiteral("bud"), {}, noTime, owner, d(10, 9), cal)), (QStringList{"a", "b"}));
    EXPECT_EQ(ids(projection.evaluate(all, QStringLiteral("budget r"), {}, noTime, owner, d(10, 9), cal)), QStringList{"b"});
    EXPECT_FALSE(projection.setRecords(tasks, sessions)) << "the same content";
    // Taken after the refused records, so that the next comparison measures the evaluation alone.
    const int rebuilds = projection.rebuilds();
    EXPECT_EQ(ids(projection.evaluate(all, QStringLiteral("budget r"), {}, noTime, owner, d(10, 9), cal)), QStringList{"b"});
    EXPECT_EQ(projection.rebuilds(), rebuilds) << "nothing changed: the rows are reused";

    // A field other than the title, and a session with time ahead, each reach the next keystroke.
    tasks[0].done = true;
    EXPECT_TRUE(projection.setRecords(tasks, sessions));
    EXPECT_EQ(ids(projection.evaluate(all, QStringLiteral("bud"), {}, noTime, owner, d(10, 9), cal)), QStringList{"b"});
    // With task a open again and b given a session from 13:00 to 14:00, the answer turns from b to
    // a. Reading either the old tasks or the old sessions would give another list.
    tasks[0].done = false;
    sessions = {session(QStringLiteral("s"), QStringLiteral("b"), d(10, 13), d(10, 14))};
    EXPECT_TRUE(projection.setRecords(tasks, sessions));
    EXPECT_EQ(ids(projection.evaluate(all, QStringLiteral("bud"), {}, noTime, owner, d(10, 9), cal)), QStringList{"a"});
    // The new session also moves the expiry, to its end at 14:00 instead of midnight.
    EXPECT_EQ(projection.expires(), d(10, 14));
}

// Records handed over (the panel keeps no copy of its own) are searched like copied ones: the
// titles are folded from the records kept, the same content changes nothing, and a changed
// title reaches the next keystroke.
TEST(CalendarTaskProjection, HandedOverRecordsAreSearchedLikeCopiedOnes)
{
    // Returns a temporary, so setRecords is given a list it may take over rather than one the
    // caller keeps.
    const auto tasks = [](const QString &secondTitle) {
        return std::vector<TaskOut>{titled(QStringLiteral("a"), QStringLiteral("Budget plan")),
                                    titled(QStringLiteral("b"), secondTitle)};
    };
    const std::vector<WorkSessionOut> sessions;
    CalendarTaskFilters noTime;
    noTime.noUpcomingTime = true;
    const CalendarTaskScope all{CalendarTaskScope::All{}};
    const std::optional<QString> owner = QStringLiteral("scope");
    CalendarTaskProjection projection;
    EXPECT_TRUE(projection.setRecords(tasks(QStringLiteral("Budget review")), sessions));
    EXPECT_EQ(ids(projection.evaluate(all, QStringLiteral("budget r"), {}, noTime, owner, d(10, 9), cal)), QStringList{"b"});
    EXPECT_FALSE(projection.setRecords(tasks(QStringLiteral("Budget review")), sessions)) << "the same content";
    const int rebuilds = projection.rebuilds();
    EXPECT_EQ(ids(projection.evaluate(all, QStringLiteral("budget r"), {}, noTime, owner, d(10, 9), cal)), QStringList{"b"});
    EXPECT_EQ(projection.rebuilds(), rebuilds);
    EXPECT_TRUE(projection.setRecords(tasks(QStringLiteral("Travel review")), sessions));
    EXPECT_EQ(ids(projection.evaluate(all, QStringLiteral("travel"), {}, noTime, owner, d(10, 9), cal)), QStringList{"b"});
    // Task b no longer matches "bud": folded titles left from the earlier records would still find
    // it.
    EXPECT_EQ(ids(projection.evaluate(all, QStringLiteral("bud"), {}, noTime, owner, d(10, 9), cal)), QStringList{"a"});
    // A copy given after a handed-over one is compared with what was kept.
    const std::vector<TaskOut> same = tasks(QStringLiteral("Travel review"));
    // This one is a named constant and cannot be taken over, yet it is compared by content just
    // the same.
    EXPECT_FALSE(projection.setRecords(same, sessions));
}

// The board's tasks shared with the projection: kept, not copied; the very list again, or an
// equal one, changes nothing; a new list from the board reaches the next keystroke, and the kept
// one outlives the board dropping it.
TEST(CalendarTaskProjection, SharedRecordsAreKeptNotCopied)
{
    using Shared = std::shared_ptr<const std::vector<TaskOut>>;
    // Each call makes a separate list, so two calls with the same title give equal lists that are
    // not the same object.
    const auto list = [](const QString &secondTitle) {
        return std::make_shared<const std::vector<TaskOut>>(
            std::vector<TaskOut>{titled(QStringLiteral("a"), QStringLiteral("Budget plan")), titled(QStringLiteral("b"), secondTitle)});
    };
    const std::vector<WorkSessionOut> sessions;
    CalendarTaskFilters noTime;
    noTime.noUpcomingTime = true;
    const CalendarTaskScope all{CalendarTaskScope::All{}};
    const std::optional<QString> owner = QStringLiteral("scope");
    CalendarTaskProjection projection;
    Shared board = list(QStringLiteral("Budget review"));
    EXPECT_TRUE(projection.setRecords(board, sessions));
    EXPECT_EQ(board.use_count(), 2) << "held by the board and the projection, one list";
    EXPECT_EQ(ids(projection.evaluate(all, QStringLiteral("budget r"), {}, noTime, owner, d(10, 9), cal)), QStringList{"b"});
    const int rebuilds = projection.rebuilds();
    EXPECT_FALSE(projection.setRecords(board, sessions)) << "the very list";
    EXPECT_FALSE(projection.setRecords(list(QStringLiteral("Budget review")), sessions)) << "an equal list";
    // The evaluation above added the rows' hold to the two counted before. Had the projection
    // swapped in the equal list, its own hold on board's list would be gone and the count would be
    // lower.
    EXPECT_EQ(board.use_count(), 3) << "an equal list is not taken: the board, the projection and its rows hold one list";
    EXPECT_EQ(ids(projection.evaluate(all, QStringLiteral("budget r"), {}, noTime, owner, d(10, 9), cal)), QStringList{"b"});
    EXPECT_EQ(projection.rebuilds(), rebuilds);

    board = list(QStringLiteral("Travel review"));
    EXPECT_TRUE(projection.setRecords(board, sessions));
    // After this the projection alone keeps the new list alive, and the search below must still
    // read it.
    board.reset();
    EXPECT_EQ(ids(projection.evaluate(all, QStringLiteral("travel"), {}, noTime, owner, d(10, 9), cal)), QStringList{"b"});
    EXPECT_FALSE(projection.setRecords(*list(QStringLiteral("Travel review")), sessions)) << "a copy compared with the kept list";
}

TEST(CalendarTaskProjection, DeadlineFilters)
{
    // The week of the 10th runs from Monday the 8th at midnight up to, but not including, Monday
    // the 15th: week-start lies exactly on the first edge and is in, week-end exactly on the
    // second and is out.
    const std::vector<TaskOut> tasks{titled(QStringLiteral("undated"), QStringLiteral("u")),
                                     titled(QStringLiteral("week-start"), QStringLiteral("w"), d(8)),
                                     titled(QStringLiteral("week-end"), QStringLiteral("e"), d(15)),
                                     titled(QStringLiteral("today"), QStringLiteral("t"), d(10, 18)),
                                     titled(QStringLiteral("friday"), QStringLiteral("f"), d(12, 9))};
    const auto run = [&](CalendarTaskFilters::Deadline deadline) {
        CalendarTaskFilters filters;
        filters.deadline = deadline;
        // Only the day of this date counts: 20:00 on the 12th finds the task due at 9:00 that day.
        filters.date = d(12, 20);
        // A new projection for each filter, so no run can answer with the rows of the one before.
        CalendarTaskProjection projection;
        return ids(projection.evaluate(tasks, {}, {CalendarTaskScope::All{}}, QString(), {}, filters, std::nullopt, d(10, 12), cal));
    };
    using D = CalendarTaskFilters::Deadline;
    // Without a deadline filter the undated task is kept too; each filter below drops it.
    EXPECT_EQ(run(D::any).size(), 5);
    EXPECT_EQ(run(D::today), QStringList{"today"});
    EXPECT_EQ(run(D::week), (QStringList{"week-start", "today", "friday"}));
    EXPECT_EQ(run(D::date), QStringList{"friday"});
    EXPECT_EQ(CalendarTaskFilters::deadlineFromRaw(QStringLiteral("week")), D::week);
    // The stored word must match in case as well, and an unknown one gives no value rather than a
    // default.
    EXPECT_FALSE(CalendarTaskFilters::deadlineFromRaw(QStringLiteral("Week")));
}

TEST(CalendarTaskRowMetadata, NamesAndLabelsFollowOwnerAndFormat)
{
    CalendarTaskRowMetadata metadata;
    TaskListOut first, second, dup;
    first.id = 1;
    first.name = QStringLiteral("Inbox");
    dup.id = 1;
    dup.name = QStringLiteral("Shadow");
    second.id = 2;
    second.name = QStringLiteral("Work");
    // Two lists share id 1, and the first in the order given supplies the name: "Inbox", not
    // "Shadow".
    const std::vector<TaskListOut> lists{first, dup, second};
    const std::optional<QString> owner = QStringLiteral("a");
    EXPECT_EQ(metadata.listName(1, lists, owner), QStringLiteral("Inbox"));
    EXPECT_EQ(metadata.listName(2, lists, owner), QStringLiteral("Work"));
    EXPECT_FALSE(metadata.listName(9, lists, owner));
    // Three lookups, one of them for an id that is not there, share one build of the names.
    EXPECT_EQ(metadata.listBuilds(), 1);
    // Same lists, other owner: names built for one owner are not reused for another.
    metadata.listName(1, lists, QStringLiteral("b"));
    EXPECT_EQ(metadata.listBuilds(), 2);

    // No date gives no label and no build, as the count of 1 after the first dated label shows.
    EXPECT_FALSE(metadata.label(std::nullopt, owner, cal));
    const auto label = metadata.label(d(10, 14, 5), owner, cal);
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->contains(QStringLiteral("Jun"))) << label->toStdString();
    EXPECT_TRUE(label->contains(QStringLiteral("2:05"))) << label->toStdString();
    metadata.label(d(10, 14, 5), owner, cal);
    EXPECT_EQ(metadata.labelBuilds(), 1);
    // The same moment in another time zone reads differently, so a changed calendar empties the
    // table before the new label goes in: two builds, but one entry.
    metadata.label(d(10, 14, 5), owner, GregorianCalendar(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US")));
    EXPECT_EQ(metadata.labelBuilds(), 2);
    EXPECT_EQ(metadata.labelCount(), 1u);
    // The first pass returns to the UTC calendar and so starts from an empty table. Minutes 0 to
    // 511 fill it with 512 labels; minute 512 finds it full, empties it and stands alone.
    for (int i = 0; i < 513; ++i)
        metadata.label(d(1).addingSeconds(60.0 * i), owner, cal);
    EXPECT_EQ(metadata.labelCount(), 1u);   // the 513th distinct date emptied the table first
}

TEST(CalendarTaskReadFreshness, ThirtySecondsForTheSameKey)
{
    CalendarTaskReadFreshness freshness;
    const CalendarTaskReadFreshness::Key key{QStringLiteral("scope"), 1, QStringLiteral("tasks:all"), {1, 2}, 3};
    CalendarTaskReadFreshness::Key moved = key;
    // One field differs, which is enough to make it another key.
    moved.operations = 4;
    const Date noon = d(10, 12);
    freshness.record(key, noon);
    // Fresh from the moment recorded up to, but not including, 30 seconds later. A time before the
    // record is not fresh, so a clock set back leads to a new read.
    EXPECT_TRUE(freshness.isFresh(key, noon.addingSeconds(29.9)));
    EXPECT_FALSE(freshness.isFresh(key, noon.addingSeconds(30)));
    EXPECT_FALSE(freshness.isFresh(key, noon.addingSeconds(-1)));
    EXPECT_FALSE(freshness.isFresh(moved, noon));
    EXPECT_FALSE(freshness.isFresh(std::nullopt, noon));
    freshness.record(moved, noon);
    freshness.forget(key);   // an older key leaves the newer entry
    EXPECT_TRUE(freshness.isFresh(moved, noon));
    freshness.forget(moved);
    EXPECT_FALSE(freshness.isFresh(moved, noon));
}

TEST(CalendarTaskDragContext, OcclusionRevealsOnceAndDropsGoToTheCurrentOwner)
{
    QWidget window;
    window.resize(400, 300);
    auto *drawer = new QWidget(&window);
    drawer->setGeometry(200, 0, 200, 300);
    // Shown because the drawer counts as covering the board only while it is visible, as the end
    // of the test checks.
    window.show();
    CalendarTaskDragContext context;
    context.occludingView = drawer;
    // The drawer starts at x 200 of the window, so this is 250,50 there, while the point below at
    // 50,50 lies on the uncovered left half.
    const QPointF inside = drawer->mapToGlobal(QPointF(50, 50));
    const QPointF outside = window.mapToGlobal(QPointF(50, 50));
    const CalendarTaskTransfer transfer{QStringLiteral("t1"), QStringLiteral("http://s"), QStringLiteral("acct")};

    QSignalSpy points(&context, &CalendarTaskDragContext::screenPointChanged);
    QSignalSpy transfers(&context, &CalendarTaskDragContext::transferChanged);
    context.update(transfer, inside);
    context.update(transfer, inside);
    // The second update repeats the point and is not reported, while the transfer is reported for
    // both updates, though equal.
    EXPECT_EQ(points.count(), 1);
    EXPECT_EQ(transfers.count(), 2);
    EXPECT_FALSE(context.revealsBoard());
    EXPECT_TRUE(context.isOccluded(inside));
    // Leaving the drawer reveals the board, and that holds for the rest of the drag: back over the
    // drawer, the point no longer counts as covered.
    context.update(transfer, outside);
    context.update(transfer, inside);
    EXPECT_TRUE(context.revealsBoard());
    EXPECT_FALSE(context.isOccluded(inside));

    std::vector<std::pair<CalendarTaskTransfer, QPointF>> firstDrops, secondDrops;
    const QUuid first = QUuid::createUuid(), second = QUuid::createUuid();
    context.claimDrop(first, [&](const CalendarTaskTransfer &t, QPointF p) { firstDrops.emplace_back(t, p); });
    // A later claim replaces the earlier one, so there is a single receiver at any time.
    context.claimDrop(second, [&](const CalendarTaskTransfer &t, QPointF p) { secondDrops.emplace_back(t, p); });
    context.resignDrop(first);   // lost to a newer owner: changes nothing
    EXPECT_EQ(context.dropOwner, second);
    // The first call delivers the last transfer and point given to update and clears the drag; the
    // second finds nothing to deliver, so the drop arrives once.
    context.finishDrag();
    context.finishDrag();
    ASSERT_EQ(secondDrops.size(), 1u);
    EXPECT_TRUE(firstDrops.empty());
    EXPECT_EQ(secondDrops[0].first, transfer);
    EXPECT_EQ(secondDrops[0].second, inside);
    EXPECT_FALSE(context.transfer());
    // The reveal ends with its drag, so the next one starts with the drawer covering the board
    // again.
    EXPECT_FALSE(context.revealsBoard());

    // A view that left its window never occludes.
    drawer->hide();
    // The same point as before, now over a hidden drawer: it is not covered, and as no visible
    // drawer was left, the board is not marked as revealed either.
    context.update(transfer, inside);
    EXPECT_FALSE(context.isOccluded(inside));
    EXPECT_FALSE(context.revealsBoard());
}

} // namespace panel_rules_test
