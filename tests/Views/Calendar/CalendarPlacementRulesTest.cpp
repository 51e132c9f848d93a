// Placement rules: conflict codes, overlapping events, the removal of planned sessions' calendar
// copies, the first free start of a day, and the availability loader's generations.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlacementAvailability.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace placement_test {

// Checks the rules behind a placement as plain functions and the loader that fetches the events
// they need. Times are given on 9 June 2026 in UTC unless a day is named, and intervals are
// treated as half-open, so blocks that only touch do not collide. The rule tests pass sessions and
// events in and compare codes, ids or a start time. The loader tests hold each fetch at a gate, so
// the test decides which load finishes first and whether a reset or a cancel comes in between.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// The day comes last because most times fall on the 9th. t(0, 0, 10) is the midnight that ends
// that day.
Date t(int hour, int minute = 0, int day = 9)
{
    return at(cal, 2026, 6, day, hour, minute);
}

WorkSessionDraft timing(Date start, Date end)
{
    return WorkSessionDraft{start, end, QStringLiteral("UTC"), {}};
}

// Makes a task whose defer date is its earliest start and whose due date is its deadline; either
// may be absent.
TaskOut dated(std::optional<Date> defer, std::optional<Date> due)
{
    // The helper needs its full name here: the new variable is also called task and would hide it
    // within its own initialiser.
    TaskOut task = ostrel::calendar::testing::task(QStringLiteral("t"), due);
    task.deferUntil = defer;
    return task;
}

TEST(PlacementConflicts, TaskDatesAndSessionsByTable)
{
    const std::vector<WorkSessionOut> nine{session(QStringLiteral("s1"), QStringLiteral("x"), t(9), t(10))};
    const std::vector<WorkSessionOut> cancelled{
        session(QStringLiteral("s1"), QStringLiteral("x"), t(9), t(10), QStringLiteral("cancelled"))};
    // One row of the table. The expected codes form a set, so a row says which conflicts arise and
    // not in what order.
    struct Case {
        const char *name;
        std::optional<TaskOut> task;
        Date start, end;
        std::vector<WorkSessionOut> sessions;
        std::optional<QString> excluded;
        std::set<QString> expected;
    };
    // Limits are exact instants: ending at 11:00 meets a deadline of 11:00, while one of 10:59 is
    // broken by a minute. A deadline of 00:00 means that midnight, not the whole day, so a block
    // from 10:00 is late. A session of 09:00 to 10:00 leaves a start at 10:00 alone but collides
    // with one at 09:59.
    const std::vector<Case> cases{
        {"exact start and deadline", dated(t(10), t(11)), t(10), t(11), {}, {}, {}},
        {"deadline a minute early", dated(t(10), t(10, 59)), t(10), t(11), {}, {}, {kConflictAfterTaskDeadline}},
        {"start a minute late", dated(t(10, 1), t(11)), t(10), t(11), {}, {}, {kConflictBeforeTaskStart}},
        {"deadline at midnight is not widened", dated(std::nullopt, t(0)), t(10), t(11), {}, {}, {kConflictAfterTaskDeadline}},
        {"both dates", dated(t(12), t(9)), t(10), t(11), {}, {}, {kConflictBeforeTaskStart, kConflictAfterTaskDeadline}},
        {"touching session", std::nullopt, t(10), t(11), nine, {}, {}},
        {"overlapping session", std::nullopt, t(9, 59), t(11), nine, {}, {kConflictSessionOverlap}},
        {"moved session excluded", std::nullopt, t(9, 30), t(11), nine, QStringLiteral("s1"), {}},
        {"session not planned", std::nullopt, t(9, 30), t(11), cancelled, {}, {}},
        {"no task, no sessions", std::nullopt, t(9), t(10), {}, {}, {}},
    };
    // The case's name is added to a failure, since the line number is the same for each row.
    for (const Case &c : cases)
        EXPECT_EQ(placementConflicts(c.task, timing(c.start, c.end), c.sessions, c.excluded), c.expected) << c.name;
}

TEST(PlacementConflicts, OverlappingEventsSkipFreeButCountAllDay)
{
    // The free event covers the whole hour from 10:00 to 11:00 and is still left out, so it is its
    // availability that decides and not its position.
    TaskCalendarEvent free = event(QStringLiteral("free"), t(8), t(12));
    free.availability = CalendarDayPlan::Availability::free;
    const TaskCalendarEvent allDay = event(QStringLiteral("allday"), t(0), t(0, 0, 10), true);
    const TaskCalendarEvent touching = event(QStringLiteral("touch"), t(11), t(12));
    const TaskCalendarEvent busy = event(QStringLiteral("busy"), t(10, 30), t(10, 45));
    // The touching event begins at 11:00, just as the block ends, and is not found. The two that
    // remain keep the order of the input.
    const auto found = overlappingEvents(timing(t(10), t(11)), {free, allDay, touching, busy});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].id, QStringLiteral("allday"));
    EXPECT_EQ(found[1].id, QStringLiteral("busy"));
}

