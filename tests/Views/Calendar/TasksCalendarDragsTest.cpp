// What is dragged on the tasks calendar, over a week, tasks and an overview of its own: task
// blocks, all-day chips, tasks carried from the panel, and which drags end together.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarDrags.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace drags_test {

// Exercises TasksCalendarDrags without any widget: the fixture supplies its environment, callbacks
// and host as lambdas over plain fields, and the tests feed it pointer coordinates. A drop that is
// accepted comes back through a callback and is recorded as a date, while hover slots come back
// through the host. Because the lambdas read the fields at call time, a test can change the tasks,
// the view mode or the active flag midway and the next call sees it. Weeks start on Monday in UTC,
// so day index 0 is June 8.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

struct Drags : ::testing::Test {
    Date now = at(cal, 2026, 6, 10, 8);
    bool signedIn = true;
    bool active = true;
    bool standalone = false;
    CalendarViewMode mode = CalendarViewMode::week;
    Period week = makePeriod(CalendarViewMode::week, at(cal, 2026, 6, 10, 12), cal);   // Mon Jun 8
    std::vector<TaskOut> tasks;
    DayContentMap overview;
    std::optional<QString> sessionScope = QStringLiteral("scope");
    std::optional<GridSlot> slot;
    int changes = 0;
    std::vector<Date> rescheduled;
    std::vector<Date> dropped;
    TasksCalendarEnvironment env;
    TasksCalendarCallbacks callbacks;
    // Declared last so that it is destroyed first, while the fields its lambdas point to still
    // exist.
    std::unique_ptr<TasksCalendarDrags> drags;

    void SetUp() override
    {
        env.now = [this] { return now; };
        env.calendar = [] { return cal; };
        env.owner = [] { return std::optional<QString>(QStringLiteral("scope")); };
        env.signedIn = [this] { return signedIn; };
        env.accountID = [] { return std::optional<QString>(QStringLiteral("acct")); };
        env.serverURL = [] { return QStringLiteral("http://127.0.0.1:8443"); };
        callbacks.onReschedule = [this](const TaskOut &, Date date) { rescheduled.push_back(date); };
        callbacks.onDropTask = [this](const CalendarTaskTransfer &, Date date) {
            dropped.push_back(date);
            return true;
        };
        TasksCalendarDrags::Host host;
        // The explicit reference return type matters here and for the tasks and overview below: a
        // plain lambda would return a copy, and the reference handed on would dangle.
        host.period = [this]() -> const Period & { return week; };
        // With no planning model there are no work sessions, so these tests cover only task and
        // panel drags.
        host.planning = [] { return static_cast<CalendarPlanningModel *>(nullptr); };
        host.hourHeight = [] { return grid::hourHeight(false); };
        host.active = [this] { return active; };
        host.standalone = [this] { return standalone; };
        host.viewMode = [this] { return mode; };
        host.tasks = [this]() -> const std::vector<TaskOut> & { return tasks; };
        host.overviewContent = [this]() -> const DayContentMap & { return overview; };
        host.sessionScope = [this] { return sessionScope; };
        host.setSlot = [this](std::optional<GridSlot> s) { slot = s; };
        host.clearSlotHover = [this] { slot.reset(); };
        // Hovering is derived from the same slot that setSlot writes, so the two cannot disagree.
        host.hovering = [this] { return slot.has_value(); };
        host.changed = [this] { ++changes; };
        drags = std::make_unique<TasksCalendarDrags>(env, callbacks, std::move(host));
    }
    TasksCalendarDrags &model() { return *drags; }
};

TEST_F(Drags, TaskBlockDragReschedulesOnlyToANewTime)
{
    // 700 points over seven days makes each day 100 wide, and the grid's x starts after a 54-point
    // gutter. An x of 54 + 450 is therefore day 4, Friday, and a y of 11 * 48 is 11:00, or minute
    // 660.
    model().setLaneWidth(700);
    const TaskOut nine = task("nine", at(cal, 2026, 6, 10, 9));
    model().taskBlockDragChanged(nine, 54 + 450, 11 * 48);
    EXPECT_EQ(model().draggingTaskID(), QStringLiteral("nine"));
    EXPECT_EQ(model().dragTarget(), (GridSlot{4, 660}));
    // The end position decides, not the last hover: the drag was just over Friday 11:00, but it
    // ends on Wednesday 09:00, where the task already is.
    model().taskBlockDragEnded(nine, 54 + 250, 9 * 48);   // its own slot
    EXPECT_TRUE(rescheduled.empty());
    EXPECT_FALSE(model().draggingTaskID());
    // The bottom edge would be 24:00, which belongs to the next day, so the result is held at
    // Friday's last quarter hour, 23:45.
    model().taskBlockDragEnded(nine, 54 + 450, 24 * 48);
    ASSERT_EQ(rescheduled.size(), 1u);
    EXPECT_EQ(rescheduled[0], at(cal, 2026, 6, 12, 23, 45));
    model().taskBlockDragEnded(task("undated", std::nullopt), 54 + 250, 9 * 48);
    EXPECT_EQ(rescheduled.size(), 2u) << "a task without a due date always moves";
}

