// Sessions and events moved on the time grid: the time gestures, the drag states, which blocks
// may be held, what reaches the host (a session edit, an event's new time to review), the grid
// positions under the pointer, and the review that writes the reviewed time.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventEditor.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventTimeReview.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskDragContext.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/CalendarViewSpec.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"
#include "tests/support/ChildTest.h"
#include "tests/support/accessibility/AccessibilityBus.h"
#include "tests/support/TableTranslator.h"

#include <QtCore/QProcess>
#include <QtGui/QAccessible>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace grid_drag_test {

// Weeks start on Monday with these settings, so Wednesday 10 June 2026 is the third column. UTC
// has no clock changes, so minutes past midnight translate directly into clock times.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// The month is fixed to June 2026, where the 8th is a Monday, the 10th a Wednesday and the 14th a
// Sunday; most tests below stay in that week.
Date t(int day, int hour, int minute = 0)
{
    return at(cal, 2026, 6, day, hour, minute);
}

// The minute counts from the day's midnight and is not limited to a day: 1440 is the next
// midnight, and one case passes 1480 for 00:40 of the following day.
CalendarGridPosition pos(int day, double minute)
{
    return CalendarGridPosition{t(day, 0), minute};
}

// A move adds the pointer's travel to the block's start, snaps the result to a quarter hour and
// keeps the length. From 10:20 to 10:57 is 37 minutes, so 10:37 falls back to 10:30; one minute
// more gives 10:38, which is nearer to 10:45. An edge moves alone and stops while a quarter hour
// is left: the start edge pulled to 13:00 ends at 10:45, the end edge pulled to 5:00 ends at
// 10:15.
TEST(CalendarTimeGesture, ResolvesMovesAndEdgesInQuarterHours)
{
    struct Case {
        const char *name;
        CalendarDragKind kind;
        CalendarGridPosition anchor;
        CalendarGridPosition at;
        Date start;
        Date end;
    };
    // The block runs Wed 10:00-11:00.
    const Case cases[] = {
        {"move rounds 37 minutes to 30", CalendarDragKind::move, pos(10, 10 * 60 + 20), pos(10, 10 * 60 + 57), t(10, 10, 30), t(10, 11, 30)},
        {"move rounds 38 minutes to 45", CalendarDragKind::move, pos(10, 10 * 60 + 20), pos(10, 10 * 60 + 58), t(10, 10, 45), t(10, 11, 45)},
        {"move to the next day keeps the time", CalendarDragKind::move, pos(10, 630), pos(11, 636), t(11, 10), t(11, 11)},
        {"move upwards", CalendarDragKind::move, pos(10, 630), pos(10, 510), t(10, 8), t(10, 9)},
        {"start edge to the nearest quarter", CalendarDragKind::startEdge, pos(10, 600), pos(10, 8 * 60 + 52), t(10, 8, 45), t(10, 11)},
        {"start edge past the end keeps a quarter", CalendarDragKind::startEdge, pos(10, 600), pos(10, 13 * 60), t(10, 10, 45), t(10, 11)},
        {"end edge to midnight", CalendarDragKind::endEdge, pos(10, 660), pos(10, 1440), t(10, 10), t(11, 0)},
        {"end edge before the start keeps a quarter", CalendarDragKind::endEdge, pos(10, 660), pos(10, 300), t(10, 10), t(10, 10, 15)},
    };
    for (const Case &c : cases) {
        const CalendarTimeGesture gesture{t(10, 10), t(10, 11), c.kind, c.anchor, cal};
        const std::optional<DateInterval> range = gesture.resolvedInterval(c.at);
        // Stops before the optional is dereferenced below; the case's name tells which row failed.
        ASSERT_TRUE(range) << c.name;
        EXPECT_EQ(range->start, c.start) << c.name;
        EXPECT_EQ(range->end, c.end) << c.name;
    }
}

// These blocks start off the quarter-hour grid, cross midnight or are shorter than a quarter,
// which shows that the start itself is snapped and not the distance moved: 9:07 plus 37 minutes is
// 9:44, so 9:45, and the 45 minutes of length make the end 10:30. With no travel at all nothing is
// snapped, so a press and release leaves 9:07 alone.
TEST(CalendarTimeGesture, MovesSnapTheStartAndKeepTheLengthEdgesKeepAQuarter)
{
    struct Case {
        const char *name;
        Date start, end;
        CalendarDragKind kind;
        CalendarGridPosition anchor, at;
        Date wantStart, wantEnd;
    };
    // Edge limits also land on the grid. For 10:00-10:50 the latest start leaving a quarter is
    // 10:35, which goes down to 10:30. For 23:50-23:55 the earliest end is 00:05, which goes up to
    // 00:15 of the next day. An edge takes the pointer's minute but ignores its day: Tuesday 9:00
    // sets Monday 9:00.
    const Case cases[] = {
        {"back at the anchor: off-grid times unchanged", t(8, 9, 7), t(8, 9, 52), CalendarDragKind::move, pos(8, 560), pos(8, 560), t(8, 9, 7), t(8, 9, 52)},
        {"37 minutes down snaps the start", t(8, 9, 7), t(8, 9, 52), CalendarDragKind::move, pos(8, 560), pos(8, 597), t(8, 9, 45), t(8, 10, 30)},
        {"Monday to Tuesday", t(8, 10), t(8, 11), CalendarDragKind::move, pos(8, 600), pos(9, 540), t(9, 9), t(9, 10)},
        {"past midnight in the same column", t(8, 23), t(8, 23, 30), CalendarDragKind::move, pos(8, 1390), pos(8, 1480), t(9, 0, 30), t(9, 1)},
        {"top edge to 652", t(8, 10), t(8, 11), CalendarDragKind::startEdge, pos(8, 600), pos(8, 652), t(8, 10, 45), t(8, 11)},
        {"top edge below the end", t(8, 10), t(8, 11), CalendarDragKind::startEdge, pos(8, 600), pos(8, 700), t(8, 10, 45), t(8, 11)},
        {"top edge of 10:00-10:50 below the end", t(8, 10), t(8, 10, 50), CalendarDragKind::startEdge, pos(8, 600), pos(8, 700), t(8, 10, 30), t(8, 10, 50)},
        {"bottom edge to 605", t(8, 10), t(8, 11), CalendarDragKind::endEdge, pos(8, 660), pos(8, 605), t(8, 10), t(8, 10, 15)},
        {"bottom edge to 1440", t(8, 10), t(8, 11), CalendarDragKind::endEdge, pos(8, 660), pos(8, 1440), t(8, 10), t(9, 0)},
        {"bottom edge of 23:50-23:55", t(8, 23, 50), t(8, 23, 55), CalendarDragKind::endEdge, pos(8, 1435), pos(8, 600), t(8, 23, 50), t(9, 0, 15)},
        {"an edge stays on the day it began", t(8, 10), t(8, 11), CalendarDragKind::startEdge, pos(8, 600), pos(9, 540), t(8, 9), t(8, 11)},
    };
    for (const Case &c : cases) {
        const CalendarTimeGesture gesture{c.start, c.end, c.kind, c.anchor, cal};
        const std::optional<DateInterval> range = gesture.resolvedInterval(c.at);
        ASSERT_TRUE(range) << c.name;
        // The failure text prints the day and time, since a bare comparison of two dates would be
        // hard to read.
        EXPECT_EQ(range->start, c.wantStart) << c.name << " start " << cal.format(range->start, QStringLiteral("dHHmm")).toStdString();
        EXPECT_EQ(range->end, c.wantEnd) << c.name << " end " << cal.format(range->end, QStringLiteral("dHHmm")).toStdString();
    }
    // Exact halves round away from zero: 7.5 minutes become 15, 22.5 become 30, and -7.5 become
    // -15, which is 23:45 on the day before. Rounding halves to even would turn the first into 0.
    EXPECT_EQ(CalendarTimeGesture::snappedDate(t(8, 0), 7.5, t(8, 0), cal), t(8, 0, 15));
    EXPECT_EQ(CalendarTimeGesture::snappedDate(t(8, 0), 22.5, t(8, 0), cal), t(8, 0, 30));
    EXPECT_EQ(CalendarTimeGesture::snappedDate(t(8, 0), -7.5, t(8, 0), cal), t(7, 23, 45));
}

TEST(CalendarTimeGesture, EdgesAcrossDaylightSavingChangesFollowTheirReference)
{
    const GregorianCalendar ny(QStringLiteral("America/New_York"), 1, QStringLiteral("en_US"));
    const GregorianCalendar utc(QStringLiteral("UTC"));
    // Expected instants are written in UTC, where each exists once, so the checks do not rest on
    // how the New York calendar resolves a repeated or skipped hour.
    const auto u = [&](int month, int day, int hour, int minute) { return at(utc, 2024, month, day, hour, minute); };
    // 3 November 2024: 01:00-02:00 happens twice (EDT is UTC-4, EST UTC-5).
    const Date fallDay = at(ny, 2024, 11, 3, 0, 0);
    const Date start = u(11, 3, 4, 30);   // 00:30 EDT
    const Date end = u(11, 3, 8, 0);      // 03:00 EST
    const CalendarGridPosition fall{fallDay, 90};
    const CalendarTimeGesture top{start, end, CalendarDragKind::startEdge, CalendarGridPosition{fallDay, 30}, ny};
    const CalendarTimeGesture bottom{start, end, CalendarDragKind::endEdge, CalendarGridPosition{fallDay, 180}, ny};
    // Minute 90 means 01:30 on the clock, which comes at 05:30 UTC and again at 06:30 UTC. The
    // start edge, dragged from a time in EDT, takes the first; the end edge, dragged from a time
    // in EST, takes the second. Picking one occurrence for both would shift one of them by an
    // hour.
    EXPECT_EQ(top.resolvedInterval(fall)->start, u(11, 3, 5, 30)) << "01:30 EDT";
    EXPECT_EQ(bottom.resolvedInterval(fall)->end, u(11, 3, 6, 30)) << "01:30 EST";
    // 10 March 2024: 02:00-03:00 does not exist; 02:30 becomes 03:30 EDT.
    const Date springDay = at(ny, 2024, 3, 10, 0, 0);
    const CalendarTimeGesture spring{u(3, 10, 6, 0), u(3, 10, 8, 0), CalendarDragKind::endEdge, CalendarGridPosition{springDay, 240}, ny};
    const CalendarGridPosition skipped{springDay, 150};
    // Midnight EST is 05:00 UTC, and 150 minutes later is 07:30 UTC, which the clock shows as
    // 03:30 EDT.
    EXPECT_EQ(spring.resolvedInterval(skipped)->end, u(3, 10, 7, 30));
}