TEST(PlacementConflicts, PlannedSessionCopiesRemovedUnlessDetachedOrUnresolved)
{
    // Four occurrences, one for each state a session can be in here: planned, detached, synced and
    // cancelled.
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid(), d = QUuid::createUuid();
    const auto mirrored = [](QString id, const QUuid &occurrence, std::optional<QString> blockState, QString state = QStringLiteral("planned")) {
        WorkSessionOut s = session(std::move(id), QStringLiteral("x"), t(9), t(10), std::move(state));
        // The session stores its occurrence as upper-case text without braces, while the calendar
        // copy below holds the identifier itself. The two have to match in spite of the different
        // forms.
        s.providerMirror = WorkSessionMirrorOut{occurrence.toString(QUuid::WithoutBraces).toUpper()};
        // Without a state the session has no calendar block at all, which is a different case from
        // a block that is in step.
        if (blockState) {
            s.calendarBlock = WorkSessionBlockOut{};
            s.calendarBlock->state = *blockState;
        }
        return s;
    };
    const auto copy = [](QString id, const QUuid &occurrence, CalendarMeetingIdentity::Resolution resolution) {
        TaskCalendarEvent e = event(std::move(id), t(9), t(10));
        e.meetingIdentity = CalendarMeetingIdentity{occurrence, std::nullopt, resolution};
        return e;
    };
    using R = CalendarMeetingIdentity::Resolution;
    const std::vector<WorkSessionOut> sessions{mirrored(QStringLiteral("s1"), a, std::nullopt),
                                               mirrored(QStringLiteral("s2"), b, QStringLiteral("detached")),
                                               mirrored(QStringLiteral("s3"), c, QStringLiteral("synced")),
                                               mirrored(QStringLiteral("s4"), d, std::nullopt, QStringLiteral("cancelled"))};
    // Copy a goes because its session is planned, and c because its session is synced. Copy b
    // stays as its session is detached, d as its session is cancelled, and c-prov as its identity
    // is only provisional although the occurrence is the same as c's.
    const std::vector<TaskCalendarEvent> events{copy(QStringLiteral("a"), a, R::resolved), copy(QStringLiteral("b"), b, R::resolved),
                                                copy(QStringLiteral("c-prov"), c, R::provisional),
                                                copy(QStringLiteral("c"), c, R::resolved), copy(QStringLiteral("d"), d, R::resolved),
                                                event(QStringLiteral("plain"), t(9), t(10))};
    QStringList kept;
    for (const TaskCalendarEvent &e : eventsExcludingPlannedSessionCopies(events, sessions))
        kept << e.id;
    EXPECT_EQ(kept, (QStringList{QStringLiteral("b"), QStringLiteral("c-prov"), QStringLiteral("d"), QStringLiteral("plain")}));
}

TEST(FirstFreeSessionStart, FromNineAroundObstacles)
{
    TaskCalendarEvent early = event(QStringLiteral("e"), t(8, 30), t(9, 15));
    TaskCalendarEvent free = event(QStringLiteral("f"), t(9), t(9, 30));
    free.availability = CalendarDayPlan::Availability::free;
    const TaskCalendarEvent longDay = event(QStringLiteral("l"), t(9), t(23, 50));
    const TaskCalendarEvent yesterday = event(QStringLiteral("y"), t(9, 0, 8), t(12, 0, 8));
    const WorkSessionOut planned = session(QStringLiteral("s"), QStringLiteral("x"), t(9, 15), t(10));
    const WorkSessionOut cancelled = session(QStringLiteral("c"), QStringLiteral("x"), t(10), t(11), QStringLiteral("cancelled"));
    // Listed out of order: the walk sorts by start.
    const WorkSessionOut later = session(QStringLiteral("s2"), QStringLiteral("x"), t(10, 20), t(11));

    // The 15:00 passed in only chooses the day; the search itself begins at 09:00.
    EXPECT_EQ(firstFreeSessionStart(t(15), 30, {}, {}, cal), t(9));
    // The event pushes the start to 09:15 and the planned session on to 10:00. The cancelled
    // session from 10:00 does not stand in the way.
    EXPECT_EQ(firstFreeSessionStart(t(15), 30, {early}, {planned, cancelled}, cal), t(10));
    // Between 10:00 and 10:20 only 20 minutes are free. A block of 30 has to wait until 11:00,
    // while the block of 20 on the next line fits exactly.
    EXPECT_EQ(firstFreeSessionStart(t(15), 30, {early}, {later, planned}, cal), t(11));
    EXPECT_EQ(firstFreeSessionStart(t(15), 20, {early}, {later, planned}, cal), t(10));
    // After 23:50 a block of 30 would run past midnight. The result falls back to 23:30, the last
    // start that ends in time, even though it overlaps the event.
    EXPECT_EQ(firstFreeSessionStart(t(15), 30, {longDay}, {}, cal), t(23, 30));
    EXPECT_EQ(firstFreeSessionStart(t(15), 30, {free, yesterday}, {}, cal), t(9));
    // An all-day busy event fills the day: the latest start that still ends by midnight.
    EXPECT_EQ(firstFreeSessionStart(t(15), 60, {event(QStringLiteral("a"), t(0), t(0, 0, 10), true)}, {}, cal), t(23));
}

