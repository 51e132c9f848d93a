#include "Ostrel/Calendar/CalendarDrawerGeometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ostrel::calendar;

TEST(CalendarDrawerGeometryTest, WidthsFollowTheWindow)
{
    EXPECT_EQ(clampDrawerWidth(std::numeric_limits<double>::quiet_NaN()), 420);
    EXPECT_EQ(clampDrawerWidth(std::numeric_limits<double>::infinity()), 420);
    EXPECT_EQ(clampDrawerWidth(100), 360);
    EXPECT_EQ(clampDrawerWidth(900), 480);
    EXPECT_EQ(clampDrawerWidth(400), 400);

    struct Case {
        double width;
        bool presented, sidebar, revealing;
        CalendarWorkspaceGeometry expected;
        bool attached, transparent, sidebarFits;
    };
    const Case cases[] = {
        {1000, false, true, false, {220, 780, 0}, false, false, true},     // closed: sidebar when 840 fit
        {800, false, true, false, {0, 800, 0}, false, false, false},
        {1300, true, true, false, {220, 660, 420}, true, false, true},     // open beside the board
        {1100, true, true, false, {0, 680, 420}, true, false, false},      // 680 left: no inline sidebar
        {1000, true, true, false, {0, 0, 1000}, true, false, false},       // too narrow: covers the board
        {1000, true, true, true, {220, 780, 0}, true, true, true},         // a drag reveals the board
        {-5, true, false, false, {0, 0, 0}, false, false, false},
    };
    for (const Case &c : cases) {
        const CalendarDrawerLayout layout = calendarDrawerLayout(c.width, c.presented, 420, c.sidebar, c.revealing);
        EXPECT_EQ(layout.geometry, c.expected) << c.width << " " << c.presented << c.revealing;
        EXPECT_EQ(layout.panelAttached, c.attached) << c.width;
        EXPECT_EQ(layout.panelTransparent, c.transparent) << c.width;
        EXPECT_EQ(layout.sidebarFits, c.sidebarFits) << c.width;
    }
    EXPECT_EQ(calendarDrawerLayout(1000, true, 420, false, true).panelWidth, 420) << "transparent at its own width";
}
