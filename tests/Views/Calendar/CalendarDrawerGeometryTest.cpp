#include "Ostrel/Calendar/CalendarDrawerGeometry.h"
#include "Ostrel/Calendar/CalendarDrawerResizeGrip.h"

#include <QtGui/QAccessible>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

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

// The grip: dragged towards the leading edge it widens the panel, within the drawer's bounds; a
// new drag starts from the width of that moment; the accessibility actions step by 20.
TEST(CalendarDrawerResizeGripTest, DragAndAccessibleStepsStayInBounds)
{
    QWidget panel;
    panel.resize(420, 300);
    auto *grip = new CalendarDrawerResizeGrip(&panel);
    grip->setGeometry(0, 0, CalendarDrawerResizeGrip::kWidth, 300);
    panel.show();
    QTest::qWait(0);
    std::vector<double> widths;
    QObject::connect(grip, &CalendarDrawerResizeGrip::widthChanged, [&](double width) { widths.push_back(width); });
    grip->setWidth(420);

    const auto drag = [&](int dx) {
        const QPoint from(6, 150);
        QTest::mousePress(grip, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, 0)), grip->mapToGlobal(QPointF(from + QPoint(dx, 0))), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(grip, &move);
        QTest::mouseRelease(grip, Qt::LeftButton, {}, from + QPoint(dx, 0));
    };
    drag(-30);
    ASSERT_EQ(widths.size(), 1u);
    EXPECT_EQ(widths.back(), 450);
    drag(-200);
    EXPECT_EQ(grip->width(), 480) << "no wider than the drawer's widest";
    drag(40);
    EXPECT_EQ(grip->width(), 440) << "the second drag starts from 480";

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(grip);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Resize task drawer"));
    QAccessibleActionInterface *actions = accessible->actionInterface();
    ASSERT_TRUE(actions);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(grip->width(), 460);
    for (int i = 0; i < 10; ++i)
        actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(grip->width(), 360) << "no narrower than the drawer's narrowest";
    ASSERT_TRUE(accessible->valueInterface());
    EXPECT_EQ(accessible->valueInterface()->currentValue().toDouble(), 360);
}
