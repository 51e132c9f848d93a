// The page spec (sidebar, chips, empty states, the deletion question) and the widgets' wiring:
// typing and Return in the quick-add field, clicks in the sidebar, editing a list in place.

#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/Tasks/TasksPageSpec.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "TasksFakeWorkspace.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtGui/QUndoStack>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

struct ViewBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeService service;
    TasksPageModel model{service.workspace(), &defaults, berlin()};

    TasksPageSpec spec() { return TasksPageSpecs::make(model, service.now, berlin()); }
};

QStringList objectNames(const std::vector<TasksSidebarRow> &rows)
{
    QStringList out;
    for (const TasksSidebarRow &row : rows)
        out << row.objectName;
    return out;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(TasksPageSpec, SidebarListsThenTags)
{
    ViewBed bed;
    TaskOut tagged = task("t");
    tagged.tags = {QStringLiteral("ops")};
    bed.service.lists = {list(3, QStringLiteral("Work")), list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    bed.service.rows[QStringLiteral("all")] = {tagged};
    runTask(bed.model.reloadAll(true));
    bed.model.select(TasksPageModel::ListSelection::list(3));

    const TasksPageSpec spec = bed.spec();
    EXPECT_EQ(objectNames(spec.sidebar),
              QStringList({"tasks.sidebar.today", "tasks.sidebar.lists", "tasks.sidebar.list.1", "tasks.sidebar.list.3",
                           "tasks.sidebar.new-list", "tasks.sidebar.tags", "tasks.sidebar.tag.ops"}));
    EXPECT_TRUE(spec.sidebar[3].selected);
    EXPECT_TRUE(spec.sidebar[3].editable);
    EXPECT_FALSE(spec.sidebar[2].editable) << "the Inbox is not renamed";
    EXPECT_EQ(spec.title, QStringLiteral("Work"));
}

TEST(TasksPageSpec, EmptyStatesAndChips)
{
    ViewBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work")),
                         list(5, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    runTask(bed.model.readLists(true));
    struct Case {
        std::optional<TasksPageModel::ListSelection> selection;
        QString search;
        QString expected;
    };
    const std::vector<Case> cases = {
        {TasksPageModel::ListSelection::today(), {}, QStringLiteral("Today is clear.")},
        {TasksPageModel::ListSelection::list(2), {}, QStringLiteral("Nothing here yet. Add a task above.")},
        {TasksPageModel::ListSelection::list(5), {}, QStringLiteral("Action items from your meetings land here.")},
        {TasksPageModel::ListSelection::list(2), QStringLiteral("x"), QStringLiteral("No tasks match this filter.")},
    };
    for (const Case &c : cases) {
        bed.model.select(c.selection);
        bed.model.setSearchText(c.search);
        EXPECT_EQ(bed.spec().emptyText, c.expected) << c.expected.toStdString();
    }
    bed.model.clearSearch();
    bed.model.select(TasksPageModel::ListSelection::list(5));
    EXPECT_FALSE(bed.spec().quickAddEnabled) << "no adding in the meetings list";

    bed.model.select(TasksPageModel::ListSelection::today());
    bed.model.setNewTaskTitle(QStringLiteral("Call Ann tomorrow 9am #Work !high @ops"));
    QStringList chips;
    for (const QuickAddChip &chip : bed.spec().chips)
        chips << chip.objectName;
    EXPECT_EQ(chips, QStringList({"tasks.quick-add.chip.list", "tasks.quick-add.chip.due", "tasks.quick-add.chip.priority",
                                  "tasks.quick-add.chip.tag.ops"}));
    bed.model.setNewTaskTitle(QStringLiteral("Milk #Errands"));
    ASSERT_FALSE(bed.spec().chips.empty());
    EXPECT_EQ(bed.spec().chips.front().kind, QuickAddChip::Kind::newList);
}

TEST(TasksPageSpec, DeleteListQuestion)
{
    TaskListOut l = list(2, QStringLiteral("Work"));
    EXPECT_EQ(TasksPageSpecs::deleteListConfirmation(l),
              std::make_pair(QStringLiteral("Work"), QStringLiteral("This can't be undone.")));
    l.openCount = 1;
    EXPECT_EQ(TasksPageSpecs::deleteListConfirmation(l).second, QStringLiteral("This will also delete its 1 open task."));
    l.openCount = 7;
    l.name.clear();
    EXPECT_EQ(TasksPageSpecs::deleteListConfirmation(l),
              std::make_pair(QStringLiteral("Delete list…"), QStringLiteral("This will also delete its 7 open tasks.")));
}

TEST(TasksPageWidget, QuickAddSidebarAndRenameInPlace)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    settle();

    auto *quickAdd = page.findChild<QLineEdit *>(QStringLiteral("tasks.quick-add"));
    ASSERT_TRUE(quickAdd);
    QTest::keyClicks(quickAdd, QStringLiteral("Call Ann #Work"));
    settle();
    EXPECT_TRUE(page.findChild<QPushButton *>(QStringLiteral("tasks.quick-add.chip.list")));
    QTest::keyClick(quickAdd, Qt::Key_Return);
    settle();
    ASSERT_EQ(service.created.size(), 1u);
    EXPECT_EQ(service.created[0].listID, 2);
    EXPECT_TRUE(quickAdd->text().isEmpty());

    auto *sidebar = page.findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    ASSERT_TRUE(sidebar);
    auto find = [sidebar](const QString &text) -> QListWidgetItem * {
        for (int i = 0; i < sidebar->count(); ++i) {
            if (sidebar->item(i)->text() == text)
                return sidebar->item(i);
        }
        return nullptr;
    };
    QListWidgetItem *work = find(QStringLiteral("Work"));
    ASSERT_TRUE(work);
    const QRect rect = sidebar->visualItemRect(work);
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, rect.center());
    settle();
    EXPECT_EQ(page.model().selection(), TasksPageModel::ListSelection::list(2));

    work = find(QStringLiteral("Work"));  // the sidebar was rebuilt for the new selection
    ASSERT_TRUE(work);
    work->setText(QStringLiteral("Job"));  // what the in-place editor commits
    settle();
    EXPECT_EQ(service.lists[1].name, QStringLiteral("Job"));
    EXPECT_EQ(page.spec().title, QStringLiteral("Job"));
}

TEST(TasksPageWidget, RowKeysNoticeAndUndo)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    const std::vector<TaskOut> tasks = {task("p", QStringLiteral("Plan")), task("k", QStringLiteral("Kick off"), QStringLiteral("p")),
                                        task("o", QStringLiteral("Order"))};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    settle();
    runTask(page.model().reloadAll(true));
    settle();

    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    auto row = [rows](const QString &id) -> QListWidgetItem * {
        for (int i = 0; i < rows->count(); ++i) {
            if (rows->item(i)->data(Qt::UserRole + 4).toString() == id)
                return rows->item(i);
        }
        return nullptr;
    };
    ASSERT_TRUE(row(QStringLiteral("p")));
    rows->setCurrentItem(row(QStringLiteral("p")));
    QTest::keyClick(rows, Qt::Key_Delete);
    settle();
    EXPECT_FALSE(row(QStringLiteral("p")));
    EXPECT_FALSE(row(QStringLiteral("k"))) << "the subtask goes with it";
    auto *toast = page.findChild<QWidget *>(QStringLiteral("tasks.toast"));
    auto *undo = page.findChild<QPushButton *>(QStringLiteral("tasks.toast.action"));
    ASSERT_TRUE(toast && undo);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(page.spec().toastText, QStringLiteral("2 tasks deleted"));
    QTest::mouseClick(undo, Qt::LeftButton);
    settle();
    EXPECT_TRUE(row(QStringLiteral("p")) && row(QStringLiteral("k")));
    service.endDeletionWindow();
    EXPECT_TRUE(service.sent.isEmpty());

    // Ticking a row completes it; the page's undo stack takes it back.
    row(QStringLiteral("o"))->setCheckState(Qt::Checked);
    settle();
    ASSERT_EQ(service.sent.size(), 1);
    EXPECT_TRUE(service.sent[0].startsWith(QStringLiteral("patch o {\"done\":true")));
    ASSERT_TRUE(page.undoStack()->canUndo());
    EXPECT_EQ(page.undoStack()->undoText(), QStringLiteral("Complete Task"));
    page.undoStack()->undo();
    settle();
    ASSERT_EQ(service.sent.size(), 2);
    EXPECT_TRUE(service.sent[1].startsWith(QStringLiteral("patch o {\"done\":false,\"undo_completion_at\"")));

    // Tab makes the selected row a subtask of the one above.
    service.sent.clear();
    rows->setCurrentItem(row(QStringLiteral("o")));
    QTest::keyClick(rows, Qt::Key_Tab);
    settle();
    ASSERT_FALSE(service.sent.isEmpty());
    EXPECT_EQ(service.sent[0], QStringLiteral("patch o {\"parent_id\":\"p\"}"));
}