TEST(CalendarSessionDragState, ClearsThePreviewOutsideTheGridAndEverythingOnReset)
{
    WorkSessionOut session;
    session.id = QStringLiteral("s1");
    session.startsAt = t(8, 10);
    session.endsAt = t(8, 11);
    session.timeZone = QStringLiteral("UTC");
    CalendarSessionDragState drag;
    // An update without a begun gesture is ignored, so stray pointer movement cannot create a
    // preview.
    drag.update(pos(8, 700));
    EXPECT_FALSE(drag.preview()) << "no gesture, no preview";
    // The anchor lies 20 minutes into the block. Beginning already gives a preview, at the
    // session's own times, because the travel from the anchor is zero.
    drag.begin(CalendarSessionGesture{session, CalendarDragKind::move, pos(8, 620), QStringLiteral("scope"), cal});
    ASSERT_TRUE(drag.preview());
    EXPECT_EQ(drag.preview()->timing.startsAt, t(8, 10)) << "a move begins at the session's own times";
    EXPECT_EQ(drag.preview()->timing.timeZone, QStringLiteral("UTC"));
    EXPECT_TRUE(drag.preview()->timing.conflictOverrides.empty());
    // The intent is worked out from the position passed in, without an update first: the same
    // minute on the next day means exactly 24 hours of travel.
    ASSERT_TRUE(drag.intent(pos(9, 620)));
    EXPECT_EQ(drag.intent(pos(9, 620))->timing.startsAt, t(9, 10)) << "a day later";
    // Leaving the grid drops the preview but keeps the gesture, so the session is still held and
    // may come back onto the grid.
    drag.update(std::nullopt);
    EXPECT_FALSE(drag.preview());
    EXPECT_EQ(drag.sessionID(), QStringLiteral("s1"));
    drag.reset();
    EXPECT_FALSE(drag.sessionID());
    EXPECT_FALSE(drag.gesture());
    EXPECT_FALSE(drag.intent(pos(8, 700)));
    // After a reset the gesture is gone too, so a late pointer position changes nothing.
    drag.update(pos(8, 700));
    EXPECT_FALSE(drag.preview());
}

// A proposal needs three things: a range that differs from the event's own, an owner recorded when
// the drag began, and the same owner at the finish. Whatever the outcome, finishing clears the
// state, so a refused drag cannot be finished a second time.
TEST(CalendarEventDragState, FinishProposesOnlyAChangedTimeOfTheSameAccount)
{
    CalendarEventDragState drag;
    const TaskCalendarEvent moved = event(QStringLiteral("e"), t(10, 10), t(10, 11));
    // Sets the parts of the state directly, without a gesture, so each row below controls the
    // owner and the range on its own.
    const auto start = [&](std::optional<QString> owner, DateInterval range) {
        drag.setEvent(moved);
        drag.setOwner(std::move(owner));
        drag.setRange(range);
    };
    start(QStringLiteral("a"), {t(10, 12), t(10, 13)});
    const auto proposal = drag.finish(QStringLiteral("a"));
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->range.start, t(10, 12));
    EXPECT_FALSE(drag.isActive()) << "finishing resets";

    start(QStringLiteral("a"), {t(10, 10), t(10, 11)});
    EXPECT_FALSE(drag.finish(QStringLiteral("a"))) << "unchanged time";
    start(QStringLiteral("a"), {t(10, 12), t(10, 13)});
    EXPECT_FALSE(drag.finish(QStringLiteral("b"))) << "another account signed in meanwhile";
    EXPECT_FALSE(drag.event());
    // Two absent owners compare equal, so equality alone would let this through; the owner must
    // also be present.
    start(std::nullopt, {t(10, 10), t(10, 11, 30)});
    EXPECT_FALSE(drag.finish(std::nullopt)) << "signed out at both ends: no account to write for";
    start(std::nullopt, {t(10, 12), t(10, 13)});
    EXPECT_FALSE(drag.finish(QStringLiteral("a"))) << "begun signed out";
    EXPECT_FALSE(drag.isActive());
}

// Drives a real model through fakes. The environment's functions read these members through the
// fixture at each call, so a test can sign out, switch editing off or move the clock by assigning
// a member after the model exists. The planning fake is declared before the model and so is
// destroyed after it, which the model's pointer to it needs.
struct DragFixture : ::testing::Test {
    Date now = t(10, 8);
    std::optional<QString> owner = QStringLiteral("scope");
    bool editing = true;
    bool signedIn = false;
    FakePlanning planning;
    std::vector<CalendarSessionEditIntent> edits;
    std::vector<QString> removed;
    std::vector<QString> completed;
    std::unique_ptr<TasksCalendarModel> model;
    // 754 is the hour gutter of 54 points plus seven day columns of 100, and 1536 is 24 hours at
    // 64 points; pointer coordinates in these tests are built from the same numbers.
    const QRectF visible{0, 0, 754, 1536};

    // Desktop calendars and demo mode are off and the outbox counters stay at zero, so what the
    // model shows comes from the sources a test gives it.
    TasksCalendarModel::Environment environment()
    {
        TasksCalendarModel::Environment env;
        env.now = [this] { return now; };
        env.calendar = [] { return cal; };
        env.owner = [this] { return owner; };
        env.signedIn = [this] { return signedIn; };
        env.accountID = [] { return std::optional<QString>(QStringLiteral("acct")); };
        env.serverURL = [] { return QStringLiteral("http://127.0.0.1:9"); };
        env.demo = [] { return false; };
        env.desktopCalendarsEnabled = [] { return false; };
        env.watchedSettingIDs = [] { return QStringList(); };
        env.outboxCounters = [] { return std::array<std::int64_t, 3>{0, 0, 0}; };
        env.sourceChoices = [](const std::optional<QString> &) { return std::map<QString, std::int64_t>{}; };
        env.allowsRefresh = [] { return true; };
        env.eventEditingEnabled = [this] { return editing; };
        return env;
    }
    // Tests with several cases call this again to start over. It replaces the model, the session
    // list and the tasks, but leaves edits, removed, completed, owner, editing and the planning
    // fake's states and schedulable flag as they were, so such a test must restore those itself.
    void SetUp() override
    {
        model = std::make_unique<TasksCalendarModel>(environment());
        model->setStandalone(true);
        model->setAnchorDate(t(10, 12));   // week of Mon Jun 8
        TasksCalendarModel::Callbacks callbacks;
        callbacks.onEditSession = [this](const CalendarSessionEditIntent &intent) { edits.push_back(intent); };
        callbacks.onRemoveSession = [this](const QString &id) { removed.push_back(id); };
        callbacks.onCompleteTask = [this](const QString &id) { completed.push_back(id); };
        model->setCallbacks(callbacks);
        // The session runs Wednesday 10:00-11:00 and belongs to an open task due Friday 17:00. Its
        // task has to be among the shown ones, or the session could not be held.
        planning.all = {session(QStringLiteral("s1"), QStringLiteral("write"), t(10, 10), t(10, 11))};
        model->setSources(nullptr, nullptr, &planning);
        model->setSessionScope(QStringLiteral("scope"));
        model->setTasks({task(QStringLiteral("write"), t(12, 17))});
    }
    // The service id and the permission to change the time are both needed before the grid lets an
    // event be held; a plain event() has neither set here.
    static TaskCalendarEvent editableEvent()
    {
        TaskCalendarEvent e = event(QStringLiteral("standup"), t(10, 9), t(10, 9, 30));
        e.serverID = 42;
        e.canEditTime = true;
        return e;
    }
};

// "Task deadlines" off empties the all-day lane's task chips and hides the due row, with and
// without planning, while the lane keeps its events; shown, a task's chip leads with its symbol.
TEST_F(DragFixture, DeadlinesOffLeavesNoTaskInTheAllDayLaneOrTheDueRow)
{
    // One task is due at 23:59 and one at 17:00. Beside planning both get a chip, but without it
    // only the one at 23:59 does, shown as all-day; hence the counts of 2 and 1 below.
    model->setTasks({task(QStringLiteral("dated"), t(12, 23, 59)), task(QStringLiteral("timed"), t(12, 17))});
    // Counts only chips that carry a task, as the same rows may hold event chips.
    const auto taskChips = [](const std::vector<std::vector<LaneChipSpec>> &days) {
        std::size_t n = 0;
        for (const auto &day : days)
            for (const LaneChipSpec &chip : day)
                n += chip.task ? 1 : 0;
        return n;
    };
    for (const bool withPlanning : {true, false}) {
        SCOPED_TRACE(withPlanning ? "planning" : "no planning");
        model->setSources(nullptr, nullptr, withPlanning ? &planning : nullptr);
        model->setPreferences(CalendarWorkspacePreferences{{}, true, true});
        const TimeGridSpec shown = timeGridSpec(*model, 754, Appearance::light(), now);
        // The two rows are added up because the point is how many task chips exist, not which row
        // holds them.
        EXPECT_EQ(taskChips(shown.allDay) + taskChips(shown.dueRow), withPlanning ? 2u : 1u);
        EXPECT_EQ(shown.showsDueRow, withPlanning);
        // A task's chip leads with its symbol, not an event's colour bar.
        for (const auto *rows : {&shown.allDay, &shown.dueRow})
            for (const auto &day : *rows)
                for (const LaneChipSpec &chip : day)
                    if (chip.task)
                        EXPECT_EQ(chip.icon, withPlanning ? QStringLiteral("flag") : QStringLiteral("circle")) << chip.title.toStdString();

        // Only the last preference differs from the setting above, so the vanished chips and row
        // are due to the deadlines switch.
        model->setPreferences(CalendarWorkspacePreferences{{}, true, false});
        const TimeGridSpec hidden = timeGridSpec(*model, 754, Appearance::light(), now);
        EXPECT_EQ(taskChips(hidden.allDay) + taskChips(hidden.dueRow), 0u);
        EXPECT_FALSE(hidden.showsDueRow);
    }
}

// A task chip's value is "Due " and its date beside planning, "All-day" without; the due text is
// read from the catalogue, so a translation reaches what a screen reader says of it.
TEST_F(DragFixture, ATaskChipsValueIsACatalogueText)
{
    model->setTasks({task(QStringLiteral("dated"), t(12, 23, 59)), task(QStringLiteral("timed"), t(12, 17))});
    // Builds "id=value" strings from both rows and sorts them, so the comparison does not depend
    // on the row or the order in which the chips were laid out.
    const auto values = [&] {
        QStringList found;
        const TimeGridSpec spec = timeGridSpec(*model, 754, Appearance::light(), now);
        for (const auto *rows : {&spec.allDay, &spec.dueRow})
            for (const auto &day : *rows)
                for (const LaneChipSpec &chip : day)
                    if (chip.task)
                        found << chip.task->id + QLatin1Char('=') + chip.accessibleValue;
        found.sort();
        return found;
    };
    // The expected dates come from the same calendar and pattern, which leaves the wording around
    // the date as the part under test.
    const QString due = cal.format(t(12, 17), QStringLiteral("yMMMdjmm"));
    const QString dated = cal.format(t(12, 23, 59), QStringLiteral("yMMMdjmm"));
    model->setSources(nullptr, nullptr, &planning);
    EXPECT_EQ(values(), (QStringList{QStringLiteral("dated=Due ") + dated, QStringLiteral("timed=Due ") + due}));
    model->setSources(nullptr, nullptr, nullptr);
    EXPECT_EQ(values(), QStringList{QStringLiteral("dated=All-day")});

    // A plain text of the catalogue is looked up once per run; a format at each use.
    const test::TableTranslator translator({{"Due %@", QStringLiteral("F\u00E4llig %@")}});
    // The sources are set back to planning, since the all-day value checked just before is not a
    // "Due" text.
    model->setSources(nullptr, nullptr, &planning);
    EXPECT_EQ(values(), (QStringList{QStringLiteral("dated=F\u00E4llig ") + dated, QStringLiteral("timed=F\u00E4llig ") + due}));
}