TEST_F(Drags, PanelDropsOnlyFromTheSignedInAccountAndForShownTasks)
{
    model().setLaneWidth(700);
    tasks = {task("t1", std::nullopt), task("done", std::nullopt, true)};
    const CalendarTaskTransfer ours{QStringLiteral("t1"), QStringLiteral("http://127.0.0.1:8443"), QStringLiteral("acct")};
    // Each refused transfer differs from the accepted one in a single respect: account, server, an
    // id not among the tasks, the task created with the true flag, then an x inside the gutter.
    EXPECT_FALSE(model().dropTaskOnGrid({QStringLiteral("t1"), QStringLiteral("http://127.0.0.1:8443"), QStringLiteral("intruder")}, 54 + 150, 9 * 48));
    EXPECT_FALSE(model().dropTaskOnGrid({QStringLiteral("t1"), QStringLiteral("https://elsewhere.example"), QStringLiteral("acct")}, 54 + 150, 9 * 48));
    EXPECT_FALSE(model().dropTaskOnGrid({QStringLiteral("unknown"), ours.server, ours.account}, 54 + 150, 9 * 48));
    EXPECT_FALSE(model().dropTaskOnGrid({QStringLiteral("done"), ours.server, ours.account}, 54 + 150, 9 * 48));
    EXPECT_FALSE(model().dropTaskOnGrid(ours, 30, 9 * 48)) << "the gutter";
    EXPECT_TRUE(dropped.empty());
    // 09:07 on day 1 settles on the quarter-hour grid at Tuesday 09:00.
    EXPECT_TRUE(model().dropTaskOnGrid(ours, 54 + 150, (9 + 7.0 / 60) * 48));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0], at(cal, 2026, 6, 9, 9));

    // On a month day: the first free time from 09:00 of that day.
    standalone = true;
    mode = CalendarViewMode::month;
    // The overview is keyed by the start of the day. The event fills 09:00 to 10:00, so the search
    // from 09:00 gives 10:00.
    overview[at(cal, 2026, 6, 17)].events = {event(QStringLiteral("busy"), at(cal, 2026, 6, 17, 9), at(cal, 2026, 6, 17, 10))};
    EXPECT_TRUE(model().dropTaskOnOverview(ours, at(cal, 2026, 6, 17)));
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[1], at(cal, 2026, 6, 17, 10));
    EXPECT_FALSE(model().dropTaskOnOverview({QStringLiteral("t1"), ours.server, QStringLiteral("intruder")}, at(cal, 2026, 6, 17)));
    EXPECT_EQ(dropped.size(), 2u);
}

TEST_F(Drags, AllDayChipDragMovesTheDueDate)
{
    const TaskOut chip = task("chip", at(cal, 2026, 6, 10, 23, 59));
    model().allDayDragChanged(chip, 5);   // lane not measured: one-point days
    EXPECT_EQ(model().allDayTarget(), 5);
    model().setLaneWidth(700);
    // All-day positions carry no gutter: 250 / 100 is day 2, Wednesday, the chip's own day.
    model().allDayDragEnded(chip, 250);   // its own day
    EXPECT_TRUE(rescheduled.empty());
    EXPECT_FALSE(model().draggingAllDayID());
    // A position left of the lane is held at day 0, Monday. Only the day changes; the due time of
    // 23:59 is kept.
    model().allDayDragEnded(chip, -40);
    ASSERT_EQ(rescheduled.size(), 1u);
    EXPECT_EQ(rescheduled[0], at(cal, 2026, 6, 8, 23, 59));
}

// A carried task shows its landing slot only while the calendar is in use; ending the drags
// drops a held task block but not a task still carried from the panel, whose end clears the slot.
TEST_F(Drags, ACarriedTaskAndTheDragsEndTogether)
{
    model().setLaneWidth(700);
    tasks = {task("t1", std::nullopt)};
    const CalendarTaskTransfer ours{QStringLiteral("t1"), QStringLiteral("http://127.0.0.1:8443"), QStringLiteral("acct")};
    model().panelDragMovedOnGrid(ours, 54 + 150, 9 * 48);
    EXPECT_TRUE(model().carriesPanelTask());
    EXPECT_EQ(slot, (GridSlot{1, 540}));
    ASSERT_TRUE(model().draggedPanelTask());
    EXPECT_EQ(model().draggedPanelTask()->id, QStringLiteral("t1"));
    model().panelDragMovedOnGrid(ours, 30, 9 * 48);
    EXPECT_FALSE(slot) << "the gutter";

    model().taskBlockDragChanged(task("nine", at(cal, 2026, 6, 10, 9)), 54 + 450, 11 * 48);
    ASSERT_TRUE(model().draggingTaskID());
    model().resetDragState();
    EXPECT_FALSE(model().draggingTaskID());
    EXPECT_FALSE(model().dragTarget());
    EXPECT_TRUE(model().carriesPanelTask()) << "no session was held";

    // Sets the slot again after the gutter cleared it, so that the check after the end proves
    // panelDragEnded clears it.
    model().panelDragMovedOnGrid(ours, 54 + 150, 9 * 48);
    model().panelDragEnded();
    EXPECT_FALSE(model().carriesPanelTask());
    EXPECT_FALSE(slot);

    // The flag is read on every call, so a calendar that goes out of use shows no slot and refuses
    // a drop that would otherwise be valid.
    active = false;
    model().panelDragMovedOnGrid(ours, 54 + 150, 9 * 48);
    EXPECT_FALSE(slot);
    EXPECT_FALSE(model().dropTaskOnGrid(ours, 54 + 150, 9 * 48));
    EXPECT_TRUE(dropped.empty());
}

} // namespace drags_test
