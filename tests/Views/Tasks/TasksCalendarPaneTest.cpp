// The calendar beside the task list: shown while the sidebar's Calendar is chosen, with the
// page's tasks, and gone again with another list.

#include "Ostrel/CalendarBoard/Sources/CalendarWorkspacePreferenceStore.h"
#include "Ostrel/CalendarBoard/Sources/CalendarWorkspaceSidebar.h"
#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarPane.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "tests/support/FakeDesktopCalendar.h"
#include "TaskFixtures.h"
#include "TasksFakeWorkspace.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;

// Builds a TasksPage on a fake service and temporary defaults, and follows its calendar pane from
// hidden to shown and back. Choosing the calendar, by button or through the model, changes the
// page's selection, and the pane's visibility, activity and tasks follow. Much of this arrives
// through the event loop, so the tests poll with a limit instead of checking at once. The later
// tests cover the sidebar's preferences and desktop calendars that start after the pane exists.
TEST(TasksCalendarPane, ShowsBesideTheListWhileCalendarIsChosen)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    // Declared before the page, so it is destroyed after it and the page's workspace stays usable
    // to the end.
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TaskOut due;
    due.id = QStringLiteral("t1");
    due.title = QStringLiteral("Report");
    due.listID = 1;
    due.dueAt = service.now;
    service.rows[QStringLiteral("all")] = {due};
    service.rows[QStringLiteral("1")] = {due};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1200, 700);
    page.show();
    // Runs one turn of the event loop, so work queued by show() is done before the pane is
    // inspected.
    QTest::qWait(0);
    ASSERT_TRUE(page.calendarPane());
    EXPECT_FALSE(page.calendarPane()->isVisible());
    // Never shown, the week is not in use: it reads nothing when a task or a session changes.
    EXPECT_FALSE(page.calendarPane()->model().isActive());

    // The header's week-calendar button shows it, in a window without a calendar section.
    auto *week = page.findChild<QAbstractButton *>(QStringLiteral("tasks.week-calendar"));
    ASSERT_TRUE(week);
    ASSERT_TRUE(week->isVisible());
    QTest::mouseClick(week, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.calendarPane()->isVisible(); }, 5000));
    EXPECT_TRUE(page.calendarPane()->model().isActive());
    // The tasks may arrive after the pane is visible, so they get a wait of their own before
    // front() is called.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.calendarPane()->model().tasks().empty(); }, 5000));
    EXPECT_EQ(page.calendarPane()->model().tasks().front().id, QStringLiteral("t1"));
    EXPECT_FALSE(page.calendarPane()->model().standalone());

    // Its back button returns to Today.
    auto *back = page.calendarPane()->findChild<QAbstractButton *>(QStringLiteral("calendar.backToLists"));
    ASSERT_TRUE(back);
    ASSERT_TRUE(QTest::qWaitFor([&] { return back->isVisible(); }, 5000));
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.calendarPane()->isVisible(); }, 5000));
    EXPECT_EQ(page.model().selection(), TasksPageModel::ListSelection::today());

    // Opens the pane again, so that leaving it is also tested through a plain list choice and not
    // just the back button.
    QTest::mouseClick(week, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.calendarPane()->isVisible(); }, 5000));
    page.model().select(TasksPageModel::ListSelection::list(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.calendarPane()->isVisible(); }, 5000));
}

// The sidebar beside the calendar writes the account's workspace preferences, which the calendar
// reads at once.
TEST(TasksCalendarPane, SidebarBoxesReachTheCalendar)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    {
        // The inner scope destroys this page before the next one is built, so the second page
        // cannot pick up choices from a live first one.
        TasksPage page(service.workspace(), &defaults);
        page.resize(1300, 700);
        page.show();
        QTest::qWait(0);
        ASSERT_TRUE(page.calendarPane());
        ASSERT_TRUE(page.calendarPane()->sidebar());
        auto *deadlines = page.calendarPane()->sidebar()->findChild<QAbstractButton *>(QStringLiteral("calendar.sidebar.deadlines"));
        ASSERT_TRUE(deadlines);
        // The box must start checked, because the click below toggles it and the test expects
        // deadlines to be off afterwards.
        ASSERT_TRUE(deadlines->isChecked());
        deadlines->click();
        // Read straight after the click without a wait: the change has to reach the calendar's
        // model within the click itself.
        ASSERT_TRUE(page.calendarPane()->model().preferences());
        EXPECT_FALSE(page.calendarPane()->model().preferences()->showsDeadlines);
        EXPECT_TRUE(page.calendarPane()->model().preferences()->showsPlannedTasks);
        // Hides a source by its id; the id appears in hiddenSources at once.
        page.calendarPane()->sidebar()->setSourceVisible(QStringLiteral("server:7"), false);
        EXPECT_TRUE(page.calendarPane()->model().preferences()->hiddenSources.contains(QStringLiteral("server:7")));
    }
    // Signed out, the choices are shown but kept nowhere: a later calendar starts from the defaults.
    TasksPage again(service.workspace(), &defaults);
    ASSERT_TRUE(again.calendarPane());
    ASSERT_TRUE(again.calendarPane()->model().preferences());
    EXPECT_TRUE(again.calendarPane()->model().preferences()->showsDeadlines);
    EXPECT_TRUE(again.calendarPane()->model().preferences()->hiddenSources.isEmpty());
}

// A page built before the program starts its desktop calendars (a section restored at launch is
// built with the window) still shows their events once the store opens.
TEST(TasksCalendarPane, APaneMadeBeforeTheDesktopCalendarsStartShowsTheirEvents)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    SettingsStore settings(defaults);
    // Shared by the test and each calendar the maker below creates, so the events set here are
    // what the store reads.
    auto shared = std::make_shared<FakeDesktopCalendar::Shared>();
    shared->calendars = {{QStringLiteral("work"), QStringLiteral("Work"), QString(), std::nullopt}};
    platform::DesktopCalendarEvent standup;
    standup.itemID = standup.externalID = QStringLiteral("standup-1");
    standup.title = QStringLiteral("Standup");
    standup.start = Date::now();
    standup.end = Date::now().addingSeconds(1800);
    // Ties the event to the one calendar listed above.
    standup.calendarID = QStringLiteral("work");
    shared->events = {standup};
    platform::DesktopCalendarStore store([shared] { return std::make_unique<FakeDesktopCalendar>(shared); });
    // Constructed but not started. The page below is not handed this service, so the pane has to
    // find its events by itself once it starts.
    calendar::DesktopCalendarService desktop(store, settings, defaults, [] { return Date::now(); });

    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1200, 700);
    page.show();
    QTest::qWait(0);
    auto *week = page.findChild<QAbstractButton *>(QStringLiteral("tasks.week-calendar"));
    ASSERT_TRUE(week);
    QTest::mouseClick(week, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.calendarPane()->isVisible(); }, 5000));
    // Puts today in the shown period, since the meeting starts now and periodEvents is what gets
    // searched.
    page.calendarPane()->model().setAnchorDate(Date::now());

    // Must stay after the page is built and its pane shown; starting earlier would no longer test
    // a pane that was there first.
    desktop.start();
    // Reads the period's events afresh on each poll, so an event that arrives late is still found
    // within the five seconds.
    const auto shown = [&] {
        for (const calendar::TaskCalendarEvent &e : page.calendarPane()->model().periodEvents())
            if (e.title == QStringLiteral("Standup"))
                return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(shown, 5000)) << "the desktop meeting never reached the pane made before the start";
}