TEST_F(DragFixture, GridPositionsOnlyInsideTheVisibleDayColumns)
{
    // Standalone: 64 points an hour; 700 points of day columns, 100 a day.
    const auto p = model->gridPosition(QPointF(54 + 250, 64 * 9.5), visible, 754);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->day, t(10, 0));
    EXPECT_DOUBLE_EQ(p->minute, 570);
    EXPECT_FALSE(model->gridPosition(QPointF(40, 100), visible, 754)) << "hour gutter";
    // The point lies on a day column, but the visible part starts at y 500, so a pointer over
    // something outside the viewport finds no position.
    EXPECT_FALSE(model->gridPosition(QPointF(300, 100), QRectF(0, 500, 754, 400), 754)) << "scrolled out of sight";
    EXPECT_FALSE(model->gridPosition(QPointF(300, -1), visible, 754)) << "above the grid";
    EXPECT_DOUBLE_EQ(model->gridPosition(QPointF(300, 1536), visible, 754)->minute, 1440) << "bottom edge";
    EXPECT_DOUBLE_EQ(model->gridPosition(QPointF(300, 0), visible, 754)->minute, 0) << "top edge";
    // The right edge divides to column 7, one past the last, and has to be held to column 6,
    // Sunday the 14th. The bottom edge likewise counts as minute 1440 and not as outside.
    EXPECT_EQ(model->gridPosition(QPointF(754, 100), visible, 754)->day, t(14, 0)) << "right edge is the last day";
    model->setHostActive(false);
    EXPECT_FALSE(model->gridPosition(QPointF(300, 100), visible, 754)) << "not in use";
}

TEST_F(DragFixture, OnlyEditablePlannedSessionsOfOpenShownTasksCanBeHeld)
{
    // Copied, not referenced, because SetUp replaces the session list while the loop below still
    // uses it.
    const WorkSessionOut s = planning.all.front();
    EXPECT_TRUE(model->canEditSession(s));
    struct Case {
        const char *name;
        std::function<void()> change;
    };
    // Each row breaks a single condition of an otherwise editable session, so a failure names the
    // condition that is no longer checked.
    const Case cases[] = {
        {"sync failed", [&] { planning.states[s.id] = calendar::WorkSessionSyncState::failed; }},
        {"task done", [&] { model->setTasks({task(QStringLiteral("write"), std::nullopt, true)}); }},
        {"task not shown", [&] { model->setTasks({}); }},
        {"cannot schedule", [&] { planning.schedulable = false; }},
        {"no session scope", [&] { model->setSessionScope(std::nullopt); }},
        {"host inactive", [&] { model->setHostActive(false); }},
    };
    for (const Case &c : cases) {
        // Undoes changes to the model; the two lines after it undo those to the planning fake,
        // which survives a new SetUp.
        SetUp();
        planning.states.clear();
        planning.schedulable = true;
        // Asked once before, so what it learnt of the tasks must follow the change.
        ASSERT_TRUE(model->canEditSession(s)) << c.name;
        c.change();
        EXPECT_FALSE(model->canEditSession(s)) << c.name;
    }
    SetUp();
    planning.states[s.id] = calendar::WorkSessionSyncState::pending;
    EXPECT_TRUE(model->canEditSession(s)) << "waiting to sync can still be edited";
    // The task and the scope are fine here; the state alone makes the session one that cannot be
    // held.
    EXPECT_FALSE(model->canEditSession(session(QStringLiteral("s2"), QStringLiteral("write"), t(10, 1), t(10, 2), QStringLiteral("cancelled"))));
}

// Planning turning impossible while the calendar is in use (the account may no longer plan, or
// the model goes) ends what was under way: a held session and a moved event waiting for review.
TEST_F(DragFixture, DragsEndWhenPlanningBecomesImpossible)
{
    const WorkSessionOut s = planning.all.front();
    struct Case {
        const char *name;
        std::function<void()> change;
    };
    // The fake announces nothing, so the first case must emit the signal after clearing the flag;
    // handing over no sources reaches the model by itself.
    const Case cases[] = {
        {"cannot schedule", [&] {
             planning.schedulable = false;
             Q_EMIT planning.changed();
         }},
        {"model gone", [&] { model->setSources(nullptr, nullptr, nullptr); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        planning.schedulable = true;
        SetUp();
        ASSERT_TRUE(model->sessionDragBegan(s, CalendarDragKind::move, pos(10, 10 * 60 + 15)));
        model->sessionDragChanged(pos(11, 13 * 60 + 20));
        c.change();
        EXPECT_FALSE(model->sessionDrag().sessionID());
        // The mouse button is released after planning went away. That late release must find no
        // gesture, or it would hand the host an edit it can no longer carry out.
        model->sessionDragEnded();
        EXPECT_TRUE(edits.empty()) << "ended, never committed";
        edits.clear();
    }

    planning.schedulable = true;
    // The last case above left the model without a planning source, so a new one is needed before
    // the event part.
    SetUp();
    ASSERT_TRUE(model->eventDragBegan(editableEvent(), CalendarDragKind::move, pos(10, 9 * 60 + 10)));
    model->eventDragChanged(pos(10, 14 * 60 + 10));
    model->eventDragEnded();
    ASSERT_TRUE(model->eventTimeProposal());
    // A change that leaves planning possible keeps it.
    Q_EMIT planning.changed();
    EXPECT_TRUE(model->eventTimeProposal());
    planning.schedulable = false;
    Q_EMIT planning.changed();
    EXPECT_FALSE(model->eventTimeProposal());
}

TEST_F(DragFixture, SessionDragHandsOnTheEditAtRelease)
{
    const WorkSessionOut s = planning.all.front();
    // Pressed 15 minutes into the block and released on Thursday at 13:20, the travel is one day,
    // 3 hours and 5 minutes. The start becomes 13:05, which snaps to 13:00, and the hour of length
    // gives 14:00.
    ASSERT_TRUE(model->sessionDragBegan(s, CalendarDragKind::move, pos(10, 10 * 60 + 15)));
    model->sessionDragChanged(pos(11, 13 * 60 + 20));
    ASSERT_TRUE(model->sessionDrag().preview());
    model->sessionDragEnded();
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].baseline.id, QStringLiteral("s1"));
    EXPECT_EQ(edits[0].timing.startsAt, t(11, 13));
    EXPECT_EQ(edits[0].timing.endsAt, t(11, 14));
    EXPECT_EQ(edits[0].scope, QStringLiteral("scope"));
    EXPECT_FALSE(model->sessionDrag().sessionID());

    // The end edge; released outside the grid nothing is handed on.
    ASSERT_TRUE(model->sessionDragBegan(s, CalendarDragKind::endEdge, pos(10, 660)));
    // With no position there is no preview, and the release that follows has nothing to commit, so
    // the count stays at 1.
    model->sessionDragChanged(std::nullopt);
    model->sessionDragEnded();
    EXPECT_EQ(edits.size(), 1u);

    // Escape: nothing handed on.
    ASSERT_TRUE(model->sessionDragBegan(s, CalendarDragKind::startEdge, pos(10, 600)));
    model->sessionDragChanged(pos(10, 480));
    // Cancelling drops the gesture itself, so the release that still arrives afterwards is
    // harmless.
    model->cancelSessionDrag();
    EXPECT_FALSE(model->sessionDrag().sessionID());
    model->sessionDragEnded();
    EXPECT_EQ(edits.size(), 1u);

    // Not without a position, nor while a panel task is carried.
    EXPECT_FALSE(model->sessionDragBegan(s, CalendarDragKind::move, std::nullopt));
    // Carrying a task over the grid takes up the pointer, so a session drag is refused until that
    // ends.
    model->panelDragMovedOnGrid(CalendarTaskTransfer{QStringLiteral("write"), {}, {}}, 300, 300);
    EXPECT_FALSE(model->sessionDragBegan(s, CalendarDragKind::move, pos(10, 600)));
}

// A held session reveals the board under the task panel's drawer for as long as it is held;
// its release or Escape gives the board back, and the reveal itself ends nothing.
TEST_F(DragFixture, AHeldSessionRevealsTheBoardUntilItIsLetGo)
{
    // This object lives on the test's stack and dies before the fixture's model, so the last line
    // must detach it.
    CalendarTaskDragContext drag;
    model->drags().setTaskDrag(&drag, model.get());
    const WorkSessionOut s = planning.all.front();
    ASSERT_TRUE(model->sessionDragBegan(s, CalendarDragKind::move, pos(10, 10 * 60 + 15)));
    EXPECT_TRUE(drag.revealsBoard());
    EXPECT_TRUE(model->sessionDrag().sessionID()) << "revealing the board must not end the drag";
    model->sessionDragChanged(pos(11, 13 * 60 + 20));
    model->sessionDragEnded();
    EXPECT_FALSE(drag.revealsBoard());
    EXPECT_EQ(edits.size(), 1u);

    ASSERT_TRUE(model->sessionDragBegan(s, CalendarDragKind::startEdge, pos(10, 600)));
    ASSERT_TRUE(drag.revealsBoard());
    model->cancelSessionDrag();
    EXPECT_FALSE(drag.revealsBoard());
    EXPECT_FALSE(model->sessionDrag().sessionID());

    // A refused start reveals nothing.
    EXPECT_FALSE(model->sessionDragBegan(s, CalendarDragKind::move, std::nullopt));
    // The refusal has to come before the board is revealed, since no release would follow to give
    // the board back.
    EXPECT_FALSE(drag.revealsBoard());
    model->drags().setTaskDrag(nullptr, model.get());
}

