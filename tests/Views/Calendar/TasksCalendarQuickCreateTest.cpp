// The tasks calendar's empty grid, over a week and tasks of its own: the hovered free slot,
// clicks, and the quick-create card.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarQuickCreate.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace quick_create_test {

// Feeds pointer positions to the quick-create model and checks which slot it offers, when a click
// opens the card and what a submit hands on. The fixture plays the calendar around the model: the
// host functions read its fields when they are called, so a test changes a field and then hovers,
// clicks or submits. A point turns into a day column and a quarter-hour minute from the 54-point
// gutter, the day width passed in and 48 points an hour. A click sets the draft, the title is kept
// apart from it, and a submit that goes through clears both.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

struct QuickCreate : ::testing::Test {
    Period week = makePeriod(CalendarViewMode::week, at(cal, 2026, 6, 10, 12), cal);   // Mon Jun 8
    std::vector<TaskOut> tasks;
    std::vector<TaskCalendarEvent> events;
    std::vector<WorkSessionOut> sessions;
    bool taskSelected = false;
    bool eventTakesClick = false;
    bool creating = false;
    int changes = 0;
    TasksCalendarEnvironment env;
    // Tests assign these functions after SetUp has built the model and expect them to be called,
    // so the model has to read this very object, not a copy taken at construction.
    TasksCalendarCallbacks callbacks;
    // Declared last so that it is destroyed first: the host functions capture the fixture and read
    // the fields above.
    std::unique_ptr<TasksCalendarQuickCreate> quickCreate;

    void SetUp() override
    {
        env.calendar = [] { return cal; };
        TasksCalendarQuickCreate::Host host;
        // The written return type matters: without it the lambda would return a copy of the week
        // instead of a reference to the field.
        host.period = [this]() -> const Period & { return week; };
        host.itemsOfDay = [this](int index) {
            return dayItems(DayItemsInputs{&tasks, &events, &sessions, false}, week.days[std::size_t(index)], cal);
        };
        host.planning = [] { return static_cast<CalendarPlanningModel *>(nullptr); };
        host.hourHeight = [] { return grid::hourHeight(false); };
        host.taskSelected = [this] { return taskSelected; };
        host.eventTakesClick = [this] { return eventTakesClick; };
        host.carriesPanelTask = [] { return false; };
        host.creatingTask = [this] { return creating; };
        host.anchorDate = [] { return at(cal, 2026, 6, 10, 12); };
        host.changed = [this] { ++changes; };
        quickCreate = std::make_unique<TasksCalendarQuickCreate>(env, callbacks, std::move(host));
    }
    TasksCalendarQuickCreate &model() { return *quickCreate; }
};

TEST_F(QuickCreate, HoverTestsOccupancyOncePerQuarterHour)
{
    tasks = {task("nine", at(cal, 2026, 6, 10, 9))};   // Wednesday, index 2
    QSignalSpy slotSpy(&model(), &TasksCalendarQuickCreate::slotChanged);
    const double dayWidth = 100;
    const double x = 54 + 2 * dayWidth + 50;
    model().gridHoverMoved(x, 9.5 * 48, dayWidth);   // 09:30: free
    ASSERT_EQ(model().hoverSlot(), (GridSlot{2, 570}));
    // 9.6 hours is 09:36 and 9.7 is 09:42. Both floor to 09:30, so neither a new occupancy test
    // nor a second signal is due.
    model().gridHoverMoved(x + 10, 9.6 * 48, dayWidth);   // same quarter hour
    model().gridHoverMoved(x - 10, 9.7 * 48, dayWidth);
    EXPECT_EQ(model().occupancyTests(), 1u);
    EXPECT_EQ(slotSpy.count(), 1);
    // 09:10 floors to 540, inside the task's 540 to 570. The earlier slot at 570 was free because
    // the end of that range is open.
    model().gridHoverMoved(x, (9 + 10.0 / 60) * 48, dayWidth);   // 09:10 lies on the task
    EXPECT_EQ(model().hoverSlot(), std::nullopt);
    EXPECT_EQ(model().occupancyTests(), 2u);
    model().gridHoverMoved(20, 100, dayWidth);   // the gutter
    EXPECT_EQ(model().hoverSlot(), std::nullopt);
    model().gridHoverEnded();
    EXPECT_EQ(model().lastComputedSlot(), std::nullopt);
}