// Lets a test hold a coroutine and release it at a chosen moment. A signal is not remembered, so
// the coroutine must already be waiting when open() is called.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

TEST(PlacementAvailability, OvertakenLoadsResetsAndFailures)
{
    CalendarPlacementAvailability availability;
    // The requests share scope and range and differ only in their revision, so the loader can tell
    // them apart by nothing else.
    const auto request = [](const char *revision) {
        return CalendarPlacementAvailability::Request{QStringLiteral("scope"), DateInterval{t(0), t(0, 0, 10)},
                                                      QString::fromLatin1(revision)};
    };
    Gate first, second;
    // Makes a fetch that waits for its gate and then returns one event as long as the range. The
    // gate is held by reference and must outlive the load that waits on it.
    const auto gated = [](Gate &gate, QString id, bool complete) {
        return [&gate, id, complete](DateInterval range) -> QCoro::Task<CalendarPlacementAvailability::FetchResult> {
            co_await qCoro(&gate, &Gate::opened);
            co_return CalendarPlacementAvailability::FetchResult{{event(id, range.start, range.end)}, complete};
        };
    };
    auto a = availability.load(request("a"), gated(first, QStringLiteral("first"), true));
    auto b = availability.load(request("b"), gated(second, QStringLiteral("second"), true));
    // The second load has overtaken the first but has no result yet, so it is not ready. It is
    // then released first, and the late end of the first must not replace its events.
    EXPECT_FALSE(availability.isReady(request("b")));
    second.open();
    QCoro::waitFor(b);
    first.open();
    QCoro::waitFor(a);
    ASSERT_TRUE(availability.isReady(request("b")));
    ASSERT_EQ(availability.snapshot().events.size(), 1u);
    EXPECT_EQ(availability.snapshot().events[0].id, QStringLiteral("second"));
    EXPECT_FALSE(availability.isReady(request("a")));

    // A reset while loading drops the result and stays idle.
    Gate third;
    auto c = availability.load(request("c"), gated(third, QStringLiteral("third"), true));
    // The reset comes while the fetch still waits. The load then runs to its end, but its result
    // belongs to a generation that no longer counts.
    availability.reset();
    third.open();
    QCoro::waitFor(c);
    EXPECT_FALSE(availability.request());
    EXPECT_FALSE(availability.loading());
    EXPECT_TRUE(availability.snapshot().events.empty());

    // A fetch that throws: ready, empty and incomplete.
    QCoro::waitFor(availability.load(request("d"), [](DateInterval) -> QCoro::Task<CalendarPlacementAvailability::FetchResult> {
        // The short sleep makes the fetch fail after it has been suspended, as a real request
        // would, and not during the call that starts it. The exception must stay inside the
        // loader, because waiting for the load would pass it on.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw std::runtime_error("offline");
    }));
    EXPECT_TRUE(availability.isReady(request("d")));
    EXPECT_FALSE(availability.snapshot().complete);
    EXPECT_TRUE(availability.snapshot().events.empty());

    // A cancelled load changes nothing and stays loading until the next load or reset.
    CancellationSource cancel;
    Gate fourth;
    auto e = availability.load(request("e"), gated(fourth, QStringLiteral("fourth"), true), cancel.token());
    // The cancel comes before the gate opens, so the fetch still delivers a result and the loader
    // has to discard it.
    cancel.cancel();
    fourth.open();
    QCoro::waitFor(e);
    EXPECT_TRUE(availability.loading());
    EXPECT_FALSE(availability.isReady(request("e")));
}

TEST(PlacementAvailability, RequestCoversTheDaysTheDraftOccupies)
{
    const QUuid token = QUuid::createUuid();
    const auto r = CalendarPlacementAvailability::requestFor(QStringLiteral("scope"), t(22), t(0, 0, 10), cal, token, 7,
                                                             {QStringLiteral("b"), QStringLiteral("a")}, {});
    ASSERT_TRUE(r);
    // A block from 22:00 to midnight occupies only the 9th, because its end is exclusive. Ending
    // one minute later, as below, it takes in the whole of the 10th, and the range reaches to the
    // midnight that opens the 11th.
    EXPECT_EQ(r->range, (DateInterval{t(0), t(0, 0, 10)}));
    // The revision joins the token, the number and both lists with colons. The first list went in
    // as b, a and comes out sorted, so the same choice in another order does not ask for a new
    // load.
    EXPECT_EQ(r->revision, token.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(":7:[\"a\", \"b\"]:[]"));
    const auto across = CalendarPlacementAvailability::requestFor(QString(), t(22), t(0, 1, 10), cal, token, 7, {}, {});
    EXPECT_EQ(across->range, (DateInterval{t(0), t(0, 0, 11)}));
}

} // namespace placement_test

#include "CalendarPlacementRulesTest.moc"