// The overviews and the grid own the panel's drop under ids of their own, different in every
// calendar: the shown one claims it, a switch of mode hands it over, and going inactive gives it
// back (ending the carried task's drag), but never takes it from another owner.
TEST_F(DragFixture, TheShownSurfaceOwnsThePanelsDropUnderItsOwnID)
{
    // A second calendar made just for its ids: two calendars sharing one would take the panel's
    // drop for their own when it belongs to the other.
    TasksCalendarModel other(environment());
    const QUuid overview = model->drags().overviewDropOwner();
    const QUuid grid = model->drags().gridDropOwner();
    EXPECT_NE(overview, grid);
    EXPECT_NE(other.drags().overviewDropOwner(), overview);
    EXPECT_NE(other.drags().gridDropOwner(), grid);

    CalendarTaskDragContext drag;
    int drops = 0;
    model->drags().setTaskDrag(&drag, model.get());
    // The handler counts drops that arrive, which tells owning the drop apart from being able to
    // receive one.
    model->drags().setDropHandler([&](const CalendarTaskTransfer &, QPointF) { ++drops; });
    // Nothing has chosen a view mode yet, so this is the week the model starts in.
    EXPECT_EQ(drag.dropOwner, grid) << "the week's grid";
    model->setViewMode(CalendarViewMode::month);
    EXPECT_EQ(drag.dropOwner, overview);
    model->setViewMode(CalendarViewMode::year);
    EXPECT_EQ(drag.dropOwner, overview);
    model->setViewMode(CalendarViewMode::day);
    EXPECT_EQ(drag.dropOwner, grid);

    // In the background the overview gives the drop back (ending the carried task's drag); the
    // grid keeps it, its handler judging the activity.
    const CalendarTaskTransfer carried{QStringLiteral("write"), QStringLiteral("http://127.0.0.1:9"), QStringLiteral("acct")};
    model->setViewMode(CalendarViewMode::month);
    drag.update(carried, QPointF(400, 300));
    model->setAppActive(false);
    EXPECT_FALSE(drag.dropOwner);
    EXPECT_FALSE(drag.drop);
    EXPECT_FALSE(drag.transfer()) << "the carried task's drag ended with it";
    // The same task is carried again with no owner in place, so finishing must reach no handler;
    // an owner check alone would not show that.
    drag.update(carried, QPointF(400, 300));
    drag.finishDrag();
    EXPECT_EQ(drops, 0) << "no overview takes a drop while the program is in the background";
    // The switch happens while the program is still in the background, and the grid claims the
    // drop all the same, unlike the overview.
    model->setViewMode(CalendarViewMode::week);
    EXPECT_EQ(drag.dropOwner, grid);
    model->setAppActive(true);
    EXPECT_EQ(drag.dropOwner, grid);
    model->setAppActive(false);
    EXPECT_EQ(drag.dropOwner, grid);
    model->setAppActive(true);

    // Another surface's claim is kept when this calendar goes inactive.
    const QUuid stranger = QUuid::createUuid();
    // Replaces the grid's claim with a foreign id. Giving up the drop must compare ids first,
    // otherwise going inactive would clear another surface's claim.
    drag.claimDrop(stranger, [](const CalendarTaskTransfer &, QPointF) {});
    model->setHostActive(false);
    EXPECT_EQ(drag.dropOwner, stranger);
    model->setHostActive(true);
    // Becoming active again claims the drop anew, even though the other owner never gave it up.
    EXPECT_EQ(drag.dropOwner, grid);
    drag.update(carried, QPointF(400, 300));
    drag.finishDrag();
    EXPECT_EQ(drops, 1) << "the grid's handler";
    // Beside the task list nothing of the calendar owns the panel's drop.
    model->setStandalone(false);
    EXPECT_FALSE(drag.dropOwner);
    model->drags().setTaskDrag(nullptr, model.get());
}

// The slot ghost shows where a task carried from the panel lands, also on the page on its own, and
// hides while a work session is carried.
TEST_F(DragFixture, TheSlotGhostFollowsACarriedPanelTaskNotACarriedSession)
{
    // The point is 250 points into the columns, which is Wednesday, and 14 hours down.
    model->panelDragMovedOnGrid(CalendarTaskTransfer{QStringLiteral("write"), {}, {}}, 54 + 250, 64 * 14);
    ASSERT_TRUE(model->hoverSlot());
    EXPECT_TRUE(timeGridSpec(*model, 754, Appearance::light(), now).ghost);
    // Ends the carry by dropping a task the calendar does not list. Without an end to it the
    // session drag further down would be refused.
    model->dropTaskOnGrid(CalendarTaskTransfer{QStringLiteral("elsewhere"), {}, {}}, 54 + 250, 64 * 14);

    model->setStandalone(false);
    // Beside the tasks an hour is 48 points tall instead of 64, so this height means 15:00.
    model->gridHoverMoved(54 + 250, 48 * 15, 100);
    ASSERT_TRUE(model->hoverSlot());
    ASSERT_TRUE(timeGridSpec(*model, 754, Appearance::light(), now).ghost) << "an empty slot under the pointer";
    ASSERT_TRUE(model->sessionDragBegan(planning.all.front(), CalendarDragKind::move, pos(10, 600)));
    EXPECT_FALSE(timeGridSpec(*model, 754, Appearance::light(), now).ghost) << "a carried session hides it";
    model->sessionDragEnded();
}

// A task carried from the panel: the ghost is as long as the task's planned session, says when it
// would run and marks a clash with another planned session, but not with the session it edits.
TEST_F(DragFixture, TheGhostOfACarriedTaskHasItsSessionLengthAndTimes)
{
    // The planned session of the carried task lasts 90 minutes, which gives the ghost its length.
    // The other task's session on Thursday 14:00-15:00 is there to clash with.
    planning.all = {session(QStringLiteral("s1"), QStringLiteral("write"), t(10, 10), t(10, 11, 30)),
                    session(QStringLiteral("s2"), QStringLiteral("read"), t(11, 14), t(11, 15))};
    model->setTasks({task(QStringLiteral("write"), t(12, 17)), task(QStringLiteral("read"), t(12, 17))});
    model->setLaneWidth(700);   // seven columns of 100
    struct Case {
        const char *name;
        double x, hour;
        const char *time;
        bool conflict;
    };
    // At 10:00 on Wednesday the ghost covers the carried task's own session, which is no clash
    // because the drop would move it. On Thursday 14:00-15:30 it overlaps the other session. The
    // last column, 550 points in, is Saturday, after the deadline of Friday 17:00. The expected
    // times hold a narrow no-break space before AM or PM and an en dash between them.
    const Case cases[] = {
        {"a free afternoon", 54 + 250, 14, "2:00\u202FPM \u2013 3:30\u202FPM", false},
        {"over the session it edits", 54 + 250, 10, "10:00\u202FAM \u2013 11:30\u202FAM", false},
        {"over another task's session", 54 + 350, 14, "2:00\u202FPM \u2013 3:30\u202FPM", true},
        {"past the task's deadline", 54 + 550, 9, "9:00\u202FAM \u2013 10:30\u202FAM", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model->panelDragMovedOnGrid(CalendarTaskTransfer{QStringLiteral("write"), {}, {}}, c.x, 64 * c.hour);
        const TimeGridSpec spec = timeGridSpec(*model, 754, Appearance::light(), now);
        ASSERT_TRUE(spec.ghost);
        EXPECT_DOUBLE_EQ(spec.ghost->height(), 1.5 * 64) << "90 minutes, the planned session's length";
        ASSERT_FALSE(spec.ghostHintLines.isEmpty());
        EXPECT_EQ(spec.ghostHintLines.front(), QString::fromUtf8(c.time)) << spec.ghostHintLines.front().toStdString();
        EXPECT_EQ(spec.ghostConflict, c.conflict);
        // The hint line and the flag must agree: the flag colours nothing a reader could check
        // here, while the line is what the user reads.
        EXPECT_EQ(spec.ghostHintLines.contains(QStringLiteral("Review conflict")), c.conflict);
        EXPECT_FALSE(spec.ghostHintFrame.isEmpty());
    }
    model->dropTaskOnGrid(CalendarTaskTransfer{QStringLiteral("elsewhere"), {}, {}}, 54 + 250, 64 * 14);

    // Plain hover on the tasks page: half an hour, no times.
    model->setStandalone(false);
    // Without a carried task there is no session to take a length from, so the ghost is half an
    // hour: 24 points at 48 an hour.
    model->gridHoverMoved(54 + 250, 48 * 15, 100);
    const TimeGridSpec hover = timeGridSpec(*model, 754, Appearance::light(), now);
    ASSERT_TRUE(hover.ghost);
    EXPECT_DOUBLE_EQ(hover.ghost->height(), 0.5 * 48);
    EXPECT_TRUE(hover.ghostHintLines.isEmpty());
}

// Today's column is tinted with the page's accent: the contrast-aware one on the Calendar page,
// the plain pair beside the tasks.
TEST_F(DragFixture, TodaysTintTakesThePagesAccent)
{
    const Appearance contrast = Appearance::named(false, true);
    // The tint is the accent at 5 percent of its own opacity, so an accent that is already
    // translucent is thinned further and not reset to a fixed value.
    const auto tinted = [](QColor color) {
        color.setAlphaF(0.05f * color.alphaF());
        return color;
    };
    // If the two colours resolved to the same value under this appearance, the checks below would
    // pass whichever one the grid used.
    ASSERT_NE(AppPrimaryColor::shared().accentColor().resolve(contrast), AppPrimaryColor::shared().pairColor().resolve(contrast))
        << "the appearance tells the two apart";
    const TimeGridSpec page = timeGridSpec(*model, 754, contrast, now);
    ASSERT_TRUE(page.todayTint);
    // The clock says Wednesday, the third column, so the tint starts two columns of 100 past the
    // gutter.
    EXPECT_DOUBLE_EQ(page.todayTint->left(), 54 + 2 * 100.0) << "Wednesday";
    EXPECT_EQ(page.todayTintColor, tinted(AppPrimaryColor::shared().accentColor().resolve(contrast)));
    model->setStandalone(false);
    const TimeGridSpec tasks = timeGridSpec(*model, 754, contrast, now);
    EXPECT_EQ(tasks.todayTintColor, tinted(AppPrimaryColor::shared().pairColor().resolve(contrast)));
}

// A session's label: its title row leads with an 8-point clock, 4 points before the title, and
// its times read in the label colour like the title.
TEST_F(DragFixture, ASessionLeadsWithItsClockAndReadsInTheLabelColour)
{
    TimeGridCanvas canvas(*model);
    // Tall enough for the whole day, so the session at 10:00 is drawn without any scrolling.
    canvas.resize(754, 1536);
    canvas.rebuild();
    const QImage image = canvas.grab().toImage();
    std::optional<GridItemSpec> block;
    for (const GridItemSpec &item : canvas.spec().items)
        if (item.kind == GridItemSpec::Kind::session)
            block = item;
    ASSERT_TRUE(block);
    ASSERT_FALSE(block->timeText.isEmpty());
    // Frames are in points and the image is read by pixel, so the positions below hold only at a
    // ratio of 1.
    ASSERT_EQ(image.devicePixelRatio(), 1.0);
    // Sampled 4 points in from the lower right corner, away from the label's lines, to get the
    // block's plain fill as the reference for ink.
    const QColor fill = image.pixelColor(int(block->frame.right()) - 4, int(block->frame.bottom()) - 4);
    const auto darkness = [&](int x, int y) { return qGray(fill.rgb()) - qGray(image.pixelColor(x, y).rgb()); };
    const int left = int(std::ceil(block->frame.left()));
    const int top = int(block->frame.top()) + 3;
    const int titleHeight = int(QFontMetricsF(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium))).height());
    // Returns the strongest darkness in a rectangle. An average would depend on how much of it the
    // glyphs cover, while one solid stroke is enough to prove that ink is there.
    const auto inkIn = [&](int x0, int x1, int y0, int y1) {
        int most = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                most = std::max(most, darkness(x, y));
        return most;
    };
    // The label starts 6 points into the block, so the clock fills 6 to 14 and the title begins at
    // 18. The gap is read from 15 to 17, leaving a point on both sides for the blurred rims of the
    // glyphs.
    EXPECT_GT(inkIn(left + 6, left + 14, top, top + titleHeight), 60) << "no clock before the title";
    EXPECT_LT(inkIn(left + 15, left + 17, top, top + titleHeight), 30) << "the title starts 4 points after the clock";
    // The times' line: its darkest ink as dark as the title's.
    const int timeTop = top + titleHeight + 1;
    const int times = inkIn(left + 6, int(block->frame.right()) - 6, timeTop, timeTop + 12);
    const int title = inkIn(left + 18, int(block->frame.right()) - 6, top, top + titleHeight);
    // Text of different sizes does not reach quite the same darkness, so four fifths of the
    // title's is accepted; a paler secondary colour should fall short.
    EXPECT_GT(times, title * 8 / 10) << "times " << times << ", title " << title;
}

