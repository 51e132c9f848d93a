// Menus opened below a button stay inside the button's window.

#include "Ostrel/Design/CommandMenu.h"

#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtGui/QAccessible>
#include <gtest/gtest.h>

namespace ostrel::test {

// Checks the placement arithmetic on plain rectangles, so no widget or screen is involved.
TEST(MenuPlacement, MenusBelowAnAnchorStayInsideTheAllowedArea)
{
    const QRect area(100, 50, 800, 600);   // x 100-899, y 50-649
    struct Case {
        const char *what;
        QRect anchor;
        QSize size;
        QPoint origin;
    };
    // Edges count one past the last pixel: the second anchor ends at 860 + 30 = 890, so a 250-wide
    // menu starts at 640; a 900-wide one would start at -10 and is held at the area's left, 100.
    // In the fourth row 630 + 200 passes the bottom at 650, so the menu goes to 600 - 200 = 400.
    const Case cases[] = {
        {"room on both sides: below, leading edges aligned", QRect(200, 100, 30, 30), QSize(250, 200), QPoint(200, 130)},
        {"near the right edge: flush with the anchor's trailing edge", QRect(860, 100, 30, 30), QSize(250, 200), QPoint(640, 130)},
        {"wider than the room left of the anchor: pinned to the leading edge", QRect(860, 100, 30, 30), QSize(900, 200),
         QPoint(100, 130)},
        {"near the bottom: above the anchor", QRect(200, 600, 30, 30), QSize(250, 200), QPoint(200, 400)},
        {"fits neither below nor above: below", QRect(200, 300, 30, 30), QSize(250, 500), QPoint(200, 330)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CommandMenus::menuOriginBelow(c.anchor, c.size, area), c.origin);
    }
}

TEST(MenuPlacement, TheDetailMenuOfAButtonAtTheWindowsRightEdgeOpensInsideTheWindow)
{
    QWidget window;
    window.resize(500, 400);
    auto *button = new DetailCommandMenu(QStringLiteral("ellipsis"), QStringLiteral("More"), &window);
    Command wide;
    wide.title = QStringLiteral("A command whose title is long enough to make the menu wide");
    wide.id = QStringLiteral("wide");
    button->setCommands({wide});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Four pixels from the right edge, a menu wider than the button cannot keep leading edges
    // aligned without leaving the window.
    button->move(window.width() - button->width() - 4, 4);
    button->openCommandMenu();
    QMenu *menu = button->openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    // The menu is a top-level popup, so its geometry and this frame are both in global
    // coordinates.
    const QRect frame = window.frameGeometry();
    EXPECT_LE(menu->geometry().right(), frame.right());
    EXPECT_GE(menu->geometry().left(), frame.left());
    // QRect::right() is the last column inside, hence width() - 1 for the button's trailing edge.
    EXPECT_EQ(menu->geometry().right(), button->mapToGlobal(QPoint(button->width() - 1, 0)).x());
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(menu);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("More")) << "announced as its button is named";
    menu->close();
}

} // namespace ostrel::test
