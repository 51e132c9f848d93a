// A press on a task row's own control goes to the control: the row around it is no place to start
// a row drag from.

#include "Ostrel/Design/RowTitle.h"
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

namespace {

// A Work list page of Alpha, Beta and Gamma, shown and read, and its row list.
struct RowControlsBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeService service;
    std::unique_ptr<TasksPage> page;
    TaskRowList *rows = nullptr;

    explicit RowControlsBed(std::vector<TaskOut> extra = {})
    {
        service.lists = {list(1, QStringLiteral("Work"))};
        std::vector<TaskOut> tasks{task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")),
                                   task("c", QStringLiteral("Gamma"))};
        tasks.insert(tasks.end(), extra.begin(), extra.end());
        service.rows[QStringLiteral("1")] = tasks;
        service.rows[QStringLiteral("all")] = tasks;
        page = std::make_unique<TasksPage>(service.workspace(), &defaults);
        page->resize(900, 600);
        page->show();
        page->model().select(TasksPageModel::ListSelection::list(1));
        runTask(page->model().reads().reloadAll(true));
        settlePage();
        rows = dynamic_cast<TaskRowList *>(page->findChild<QListWidget *>(QStringLiteral("tasks.list")));
    }
    QRect rect(const QString &id) const
    {
        const QListWidgetItem *item = taskRow(rows, id);
        return item ? rows->visualItemRect(item) : QRect();
    }
    QStringList shownIDs() const
    {
        QStringList ids;
        for (int i = 0; i < rows->count(); ++i)
            ids << rows->item(i)->data(TaskItemRole::task).toString();
        return ids;
    }
    bool titleEdited() const
    {
        for (RowTitle *t : rows->viewport()->findChildren<RowTitle *>())
            if (t->isVisible())
                return true;
        return false;
    }
};

} // namespace

TEST(TaskRowControls, APressOnTheCheckBoxNeverDragsTheRow)
{
    RowControlsBed bed;
    TaskRowList *rows = bed.rows;
    ASSERT_TRUE(rows);
    TasksPage &page = *bed.page;
    const FakeService &service = bed.service;
    QListWidgetItem *first = taskRow(rows, QStringLiteral("a"));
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

// A click on a row's check box completes the task and nothing else: the task does not open.
TEST(TaskRowControls, AClickOnTheCheckBoxCompletesWithoutOpening)
{
    RowControlsBed bed;
    ASSERT_TRUE(bed.rows);
    bed.page->model().setSelectedTaskID(QStringLiteral("c"));
    settlePage();
    const QPoint box = TaskRowDelegate::checkboxRect(QRectF(bed.rect(QStringLiteral("a"))), 0).center().toPoint();
    QTest::mouseClick(bed.rows->viewport(), Qt::LeftButton, {}, box);
    settlePage();
    ASSERT_EQ(bed.service.sent.size(), 1) << bed.service.sent.join(" | ").toStdString();
    EXPECT_TRUE(bed.service.sent[0].startsWith(QStringLiteral("patch a {\"done\":true"))) << bed.service.sent[0].toStdString();
    EXPECT_EQ(bed.page->model().selectedTaskID(), std::optional<QString>(QStringLiteral("c"))) << "the box opened its task";
    EXPECT_FALSE(bed.page->model().rowSelectionEngaged());
}

// Escape during a press lets go of it, moved 12 points or not: the release then opens, edits and
// moves nothing (a press on a title has opened its task already, at the press).
TEST(TaskRowControls, EscapeLetsGoOfAPressAndItsReleaseDoesNothing)
{
    const struct {
        const char *what;
        bool onTitle;
        int moved;
        std::optional<QString> open;
    } cases[] = {
        {"a press on the padding", false, 0, std::nullopt},
        {"a press on the padding moved 8 points", false, 8, std::nullopt},
        {"a drag from the padding", false, 20, std::nullopt},
        {"a press on the title", true, 0, QStringLiteral("b")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RowControlsBed bed;
        ASSERT_TRUE(bed.rows);
        const QRect row = bed.rect(QStringLiteral("b"));
        const QPoint from = c.onTitle ? QPoint(row.left() + 80, int(TaskRowDelegate::titleRect(QRectF(row), 0, {}).center().y()))
                                      : QPoint(row.left() + 8, row.center().y());
        QTest::mousePress(bed.rows->viewport(), Qt::LeftButton, {}, from);
        for (int y = 4; y <= c.moved; y += 4)
            QTest::mouseMove(bed.rows->viewport(), from + QPoint(0, y));
        QTest::keyClick(bed.rows, Qt::Key_Escape);
        EXPECT_FALSE(bed.rows->rowDrag().draggingID());
        QTest::mouseMove(bed.rows->viewport(), from + QPoint(0, c.moved + 30));
        EXPECT_FALSE(bed.rows->rowDrag().draggingID()) << "a move after Escape dragged the row";
        QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, from + QPoint(0, c.moved + 30));
        settlePage();
        EXPECT_EQ(bed.page->model().selectedTaskID(), c.open);
        EXPECT_FALSE(bed.titleEdited());
        EXPECT_EQ(bed.shownIDs(), QStringList({"a", "b", "c"}));
        EXPECT_TRUE(bed.service.sent.isEmpty()) << bed.service.sent.join(" | ").toStdString();
    }
}

// The arrows over a list with no task open: Down opens the first task, Up the last; at either end
// the open task stays (no wrapping).
TEST(TaskColumnKeys, TheArrowsStartFromEitherEndAndNeverWrap)
{
    // A completed task: its folded "Completed" header is the last row, yet Up starts on a task.
    TaskOut done = task("d", QStringLiteral("Delta"));
    done.done = true;
    RowControlsBed bed({done});
    TaskRowList *rows = bed.rows;
    ASSERT_TRUE(rows);
    TasksPage &page = *bed.page;
    ASSERT_EQ(rows->count(), 4);
    ASSERT_EQ(rows->item(3)->text(), QStringLiteral("Completed")) << "the folded header ends the list";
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