TEST_F(DragFixture, SessionMenuActionsReachTheirCallbacks)
{
    const WorkSessionOut s = planning.all.front();
    // Completing passes on the session's task id, removing passes on the session's own id; the two
    // expectations at the end keep them apart.
    model->completeSessionTask(s);
    model->removeSession(s);
    model->editSessionTime(s);   // no editor callback: nothing happens
    EXPECT_EQ(completed, std::vector<QString>{QStringLiteral("write")});
    EXPECT_EQ(removed, std::vector<QString>{QStringLiteral("s1")});
}

TEST_F(DragFixture, EventDragProposesANewTimeForReview)
{
    // Without planning a click on an empty slot would open the quick-create card.
    bool created = false;
    // Starts from the callbacks already set and adds one, so the fixture's recording of edits and
    // removals stays in place.
    TasksCalendarModel::Callbacks callbacks = model->callbacks();
    callbacks.onCreateTask = [&](const QString &, Date) { created = true; };
    model->setCallbacks(callbacks);
    model->setSources(nullptr, nullptr, nullptr);
    const TaskCalendarEvent e = editableEvent();
    ASSERT_TRUE(model->eventDragBegan(e, CalendarDragKind::move, pos(10, 9 * 60 + 10)));
    // Five hours of travel from the press at 9:10 take the event from 9:00 to 14:00, and its half
    // hour of length is kept.
    model->eventDragChanged(pos(10, 14 * 60 + 10));
    ASSERT_TRUE(model->eventDrag().range());
    model->eventDragEnded();
    ASSERT_TRUE(model->eventTimeProposal());
    EXPECT_EQ(model->eventTimeProposal()->range.start, t(10, 14));
    EXPECT_EQ(model->eventTimeProposal()->range.end, t(10, 14, 30));

    // While under review a click on an empty slot creates nothing.
    model->gridClicked(54 + 350, 64 * 16, 100);
    EXPECT_FALSE(model->creationDraft());

    // No second drag while one is under review: the first proposal stays.
    const QUuid first = model->eventTimeProposal()->id;
    EXPECT_FALSE(model->eventDragBegan(e, CalendarDragKind::endEdge, pos(10, 570)));
    // The release belonging to the refused drag still arrives, and it must not replace or clear
    // the first proposal.
    model->eventDragEnded();
    ASSERT_TRUE(model->eventTimeProposal());
    EXPECT_EQ(model->eventTimeProposal()->id, first);

    // Released at its own time: no review.
    model->closeEventTimeProposal();
    ASSERT_TRUE(model->eventDragBegan(e, CalendarDragKind::move, pos(10, 550)));
    // Three minutes of travel make 9:03, which snaps back to 9:00. The range equals the event's
    // own, so there is nothing to review.
    model->eventDragChanged(pos(10, 553));
    model->eventDragEnded();
    EXPECT_FALSE(model->eventTimeProposal());

    // Another week drops a proposal under review.
    ASSERT_TRUE(model->eventDragBegan(e, CalendarDragKind::move, pos(10, 550)));
    model->eventDragChanged(pos(11, 550));
    model->eventDragEnded();
    ASSERT_TRUE(model->eventTimeProposal());
    // The proposal belongs to the shown period; the next week no longer holds the event it is
    // about.
    model->shiftWeek(1);
    EXPECT_FALSE(model->eventTimeProposal());
    EXPECT_FALSE(created);
}

// The grid redraws for a dragged event only when its proposed time changes: moves within the same
// quarter hour, or off the grid again while already off it, tell no one.
TEST_F(DragFixture, AnEventDragTellsOnlyOfANewProposedTime)
{
    model->setSources(nullptr, nullptr, nullptr);
    int told = 0;
    // Counts the model's change signal. The loop clears the count before each step, so signals
    // from beginning the drag do not distort the first one.
    QObject::connect(model.get(), &TasksCalendarModel::changed, [&] { ++told; });
    ASSERT_TRUE(model->eventDragBegan(editableEvent(), CalendarDragKind::move, pos(10, 9 * 60 + 10)));
    struct Step {
        std::optional<CalendarGridPosition> at;
        bool tells;
    };
    // Two minutes past the press gives 9:02, still 9:00 when snapped, and 14:13 gives the same
    // 14:00 as 14:10. Leaving the grid clears the proposed time, which counts as a change once;
    // coming back sets it again.
    const Step steps[] = {
        {pos(10, 9 * 60 + 12), false},    // same quarter hour as the press
        {pos(10, 14 * 60 + 10), true},
        {pos(10, 14 * 60 + 13), false},
        {std::nullopt, true},             // off the grid
        {std::nullopt, false},
        {pos(10, 14 * 60 + 10), true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.at ? QString::number(step.at->minute).toStdString() : std::string("off the grid"));
        told = 0;
        model->eventDragChanged(step.at);
        EXPECT_EQ(told > 0, step.tells);
    }
    model->eventDragEnded();
    ASSERT_TRUE(model->eventTimeProposal());
    // The last step put the drag back on the grid, so the release still makes a proposal after the
    // pointer had been outside.
    EXPECT_EQ(model->eventTimeProposal()->range.start, t(10, 14));
}

