/*
 * Builds the visits that open the calendar in each of its four view modes, an event's card, the
 * event editor and quick open. The open step of a visit drives the shell's state or presses a
 * widget, waits for a sign that the page came, lets it settle and only then sets root. A failed
 * ASSERT returns from that step early, so root keeps the null the caller gave it and the page is
 * reported as not opened. The visits run in list order on one window, so what one leaves showing
 * is where the next begins, and the visits that open something extra also carry a close step.
 */
#include "tests/Accessibility/PageVisits.h"
#include "tests/support/EventLoopWait.h"

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/Shell/AppSection.h"
#include "Ostrel/Window/WindowState.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

using calendar::CalendarPage;
using calendar::CalendarViewMode;

WindowState &shellState(PageVisitContext &c)
{
    return c.window->shell()->state();
}

// Returns the page even when the wait times out, in which case it may be null, so each caller
// asserts it before use. The check in here is an EXPECT because an ASSERT can only stand in a
// function that returns void.
CalendarPage *openCalendar(PageVisitContext &c)
{
    CalendarPage *page = nullptr;
    // Both state calls sit inside the polled condition, so a switch that does not take on one pass
    // is asked for again on the next, and the page is looked up afresh each time.
    EXPECT_TRUE(waitUntil([&] {
        // The calendar's rollout has its own test; here the account has the calendar.
        shellState(c).applyCalendarRollout(true);
        shellState(c).switchSection(AppSection::calendar);
        page = c.window->findChild<CalendarPage *>();
        return shellState(c).displayedAppSection() == AppSection::calendar && page && page->isVisible();
    }, 30000)) << "the calendar did not open";
    return page;
}

PageVisit calendarMode(const QString &name, CalendarViewMode mode)
{
    // The mode is captured by value because the lambda runs long after this function has returned.
    // The empty second member leaves close unset, which the caller tests for before calling it.
    return {name, [mode](PageVisitContext &c, QWidget *&root) {
                CalendarPage *page = openCalendar(c);
                ASSERT_TRUE(page);
                page->setMode(mode);
                // The model has to report the new mode before the settling time starts, or the
                // walk could read the mode left by the visit before.
                ASSERT_TRUE(waitUntil([&] { return page->model().viewMode() == mode; }, 5000));
                settlePage(1500);
                root = c.window;
            }, {}};
}

// The week's first event, pressed as Return on its stop presses it.
PageVisit eventOpen()
{
    return {QStringLiteral("Calendar: event open"),
            [](PageVisitContext &c, QWidget *&root) {
                CalendarPage *page = openCalendar(c);
                ASSERT_TRUE(page);
                page->setMode(CalendarViewMode::week);
                calendar::TimeGridCanvas *canvas = page->view()->canvas();
                // -1 means no event stop found yet. The search is polled because the week may
                // still be filling in, and the loop stops at the first match: if the keys at 0 to
                // 2 are other stops and the key at 3 starts with "item:event-", stop becomes 3 and
                // later events are not looked at.
                int stop = -1;
                ASSERT_TRUE(waitUntil([&] {
                    for (int i = 0; i < canvas->stopCount() && stop < 0; ++i)
                        if (canvas->stopKey(i).startsWith(QLatin1String("item:event-")))
                            stop = i;
                    return stop >= 0;
                }, 15000)) << "the week shows no event";
                // The event is pressed through its accessible action, so the test needs no
                // position for it on the canvas.
                canvas->doStopAction(stop, QAccessibleActionInterface::pressAction());
                ASSERT_TRUE(waitUntil([&] { return page->eventCard() && page->eventCard()->isVisible(); }, 5000))
                    << "pressing the event opened nothing";
                settlePage(1000);
                root = c.window;
            },
            [](PageVisitContext &c) {
                // Looked up again because open and close share nothing but the context.
                if (auto *page = c.window->findChild<CalendarPage *>())
                    page->model().clearEventSelection();
                settlePage(300);
            }};
}

PageVisit eventEditor()
{
    return {QStringLiteral("Calendar: event editor"),
            [](PageVisitContext &c, QWidget *&root) {
                CalendarPage *page = openCalendar(c);
                ASSERT_TRUE(page);
                auto *newEvent = page->findChild<QAbstractButton *>(QStringLiteral("calendar.new-event"));
                ASSERT_TRUE(newEvent);
                newEvent->click();
                // The sheet is searched for on each poll, since it need not exist yet when the
                // click returns.
                ASSERT_TRUE(waitUntil([&] {
                    auto *sheet = c.window->findChild<QDialog *>(QStringLiteral("calendar.composer.sheet"));
                    return sheet && sheet->isVisible();
                }, 5000)) << "no event editor came";
                settlePage(1000);
                root = c.window;
            },
            [](PageVisitContext &c) {
                // Without this the sheet would still be showing when quick open, the next visit in
                // the list, is walked.
                if (auto *sheet = c.window->findChild<QDialog *>(QStringLiteral("calendar.composer.sheet")))
                    sheet->reject();
                settlePage(300);
            }};
}

PageVisit quickOpen()
{
    return {QStringLiteral("Quick open"),
            [](PageVisitContext &c, QWidget *&root) {
                // Leaves the calendar first, so quick open is always opened over the meetings
                // section, whatever the visit before it showed.
                shellState(c).switchSection(AppSection::meetings);
                ASSERT_TRUE(waitUntil([&] { return shellState(c).displayedAppSection() == AppSection::meetings; }, 10000));
                shellState(c).setShowQuickOpen(true);
                QWidget *palette = nullptr;
                ASSERT_TRUE(waitUntil([&] { return (palette = shownWidgetNamed(QStringLiteral("ostrel.global-search.panel"))) != nullptr; }, 5000))
                    << "quick open did not open";
                // Results to move through: a letter most seeded titles hold.
                auto *field = qobject_cast<QLineEdit *>(shownWidgetNamed(QStringLiteral("ostrel.global-search.input")));
                // The cast gives null both for a missing field and for one of another class, so
                // this one check covers both before any keys are sent.
                ASSERT_TRUE(field);
                QTest::keyClicks(field, QStringLiteral("e"));
                ASSERT_TRUE(waitUntil([] { return shownWidgetNamed(QStringLiteral("ostrel.global-search.row")) != nullptr; }, 10000))
                    << "quick open found nothing";
                settlePage(1000);
                root = c.window;
            },
            [](PageVisitContext &c) {
                shellState(c).setShowQuickOpen(false);
                settlePage(300);
            }};
}

} // namespace

std::vector<PageVisit> calendarPageVisits()
{
    // The order carries over from visit to visit: the mode visits end on the day view, which is
    // why the event visit sets the week again for itself.
    return {
        calendarMode(QStringLiteral("Calendar: week"), CalendarViewMode::week),
        calendarMode(QStringLiteral("Calendar: month"), CalendarViewMode::month),
        calendarMode(QStringLiteral("Calendar: year"), CalendarViewMode::year),
        calendarMode(QStringLiteral("Calendar: day"), CalendarViewMode::day),
        eventOpen(),
        eventEditor(),
        quickOpen(),
    };
}

} // namespace ostrel::test
