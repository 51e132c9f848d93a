#include "Ostrel/Design/TaskCapturePriorityPicker.h"
#include "Ostrel/Design/TaskInlineCapture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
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
    QStringList titles;
    for (QAbstractButton *tile : picker.tiles())
        titles << tile->text() + (tile->isChecked() ? QStringLiteral("*") : QString());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("None"), QStringLiteral("Low"), QStringLiteral("Medium*"), QStringLiteral("High")}));
    EXPECT_EQ(picker.tiles()[0]->size(), QSize(56, 50));
    QTest::mouseClick(picker.tiles()[2], Qt::LeftButton);
    QTest::mouseClick(picker.tiles()[0], Qt::LeftButton);
    EXPECT_EQ(reported, (std::vector<TaskPriority>{TaskPriority::medium, TaskPriority::none}));
    EXPECT_TRUE(picker.tiles()[2]->isChecked()) << "the picker itself changes nothing";
    EXPECT_FALSE(picker.tiles()[0]->isChecked());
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
    EXPECT_TRUE(picker->tiles()[3]->isChecked());
    QTest::mouseClick(picker->tiles()[1], Qt::LeftButton);
    EXPECT_EQ(set, std::vector<std::int64_t>{1});
    EXPECT_TRUE(!picker || !picker->isVisible()) << "the tiles close";
}

} // namespace ostrel::test