// The new time of a dragged event shows in every day it reaches as a card: 2 points in, the
// column less 6 (never under 20) wide, a quarter hour tall at least (never under 18 points), the
// text background with the accent's dashed hairline, the title over the new times in each.
TEST_F(DragFixture, TheDragPreviewIsACardInEachDayItReaches)
{
    struct Case {
        const char *name;
        Date start, end;       // the event
        double width;          // the canvas
        std::vector<QRectF> frames;
    };
    const double hh = 64;
    // Half an hour is 32 points less 1. Ten minutes would be under 10 points and is raised to 18.
    // Columns of 20 less 6 leave 14, raised to a width of 20. The 11-hour event moved to 14:00
    // ends at 01:00, so it needs 10 hours on Wednesday and a second card of 63 points from the top
    // of Thursday.
    const Case cases[] = {
        {"half an hour", t(10, 9), t(10, 9, 30), 754, {QRectF(54 + 200 + 2, 14 * hh, 94, 30 / 60.0 * hh - 1)}},
        {"ten minutes", t(10, 9), t(10, 9, 10), 754, {QRectF(54 + 200 + 2, 14 * hh, 94, 18)}},
        {"a narrow day", t(10, 9), t(10, 10), 54 + 7 * 20, {QRectF(54 + 40 + 2, 14 * hh, 20, hh - 1)}},
        {"past midnight", t(10, 9), t(10, 20), 754,
         {QRectF(54 + 200 + 2, 14 * hh, 94, 10 * hh - 1), QRectF(54 + 300 + 2, 0, 94, hh - 1)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskCalendarEvent e = event(QStringLiteral("standup"), c.start, c.end);
        e.title = QStringLiteral("Standup");
        e.serverID = 42;
        e.canEditTime = true;
        ASSERT_TRUE(model->eventDragBegan(e, CalendarDragKind::move, pos(10, 9 * 60 + 10)));
        model->eventDragChanged(pos(10, 14 * 60 + 10));
        const TimeGridSpec spec = timeGridSpec(*model, c.width, Appearance::named(false, false), now);
        EXPECT_EQ(spec.dragPreview, c.frames);
        EXPECT_EQ(spec.dragPreviewTitle, QStringLiteral("Standup"));
        // Cancelled and not ended, since a release would leave a proposal that refuses the next
        // case's drag.
        model->eventDragCancelled();
    }

    // Drawn: the card's inside is the text background, and each day's card carries the title.
    TaskCalendarEvent e = editableEvent();
    e.title = QStringLiteral("Standup");
    // Made long enough to cross midnight when moved, so that the drawing of a second card is
    // covered as well.
    e.endDate = t(10, 20);
    TimeGridCanvas canvas(*model);
    canvas.resize(754, int(24 * hh));
    ASSERT_TRUE(model->eventDragBegan(e, CalendarDragKind::move, pos(10, 9 * 60 + 10)));
    model->eventDragChanged(pos(10, 14 * 60 + 10));
    canvas.rebuild();
    ASSERT_EQ(canvas.spec().dragPreview.size(), 2u);
    const QImage image = canvas.grab().toImage();
    ASSERT_EQ(image.devicePixelRatio(), 1.0);
    const QColor background = canvas.spec().background;
    const QColor label = canvas.spec().label;
    for (const QRectF &frame : canvas.spec().dragPreview) {
        // Read 8 points in from the lower right corner, which misses both the dashed border and
        // the title.
        EXPECT_EQ(image.pixelColor(int(frame.right()) - 8, int(frame.bottom()) - 8).rgb(), background.rgb());
        // The title's ink: pixels near the label colour on its line.
        int ink = 0;
        for (int y = int(frame.top()) + 6; y < int(frame.top()) + 20; ++y)
            for (int x = int(frame.left()) + 6; x < int(frame.left()) + 50; ++x) {
                const QColor c = image.pixelColor(x, y);
                // The comparison binds tighter than the assignment, so each pixel adds 1 or 0.
                // Summing the three channel differences against 120 also accepts glyph pixels that
                // are partly blended with the background.
                ink += std::abs(c.red() - label.red()) + std::abs(c.green() - label.green()) + std::abs(c.blue() - label.blue()) < 120;
            }
        EXPECT_GT(ink, 5) << "no title in the card at " << frame.top();
    }
    model->eventDragCancelled();
}

TEST_F(DragFixture, EventsThatCannotMoveAreNeverHeld)
{
    struct Case {
        const char *name;
        std::function<void(TaskCalendarEvent &)> change;
    };
    // The first three rows alter the event and the last two the fixture or the model; each leaves
    // every other condition met.
    const Case cases[] = {
        {"all-day", [](TaskCalendarEvent &e) { e.isAllDay = true; }},
        {"no service id", [](TaskCalendarEvent &e) { e.serverID.reset(); }},
        {"time not editable", [](TaskCalendarEvent &e) { e.canEditTime = false; }},
        {"editing off", [this](TaskCalendarEvent &) { editing = false; }},
        {"beside the tasks", [this](TaskCalendarEvent &) { model->setStandalone(false); }},
    };
    for (const Case &c : cases) {
        // The last two cases touch more than the event: a new model undoes the switch beside the
        // tasks, while the editing flag has to be set back by hand.
        SetUp();
        editing = true;
        TaskCalendarEvent e = editableEvent();
        c.change(e);
        EXPECT_FALSE(model->eventDragBegan(e, CalendarDragKind::move, pos(10, 550))) << c.name;
    }
    SetUp();
    // The two kinds of drag exclude each other, as one pointer cannot hold two blocks.
    ASSERT_TRUE(model->sessionDragBegan(planning.all.front(), CalendarDragKind::move, pos(10, 610)));
    EXPECT_FALSE(model->eventDragBegan(editableEvent(), CalendarDragKind::move, pos(10, 550))) << "a session is held";
}

// A session block's tooltip and spoken name take the catalogue's "Work session", as translated.
// In a child of its own: a catalogue text is looked up once per process.
TEST_F(DragFixture, ASessionBlocksNameComesFromTheCatalogue)
{
    // The parent run starts the same program with this variable set and then checks its result;
    // the child finds the variable and goes on to the real checks. Without the variable the child
    // would start a child of its own, and so on.
    if (qEnvironmentVariableIsEmpty("OSTREL_CATALOGUE_CHILD")) {
        QProcessEnvironment environment = test::childTestEnvironment();
        environment.insert(QStringLiteral("OSTREL_CATALOGUE_CHILD"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DragFixture.ASessionBlocksNameComesFromTheCatalogue")});
        ASSERT_TRUE(child.waitForFinished(120000)) << "the child never ended";
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // The exit code alone is not enough, because a filter that matches no test also ends with
        // 0. This line proves that the test ran in the child.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    // Must be in place before the first grid is built, since the text found by the first lookup is
    // kept for the rest of the process.
    const test::TableTranslator translator({{"Work session", QStringLiteral("Arbeitssitzung")}});
    const TimeGridSpec shown = timeGridSpec(*model, 754, Appearance::light(), now);
    const auto block = std::find_if(shown.items.begin(), shown.items.end(), [](const GridItemSpec &item) {
        return item.kind == GridItemSpec::Kind::session && item.session && item.session->id == QStringLiteral("s1");
    });
    ASSERT_NE(block, shown.items.end());
    EXPECT_EQ(block->toolTip, QStringLiteral("Arbeitssitzung: write"));
    EXPECT_EQ(block->accessibleName, block->toolTip);
}

TEST_F(DragFixture, SessionBlocksOfferTheirMenuToAssistiveTechnology)
{
    TasksCalendarView view(*model);
    // The gutter, seven columns of 100 and 30 points to spare around the canvas.
    view.resize(54 + 7 * 100 + 30, 700);
    view.show();
    // Runs the pending events once, so that the layout is done and the canvas has its blocks
    // before anything is asked of it.
    QTest::qWait(0);
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(view.canvas());
    ASSERT_TRUE(grid);
    QAccessibleInterface *block = nullptr;
    // Looks the block up by its spoken name, as a client of the accessibility interface would, and
    // not by its position among the children.
    for (int i = 0; i < grid->childCount(); ++i)
        if (QAccessibleInterface *child = grid->child(i); child && child->text(QAccessible::Name) == QStringLiteral("Work session: write"))
            block = child;
    ASSERT_TRUE(block);
    // Its value tells the dates, the length and the zone, and later how its sync went.
    const QString value = block->text(QAccessible::Value);
    EXPECT_TRUE(value.contains(QStringLiteral("Jun 10, 2026")) && value.contains(QStringLiteral("10:00")) && value.contains(QStringLiteral("11:00")))
        << value.toStdString();
    EXPECT_TRUE(value.contains(QStringLiteral("60")) && value.endsWith(QStringLiteral(", UTC"))) << value.toStdString();
    QAccessibleActionInterface *actions = block->actionInterface();
    ASSERT_TRUE(actions);
    // The press action comes first and the menu's entries follow in their own order; the
    // comparison is exact, so a new menu entry has to be added here too.
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(), QStringLiteral("Edit time"),
                                                   QStringLiteral("Remove from calendar"), QStringLiteral("Complete task")}));
    actions->doAction(QStringLiteral("Remove from calendar"));
    EXPECT_EQ(removed, std::vector<QString>{QStringLiteral("s1")});

    // A session that failed to sync can no longer be edited from here.
    planning.states[QStringLiteral("s1")] = calendar::WorkSessionSyncState::failed;
    // Asked through the interface obtained before the failure and without a rebuild, so the names
    // must come from the session's present state.
    EXPECT_FALSE(actions->actionNames().contains(QStringLiteral("Edit time")));
    // The value, unlike the action names, is read after the blocks have been built again with the
    // failed state.
    view.canvas()->rebuild();
    for (int i = 0; i < grid->childCount(); ++i)
        if (QAccessibleInterface *child = grid->child(i); child && child->text(QAccessible::Name) == QStringLiteral("Work session: write"))
            EXPECT_TRUE(child->text(QAccessible::Value).endsWith(QStringLiteral(", ") + Strings::App::couldntSyncThisSession()))
                << child->text(QAccessible::Value).toStdString();
    // A client may still use a name it read earlier, so running the action has to check again; the
    // count staying at 1 shows that it did.
    actions->doAction(QStringLiteral("Remove from calendar"));
    EXPECT_EQ(removed.size(), 1u);
}

// A screen reader keeps the name it read until told otherwise: a session block whose task is
// renamed says its new name.
TEST_F(DragFixture, ASessionBlockSaysItsNewNameWhenItsTaskIsRenamed)
{
    // Outside a process with an accessibility bus the test only starts such a run of itself and
    // stops here, because name changes are told to a listener and need one.
    if (!test::inAccessibilityBusChild())
        return test::runUnderAccessibilityBus("DragFixture.ASessionBlockSaysItsNewNameWhenItsTaskIsRenamed");
    ASSERT_TRUE(test::waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    TasksCalendarView view(*model);
    view.resize(54 + 7 * 100 + 30, 700);
    view.show();
    QTest::qWait(0);
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(view.canvas());
    ASSERT_TRUE(grid);
    const auto named = [&](const QString &name) {
        for (int i = 0; i < grid->childCount(); ++i)
            if (QAccessibleInterface *child = grid->child(i); child && child->text(QAccessible::Name) == name)
                return true;
        return false;
    };
    ASSERT_TRUE(named(QStringLiteral("Work session: write")));
    // Created after the first name was checked and before the rename, so what it collects belongs
    // to the rename.
    test::NamesSaid said;
    TaskOut renamed = task(QStringLiteral("write"), t(12, 17));
    renamed.title = QStringLiteral("travel plans");
    model->setTasks({renamed});
    view.canvas()->rebuild();
    ASSERT_TRUE(named(QStringLiteral("Work session: travel plans")));
    // Finding the new name by asking proves that the block has it; this proves that it was also
    // announced, which a reader that does not ask again depends on.
    EXPECT_TRUE(std::any_of(said.said().begin(), said.said().end(), [](const test::NamesSaid::Said &s) {
        return s.name == QStringLiteral("Work session: travel plans");
    })) << said.said().size() << " names said";
}

// A session block's actions are named by the catalogue, as translated, and run by those names.
// In a child of its own: a catalogue text is looked up once per process.
TEST_F(DragFixture, SessionBlockActionsAreNamedFromTheCatalogue)
{
    // The variable tells the child apart from the parent, so the child runs the checks below
    // instead of starting another process.
    if (qEnvironmentVariableIsEmpty("OSTREL_CATALOGUE_CHILD")) {
        QProcessEnvironment environment = test::childTestEnvironment();
        environment.insert(QStringLiteral("OSTREL_CATALOGUE_CHILD"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DragFixture.SessionBlockActionsAreNamedFromTheCatalogue")});
        ASSERT_TRUE(child.waitForFinished(120000)) << "the child never ended";
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    // Installed before the view exists, so the first lookup of each name already finds the
    // translation.
    const test::TableTranslator translator({{"Edit time", QStringLiteral("Zeit \u00E4ndern")},
                                            {"Remove from calendar", QStringLiteral("Aus dem Kalender nehmen")},
                                            {"Complete task", QStringLiteral("Aufgabe erledigen")}});
    TasksCalendarView view(*model);
    view.resize(54 + 7 * 100 + 30, 700);
    view.show();
    QTest::qWait(0);
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(view.canvas());
    ASSERT_TRUE(grid);
    QAccessibleInterface *block = nullptr;
    for (int i = 0; i < grid->childCount(); ++i)
        if (QAccessibleInterface *child = grid->child(i); child && child->text(QAccessible::Name) == QStringLiteral("Work session: write"))
            block = child;
    ASSERT_TRUE(block);
    QAccessibleActionInterface *actions = block->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(), QStringLiteral("Zeit \u00E4ndern"),
                                                   QStringLiteral("Aus dem Kalender nehmen"), QStringLiteral("Aufgabe erledigen")}));
    // The translated name has to work as the key as well; matching on the English text would leave
    // the menu listed but without effect.
    actions->doAction(QStringLiteral("Aus dem Kalender nehmen"));
    EXPECT_EQ(removed, std::vector<QString>{QStringLiteral("s1")});
}

// A press on a session's block gives its handle the keyboard: Escape, with no drag under way,
// then deselects the task, once; after a press elsewhere Escape deselects nothing.
TEST_F(DragFixture, EscapeAfterPressingASessionDeselectsItsTask)
{
    std::vector<QString> selected;
    int deselected = 0;
    // Copies the callbacks and adds two, leaving the fixture's own recording in place.
    TasksCalendarModel::Callbacks callbacks = model->callbacks();
    callbacks.onSelectTask = [&](const QString &id) { selected.push_back(id); };
    callbacks.onDeselect = [&] { ++deselected; };
    model->setCallbacks(callbacks);
    TasksCalendarView view(*model);
    view.resize(54 + 7 * 100 + 30, 700);
    view.show();
    QTest::qWait(0);
    TimeGridCanvas &canvas = *view.canvas();
    canvas.rebuild();
    std::optional<QRectF> block;
    // Takes the block that can be moved, since that is the one with a handle to receive the
    // keyboard.
    for (const GridItemSpec &item : canvas.spec().items)
        if (item.session && item.movable)
            block = item.frame;
    ASSERT_TRUE(block);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, block->center().toPoint());
    EXPECT_EQ(selected, std::vector<QString>{QStringLiteral("write")});
    QTest::keyClick(&canvas, Qt::Key_Escape);
    EXPECT_EQ(deselected, 1);
    // The first Escape used up the deselection, so a second one must not call the host again.
    QTest::keyClick(&canvas, Qt::Key_Escape);
    EXPECT_EQ(deselected, 1) << "once";

    QTest::mouseClick(&canvas, Qt::LeftButton, {}, block->center().toPoint());
    // Saturday at about 3:10, where neither the session nor an event lies.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(54 + 5 * 100 + 50, int(3 * 64 + 10)));   // an empty slot
    QTest::keyClick(&canvas, Qt::Key_Escape);   // closes the card the empty slot opened, if any
    // The first Escape may be spent on a card, so a second is sent to be sure that the canvas
    // itself gets one.
    QTest::keyClick(&canvas, Qt::Key_Escape);
    EXPECT_EQ(deselected, 1) << "the press went elsewhere";
}

// A session block selects its task by the session's task id, by click and by the press action,
// also when that task is not among the calendar's tasks (a list not shown, say).
TEST_F(DragFixture, ASessionBlockSelectsItsTaskEvenWhenTheTaskIsNotShown)
{
    std::vector<QString> selected;
    TasksCalendarModel::Callbacks callbacks = model->callbacks();
    callbacks.onSelectTask = [&](const QString &id) { selected.push_back(id); };
    model->setCallbacks(callbacks);
    // The second session's task is deliberately missing from the tasks set below, so the block has
    // nothing but the session's task id to go by.
    planning.all = {session(QStringLiteral("s1"), QStringLiteral("write"), t(10, 10), t(10, 11)),
                    session(QStringLiteral("s2"), QStringLiteral("elsewhere"), t(11, 14), t(11, 15))};
    model->setTasks({task(QStringLiteral("write"), t(12, 17))});
    TasksCalendarView view(*model);
    view.resize(54 + 7 * 100 + 30, 700);
    view.show();
    QTest::qWait(0);
    TimeGridCanvas &canvas = *view.canvas();
    canvas.rebuild();
    std::optional<QRectF> block;
    // Two sessions are drawn, so the block is picked by its session id.
    for (const GridItemSpec &item : canvas.spec().items)
        if (item.session && item.session->id == QStringLiteral("s2"))
            block = item.frame;
    ASSERT_TRUE(block);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, block->center().toPoint());
    EXPECT_EQ(selected, std::vector<QString>{QStringLiteral("elsewhere")}) << "a click";

    selected.clear();
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(&canvas);
    ASSERT_TRUE(grid);
    QAccessibleInterface *shown = nullptr;
    // Both blocks' names begin with the same text, so the right one is found by whether its screen
    // rectangle contains the block's centre.
    for (int i = 0; i < grid->childCount(); ++i)
        if (QAccessibleInterface *child = grid->child(i); child && child->text(QAccessible::Name).startsWith(Strings::App::workSession())
            && child->rect().contains(canvas.mapToGlobal(block->center().toPoint())))
            shown = child;
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->actionInterface());
    // A separate path from the mouse click; the list was cleared, so this entry can only come from
    // the action.
    shown->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(selected, std::vector<QString>{QStringLiteral("elsewhere")}) << "the press action";
}