TEST_F(QuickCreate, ClickOpensTheCardAndSubmitHandsTheTaskOn)
{
    std::vector<std::pair<QString, Date>> created;
    callbacks.onCreateTask = [&](const QString &title, Date date) { created.emplace_back(title, date); };
    const double dayWidth = 100;
    // x is 364, and (364 - 54) / 100 floors to column 3. y is 701 points, or 876 minutes, which
    // floors to 870.
    model().gridClicked(54 + 3 * dayWidth + 10, 14.5 * 48 + 5, dayWidth);   // Thursday 14:30
    ASSERT_TRUE(model().creationDraft());
    EXPECT_EQ(model().creationDraft()->day, 3);
    EXPECT_EQ(model().creationDraft()->minute, 870);

    model().setCreationTitle(QStringLiteral(" \t "));
    model().submitCreation();
    EXPECT_TRUE(model().creationDraft()) << "a blank title is refused";
    model().setCreationTitle(QStringLiteral("  Call Sam\t"));
    creating = true;
    model().submitCreation();
    EXPECT_TRUE(model().creationDraft()) << "a creation in flight";
    EXPECT_EQ(model().creationTitle(), QStringLiteral("  Call Sam\t"));
    creating = false;
    // A second click moves the card and keeps the title.
    model().gridClicked(54 + 1 * dayWidth + 10, 9 * 48, dayWidth);
    EXPECT_EQ(model().creationDraft()->day, 1);
    EXPECT_EQ(model().creationTitle(), QStringLiteral("  Call Sam\t"));
    // Column 1 is Tuesday June 9 and minute 540 is 09:00, which gives the date expected below. The
    // title is trimmed on the way out, not while it is being typed.
    model().submitCreation();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].first, QStringLiteral("Call Sam"));
    EXPECT_EQ(created[0].second, at(cal, 2026, 6, 9, 9));
    EXPECT_FALSE(model().creationDraft());
    EXPECT_TRUE(model().creationTitle().isEmpty());

    // Clicks on an item or the gutter open nothing; a selected task is only deselected.
    tasks = {task("nine", at(cal, 2026, 6, 10, 9))};
    model().gridClicked(54 + 2 * dayWidth + 10, 9 * 48 + 5, dayWidth);
    EXPECT_FALSE(model().creationDraft());
    model().gridClicked(30, 9 * 48, dayWidth);
    EXPECT_FALSE(model().creationDraft());
    int deselected = 0;
    callbacks.onDeselect = [&] { ++deselected; };
    taskSelected = true;
    // Saturday 09:00 is free and a create callback is set, so the selected task alone keeps the
    // card closed.
    model().gridClicked(54 + 5 * dayWidth + 10, 9 * 48, dayWidth);
    EXPECT_EQ(deselected, 1);
    EXPECT_FALSE(model().creationDraft());
}

TEST_F(QuickCreate, WithoutCreateCallbackNoCardOpensAndNothingTypedIsLost)
{
    model().setCreationTitle(QStringLiteral("kept"));
    model().gridClicked(54 + 10, 9 * 48, 100);
    EXPECT_FALSE(model().creationDraft());
    model().submitCreation();
    EXPECT_EQ(model().creationTitle(), QStringLiteral("kept"));
}

// A selected event or an event's new time under review takes the click: no card opens.
TEST_F(QuickCreate, AnEventTakesTheClick)
{
    // Needed even though it does nothing: with no create callback the card would stay closed
    // anyway, and the first expectation would prove nothing about events.
    callbacks.onCreateTask = [](const QString &, Date) {};
    eventTakesClick = true;
    model().gridClicked(54 + 10, 9 * 48, 100);
    EXPECT_FALSE(model().creationDraft());
    eventTakesClick = false;
    model().gridClicked(54 + 10, 9 * 48, 100);
    EXPECT_TRUE(model().creationDraft());
}

} // namespace quick_create_test
