// A press on a task row's own control goes to the control: the row around it is no place to start
// a row drag from.

#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TaskRowDelegate.h"
#include "Ostrel/Tasks/TaskRowList.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "OstrelKit/Base/Coro.h"
#include "TaskFixtures.h"
#include "TasksPageViewBed.h"

#include <QtTest/QTest>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace ostrel;
using namespace ostrel::test;

TEST(TaskRowControls, APressOnTheCheckBoxNeverDragsTheRow)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    const std::vector<TaskOut> tasks{task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), task("c", QStringLiteral("Gamma"))};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = dynamic_cast<TaskRowList *>(page.findChild<QListWidget *>(QStringLiteral("tasks.list")));
    ASSERT_TRUE(rows);
    QListWidgetItem *first = nullptr;
    for (int i = 0; i < rows->count() && !first; ++i)
        if (rows->item(i)->data(TaskItemRole::task).toString() == QStringLiteral("a"))
            first = rows->item(i);
    ASSERT_TRUE(first);
    const QRect row = rows->visualItemRect(first);
    const QPoint box = TaskRowDelegate::checkboxRect(QRectF(row), first->data(TaskRowDelegate::rowDepthRole).toInt()).center().toPoint();
    const QPoint padding(row.left() + 8, row.center().y());
    ASSERT_FALSE(TaskRowDelegate::checkboxRect(QRectF(row), 0).adjusted(-4, -4, 4, 4).contains(padding));

    // From the box: 14 and then 40 points down are no drag.
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, box);
    QTest::mouseMove(rows->viewport(), box + QPoint(0, 14));
    QTest::mouseMove(rows->viewport(), box + QPoint(0, 40));
    EXPECT_FALSE(rows->rowDrag().draggingID()) << "a press on the box dragged the row";
    EXPECT_FALSE(page.model().rowMoves().draggedTaskID());
    EXPECT_LE(rows->selectedItems().size(), 1) << "nor does it pick a band of rows";
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, box + QPoint(0, 40));
    settlePage();
    EXPECT_TRUE(service.sent.isEmpty()) << service.sent.join('\n').toStdString();
    EXPECT_FALSE(page.model().rowSelectionEngaged());

    // The same hand from the row's padding does drag it.
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, padding);
    QTest::mouseMove(rows->viewport(), padding + QPoint(0, 14));
    QTest::mouseMove(rows->viewport(), padding + QPoint(0, 40));
    EXPECT_EQ(rows->rowDrag().draggingID(), std::optional<QString>(QStringLiteral("a")));
    QTest::keyClick(rows, Qt::Key_Escape);
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, padding + QPoint(0, 40));
    settlePage();
}

// The arrows over a list with no task open: Down opens the first task, Up the last; at either end
// the open task stays (no wrapping).
TEST(TaskColumnKeys, TheArrowsStartFromEitherEndAndNeverWrap)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    const std::vector<TaskOut> tasks{task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), task("c", QStringLiteral("Gamma"))};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const struct {
        Qt::Key first;
        const char *opens;
        Qt::Key again;
        const char *stays;
    } cases[] = {{Qt::Key_Down, "a", Qt::Key_Up, "a"}, {Qt::Key_Up, "c", Qt::Key_Down, "c"}};
    for (const auto &c : cases) {
        page.model().setSelectedTaskID(std::nullopt);
        settlePage();
        rows->setCurrentItem(nullptr);
        rows->setFocus();
        ASSERT_FALSE(page.model().selectedTaskID());
        QTest::keyClick(rows, c.first);
        settlePage();
        EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>(QString::fromLatin1(c.opens))) << c.opens;
        QTest::keyClick(rows, c.again);
        settlePage();
        EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>(QString::fromLatin1(c.stays))) << c.stays;
    }
}