// A dragged session's landing block: its dashed border lies inside its edge, so the column's
// background just outside the block stays as it is.
TEST_F(DragFixture, TheSessionDropBorderLiesInsideTheBlock)
{
    TasksCalendarView view(*model);
    view.resize(54 + 7 * 100 + 30, 700);
    view.show();
    QTest::qWait(0);
    TimeGridCanvas &canvas = *view.canvas();
    // Whole-point day columns, so that the block's edge falls between two pixels.
    view.resize(view.width() - (canvas.width() - 54) % 7, 700);
    QTest::qWait(0);
    const WorkSessionOut s = planning.all.front();
    ASSERT_TRUE(model->sessionDragBegan(s, CalendarDragKind::move, pos(10, 10 * 60 + 15)));
    // One day later and seven hours earlier puts the landing block on Thursday 3:00-4:00, over
    // plain background where a stray border pixel would show.
    model->sessionDragChanged(pos(11, 3 * 60 + 15));
    canvas.rebuild();
    ASSERT_FALSE(canvas.spec().sessionDrop.empty());
    const QRectF frame = canvas.spec().sessionDrop.front().frame;
    ASSERT_EQ(frame.left(), std::floor(frame.left())) << "the test reads whole pixels";
    const QImage image = canvas.grab().toImage();
    ASSERT_EQ(image.devicePixelRatio(), 1.0);
    // The pixel column directly left of the block. It is compared with its own left neighbour, so
    // the check needs no knowledge of the background's colour.
    const int outside = int(frame.left()) - 1;
    int differing = 0;
    // The top and bottom 8 points are left out, so corners and the horizontal borders cannot
    // affect a check on the left side.
    for (int y = int(frame.top()) + 8; y < int(frame.bottom()) - 8; ++y)
        differing += image.pixelColor(outside, y) != image.pixelColor(outside - 1, y);
    EXPECT_EQ(differing, 0) << "the border spills out of the block";
    int inked = 0;
    // A dashed line covers just some of the rows, so one differing pixel is enough. Without this
    // count a block drawn with no border would pass the check above.
    for (int y = int(frame.top()) + 8; y < int(frame.bottom()) - 8; ++y)
        inked += image.pixelColor(int(frame.left()), y) != image.pixelColor(outside - 1, y);
    EXPECT_GT(inked, 0) << "no border at all";
    model->sessionDragEnded();
}

// The ghost under the pointer keeps its dashed border inside its own edge, as the drop block does.
TEST_F(DragFixture, TheSlotGhostsBorderLiesInsideTheGhost)
{
    TasksCalendarView view(*model);
    view.resize(54 + 7 * 100 + 30, 700);
    view.show();
    QTest::qWait(0);
    TimeGridCanvas &canvas = *view.canvas();
    // Trims the width until the columns are whole points wide, so the ghost's left edge does not
    // fall within a pixel.
    view.resize(view.width() - (canvas.width() - 54) % 7, 700);
    QTest::qWait(0);
    // Half the canvas width falls inside a day column, and three hours down there is neither a
    // session nor an event.
    model->panelDragMovedOnGrid(CalendarTaskTransfer{QStringLiteral("write"), {}, {}}, canvas.width() / 2.0, 64 * 3);
    canvas.rebuild();
    ASSERT_TRUE(canvas.spec().ghost);
    const QRectF frame = *canvas.spec().ghost;
    ASSERT_EQ(frame.left(), std::floor(frame.left())) << "the test reads whole pixels";
    const QImage image = canvas.grab().toImage();
    ASSERT_EQ(image.devicePixelRatio(), 1.0);
    const int outside = int(frame.left()) - 1;
    int differing = 0;
    int inked = 0;
    for (int y = int(frame.top()) + 8; y < int(frame.bottom()) - 8; ++y) {
        // The first count catches ink outside the edge and the second proves that there is ink
        // just inside it; both compare with a background pixel two points out.
        differing += image.pixelColor(outside, y) != image.pixelColor(outside - 1, y);
        inked += image.pixelColor(int(frame.left()), y) != image.pixelColor(outside - 1, y);
    }
    EXPECT_EQ(differing, 0) << "the border spills out of the ghost";
    EXPECT_GT(inked, 0) << "no border at all";
    // Ends the carry, so the model is not left with a task under the pointer.
    model->panelDragLeftGrid(CalendarTaskTransfer{QStringLiteral("write"), {}, {}});
}

TEST(CalendarEventTimeReview, DraftTimesAreUtcWithoutFractions)
{
    CalendarEventDraft draft;
    draft.title = QStringLiteral("Standup");
    draft.timeZone = QStringLiteral("Europe/Berlin");
    draft.startsAt = QStringLiteral("2026-06-10T07:00:00Z");
    const GregorianCalendar berlin(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    // The start carries a quarter of a second that must vanish in the text. Berlin is two hours
    // ahead of UTC in June, so 9:00 and 10:00 there become 07:00 and 08:00 with a Z.
    const DateInterval range{berlin.date(2026, 6, 10, 9, 0)->addingSeconds(0.25), *berlin.date(2026, 6, 10, 10, 0)};
    const CalendarEventDraft adjusted = CalendarEventTimeReview::movedDraft(draft, range);
    EXPECT_EQ(adjusted.startsAt, QStringLiteral("2026-06-10T07:00:00Z"));
    EXPECT_EQ(adjusted.endsAt, QStringLiteral("2026-06-10T08:00:00Z"));
    // Moving changes the two times alone; the title and the zone the event was written in have to
    // survive.
    EXPECT_EQ(adjusted.title, draft.title);
    EXPECT_EQ(adjusted.timeZone, draft.timeZone);
}

// Adds an event store, a shown view and the review's services to the drag fixture, and drags with
// real mouse events. The path runs from the canvas to the model's proposal, which opens the
// review; the review then reads the event's context and, if that allows editing, opens an editor
// on it.
struct ReviewFixture : DragFixture {
    std::unique_ptr<TasksCalendarView> view;
    // What the read service returns. Emptying it makes the read fail, and tests may change its
    // fields until the drag ends, since it is read when the review asks.
    std::optional<CalendarEventEditContext> context = [] {
        CalendarEventEditContext c;
        c.id = 42;
        c.sourceID = 7;
        c.editingEnabled = true;
        c.access.canEdit = true;
        c.draft.title = QStringLiteral("Standup");
        c.draft.timeZone = QStringLiteral("UTC");
        return c;
    }();
    FakeEventStore store;

    void SetUp() override
    {
        // Set before the base SetUp, so the model is signed in from the moment it is built.
        signedIn = true;
        DragFixture::SetUp();
        store.stored = {editableEvent()};
        model->setSources(&store, nullptr, nullptr);
        view = std::make_unique<TasksCalendarView>(*model);
        CalendarEventTimeReview::Services services;
        // A coroutine, so the exception is kept in the task and comes out where the review awaits
        // it, as a failed request would.
        services.readContext = [this](std::int64_t) -> QCoro::Task<CalendarEventEditContext> {
            if (!context)
                throw std::runtime_error("offline");
            co_return *context;
        };
        // The review and its editor ask the same fixture member, so both see the account that the
        // drag was begun under.
        services.accountScope = [this] { return owner; };
        services.editor.accountScope = [this] { return owner; };
        services.editor.calendarSources = []() -> QCoro::Task<std::vector<CalendarSourceOut>> { co_return {}; };
        view->setTimeReviewServices(services);
        view->setClock([this] { return now; });
        view->resize(54 + 7 * 100 + 30, 700);
        view->show();
        QTest::qWait(0);
        // Brings 8:00 to the top, so the event at 9:00 can be reached. It comes after the wait
        // because a scroll bar limits its value to its range, which is not known before the
        // layout.
        view->gridScroller()->verticalScrollBar()->setValue(int(8 * 64));
        QTest::qWait(0);
    }
    TimeGridCanvas &canvas() { return *view->canvas(); }
    // The centre of a day column in canvas coordinates, so scrolling does not matter. Minute 550
    // lies at 550 / 60 * 64, about 586 points down.
    QPoint point(int dayIndex, int minute) { return QPoint(54 + dayIndex * 100 + 50, int(minute / 60.0 * 64)); }
    // The pointer first moves 6 points and then jumps to the target, so the canvas sees a drag
    // under way before the final position arrives. The release is at the same point as the last
    // move.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&canvas(), Qt::LeftButton, {}, from);
        QTest::mouseMove(&canvas(), from + QPoint(0, 6));
        QTest::mouseMove(&canvas(), to);
        QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, to);
    }
};

