#include "tests/e2e/keyboard/KeyboardLives.h"
#include "tests/support/EventLoopWait.h"

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/CalendarBoard/Board/OverviewGrids.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/Shell/AppSection.h"
#include "Ostrel/Window/WindowState.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

using calendar::CalendarPage;
using calendar::CalendarViewMode;

WindowState &shellState(KeyboardContext &c)
{
    return c.window->shell()->state();
}

// The Calendar chosen on the rail with Tab and Return.
CalendarPage *openCalendarByKeys(KeyboardContext &c)
{
    // The calendar's rollout has its own test; here the account has the calendar.
    shellState(c).applyCalendarRollout(true);
    QTest::qWait(300);
    tabTo(QStringLiteral("ostrel.rail.calendar"));
    pressKeys({QStringLiteral("Return")});
    CalendarPage *page = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        page = c.window->findChild<CalendarPage *>();
        return shellState(c).displayedAppSection() == AppSection::calendar && page && page->isVisible();
    }, 20000)) << "Return on the rail did not open the calendar";
    QTest::qWait(1000);
    return page;
}

// A view chosen in the view switcher: Tab to its segment, Return.
void chooseView(CalendarPage *page, CalendarViewMode mode)
{
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("calendar.mode.") + calendar::rawName(mode)));
    pressKeys({QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] { return page->model().viewMode() == mode; }, 5000))
        << "Return did not choose the " << calendar::rawName(mode).toStdString() << " view";
    QTest::qWait(800);
}

// The name a screen reader hears for the grid's current stop.
QString heard(QWidget *grid)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(grid);
    QAccessibleInterface *child = iface ? iface->focusChild() : nullptr;
    return child && child->state().focused ? child->text(QAccessible::Name) : QString();
}

// Into the week's grid with Tab, the arrows to an event, Return opens it and Escape comes back.
void weekEventLife(KeyboardContext &c)
{
    CalendarPage *page = openCalendarByKeys(c);
    ASSERT_TRUE(page);
    ASSERT_NO_FATAL_FAILURE(chooseView(page, CalendarViewMode::week));
    calendar::TimeGridCanvas *canvas = page->view()->canvas();
    ASSERT_NO_FATAL_FAILURE(tabTo(canvas->objectName()));
    const auto onEvent = [&](QWidget *) { return canvas->currentKey().startsWith(QLatin1String("item:event-")); };
    // The seeded events fill today and the day before, in the morning; Down walks a day's slots
    // and events, Left goes to the day before.
    bool reached = false;
    QString path;
    for (int day = 0; day < 3 && !reached; ++day) {
        reached = pressUntil(QStringLiteral("Down"), onEvent, 40) || pressUntil(QStringLiteral("Up"), onEvent, 40);
        path += heard(canvas) + QStringLiteral(" | ");
        if (!reached)
            pressKeys({QStringLiteral("Left")});
    }
    ASSERT_TRUE(reached) << "the arrows reached no event; last heard: " << path.toStdString();
    const QString event = heard(canvas);
    EXPECT_FALSE(event.isEmpty()) << "the event's stop is not heard as focused";

    pressKeys({QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] { return page->eventCard() && page->eventCard()->isVisible(); }, 10000))
        << "Return on " << event.toStdString() << " opened nothing";
    // The event's details show beside it and take the keyboard.
    ASSERT_TRUE(waitUntil([&] { return focused() && page->eventCard() && page->eventCard()->isAncestorOf(focused()); }, 5000))
        << "the event's details have not the keyboard: " << describeFocus().toStdString();

    pressKeys({QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([&] { return !page->eventCard() || !page->eventCard()->isVisible(); }, 5000)) << "Escape left the event open";
    EXPECT_TRUE(waitUntil([&] { return focused() == canvas; }, 3000))
        << "Escape did not bring the keyboard back to the grid: " << describeFocus().toStdString();
    EXPECT_EQ(heard(canvas), event) << "the grid lost its place on the event";
}

// From the year, a month's title pressed with Return opens that month.
void yearMonthLife(KeyboardContext &c)
{
    CalendarPage *page = openCalendarByKeys(c);
    ASSERT_TRUE(page);
    ASSERT_NO_FATAL_FAILURE(chooseView(page, CalendarViewMode::year));
    const auto before = page->model().calendar().components(page->model().anchorDate());
    ASSERT_TRUE(before);
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("calendar.yearMonthTitle.3")));
    pressKeys({QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] { return page->model().viewMode() == CalendarViewMode::month; }, 5000))
        << "Return on March did not open the month";
    const auto shown = page->model().calendar().components(page->model().anchorDate());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->month, 3);
    EXPECT_EQ(shown->year, before->year);
}

// Right on the week's last day, and Left on its first, keep the keyboard on that day in the grid.
void weekEdgeLife(KeyboardContext &c)
{
    CalendarPage *page = openCalendarByKeys(c);
    ASSERT_TRUE(page);
    ASSERT_NO_FATAL_FAILURE(chooseView(page, CalendarViewMode::week));
    calendar::TimeGridCanvas *canvas = page->view()->canvas();
    ASSERT_NO_FATAL_FAILURE(tabTo(canvas->objectName()));
    for (const QString &key : {QStringLiteral("Right"), QStringLiteral("Left")}) {
        SCOPED_TRACE(key.toStdString());
        // Nine presses cross the seven days and go on pressing at the edge.
        QStringList path;
        for (int i = 0; i < 9; ++i) {
            pressKeys({key});
            path << heard(canvas);
            ASSERT_EQ(focused(), canvas) << "after " << i + 1 << " presses the keyboard left the grid for " << describeFocus().toStdString()
                                         << "; heard " << path.join(QStringLiteral(" | ")).toStdString();
        }
        EXPECT_FALSE(path.back().isEmpty());
        EXPECT_EQ(path[path.size() - 3], path.back()) << "the edge day is kept: " << path.join(QStringLiteral(" | ")).toStdString();
    }
}

} // namespace

std::vector<KeyboardLife> calendarKeyboardLives()
{
    return {
        {QStringLiteral("calendar event"), weekEventLife},
        {QStringLiteral("calendar year"), yearMonthLife},
        {QStringLiteral("calendar week edge"), weekEdgeLife},
    };
}

} // namespace ostrel::test
