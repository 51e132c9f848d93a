#include "Ostrel/Design/TaskCapturePriorityPicker.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/TaskInlineCapture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace ostrel::test {

// Four tiles in order, the current one selected; a click on any tile, the current one too,
// reports its priority and leaves the highlight where it was.
TEST(TaskCapturePriorityPicker, FourTilesTheCurrentSelectedAndEveryClickReported)
{
    std::vector<TaskPriority> reported;
    TaskCapturePriorityPicker picker(TaskPriority::medium, [&](TaskPriority p) { reported.push_back(p); });
    picker.show();
    ASSERT_EQ(picker.tiles().size(), 4u);
    // As assistive technology reads them: buttons, the current one selected.
    QStringList titles;
    for (QAbstractButton *tile : picker.tiles()) {
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(tile);
        ASSERT_TRUE(read);
        titles << read->text(QAccessible::Name) + (read->role() == QAccessible::Button ? QString() : QStringLiteral(" (not a button)"))
                + (read->state().selected ? QStringLiteral("*") : QString());
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("None"), QStringLiteral("Low"), QStringLiteral("Medium*"), QStringLiteral("High")}));
    QAccessibleInterface *popup = QAccessible::queryAccessibleInterface(&picker);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->text(QAccessible::Name), QStringLiteral("Priority")) << "the popup is announced by name";
    EXPECT_EQ(picker.tiles()[0]->size(), QSize(56, 50));
    QTest::mouseClick(picker.tiles()[2], Qt::LeftButton);
    QTest::mouseClick(picker.tiles()[0], Qt::LeftButton);
    EXPECT_EQ(reported, (std::vector<TaskPriority>{TaskPriority::medium, TaskPriority::none}));
    EXPECT_TRUE(TaskCapturePriorityPicker::isCurrent(picker.tiles()[2])) << "the picker itself changes nothing";
    EXPECT_FALSE(TaskCapturePriorityPicker::isCurrent(picker.tiles()[0]));
}

// From the keyboard: the picker opens on the current tile, Tab moves along the tiles, and Return
// or Space chooses the focused one; the focused tile shows its ring.
TEST(TaskCapturePriorityPicker, TheKeysStartOnTheCurrentTileAndChoose)
{
    std::vector<TaskPriority> reported;
    QWidget anchor;
    anchor.resize(80, 30);
    anchor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
    TaskCapturePriorityPicker picker(TaskPriority::low, [&](TaskPriority p) { reported.push_back(p); }, &anchor);
    picker.popup(&anchor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.tiles()[1]->hasFocus(); }, 2000)) << "focus starts on the current tile";
    const QImage unfocused = picker.tiles()[0]->grab().toImage();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(picker.tiles()[2]->hasFocus());
    QTest::keyClick(picker.tiles()[2], Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_TRUE(picker.tiles()[0]->hasFocus());
    EXPECT_NE(picker.tiles()[0]->grab().toImage(), unfocused) << "the focused tile shows its ring";
    QTest::keyClick(picker.tiles()[0], Qt::Key_Space);
    EXPECT_EQ(reported, (std::vector<TaskPriority>{TaskPriority::medium, TaskPriority::none}));
}

// A tile is the design's inline action (corner radius 7, hover shown): pressing one that is not
// current shows the press and letting go takes it away.
TEST(TaskCapturePriorityPicker, TilesTakeTheInlineActionLook)
{
    TaskCapturePriorityPicker picker(TaskPriority::high, [](TaskPriority) {});
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    QAbstractButton *tile = picker.tiles()[1];
    const QImage idle = tile->grab().toImage();
    tile->setDown(true);
    const QImage pressed = tile->grab().toImage();
    tile->setDown(false);
    EXPECT_NE(pressed, idle) << "a press shows on the tile";
    EXPECT_EQ(tile->grab().toImage(), idle);
    auto *styled = qobject_cast<StyledButton *>(tile);
    ASSERT_TRUE(styled) << "a tile is a styled button";
    const InlineActionStyle *look = std::get_if<InlineActionStyle>(&styled->look());
    ASSERT_TRUE(look);
    EXPECT_EQ(look->cornerRadius, 7);
    EXPECT_TRUE(look->showsHover);
}

// The capture row's flag opens the tiles; a tile sets the priority and closes them.
TEST(TaskCapturePriorityPicker, TheCaptureRowsFlagOpensItAndATileSetsThePriority)
{
    TaskInlineCapture capture(nullptr);
    TaskInlineCapture::Content content;
    content.priority = 3;
    capture.setContent(content);
    capture.show();
    std::vector<std::int64_t> set;
    QObject::connect(&capture, &TaskInlineCapture::prioritySet, [&](std::int64_t p) { set.push_back(p); });
    capture.priorityButton()->click();
    QPointer<TaskCapturePriorityPicker> picker = capture.findChild<TaskCapturePriorityPicker *>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isVisible(); }, 2000));
    EXPECT_TRUE(TaskCapturePriorityPicker::isCurrent(picker->tiles()[3]));
    QTest::mouseClick(picker->tiles()[1], Qt::LeftButton);
    EXPECT_EQ(set, std::vector<std::int64_t>{1});
    EXPECT_TRUE(!picker || !picker->isVisible()) << "the tiles close";
}

} // namespace ostrel::test