TEST_F(ReviewFixture, DraggedEventOpensTheEditorOnItsNewTimes)
{
    // Without the event on the grid the drag below would start on an empty slot and fail for a
    // misleading reason.
    ASSERT_EQ(model->periodEvents().size(), 1u);
    drag(point(2, 9 * 60 + 10), point(2, 11 * 60 + 10));
    ASSERT_TRUE(model->eventTimeProposal());
    CalendarEventTimeReview *review = view->timeReview();
    ASSERT_TRUE(review);
    // Gives the review a turn of the event loop to take in the context and build its editor.
    QTest::qWait(0);
    // The editor's own save path writes the change; the review only fills it.
    ASSERT_TRUE(review->editor());
    const CalendarEventDraft &draft = review->editor()->model().draft();
    // Pressed at 9:10 and released at 11:10, the event moves two hours, from 9:00 to 11:00. The
    // title comes from the context that was read, not from the event on the grid.
    EXPECT_EQ(draft.startsAt, QStringLiteral("2026-06-10T11:00:00Z"));
    EXPECT_EQ(draft.endsAt, QStringLiteral("2026-06-10T11:30:00Z"));
    EXPECT_EQ(draft.title, QStringLiteral("Standup"));
}

// The review stands for one proposal until it closes: another drag on the grid meanwhile
// neither replaces it nor drops what was typed into its editor.
TEST_F(ReviewFixture, AnOpenReviewKeepsItsEditsThroughAnotherDrag)
{
    drag(point(2, 9 * 60 + 10), point(2, 11 * 60 + 10));
    ASSERT_TRUE(model->eventTimeProposal());
    // Becomes null if the review is destroyed, so a closed and reopened review would be noticed
    // and not read through a stale pointer.
    QPointer<CalendarEventTimeReview> review = view->timeReview();
    ASSERT_TRUE(review);
    QTest::qWait(0);
    ASSERT_TRUE(review->editor());
    review->editor()->model().editDraft([](CalendarEventDraft &d) { d.title = QStringLiteral("Standup, moved"); });
    // The id, not the range, identifies the proposal: a new one would differ here even if it held
    // the same times.
    const QUuid proposal = model->eventTimeProposal()->id;

    // The second drag starts on the event where the grid still draws it.
    drag(point(2, 9 * 60 + 10), point(2, 13 * 60 + 10));
    QTest::qWait(0);
    ASSERT_TRUE(model->eventTimeProposal());
    EXPECT_EQ(model->eventTimeProposal()->id, proposal);
    ASSERT_TRUE(review);
    EXPECT_EQ(view->timeReview(), review.data());
    ASSERT_TRUE(review->editor());
    // The typed title would be lost if the editor were filled again from the context, even with
    // the review object unchanged.
    EXPECT_EQ(review->editor()->model().draft().title, QStringLiteral("Standup, moved"));
}

// While the review is open the period's controls are out of reach: moving to the next week would
// drop the proposal and what was typed into its editor with it. The board sits in a page window
// under a header whose control moves the period, as on the Calendar page.
TEST_F(ReviewFixture, TheShownPeriodCannotMoveUnderAnOpenReview)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *next = new QPushButton(QStringLiteral("Next"), &page);
    QObject::connect(next, &QPushButton::clicked, model.get(), [this] { model->shiftWeek(1); });
    layout->addWidget(next);
    layout->addWidget(view.get());
    // Adding the view to the layout makes the page its parent, and the page would delete it while
    // the fixture's unique_ptr owns it too. This guard is declared after the page, so it is
    // destroyed first and takes the view out, also when an assertion ends the test early.
    struct GiveBack {
        TasksCalendarView *view;
        ~GiveBack() { view->setParent(nullptr); }
    } giveBack{view.get()};
    page.resize(view->width(), view->height() + 40);
    page.show();
    QTest::qWait(0);
    // Scrolled again because the view has been laid out anew inside the page.
    view->gridScroller()->verticalScrollBar()->setValue(int(8 * 64));
    QTest::qWait(0);
    QWindow *window = page.windowHandle();
    ASSERT_TRUE(window);
    const auto clickNext = [&] {
        // Sent to the page's window and not to the button. An event sent to a widget directly
        // would reach it even under a modal sheet, while one given to the window passes through
        // the delivery that such a sheet blocks.
        QTest::mouseClick(window, Qt::LeftButton, {}, next->mapTo(&page, next->rect().center()));
        QTest::qWait(0);
    };

    drag(point(2, 9 * 60 + 10), point(2, 11 * 60 + 10));
    QPointer<CalendarEventTimeReview> review = view->timeReview();
    ASSERT_TRUE(review);
    QTest::qWait(0);
    ASSERT_TRUE(review->editor());
    review->editor()->model().editDraft([](CalendarEventDraft &d) { d.title = QStringLiteral("Standup, moved"); });
    // The range is kept for both checks: it must be the same after the first click and different
    // after the last.
    const DateInterval shown = model->currentPeriod().range;

    clickNext();
    EXPECT_EQ(model->currentPeriod().range, shown);
    ASSERT_TRUE(model->eventTimeProposal());
    ASSERT_TRUE(review);
    ASSERT_TRUE(review->editor());
    EXPECT_EQ(review->editor()->model().draft().title, QStringLiteral("Standup, moved"));

    // Closed, the header's control answers again.
    model->closeEventTimeProposal();
    QTest::qWait(0);
    // The same click as before, which now works. This shows that the earlier one was held back by
    // the review and did not simply miss the button.
    clickNext();
    EXPECT_NE(model->currentPeriod().range, shown);
}

TEST_F(ReviewFixture, ReviewExplainsWhyNothingCanBeSaved)
{
    struct Case {
        const char *name;
        std::function<void()> change;
        QString message;
    };
    // Three ways to have no editor, each with its own text: the context could not be read, another
    // change to the event is still being written, or editing is not allowed for it here.
    const Case cases[] = {
        {"read failed", [this] { context.reset(); }, QStringLiteral("Couldn\u2019t load event details. Try again.")},
        {"write pending", [this] {
             context->access.canEdit = false;
             context->access.state = QStringLiteral("write_pending");
         }, QStringLiteral("Another calendar change is still syncing. Try again after it finishes.")},
        {"not editable here", [this] { context->editingEnabled = false; },
         QStringLiteral("This event\u2019s recurrence or permissions require its calendar editor.")},
    };
    for (const Case &c : cases) {
        TearDown();
        // The view refers to the model that SetUp is about to replace, so it has to go first.
        view.reset();
        // The first case leaves the context empty. A new one is made and given back the two
        // permissions; the other fields stay at their defaults, which these messages do not need.
        context.emplace();
        context->editingEnabled = true;
        context->access.canEdit = true;
        SetUp();
        // Applied after SetUp and before the drag, because the context is read once the release
        // has opened the review.
        c.change();
        drag(point(2, 9 * 60 + 10), point(2, 10 * 60 + 10));
        QTest::qWait(0);
        ASSERT_TRUE(view->timeReview()) << c.name;
        EXPECT_EQ(view->timeReview()->message(), c.message) << c.name;
        EXPECT_FALSE(view->timeReview()->editor()) << c.name;
        // The title in 16 design points, semibold.
        auto *title = view->timeReview()->findChild<QLabel *>(QStringLiteral("calendar.event.time-review.title"));
        ASSERT_TRUE(title) << c.name;
        EXPECT_DOUBLE_EQ(title->font().pointSizeF(), Typography::font(16, QFont::DemiBold).pointSizeF()) << c.name;
        EXPECT_EQ(title->font().weight(), QFont::DemiBold) << c.name;
        // Escape has to drop the proposal along with the message, or the next drag would be
        // refused.
        QTest::keyClick(view->timeReview(), Qt::Key_Escape);
        EXPECT_FALSE(model->eventTimeProposal()) << c.name;
    }
}

// With no editor to keep, a press on the grid beside the review dismisses it and drops the proposal.
TEST_F(ReviewFixture, APressBesideTheMessageClosesTheReview)
{
    // A failed read leaves a message without an editor, so there is no typed text that closing
    // could lose.
    context.reset();
    drag(point(2, 9 * 60 + 10), point(2, 10 * 60 + 10));
    QTest::qWait(0);
    ASSERT_TRUE(model->eventTimeProposal());
    QPointer<CalendarEventTimeReview> review = view->timeReview();
    ASSERT_TRUE(review);
    ASSERT_FALSE(review->editor());
    // In screen coordinates and with the window's frame, so the point chosen below is beside the
    // whole sheet and not just its contents.
    const QRect sheet = review->window()->frameGeometry();
    QPoint beside = point(0, 8 * 60 + 30);
    // Tries the day columns from the left at 8:30, above the event, until one is not covered by
    // the sheet. If all seven were covered, the check after the loop would stop the test.
    for (int day = 0; day < 7 && sheet.contains(canvas().mapToGlobal(beside)); ++day)
        beside = point(day, 8 * 60 + 30);
    ASSERT_FALSE(sheet.contains(canvas().mapToGlobal(beside)));
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, beside);
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, beside);
    QTest::qWait(0);
    EXPECT_FALSE(model->eventTimeProposal());
    // Both must go: a proposal left without its review would keep refusing new drags with nothing
    // on screen to dismiss.
    EXPECT_FALSE(view->timeReview());
}

} // namespace grid_drag_test