TEST(TasksPageWidget, DetailCommitsTypedTextToItsOwnTask)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    const std::vector<TaskOut> tasks = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    service.rows[QStringLiteral("1")] = tasks;
    QStringList notes;
    TasksPageModel::Workspace workspace = service.workspace();
    workspace.saveNotes = [&notes](QString id, QString text) {
        notes << id + QStringLiteral(": ") + text;
        return true;
    };
    TasksPage page(workspace, &defaults);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settle();

    auto *title = page.findChild<QLineEdit *>(QStringLiteral("tasks.detail.title"));
    auto *body = page.findChild<QPlainTextEdit *>(QStringLiteral("tasks.detail.notes"));
    ASSERT_TRUE(title && body);
    EXPECT_EQ(title->text(), QStringLiteral("Alpha"));
    title->setFocus();
    title->setText(QStringLiteral("Alpha two"));
    // Another task is shown from elsewhere (a notification, a toast) before the field loses focus.
    page.model().setSelectedTaskID(QStringLiteral("b"));
    settle();
    EXPECT_EQ(service.sent, QStringList({"patch a {\"title\":\"Alpha two\"}"}));
    EXPECT_EQ(title->text(), QStringLiteral("Beta"));

    body->setPlainText(QStringLiteral("call first"));
    EXPECT_EQ(notes.value(notes.size() - 1), QStringLiteral("b: call first"));

    // A priority that fails to send goes back, with the error on the page.
    service.failPatchAt = service.patches;
    service.patchFailure = std::make_exception_ptr(std::runtime_error("disk full"));
    auto *priority = page.findChild<QComboBox *>(QStringLiteral("tasks.detail.priority"));
    ASSERT_TRUE(priority);
    priority->setCurrentIndex(3);
    settle();
    EXPECT_TRUE(page.model().loadError().has_value());
}
