// What a screen reader hears of the task list while the keyboard is elsewhere: a task opened by a
// quick add, by a link or a refill makes its row current, and only a list with the keyboard may
// announce that row as the focus. Runs itself again under Xvfb with an accessibility bus.

#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "TasksPageViewBed.h"
#include "tests/support/accessibility/AccessibilityBus.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

TEST(TaskListFocus, TheListAnnouncesItsRowOnlyWhileItHasTheKeyboard)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("TaskListFocus.TheListAnnouncesItsRowOnlyWhileItHasTheKeyboard");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")),
                                         task("c", QStringLiteral("Gamma"))};
    TasksPageModel::Workspace workspace = service.workspace();
    workspace.queueTask = [&service, made = workspace.queueTask](TasksPageModel::NewTask t) {
        TaskOut out = made(t);
        service.rows[QStringLiteral("1")].push_back(out);
        return out;
    };
    TasksPage page(std::move(workspace), &defaults);
    page.resize(1100, 600);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *quickAdd = page.findChild<QLineEdit *>(QStringLiteral("tasks.quick-add"));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(quickAdd && rows);
    quickAdd->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([quickAdd] { return quickAdd->hasFocus(); }));

    FocusAnnouncements heard;
    // A quick-added task opens on its own row while the keyboard stays in the field.
    QTest::keyClicks(quickAdd, QStringLiteral("Delta"));
    QTest::keyClick(quickAdd, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->count() == 4; }));
    settlePage();
    ASSERT_EQ(page.model().selectedTaskID(), QStringLiteral("new-1"));
    // Opened from elsewhere (a link), then the list read again.
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    ASSERT_TRUE(rows->currentItem());
    EXPECT_EQ(rows->currentItem()->data(TaskItemRole::title).toString(), QStringLiteral("Alpha")) << "the open task's row is current";
    EXPECT_FALSE(rows->hasFocus());
    EXPECT_EQ(heard.withoutFocus(rows), 0) << "the list announced a row while the keyboard was elsewhere";

    // With the keyboard in the list, its rows are heard as they become current.
    rows->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([rows] { return rows->hasFocus(); }));
    heard.clear();
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(rows->currentItem()->data(TaskItemRole::title).toString(), QStringLiteral("Beta"));
    const std::vector<int> announced = heard.rowsOf(rows);
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), rows->currentRow());
    EXPECT_EQ(heard.withoutFocus(rows), 0);
}

} // namespace
} // namespace ostrel::test
