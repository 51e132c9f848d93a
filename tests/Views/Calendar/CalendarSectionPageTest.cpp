// The window's Calendar section page: the Calendar page of tasks around the board, made without a
// tasks page (none is built, none sits inside it), its requests going to the window's requests.

#include "Ostrel/App/WindowRequests.h"
#include "Ostrel/Calendar/CalendarSectionPage.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/Tasks/TaskCalendarPage.h"
#include "Ostrel/Tasks/TasksPage.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

namespace ostrel::test {
namespace {

TEST(CalendarSectionPage, IsTheCalendarPageOfTasksAndBuildsNoTasksPage)
{
    app::WindowRequests requests;
    std::unique_ptr<QWidget> page(app::makeCalendarSectionPage(nullptr, &requests, nullptr));
    ASSERT_TRUE(page);
    auto *calendarPage = qobject_cast<TaskCalendarPage *>(page.get());
    ASSERT_TRUE(calendarPage);
    EXPECT_EQ(page->objectName(), QStringLiteral("calendar.tasks-page"));
    ASSERT_TRUE(calendarPage->calendarBoard());
    EXPECT_EQ(calendarPage->calendarBoard()->parentWidget(), page.get());
    EXPECT_FALSE(page->inherits("ostrel::TasksPage"));
    EXPECT_TRUE(page->findChildren<TasksPage *>().isEmpty());
    page->resize(1400, 800);
    page->show();
    QTest::qWait(50);
    EXPECT_TRUE(page->findChildren<TasksPage *>().isEmpty());
    // Its tasks are read for the calendar.
    EXPECT_EQ(calendarPage->model().selection()->kind, TaskViewSelection::Kind::calendar);
}

} // namespace
} // namespace ostrel::test
