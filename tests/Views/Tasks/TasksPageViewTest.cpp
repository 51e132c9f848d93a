// The page spec (empty states, chips, section headers, the rows' second lines) and the widgets'
// wiring: typing and Return in the quick-add field, the notices, and the page in a window.

#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Design/ChipRemoveButton.h"
#include "Ostrel/Design/QuickAddField.h"
#include "OstrelKit/Tasks/TaskListColor.h"
#include "OstrelKit/Navigation/LastLocation.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionPlanner.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPanel.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPreviewSurface.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReview.h"
#include "Ostrel/CalendarBoard/Sources/CalendarWorkspaceSidebar.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarPane.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Shell/SidebarControls.h"
#include "Ostrel/Tasks/ListEditorSheet.h"
#include "Ostrel/Tasks/OrganizerRowRename.h"
#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarColumn.h"
#include "Ostrel/Calendar/TaskCalendarDrawer.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningEditor.h"
#include "Ostrel/CalendarBoard/Board/CalendarNavigationState.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/Calendar/TaskCalendarPanelHeader.h"
#include "Ostrel/CalendarBoard/Tasks/TaskDetailPane.h"
#include "Ostrel/CalendarBoard/Tasks/TaskTitleField.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/CalendarBoard/Tasks/TaskNotesEditor.h"
#include "Ostrel/CalendarBoard/Events/TaskCalendarEventDetails.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/TaskInlineCapture.h"
#include "Ostrel/Tasks/TaskRowDelegate.h"
#include "Ostrel/App/QuickOpenWiring.h"
#include "Ostrel/Window/WindowRequests.h"
#include "Ostrel/Calendar/CalendarSectionPage.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/QuickOpen/QuickOpenItem.h"
#include "OstrelKit/Sync/OpHub.h"
#include "Ostrel/Calendar/TaskCalendarPage.h"
#include "Ostrel/Design/TaskCaptureBar.h"
#include "OstrelKit/Strings/CatalogueDates.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/Tasks/TasksSidebar.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "Ostrel/Shell/ShellCommand.h"
#include "OstrelKit/Navigation/ListSorts.h"
#include "Ostrel/Tasks/TasksPageSpec.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Strings/Strings.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReviewModel.h"
#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/QuietStateView.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"
#include "TasksFakeWorkspace.h"
#include "TasksPageViewBed.h"
#include "../Calendar/CalendarFakes.h"
#include "OstrelKit/Tasks/QuickAddParser.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QTimeZone>
#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include "Ostrel/Window/AppSections.h"

#include <QtWidgets/QSplitter>
#include <QtWidgets/QLayout>
#include <QtWidgets/QApplication>
#include <QtTest/QSignalSpy>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QListWidget>
#include <QtGui/QUndoStack>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include "tests/Views/RealDrag.h"
#include "tests/support/TaskNotice.h"

#include <QtWidgets/QGraphicsOpacityEffect>
#include "Ostrel/Design/OrganizerDrag.h"
#include "Ostrel/Design/OrganizerOrdering.h"
#include "OstrelKit/Sync/OpHub.h"

using namespace ostrel;
using namespace ostrel::test;

TEST(TasksPageSpec, EmptyStatesAndChips)
{
    ViewBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work")),
                         list(5, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    runTask(bed.model.reads().readLists(true));
    using Action = TaskEmptyState::Action;
    // A list not read yet is loading; each empty view then says why it is empty.
    bed.model.select(TasksPageModel::ListSelection::list(2));
    ASSERT_TRUE(bed.spec().empty);
    EXPECT_EQ(bed.spec().empty->content.title, QStringLiteral("Loading tasks\u2026"));
    EXPECT_TRUE(bed.spec().empty->loading);
    struct Case {
        std::optional<TasksPageModel::ListSelection> selection;
        QString search;
        TaskDueWindow due;
        QString title;
        QString body;
        QString symbol;
        Action action;
    };
    const std::vector<Case> cases = {
        {TasksPageModel::ListSelection::today(), {}, TaskDueWindow::any, "Today is clear", "Nothing else is due today.",
         "checklist", Action::none},
        {TasksPageModel::ListSelection::list(2), {}, TaskDueWindow::any, "What needs doing?", "Add the first task to this list.",
         "checklist", Action::none},
        {TasksPageModel::ListSelection::list(5), {}, TaskDueWindow::any, "No meeting follow-ups yet",
         "Action items from your meetings will appear here.", "checklist", Action::none},
        {TasksPageModel::ListSelection::list(2), QStringLiteral("x"), TaskDueWindow::any, "No matching tasks",
         "Try another word or clear your search.", "magnifyingglass", Action::clearSearch},
        {TasksPageModel::ListSelection::forTag(QStringLiteral("ops")), {}, TaskDueWindow::any, "No tasks tagged @ops",
         "Add @ops to a task to include it here.", "checklist", Action::none},
        {TasksPageModel::ListSelection::forTag(QStringLiteral("ops")), QStringLiteral("x"), TaskDueWindow::any,
         "No matching tasks", "Try another word or clear your search.", "magnifyingglass", Action::clearSearch},
        {TasksPageModel::ListSelection::today(), {}, TaskDueWindow::week, "No tasks match these filters",
         "Clear the filters to see all tasks in this view.", "checklist", Action::clearFilters},
        {std::nullopt, {}, TaskDueWindow::any, "What needs doing?", "Add the first task to this list.", "checklist", Action::none},
    };
    for (const Case &c : cases) {
        bed.model.select(c.selection);
        runTask(bed.model.reads().reloadAll(true));
        bed.model.setSearchText(c.search);
        bed.model.setDueWindow(c.due);
        const std::optional<TaskEmptyState> empty = bed.spec().empty;
        ASSERT_TRUE(empty) << c.title.toStdString();
        EXPECT_EQ(empty->content.title, c.title);
        EXPECT_EQ(empty->content.body, c.body) << c.title.toStdString();
        EXPECT_EQ(empty->symbol, c.symbol) << c.title.toStdString();
        EXPECT_EQ(empty->action, c.action) << c.title.toStdString();
        EXPECT_FALSE(empty->loading);
        bed.model.clearFilter();
    }
    // A failed read wins over everything, a search too, and offers to read again.
    bed.service.failure = pageServiceOffline();
    bed.model.select(TasksPageModel::ListSelection::list(2));
    runTask(bed.model.reads().reloadAll(true));
    bed.model.setSearchText(QStringLiteral("x"));
    ASSERT_TRUE(bed.spec().empty && bed.model.reads().loadError());
    EXPECT_EQ(bed.spec().empty->content.title, QStringLiteral("Couldn't load these tasks"));
    EXPECT_EQ(bed.spec().empty->action, Action::tryAgain);
    EXPECT_EQ(bed.spec().empty->actionTitle, QStringLiteral("Try again"));
    bed.service.failure.reset();
    bed.model.clearSearch();
    bed.model.clearSearch();
    bed.model.select(TasksPageModel::ListSelection::list(5));
    EXPECT_FALSE(bed.spec().quickAddEnabled) << "no adding in the meetings list";

    bed.model.select(TasksPageModel::ListSelection::today());
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Call Ann tomorrow 9am #Work !high @ops"));
    const auto chipNames = [&] {
        QStringList chips;
        for (const QuickAddChip &chip : bed.spec().chips)
            chips << chip.objectName + QLatin1Char('=') + chip.text;
        return chips;
    };
    // The date and the priority have the capture row's own buttons, not chips.
    EXPECT_EQ(chipNames(), QStringList({"tasks.quick-add.chip.list=Work", "tasks.quick-add.chip.tag.ops=ops"}));
    EXPECT_EQ(bed.spec().priorityChipText, QStringLiteral("High"));
    EXPECT_EQ(bed.spec().priorityChipLabel, QStringLiteral("Priority: High"));
    EXPECT_TRUE(bed.spec().dueChipLabel.startsWith(QStringLiteral("Due "))) << bed.spec().dueChipLabel.toStdString();
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Milk #Errands"));
    EXPECT_EQ(chipNames(), QStringList({QStringLiteral("tasks.quick-add.chip.new-list=New list \u201CErrands\u201D")}));
    EXPECT_EQ(bed.spec().dueChipText, QStringLiteral("Due date"));
    EXPECT_EQ(bed.spec().priorityChipText, QStringLiteral("Priority"));
    // Removing the new-list chip turns the list words into plain title text.
    bed.model.quickAdd().disableQuickAddCategory(QuickAddParser::Category::list);
    EXPECT_TRUE(bed.spec().chips.empty());
    EXPECT_EQ(bed.model.quickAdd().quickAddParse().title, QStringLiteral("Milk #Errands"));
    EXPECT_EQ(bed.model.quickAdd().quickAddDisabledText(QuickAddParser::Category::list), QStringLiteral("Errands"));

    // A tag view implies its tag unless the text names it or its chip was removed.
    bed.model.select(TasksPageModel::ListSelection::forTag(QStringLiteral("ops")));
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Deploy @a @b"));
    EXPECT_EQ(chipNames(), QStringList({"tasks.quick-add.chip.tag.a=a", "tasks.quick-add.chip.tag.b=b",
                                        "tasks.quick-add.chip.implied-tag=ops"}));
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Deploy @ops"));
    EXPECT_EQ(chipNames(), QStringList({"tasks.quick-add.chip.tag.ops=ops"}));
}

// The completed header shows whenever a list has completed tasks and folds them; "Load more" never
// shows under a filter; a list holding only completed tasks is not empty.
TEST(TasksPageSpec, CompletedHeaderFoldsItsRowsAndLoadMoreWaitsForNoFilter)
{
    ViewBed bed;
    std::vector<TaskOut> done;
    for (int i = 0; i < TasksPageModel::kCompletedPage; ++i) {
        TaskOut t = task(QStringLiteral("done%1").arg(i));
        t.done = true;
        t.dueAt = bed.service.now.addingSeconds(3600);
        done.push_back(t);
    }
    bed.service.rows[QStringLiteral("2")] = done;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    runTask(bed.model.reads().readLists(true));
    bed.model.select(TasksPageModel::ListSelection::list(2));
    runTask(bed.model.reads().reloadAll(true));
    ASSERT_TRUE(bed.model.reads().canLoadMoreDone());

    const auto shown = [&] {
        QStringList out;
        for (const TaskColumnRow &row : bed.spec().rows)
            if (row.kind != TaskColumnRow::Kind::task)
                out << row.objectName;
        return out;
    };
    const auto taskRows = [&] {
        const auto rows = bed.spec().rows;
        return std::count_if(rows.begin(), rows.end(), [](const TaskColumnRow &r) { return r.kind == TaskColumnRow::Kind::task; });
    };
    const auto expanded = [&] { return bed.spec().rows.front().expanded; };
    bed.model.setShowCompleted(false);
    EXPECT_EQ(shown(), QStringList{QStringLiteral("tasks.section.completed")});
    EXPECT_EQ(taskRows(), 0);
    EXPECT_EQ(bed.spec().empty, std::nullopt) << "only completed tasks are no empty list";
    EXPECT_EQ(expanded(), std::optional<bool>(false)) << "the chevron points to the side";

    bed.model.setShowCompleted(true);
    EXPECT_EQ(shown(), QStringList({QStringLiteral("tasks.section.completed"), QStringLiteral("tasks.load-more")}));
    EXPECT_EQ(taskRows(), TasksPageModel::kCompletedPage);
    EXPECT_EQ(expanded(), std::optional<bool>(true));

    bed.model.setDueWindow(TaskDueWindow::today);
    EXPECT_EQ(shown(), QStringList{QStringLiteral("tasks.section.completed")}) << "the rows read so far, no more pages";
    bed.model.clearFilter();
    EXPECT_TRUE(shown().contains(QStringLiteral("tasks.load-more")));
}

// The page's priority button and the capture row read a priority the same way: a stored value
// outside 0 to 3 is no priority at all, never clamped to High.
TEST(TasksPageQuickAddPickers, PriorityButtonTextsMatchTheCaptureRow)
{
    ViewBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    runTask(bed.model.reads().readLists(true));
    bed.model.select(TasksPageModel::ListSelection::list(1));
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Pay rent"));
    const struct {
        std::int64_t raw;
        const char *title;
        const char *label;
    } cases[] = {{0, "Priority", "Priority: None"}, {2, "Medium", "Priority: Medium"}, {3, "High", "Priority: High"},
                 {4, "Priority", "Priority: None"}, {-1, "Priority", "Priority: None"}, {99, "Priority", "Priority: None"}};
    for (const auto &c : cases) {
        bed.model.quickAdd().setQuickAddPriority(c.raw);
        EXPECT_EQ(bed.spec().priorityChipText, QString::fromLatin1(c.title)) << c.raw;
        EXPECT_EQ(bed.spec().priorityChipLabel, QString::fromLatin1(c.label)) << c.raw;
        TaskInlineCapture::Content row;
        row.priority = c.raw;
        TaskInlineCapture::labelChips(row, bed.service.now);
        EXPECT_EQ(row.priorityText, bed.spec().priorityChipText) << c.raw;
        EXPECT_EQ(row.priorityLabel, bed.spec().priorityChipLabel) << c.raw;
    }
}

// The capture row's pickers win over the parsed date and priority, and a submit resets them.
TEST(TasksPageQuickAddPickers, OverridesWinAndResetAfterSubmit)
{
    ViewBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    runTask(bed.model.reads().readLists(true));
    bed.model.select(TasksPageModel::ListSelection::list(1));
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Pay rent tomorrow !low"));
    const Date picked = bed.service.now.addingSeconds(5 * 86400);
    bed.model.quickAdd().setQuickAddDue(picked);
    bed.model.quickAdd().setQuickAddPriority(3);
    EXPECT_EQ(bed.model.quickAdd().quickAddDue(), picked);
    EXPECT_EQ(bed.model.quickAdd().quickAddPriority(), 3);
    runTask(bed.model.submitQuickAdd());
    ASSERT_EQ(bed.service.created.size(), 1u);
    EXPECT_EQ(bed.service.created[0].dueAt, picked);
    EXPECT_EQ(bed.service.created[0].priority, std::optional<std::int64_t>(3));
    EXPECT_EQ(bed.service.created[0].title, QStringLiteral("Pay rent"));
    // The next task starts without the picks.
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Water plants"));
    EXPECT_FALSE(bed.model.quickAdd().quickAddDue());
    EXPECT_EQ(bed.model.quickAdd().quickAddPriority(), 0);
    // Removing the due date rejects the parsed one: its words stay in the title.
    bed.model.quickAdd().setNewTaskTitle(QStringLiteral("Water plants tomorrow"));
    bed.model.quickAdd().setQuickAddDue(std::nullopt);
    EXPECT_FALSE(bed.model.quickAdd().quickAddDue());
    EXPECT_EQ(bed.model.quickAdd().quickAddParse().title, QStringLiteral("Water plants tomorrow"));
}

// The column header's week, sort and filter controls are the designed subtle buttons: each
// takes the keyboard, Return opens the sort and filter menus, the sort names the order in force,
// and the filter turns to the active tone while a window is chosen.
TEST(TasksPageWidget, TheHeaderControlsAreDesignedButtons)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *week = page.findChild<DetailActionButton *>(QStringLiteral("tasks.week-calendar"));
    auto *sort = page.findChild<DetailCommandMenu *>(QStringLiteral("tasks.sort"));
    auto *filter = page.findChild<DetailCommandMenu *>(QStringLiteral("tasks.filter"));
    ASSERT_TRUE(week && sort && filter);
    for (QWidget *control : {static_cast<QWidget *>(week), static_cast<QWidget *>(sort), static_cast<QWidget *>(filter)})
        EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus) << control->objectName().toStdString();
    EXPECT_TRUE(sort->toolTip().startsWith(QStringLiteral("Sort tasks \u00B7 "))) << sort->toolTip().toStdString();
    // A screen reader hears each header control's name once: a tooltip that is the name is not
    // read again as its description. "Include completed tasks" is a check box with its state.
    auto *completed = page.findChild<QAbstractButton *>(QStringLiteral("tasks.show-completed"));
    ASSERT_TRUE(completed);
    for (QWidget *control : {static_cast<QWidget *>(week), static_cast<QWidget *>(sort), static_cast<QWidget *>(filter),
                             static_cast<QWidget *>(completed)}) {
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(control);
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
        EXPECT_NE(read->text(QAccessible::Description), read->text(QAccessible::Name)) << control->objectName().toStdString();
    }
    QAccessibleInterface *completedRead = QAccessible::queryAccessibleInterface(completed);
    EXPECT_EQ(completedRead->role(), QAccessible::CheckBox);
    EXPECT_EQ(completedRead->state().checked, completed->isChecked());
    EXPECT_EQ(completed->toolTip(), QStringLiteral("Include completed tasks")) << "the tip still shows";
    const auto iconInk = [filter] {
        const auto color = filter->spec().iconColor;
        return color ? color->resolve(Environment::appearance(filter)).rgba() : 0u;
    };
    const QRgb neutralIcon = iconInk();

    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_Return);
    QMenu *menu = filter->openMenu();
    ASSERT_TRUE(menu) << "Return opens the filter menu";
    QAction *dueToday = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Due today"))
            dueToday = action;
    ASSERT_TRUE(dueToday);
    dueToday->trigger();
    menu->close();
    settlePage();
    EXPECT_EQ(page.model().filter().due, TaskDueWindow::today);
    EXPECT_NE(iconInk(), neutralIcon) << "the active tone while filtering";
    page.model().clearFilter();
    settlePage();
    EXPECT_EQ(iconInk(), neutralIcon);
}

// A chip removed from the keyboard leaves the keyboard in the quick-add field, not nowhere.
TEST(TasksPageWidget, RemovingAChipFromTheKeyboardReturnsToTheField)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    settlePage();

    auto *quickAdd = page.findChild<QuickAddField *>(QStringLiteral("tasks.quick-add"));
    ASSERT_TRUE(quickAdd);
    quickAdd->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(quickAdd, QStringLiteral("Call Ann #Work"));
    settlePage();
    QWidget *chip = nullptr;
    for (QWidget *w : page.findChildren<QWidget *>())
        if (w->property("chipID").toString() == QStringLiteral("tasks.quick-add.chip.list") && w->isVisible())
            chip = w;
    ASSERT_TRUE(chip);
    auto *remove = chip->findChild<ChipRemoveButton *>();
    ASSERT_TRUE(remove);
    remove->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(remove->hasFocus());
    QTest::keyClick(remove, Qt::Key_Space);
    settlePage();
    EXPECT_TRUE(page.model().quickAdd().quickAddParse().listName == std::nullopt) << "the list words are plain text";
    EXPECT_TRUE(quickAdd->hasFocus());
}

// Chips made while typing are reached by Tab where they are drawn: after the due date and priority
// chips, before the task list.
TEST(TasksPageWidget, TabReachesTheChipsWhereTheyAreDrawn)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();

    auto *quickAdd = page.findChild<QuickAddField *>(QStringLiteral("tasks.quick-add"));
    ASSERT_TRUE(quickAdd);
    quickAdd->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(quickAdd, QStringLiteral("Call Ann #Work every week"));
    settlePage();
    std::vector<ChipRemoveButton *> removes;
    for (QWidget *w : page.findChildren<QWidget *>())
        if (w->property("chipID").toString().startsWith(QStringLiteral("tasks.quick-add.chip.")) && w->isVisible())
            if (auto *remove = w->findChild<ChipRemoveButton *>())
                removes.push_back(remove);
    ASSERT_EQ(removes.size(), 2u);
    QWidget *at = quickAdd;
    std::vector<QWidget *> path;
    for (int i = 0; i < 4 && at; ++i) {
        at = at->nextInFocusChain();
        while (at && (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisible() || !at->isEnabled()))
            at = at->nextInFocusChain();
        path.push_back(at);
    }
    ASSERT_EQ(path.size(), 4u);
    EXPECT_EQ(path[2], removes[0]) << "the first chip after the due date and priority chips";
    EXPECT_EQ(path[3], removes[1]);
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
    settlePage();

    auto *quickAdd = page.findChild<QuickAddField *>(QStringLiteral("tasks.quick-add"));
    ASSERT_TRUE(quickAdd);
    QTest::keyClicks(quickAdd, QStringLiteral("Call Ann #Work"));
    settlePage();
    const auto chip = [&page](const QString &id) -> QWidget * {
        for (QWidget *w : page.findChildren<QWidget *>())
            if (w->property("chipID").toString() == id && w->isVisible())
                return w;
        return nullptr;
    };
    EXPECT_TRUE(chip(QStringLiteral("tasks.quick-add.chip.list")));
    EXPECT_TRUE(page.capture()->expanded()) << "typed text unfolds the second line";
    QTest::keyClick(quickAdd, Qt::Key_Return);
    settlePage();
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
    settlePage();
    EXPECT_EQ(page.model().selection(), TasksPageModel::ListSelection::list(2));

    work = find(QStringLiteral("Work"));  // the sidebar was rebuilt for the new selection
    ASSERT_TRUE(work);
    QTest::mouseDClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(work).center());
    settlePage();
    auto *field = sidebar->viewport()->findChild<QLineEdit *>(QStringLiteral("tasks.sidebar.rename.field"));
    ASSERT_TRUE(field && field->isVisible());
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Job"));
    QTest::keyClick(field, Qt::Key_Return);
    settlePage();
    EXPECT_EQ(service.lists[1].name, QStringLiteral("Job"));
    EXPECT_EQ(page.spec().title, QStringLiteral("Job"));
    // The keyboard is back on the sidebar, not on the control after it: after a saved name, and
    // after a rename given up with Escape.
    const auto focusName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing"; };
    EXPECT_TRUE(sidebar->hasFocus()) << focusName();
    QListWidgetItem *job = find(QStringLiteral("Job"));
    ASSERT_TRUE(job);
    QTest::mouseDClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(job).center());
    settlePage();
    field = sidebar->viewport()->findChild<QLineEdit *>(QStringLiteral("tasks.sidebar.rename.field"));
    ASSERT_TRUE(field && field->hasFocus());
    QTest::keyClick(field, Qt::Key_Escape);
    settlePage();
    EXPECT_FALSE(sidebar->viewport()->findChild<QLineEdit *>(QStringLiteral("tasks.sidebar.rename.field")));
    EXPECT_TRUE(sidebar->hasFocus()) << focusName();
}

// The keyboard in the sidebar starts from the place shown, and the row it lands on (arrows, typing
// Titles typed straight after Return, with no turn of the event loop between the keys, each
// become their own task, whole; slow reads after a create or a failed create lose and double
// nothing.
TEST(TasksPageWidget, QuickAddKeepsEveryLetterTypedRightAfterReturn)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    bool held = false;
    // Reads still asleep when the test ends would wake on a page and service already gone.
    int reading = 0;
    struct Reading {
        int &count;
        explicit Reading(int &c) : count(c) { ++count; }
        ~Reading() { --count; }
    };
    TasksPageModel::Workspace workspace = service.workspace();
    workspace.fetchRows = [made = workspace.fetchRows, &held, &reading](std::optional<QString> listID) -> QCoro::Task<std::vector<TaskOut>> {
        const Reading one(reading);
        while (held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return co_await made(listID);
    };
    TasksPage page(std::move(workspace), &defaults);
    page.resize(900, 600);
    page.show();
    settlePage();
    auto *quickAdd = page.findChild<QuickAddField *>(QStringLiteral("tasks.quick-add"));
    ASSERT_TRUE(quickAdd);
    const auto titles = [&service] {
        QStringList out;
        for (const TasksPageModel::NewTask &t : service.created)
            out << t.title;
        return out;
    };

    QTest::keyClicks(quickAdd, QStringLiteral("Write the plan !high"));
    QTest::keyClick(quickAdd, Qt::Key_Return);
    QTest::keyClicks(quickAdd, QStringLiteral("Call the venue"));
    QTest::keyClick(quickAdd, Qt::Key_Return);
    QTest::keyClicks(quickAdd, QStringLiteral("Book"));
    settlePage();
    EXPECT_EQ(titles(), QStringList({"Write the plan", "Call the venue"}));
    EXPECT_EQ(service.created.front().priority, std::optional<std::int64_t>(3));
    EXPECT_EQ(quickAdd->text(), QStringLiteral("Book"));
    EXPECT_EQ(page.model().quickAdd().newTaskTitle(), QStringLiteral("Book"));

    // Typed while the reads after a create are out: the new words stay, alone.
    held = true;
    QTest::keyClick(quickAdd, Qt::Key_Return);
    QTest::keyClicks(quickAdd, QStringLiteral("Pay rent"));
    settlePage();
    held = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.created.size() == 3; }));
    settlePage();
    EXPECT_EQ(titles().back(), QStringLiteral("Book"));
    EXPECT_EQ(quickAdd->text(), QStringLiteral("Pay rent"));

    // A create that fails gives the sent text back.
    service.failure = std::make_exception_ptr(std::runtime_error("outbox unwritable"));
    QTest::keyClick(quickAdd, Qt::Key_Return);
    settlePage();
    EXPECT_EQ(quickAdd->text(), QStringLiteral("Pay rent"));
    EXPECT_EQ(page.model().quickAdd().newTaskTitle(), QStringLiteral("Pay rent"));
    EXPECT_TRUE(page.model().reads().loadError().has_value());
    EXPECT_EQ(service.created.size(), 3u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reading == 0; }));
}

TEST(TasksPageWidget, APressOnARowFoldsTheQuickAddBoxOnlyWhenItEnds)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    const std::vector<TaskOut> tasks = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), task("c", QStringLiteral("Gamma"))};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    settlePage();
    runTask(page.model().reads().reloadAll(true));
    settlePage();

    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    auto *quickAdd = page.findChild<QuickAddField *>(QStringLiteral("tasks.quick-add"));
    ASSERT_TRUE(rows && quickAdd);
    QTest::keyClicks(quickAdd, QStringLiteral("Half typed"));
    settlePage();
    ASSERT_TRUE(page.capture()->expanded());
    // The rows' places once the second line has unfolded: the unfolding itself moves them.
    page.capture()->expansion().finish();
    settlePage();
    QListWidgetItem *beta = nullptr;
    for (int i = 0; i < rows->count(); ++i)
        if (rows->item(i)->data(Qt::UserRole + 4).toString() == QStringLiteral("b"))
            beta = rows->item(i);
    ASSERT_TRUE(beta);
    const QPoint at = rows->visualItemRect(beta).center();
    const QPoint onScreen = rows->viewport()->mapToGlobal(at);

    // While the button is down nothing moves: the row pressed stays under the pointer.
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, at);
    settlePage();
    EXPECT_TRUE(page.capture()->expanded());
    EXPECT_EQ(rows->itemAt(rows->viewport()->mapFromGlobal(onScreen)), beta);
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, at);
    settlePage();
    EXPECT_FALSE(page.capture()->expanded()) << "the box folds once the press ends";
    EXPECT_EQ(quickAdd->text(), QStringLiteral("Half typed"));
}

TEST(TasksPageSpec, FilterTokensAndMenus)
{
    ViewBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")),
                         list(5, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    runTask(bed.model.reads().readLists(true));
    bed.model.select(TasksPageModel::ListSelection::list(1));
    EXPECT_TRUE(bed.spec().filterTokens.empty());
    EXPECT_FALSE(bed.spec().filterActive);
    bed.model.setDueWindow(TaskDueWindow::today);
    EXPECT_EQ(bed.spec().filterTokens, (std::vector<TaskFilterToken>{{QStringLiteral("due"), QStringLiteral("Due today")}}));
    EXPECT_TRUE(bed.spec().filterActive);
    bed.model.setDueWindow(TaskDueWindow::overdue);
    EXPECT_TRUE(bed.model.showOverdue()) << "choosing Overdue unfolds the overdue section";
    bed.model.clearFilter();
    EXPECT_TRUE(bed.spec().filterTokens.empty());
    EXPECT_TRUE(bed.spec().showsSortAndFilter);
    bed.model.select(TasksPageModel::ListSelection::list(5));
    EXPECT_FALSE(bed.spec().showsSortAndFilter);
}

namespace ostrel::test {
namespace {

// A window whose tasks section is a tasks page over the fake service, shown at 1100 by 700.
struct TasksWindowBed {
    TasksPage *page = nullptr;
    std::unique_ptr<WindowContent> window;

    TasksWindowBed(FakeService &service, UserDefaults &defaults, NotificationCenter &center)
    {
        WindowContent::Options options;
        options.environment.signedIn = [] { return true; };
        options.environment.defaults = &defaults;
        options.center = &center;
        options.makePage = [this, &service, &defaults](AppSection section) -> QWidget * {
            if (section != AppSection::tasks)
                return nullptr;
            page = new TasksPage(service.workspace(), &defaults);
            return page;
        };
        window = std::make_unique<WindowContent>(options);
        window->resize(1100, 700);
        window->show();
    }
};

// A finished import's list link, through the window: the tasks page shows that list, whether it
// was already on screen with another list or is made by the link.
TEST(TasksPageWidget, AnImportsListLinkOpensThatList)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    NotificationCenter center;
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(3, QStringLiteral("Groceries"))};
    service.rows[QStringLiteral("today")] = {};
    service.rows[QStringLiteral("3")] = {task("g", QStringLiteral("Milk"))};
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "the page was on screen" : "the page is made by the link");
        TasksWindowBed bed(service, defaults, center);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bed.window.get()));
        WindowContent &window = *bed.window;
        TasksPage *&page = bed.page;
        if (shownFirst) {
            window.state().switchSection(AppSection::tasks);
            settlePage();
            ASSERT_TRUE(page);
            page->model().select(TasksPageModel::ListSelection::today());
            settlePage();
            window.state().switchSection(AppSection::meetings);
            settlePage();
        }
        WindowState::ImportDestination destination;
        destination.kind = WindowState::ImportDestination::Kind::taskList;
        destination.listID = 3;
        window.state().openImportDestination(destination);
        settlePage();
        ASSERT_TRUE(page);
        EXPECT_EQ(window.state().displayedAppSection(), AppSection::tasks);
        ASSERT_TRUE(page->model().selection());
        EXPECT_EQ(*page->model().selection(), TasksPageModel::ListSelection::list(3));
        // Taken once: going to Today afterwards is not undone by the link.
        page->model().select(TasksPageModel::ListSelection::today());
        window.state().switchSection(AppSection::meetings);
        window.state().switchSection(AppSection::tasks);
        settlePage();
        EXPECT_EQ(*page->model().selection(), TasksPageModel::ListSelection::today());
    }
}

// A task chosen in quick open is selected in its list with the keyboard on its row, not left in
// the search field of the page behind; a reveal from elsewhere leaves the keyboard alone.
TEST(TasksPageWidget, ATaskChosenInQuickOpenTakesTheKeyboard)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    NotificationCenter center;
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(3, QStringLiteral("Groceries"))};
    service.rows[QStringLiteral("today")] = {};
    service.rows[QStringLiteral("3")] = {task("g", QStringLiteral("Milk")), task("h", QStringLiteral("Bread"))};
    TasksWindowBed bed(service, defaults, center);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bed.window.get()));
    WindowContent &window = *bed.window;
    window.activateWindow();
    window.state().switchSection(AppSection::tasks);
    settlePage();
    TasksPage *&page = bed.page;
    ASSERT_TRUE(page);
    auto *rows = page->findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    window.state().revealTask(QStringLiteral("h"), 3);
    settlePage();
    EXPECT_EQ(page->model().selectedTaskID(), std::optional(QStringLiteral("h")));
    EXPECT_FALSE(rows->hasFocus()) << "a reveal from a notice or a link moves no keyboard";

    WindowState::QuickOpenTarget picked;
    picked.kind = WindowState::QuickOpenTarget::Kind::task;
    picked.id = QStringLiteral("g");
    picked.listID = 3;
    window.state().openQuickOpenItem(picked);
    settlePage();
    EXPECT_EQ(page->model().selectedTaskID(), std::optional(QStringLiteral("g")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows->hasFocus(); }, 2000)) << "the keyboard stayed behind";
    ASSERT_TRUE(rows->currentItem());
    EXPECT_EQ(rows->currentItem()->data(TaskItemRole::task).toString(), QStringLiteral("g")) << "on the task's own row";
}

// The list picked on the page is the window's place: saved, walked by Back, and opened again at
// the next launch.
TEST(TasksPageWidget, TheListPickedIsTheWindowsPlaceAndOpensAgainAtTheNextLaunch)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    NotificationCenter center;
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(3, QStringLiteral("Groceries"))};
    service.rows[QStringLiteral("today")] = {};
    service.rows[QStringLiteral("1")] = {task("i", QStringLiteral("Call back"))};
    service.rows[QStringLiteral("3")] = {task("g", QStringLiteral("Milk"))};
    const auto savedList = [&defaults]() -> std::optional<QString> {
        const std::optional<QString> json = defaults.string(QStringLiteral("lastLocation"));
        const std::optional<LastLocation> saved = json ? LastLocation::fromJson(json->toUtf8()) : std::nullopt;
        return saved ? saved->tasksList : std::nullopt;
    };
    {
        TasksWindowBed bed(service, defaults, center);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bed.window.get()));
        WindowState &state = bed.window->state();
        state.switchSection(AppSection::tasks);
        settlePage();
        ASSERT_TRUE(bed.page);
        bed.page->model().select(TasksPageModel::ListSelection::list(1));
        settlePage();
        EXPECT_EQ(savedList(), QStringLiteral("list:1"));
        bed.page->model().select(TasksPageModel::ListSelection::forTag(QStringLiteral("home")));
        settlePage();
        EXPECT_EQ(savedList(), QStringLiteral("tag:home"));
        bed.page->model().select(TasksPageModel::ListSelection::list(3));
        settlePage();
        EXPECT_EQ(savedList(), QStringLiteral("list:3"));
        // Back goes to the list before, on the page too.
        ASSERT_TRUE(state.canGoBack());
        state.goBack();
        settlePage();
        EXPECT_EQ(bed.page->model().selection(), TasksPageModel::ListSelection::forTag(QStringLiteral("home")));
        bed.page->model().select(TasksPageModel::ListSelection::list(3));
        settlePage();
    }
    service.rowReads.clear();
    TasksWindowBed again(service, defaults, center);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.window.get()));
    settlePage();
    EXPECT_EQ(again.window->state().displayedAppSection(), AppSection::tasks);
    ASSERT_TRUE(again.page);
    EXPECT_EQ(again.page->model().selection(), TasksPageModel::ListSelection::list(3));
    // The saved list's rows are the first read: Today's (on a large account the whole task list
    // folded in, on the window's thread) are not read on the way to it.
    EXPECT_FALSE(service.rowReads.contains(QStringLiteral("today"))) << service.rowReads.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(service.rowReads.contains(QStringLiteral("3"))) << service.rowReads.join(QLatin1Char(' ')).toStdString();
}

// Through the window: the list and the week each open first at the page's own widths, and
// afterwards at the widths last dragged there, across section switches and the next launch.
TEST(TasksPageWidget, TheListAndTheWeekEachKeepTheWidthsDraggedThere)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    NotificationCenter center;
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("s", QStringLiteral("Buy sunscreen"))};
    service.rows[QStringLiteral("all")] = service.rows[QStringLiteral("1")];
    const auto calendar = TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}};
    const QString listKey = QStringLiteral("ostrel-split-tasks-organizer-v3");
    const QString weekKey = QStringLiteral("ostrel-split-tasks-calendar-v3");
    const auto sizes = [](TasksPage *page) {
        auto *row = page->findChild<app::AppSections *>();
        return row ? row->splitter()->sizes() : QList<int>();
    };
    const auto drag = [](TasksPage *page, int sidebar, int middle) {
        QSplitter *split = page->findChild<app::AppSections *>()->splitter();
        QList<int> moved = split->sizes();
        moved[2] += moved[0] + moved[1] - sidebar - middle;
        moved[0] = sidebar;
        moved[1] = middle;
        split->setSizes(moved);
        emit split->splitterMoved(sidebar + middle, 2);
    };
    // Once the side panes stopped sliding.
    const auto settled = [](TasksPage *page, auto &&done) {
        return QTest::qWaitFor([&] {
            settlePage();
            auto *row = page->findChild<app::AppSections *>();
            return row && row->presentationAnimations() == 0 && done();
        }, 2000);
    };
    {
        TasksWindowBed bed(service, defaults, center);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bed.window.get()));
        bed.window->state().switchSection(AppSection::tasks);
        settlePage();
        ASSERT_TRUE(bed.page);
        bed.page->model().select(TasksPageModel::ListSelection::list(1));
        ASSERT_TRUE(settled(bed.page, [&] { return sizes(bed.page).value(0) == 220; })) << "first seen at the page's widths";
        EXPECT_EQ(sizes(bed.page).value(1), 300);
        drag(bed.page, 260, 380);
        EXPECT_TRUE(defaults.data(listKey).has_value());

        // The week's layout is new: the page's sidebar width, not the list's dragged one (its
        // sidebar starts hidden).
        bed.page->model().select(calendar);
        ASSERT_TRUE(settled(bed.page, [&] { return sizes(bed.page).value(0) == 0; })) << sizes(bed.page).value(0);
        bed.window->state().toggleSidebar();
        ASSERT_TRUE(settled(bed.page, [&] { return sizes(bed.page).value(0) == 220; })) << sizes(bed.page).value(0);
        drag(bed.page, 240, sizes(bed.page).value(1));
        EXPECT_TRUE(defaults.data(weekKey).has_value());

        // Another section and back: each layout comes back as it was left.
        bed.window->state().switchSection(AppSection::meetings);
        settlePage();
        bed.window->state().switchSection(AppSection::tasks);
        bed.page->model().select(TasksPageModel::ListSelection::list(1));
        EXPECT_TRUE(settled(bed.page, [&] { return sizes(bed.page).mid(0, 2) == QList<int>({260, 380}); })) << sizes(bed.page).value(0);
        bed.page->model().select(calendar);
        EXPECT_TRUE(settled(bed.page, [&] { return sizes(bed.page).value(0) == 240; })) << sizes(bed.page).value(0);
        bed.page->model().select(TasksPageModel::ListSelection::list(1));
        settlePage();
    }
    // The next launch opens the list where it was dragged, not at the first widths.
    TasksWindowBed again(service, defaults, center);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.window.get()));
    again.window->state().switchSection(AppSection::tasks);
    settlePage();
    ASSERT_TRUE(again.page);
    again.page->model().select(TasksPageModel::ListSelection::list(1));
    EXPECT_TRUE(settled(again.page, [&] { return sizes(again.page).mid(0, 2) == QList<int>({260, 380}); }))
        << sizes(again.page).value(0) << " " << sizes(again.page).value(1);
}

// The window's sidebar command (F9, the toolbar's button) slides the page's sidebar away and
// back, and a sidebar dragged shut is the window's state too. The week keeps a state of its own,
// hidden at first, and shows an open task's detail beside it only while its sidebar is hidden.
TEST(TasksPageWidget, TheWindowsSidebarCommandHidesAndShowsTheSidebarOfTheListAndOfTheWeek)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    NotificationCenter center;
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("s", QStringLiteral("Buy sunscreen"))};
    service.rows[QStringLiteral("all")] = service.rows[QStringLiteral("1")];
    const auto calendar = TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}};
    TasksWindowBed bed(service, defaults, center);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bed.window.get()));
    WindowState &state = bed.window->state();
    state.switchSection(AppSection::tasks);
    settlePage();
    ASSERT_TRUE(bed.page);
    TasksPage &page = *bed.page;
    page.model().select(TasksPageModel::ListSelection::list(1));
    settlePage();
    const std::size_t entries = state.history().stack().size();
    auto *row = page.findChild<app::AppSections *>();
    ASSERT_TRUE(row);
    const auto settled = [row] {
        return QTest::qWaitFor([row] {
            settlePage();
            return row->presentationAnimations() == 0;
        }, 2000);
    };
    const auto dragShut = [row](int pane) {
        QList<int> moved = row->splitter()->sizes();
        moved[1] += moved[pane];
        moved[pane] = 0;
        row->splitter()->setSizes(moved);
        emit row->splitter()->splitterMoved(pane == 0 ? 0 : moved[0] + moved[1], pane == 0 ? 1 : 2);
        settlePage();
    };
    // A pane is out when it is neither hidden nor dragged to nothing.
    const auto shown = [row](int pane) {
        return (pane == 0 ? row->sidebarShown() : row->inspectorShown()) && row->splitter()->sizes().value(pane) > 0;
    };
    ASSERT_TRUE(settled());
    ASSERT_TRUE(shown(0));

    state.toggleSidebar();
    EXPECT_GT(row->presentationAnimations(), 0) << "the sidebar slides away";
    ASSERT_TRUE(settled());
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(state.sectionSidebarCollapsed(AppSection::tasks));
    state.toggleSidebar();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(shown(0));

    dragShut(0);
    EXPECT_TRUE(state.sectionSidebarCollapsed(AppSection::tasks)) << "dragged shut";
    bed.window->resize(1150, 700);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(shown(0)) << "and kept shut when the row is laid out again";
    state.toggleSidebar();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(shown(0));

    // The week: its own state, hidden at first; no detail without an open task.
    page.model().select(calendar);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(shown(2));
    state.toggleSidebar();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(shown(0));
    // A task opened there: the sidebar gives way to its detail.
    page.model().setSelectedTaskID(QStringLiteral("s"));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(shown(2));
    // The command brings the sidebar back in place of the detail; the task stays open.
    state.toggleSidebar();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(shown(2));
    EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>(QStringLiteral("s")));
    state.toggleSidebar();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(shown(2));
    // The detail dragged shut closes the task; the sidebar stays as the person left it.
    dragShut(2);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(page.model().selectedTaskID());
    EXPECT_FALSE(shown(2));
    EXPECT_FALSE(shown(0));

    // The list's sidebar is where it was left, whatever the week's did; neither entered the
    // history, which holds only the week and the list again, each a place of the window.
    page.model().select(TasksPageModel::ListSelection::list(1));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(shown(0));
    EXPECT_EQ(state.history().stack().size(), entries + 2);
}

// The window's show/hide command reaches the Calendar page's sources sidebar: beside the board it
// is hidden and shown (and kept so), without room the popover opens; the window's reading follows
// where the page can place it.
TEST(CalendarSectionPage, TheWindowsSidebarCommandShowsAndHidesTheSourcesSidebar)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.remove(QStringLiteral("calendarSourcesSidebarVisible"));
    app::WindowRequests requests;
    NotificationCenter center;
    TaskCalendarPage *page = nullptr;
    WindowContent::Options options;
    options.environment.signedIn = [] { return true; };
    options.environment.defaults = &defaults;
    options.center = &center;
    options.makePage = [&](AppSection section) -> QWidget * {
        if (section != AppSection::calendar)
            return nullptr;
        page = qobject_cast<TaskCalendarPage *>(app::makeCalendarSectionPage(nullptr, &requests, nullptr, {}));
        return page;
    };
    WindowContent window(options);
    window.resize(1800, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    WindowState &state = window.state();
    state.setCalendarAppEnabled(true);
    state.switchSection(AppSection::calendar);
    QTest::qWait(50);
    ASSERT_TRUE(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->calendarState()->canInline(); }, 3000));
    EXPECT_TRUE(state.calendarSidebarCanInline());
    ASSERT_TRUE(page->calendarSidebar()->isVisible());
    EXPECT_FALSE(state.sectionSidebarCollapsed(AppSection::calendar));

    state.toggleSidebar();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->calendarSidebar()->isVisible(); }, 3000)) << "hidden beside the board";
    EXPECT_EQ(defaults.boolValue(QStringLiteral("calendarSourcesSidebarVisible")), false);
    EXPECT_TRUE(state.sectionSidebarCollapsed(AppSection::calendar));
    state.toggleSidebar();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->calendarSidebar()->isVisible(); }, 3000));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("calendarSourcesSidebarVisible")), true);

    // Without room beside the board the command opens the popover.
    window.resize(1000, 900);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->calendarState()->canInline(); }, 3000));
    EXPECT_FALSE(state.calendarSidebarCanInline());
    EXPECT_TRUE(state.sectionSidebarCollapsed(AppSection::calendar)) << "the popover starts closed";
    state.toggleSidebar();
    EXPECT_TRUE(page->calendarState()->compactPresentedValue());
    EXPECT_FALSE(state.sectionSidebarCollapsed(AppSection::calendar));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("calendarSourcesSidebarVisible")), true) << "the stored visibility is left alone";
}

// An event picked in quick open for an account without the Calendar section opens on the tasks
// page's calendar: the page is made by the pick, or was on screen with a list.
TEST(TasksPageWidget, AnEventPickedInQuickOpenWaitsOnTheTasksCalendar)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    NotificationCenter center;
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("today")] = {};
    OpHub::setCurrentAccountScopeProvider([] { return std::optional<QString>(QStringLiteral("server|user")); });
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "the page was on screen" : "the page is made by the pick");
        TasksWindowBed bed(service, defaults, center);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bed.window.get()));
        WindowContent &window = *bed.window;
        TasksPage *&page = bed.page;
        if (shownFirst) {
            window.state().switchSection(AppSection::tasks);
            settlePage();
        }
        QuickOpenItem item;
        item.id = QStringLiteral("srv:42");
        calendar::TaskCalendarEvent event;
        event.id = item.id;
        event.title = QStringLiteral("Design review");
        event.startDate = service.now.addingSeconds(86400);
        event.endDate = event.startDate.addingSeconds(1800);
        item.kind = QuickOpenItem::Calendar{event};
        app::openQuickOpenChoice(window.state(), item, nullptr);
        settlePage();
        ASSERT_TRUE(page);
        EXPECT_EQ(window.state().displayedAppSection(), AppSection::tasks);
        EXPECT_TRUE(window.state().tasksShowsCalendar());
        // Shown at once when the calendar is active, else waiting for it.
        const calendar::TasksCalendarModel &board = page->calendarPane()->model();
        const auto &waiting = board.searchSelection();
        EXPECT_TRUE(board.hasSearchSnapshot() || (waiting && waiting->event.id == item.id))
            << "the pick reached the tasks page's calendar";
        if (board.hasSearchSnapshot())
            EXPECT_EQ(board.anchorDate(), event.startDate);
    }
    OpHub::setCurrentAccountScopeProvider({});
}

// A time picked on the week beside the list shows the capture bar above the quick add: the time
// with its clock, the block's length (the board's mark follows it) and a cancel that ends the
// capture but keeps the length for the next one.
TEST(TasksPageWidget, ACapturedTimeShowsItsBarAboveTheQuickAdd)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 700);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    settlePage();
    TaskCaptureBar *bar = page.captureBar();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isVisible()) << "no capture, no bar";
    calendar::TasksCalendarModel &board = page.calendarPane()->model();
    ASSERT_TRUE(board.callbacks().onStartCapture);
    const Date slot = Date::fromUnixSeconds(1'800'000'000);
    board.callbacks().onStartCapture(slot);
    settlePage();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->timeLabel()->text(), Strings::CatalogueDates::abbreviatedDateShortTime(slot));
    EXPECT_FALSE(bar->clock()->pixmap().isNull());
    EXPECT_LT(bar->mapTo(&page, QPoint(0, 0)).y(), page.capture()->mapTo(&page, QPoint(0, 0)).y()) << "above the quick add";
    QStringList options;
    for (int i = 0; i < bar->durations()->count(); ++i)
        options << bar->durations()->itemText(i);
    EXPECT_EQ(options, (QStringList{"15 min", "30 min", "45 min", "60 min", "90 min", "120 min"}));
    EXPECT_EQ(bar->durations()->currentText(), QStringLiteral("30 min"));
    EXPECT_EQ(bar->durations()->accessibleName(), QStringLiteral("Duration"));
    EXPECT_EQ(bar->cancelButton()->iconName(), QStringLiteral("xmark"));
    EXPECT_EQ(bar->cancelButton()->toolTip(), QStringLiteral("Cancel"));
    EXPECT_EQ(bar->cancelButton()->size(), QSize(22, 22));
    EXPECT_EQ(board.captureMinutes(), 30);

    bar->durations()->setCurrentIndex(bar->durations()->findData(90));
    settlePage();
    ASSERT_TRUE(page.model().quickAdd().captureBlock());
    EXPECT_EQ(page.model().quickAdd().captureBlock()->minutes, 90) << "the new task's block";
    EXPECT_EQ(board.captureMinutes(), 90) << "the board's mark";
    EXPECT_EQ(board.captureDate(), slot);

    // Cancel from the keyboard.
    bar->cancelButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar->cancelButton(), Qt::Key_Space);
    settlePage();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(page.model().quickAdd().captureBlock());
    EXPECT_FALSE(board.captureDate());
    board.callbacks().onStartCapture(slot.addingSeconds(3600));
    settlePage();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->durations()->currentText(), QStringLiteral("90 min")) << "the length stays for the next capture";
    EXPECT_EQ(page.model().quickAdd().captureBlock()->minutes, 90);
}

// With the capture row open over a long list the rows still fill the column to its foot: nothing
// below them holds part of the height.
TEST(TasksPageWidget, TheRowsFillTheColumnWhileTheCaptureRowIsOpen)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    defaults.set(QStringLiteral("tasksShowCompleted"), true);
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(3, QStringLiteral("List 3"))};
    std::vector<TaskOut> tasks;
    for (int i = 0; i < 5000; ++i) {
        TaskOut t = task(QStringLiteral("t%1").arg(i), QStringLiteral("Task %1").arg(i));
        t.listID = 3;
        if (i % 4 == 1)
            t.parentID = QStringLiteral("t%1").arg(i - 1);
        t.done = i % 13 == 0;
        tasks.push_back(t);
    }
    service.rows[QStringLiteral("3")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 720);
    page.show();
    // Shown, then the list picked and read with no pause between: the loading state gives way to rows.
    page.model().select(TasksPageModel::ListSelection::list(3));
    runTask(page.model().reads().reloadAll(true));
    page.model().quickAdd().setNewTaskTitle(QStringLiteral("Call Ann tomorrow 9am"));
    page.capture()->expand();
    QTest::qWait(100);
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows && rows->isVisible());
    const int foot = rows->mapTo(&page, QPoint(0, rows->height())).y();
    EXPECT_GE(foot, page.height() - 24) << "the rows end at " << foot << " of " << page.height();
}

} // namespace
} // namespace ostrel::test

// Section headers: the overdue one counts its tasks; a meeting's says what a click does.
TEST(TasksPageSpec, SectionHeadersCountAndExplain)
{
    ViewBed bed;
    bed.service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")),
                         list(2, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    runTask(bed.model.reads().readLists(true));
    std::vector<TaskOut> today;
    for (const char *id : {"o1", "o2"}) {
        TaskOut t = task(QString::fromLatin1(id));
        t.dueAt = bed.service.now.addingSeconds(-3 * 86400);
        today.push_back(t);
    }
    bed.service.rows[QStringLiteral("today")] = today;
    bed.model.select(TasksPageModel::ListSelection::today());
    runTask(bed.model.reads().reloadAll(true));
    const auto headerTitle = [&](const QString &name) -> std::optional<TaskColumnRow> {
        for (const TaskColumnRow &row : bed.spec().rows)
            if (row.objectName == name)
                return row;
        return std::nullopt;
    };
    EXPECT_EQ(bed.spec().sortHelp, QStringLiteral("Sort tasks \u00B7 Manual order"));
    bed.model.setSort(TaskListSort::priority);
    EXPECT_EQ(bed.spec().sortHelp, QStringLiteral("Sort tasks \u00B7 Priority \u00B7 highest first"));
    bed.model.setSort(TaskListSort::manual);
    ASSERT_TRUE(headerTitle(QStringLiteral("tasks.section.overdue")));
    EXPECT_EQ(headerTitle(QStringLiteral("tasks.section.overdue"))->title, QStringLiteral("Overdue \u00B7 2"));
    EXPECT_TRUE(headerTitle(QStringLiteral("tasks.section.overdue"))->overdue) << "lettered in red";

    TaskOut item = task("m1", QStringLiteral("Send notes"));
    item.listID = 2;
    item.meetingID = QStringLiteral("meet");
    item.meetingTitle = QStringLiteral("Standup");
    bed.service.rows[QStringLiteral("2")] = {item};
    bed.model.select(TasksPageModel::ListSelection::list(2));
    runTask(bed.model.reads().reloadAll(true));
    const QString name = QStringLiteral("tasks.section.meeting.meet");
    ASSERT_TRUE(headerTitle(name));
    EXPECT_EQ(headerTitle(name)->help, Strings::Tasks::hideThisMeetingsTasks());
    EXPECT_EQ(headerTitle(name)->meetingID, std::optional<QString>(QStringLiteral("meet")));
    bed.model.setMeetingCollapsed(QStringLiteral("meet"), true);
    EXPECT_EQ(headerTitle(name)->help, Strings::Tasks::showThisMeetingsTasks());
    bed.model.setSearchText(QStringLiteral("Send"));
    EXPECT_EQ(headerTitle(name)->help, Strings::Tasks::hideThisMeetingsTasks()) << "a search unfolds the group";
}

// A list row's second line: list, repeat, due, starts in that order, no schedule entry (the list
// offers none) and no tags; only the due entry is the one an overdue task colours, from its due moment.
TEST(TasksPageSpec, ARowsSecondLineHoldsRepeatDueAndStartsInTurn)
{
    const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));
    const Date now = calendar::testing::at(cal, 2026, 6, 10, 12);
    struct Case {
        const char *what;
        std::optional<Date> due;
        bool done;
        std::optional<Date> deferUntil;
        bool daily;
        QStringList meta;  // with "~" for the repeat entry's description
        std::optional<int> repeatEntry, dueEntry;
        bool overdue;
    };
    using calendar::testing::at;
    const std::vector<Case> cases = {
        {"nothing to say: no line", {}, false, {}, false, {}, {}, {}, false},
        {"due yesterday, open", at(cal, 2026, 6, 9, 23, 59), false, {}, false, {QStringLiteral("Due Yesterday")}, {}, 0, true},
        {"due at a time, done", at(cal, 2026, 6, 9, 10), true, {}, false, {QStringLiteral("Due Yesterday, 10:00 AM")}, {}, 0, false},
        // Red as soon as the due moment has passed, as the detail shows it, not only from tomorrow.
        {"due six hours ago, open", at(cal, 2026, 6, 10, 6), false, {}, false, {QStringLiteral("Due Today, 6:00 AM")}, {}, 0, true},
        {"due later today, open", at(cal, 2026, 6, 10, 18), false, {}, false, {QStringLiteral("Due Today, 6:00 PM")}, {}, 0, false},
        {"repeating and due", at(cal, 2026, 6, 12, 23, 59), false, {}, true,
         {QStringLiteral("~"), QStringLiteral("Due Jun 12")}, 0, 1, false},
        {"put off to later today", {}, false, at(cal, 2026, 6, 10, 16), false, {}, {}, {}, false},
        {"put off to a day", {}, false, at(cal, 2026, 6, 15), false, {QStringLiteral("Starts Jun 15")}, {}, {}, false},
        {"put off to a time", at(cal, 2026, 6, 20, 23, 59), false, at(cal, 2026, 6, 15, 9, 30), false,
         {QStringLiteral("Due Jun 20"), QStringLiteral("Starts Jun 15, 9:30 AM")}, {}, 0, false},
        {"done and put off", {}, true, at(cal, 2026, 6, 15), false, {}, {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TaskOut t = task("t", QStringLiteral("Water plants"));
        t.dueAt = c.due;
        t.done = c.done;
        t.deferUntil = c.deferUntil;
        t.tags = {QStringLiteral("green")};
        if (c.daily)
            t.recurrence = QStringLiteral("FREQ=DAILY");
        const TaskColumnRow row = TaskRowMaker(now, cal).make(VisibleRow{t, 0}, true);
        QStringList meta = row.meta;
        for (QString &entry : meta)
            entry.replace(QChar(0x202F), QLatin1Char(' '));
        QStringList expected = c.meta;
        if (c.repeatEntry)
            expected[*c.repeatEntry] = QuickAddParser::describe(QStringLiteral("FREQ=DAILY"));
        EXPECT_EQ(meta, expected);
        EXPECT_EQ(row.repeatEntry, c.repeatEntry);
        EXPECT_EQ(row.dueEntry, c.dueEntry);
        EXPECT_EQ(row.overdue, c.overdue);
    }
}

// A row names its list only where tasks of several lists meet: Today and under a filter.
TEST(TasksPageSpec, RowsNameTheirListUnderTodayAndFiltersOnly)
{
    ViewBed bed;
    bed.service.lists = {list(1, QStringLiteral("Work")), list(2, QStringLiteral("Home"))};
    runTask(bed.model.reads().readLists(true));
    TaskOut t = task("t", QStringLiteral("Water plants"));
    t.dueAt = bed.service.now.addingSeconds(3600);
    t.tags = {QStringLiteral("green")};
    bed.service.rows[QStringLiteral("1")] = {t};
    bed.service.rows[QStringLiteral("today")] = {t};
    bed.service.rows[QStringLiteral("all")] = {t};
    const auto meta = [&] {
        for (const TaskColumnRow &row : bed.spec().rows)
            if (row.taskID == QStringLiteral("t"))
                return row.meta;
        return QStringList{QStringLiteral("<no row>")};
    };
    struct Case {
        const char *what;
        TasksPageModel::ListSelection selection;
        TaskDueWindow due;
        bool named;
    };
    const Case cases[] = {
        {"the list itself", TasksPageModel::ListSelection::list(1), TaskDueWindow::any, false},
        {"the list under a due filter", TasksPageModel::ListSelection::list(1), TaskDueWindow::today, true},
        {"Today", TasksPageModel::ListSelection::today(), TaskDueWindow::any, true},
        {"a tag", TasksPageModel::ListSelection::forTag(QStringLiteral("green")), TaskDueWindow::any, true},
        {"the calendar", TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}},
         TaskDueWindow::any, false},
    };
    for (const Case &c : cases) {
        bed.model.select(c.selection);
        runTask(bed.model.reads().reloadAll(true));
        bed.model.setDueWindow(c.due);
        EXPECT_EQ(meta().contains(QStringLiteral("Work")), c.named) << c.what << ": " << meta().join(u'|').toStdString();
    }
}

// The column's quiet state shows why it is empty, and its button does what it says.
TEST(TasksPageWidget, TheEmptyColumnsButtonClearsTheSearch)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *empty = page.findChild<QuietStateView *>(QStringLiteral("tasks.empty"));
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("tasks.search"));
    ASSERT_TRUE(empty && search);
    // The window's rounded search field, not a bare square line edit.
    EXPECT_NE(qobject_cast<AppSearchField *>(search->parentWidget() ? search->parentWidget()->parentWidget() : nullptr), nullptr);
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search in Work"));
    EXPECT_FALSE(empty->isVisible());
    search->setText(QStringLiteral("zz"));
    QTest::qWait(50);
    settlePage();
    ASSERT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("No matching tasks"));
    EXPECT_LT(empty->geometry().top(), empty->parentWidget()->height() / 2) << "the quiet state sits at the column's top";
    auto *action = empty->findChild<StyledButton *>(QStringLiteral("tasks.empty.action"));
    ASSERT_TRUE(action && action->isVisible());
    EXPECT_EQ(action->title(), QStringLiteral("Clear search"));
    EXPECT_GT(action->width(), 20) << "a button one can click";
    QTest::mouseClick(action, Qt::LeftButton);
    QTest::qWait(50);
    settlePage();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_FALSE(empty->isVisible());
}

// The notice is the house notice card over the page's bottom-trailing corner (20 points in, 18
// up), sliding in from the page's foot as it fades in: the rows fill their column under it, and a
// widget shown or hidden in the column does not move it. Its close control dismisses it at once;
// a notice that runs out slides and fades away.
TEST(TasksPageWidget, TheNoticeIsACardInThePagesBottomTrailingCorner)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    TasksPageModel::TaskToast toast;
    toast.text = QStringLiteral("Done");
    toast.symbol = QStringLiteral("checkmark.circle.fill");
    page.model().commands().showToast(toast);
    QCoreApplication::processEvents();
    NotificationCard *entering = shownTaskNotice(&page);
    ASSERT_TRUE(entering) << "the house notice card";
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(entering->graphicsEffect());
    ASSERT_TRUE(fade) << "it fades in";
    EXPECT_LT(fade->opacity(), 1.0);
    EXPECT_GT(entering->geometry().bottom() + 1, page.height() - 18) << "from below its place";
    NotificationCard *notice = settledTaskNotice(&page);
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(notice && rows && rows->isVisible());
    EXPECT_EQ(notice, entering);
    EXPECT_EQ(notice->parentWidget(), &page);
    const QRect card = notice->geometry();
    EXPECT_EQ(card.right() + 1, page.width() - 20) << "20 points from the trailing edge";
    EXPECT_EQ(card.bottom() + 1, page.height() - 18) << "18 points above the foot";
    EXPECT_LE(card.width(), NotificationCard::kWidth);
    EXPECT_LT(card.width(), page.width() / 2) << "a card, not a bar across the page";
    const QWidget *column = rows->parentWidget();
    const int margin = column->layout()->contentsMargins().bottom();
    EXPECT_GE(rows->geometry().bottom(), column->height() - margin - 2) << "the rows reach the column's foot";
    EXPECT_EQ(taskNoticeText(&page), QStringLiteral("Done"));
    auto *icon = notice->findChild<QLabel *>(QStringLiteral("notification.icon"));
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->isVisible() && !icon->pixmap().isNull()) << "the notice shows its symbol before the text";
    EXPECT_FALSE(taskNoticeButton(&page)) << "a plain notice has no button";
    auto *status = page.findChild<QWidget *>(QStringLiteral("tasks.list.sessionStatus"));
    ASSERT_TRUE(status);
    status->show();
    settlePage();
    EXPECT_EQ(notice->geometry(), card);
    status->hide();
    settlePage();
    EXPECT_EQ(notice->geometry(), card);
    // The page grows: the card keeps its corner.
    page.resize(1100, 700);
    settlePage();
    EXPECT_EQ(notice->geometry().right() + 1, page.width() - 20);
    EXPECT_EQ(notice->geometry().bottom() + 1, page.height() - 18);
    auto *close = notice->findChild<QAbstractButton *>(QStringLiteral("notification.dismiss"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    settlePage();
    EXPECT_FALSE(page.model().commands().toast());
    EXPECT_FALSE(shownTaskNotice(&page)) << "dismissed at once";

    // Ran out (as its timer does it): it goes down and fades, then it is gone.
    page.model().commands().showToast(toast);
    ASSERT_TRUE(settledTaskNotice(&page));
    QPointer<NotificationCard> leaving = shownTaskNotice(&page);
    const QRect rest = leaving->geometry();
    page.model().commands().dismissToast();
    QTest::qWait(120);
    ASSERT_TRUE(leaving && leaving->isVisible()) << "still on its way out";
    EXPECT_FALSE(shownTaskNotice(&page)) << "no longer the page's notice";
    auto *out = qobject_cast<QGraphicsOpacityEffect *>(leaving->graphicsEffect());
    ASSERT_TRUE(out);
    EXPECT_LT(out->opacity(), 1.0);
    EXPECT_GT(leaving->y(), rest.y());
    EXPECT_TRUE(QTest::qWaitFor([&] { return leaving.isNull(); }, 2000));
}

// The notice's symbol in a notice card's tone: a done step's check in the success colour, any
// other symbol in the neutral one.
TEST(TasksPageWidget, TheNoticesSymbolTakesItsTone)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    // The colour of the symbol's most opaque pixel.
    const auto inked = [](const QPixmap &pixmap) {
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        QColor best(0, 0, 0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.alpha() > best.alpha())
                    best = c;
        return best;
    };
    const struct {
        const char *symbol;
        ActionTone tone;
    } cases[] = {{"checkmark.circle.fill", ActionTone::success}, {"calendar", ActionTone::neutral}};
    std::vector<QColor> seen;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.symbol);
        TasksPageModel::TaskToast toast;
        toast.text = QStringLiteral("Done");
        toast.symbol = QString::fromLatin1(c.symbol);
        page.model().commands().showToast(toast);
        settlePage();
        NotificationCard *card = shownTaskNotice(&page);
        auto *icon = card ? card->findChild<QLabel *>(QStringLiteral("notification.icon")) : nullptr;
        ASSERT_TRUE(icon && icon->isVisible());
        const QColor expected = actionToneColor(c.tone, true, true).resolve(Environment::appearance(icon));
        const QColor shown = inked(icon->pixmap());
        EXPECT_NEAR(shown.red(), expected.red(), 24);
        EXPECT_NEAR(shown.green(), expected.green(), 24);
        EXPECT_NEAR(shown.blue(), expected.blue(), 24);
        seen.push_back(shown);
    }
    EXPECT_NE(seen[0], seen[1]) << "the two tones look different";
}

// The notice's button: its action's label when it has an action; "Open task" when it names a
// task or a list, which then shows the list and opens the task; none for a plain notice.
TEST(TasksPageWidget, ANoticeNamingATaskOffersToOpenIt)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work")), list(2, QStringLiteral("Home"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    TaskOut beta = task("b", QStringLiteral("Beta"));
    beta.listID = 2;
    service.rows[QStringLiteral("2")] = {beta};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();

    struct Case {
        const char *name;
        std::optional<QString> taskID;
        std::optional<TaskViewSelection> target;
        bool withAction;
        std::optional<QString> button;
    };
    const Case cases[] = {
        {"plain", std::nullopt, std::nullopt, false, std::nullopt},
        {"task", QStringLiteral("b"), std::nullopt, false, Strings::Tasks::openTask()},
        {"list", std::nullopt, TaskViewSelection::list(2), false, Strings::Tasks::openTask()},
        {"action", QStringLiteral("b"), std::nullopt, true, Strings::Common::undo()},
    };
    for (const Case &c : cases) {
        TasksPageModel::TaskToast toast;
        toast.text = QStringLiteral("Notice");
        toast.taskID = c.taskID;
        toast.target = c.target;
        if (c.withAction) {
            toast.actionLabel = Strings::Common::undo();
            toast.action = [] {};
        }
        page.model().commands().showToast(toast);
        settlePage();
        QAbstractButton *action = taskNoticeButton(&page);
        EXPECT_EQ(action && action->isVisible(), c.button.has_value()) << c.name;
        if (c.button && action)
            EXPECT_EQ(action->accessibleName(), *c.button) << c.name;
    }

    TasksPageModel::TaskToast toast;
    toast.text = QStringLiteral("Next one is in Home");
    toast.taskID = QStringLiteral("b");
    toast.target = TaskViewSelection::list(2);
    page.model().commands().showToast(toast);
    settlePage();
    QAbstractButton *action = taskNoticeButton(&page);
    ASSERT_TRUE(action && action->isVisible());
    QTest::mouseClick(action, Qt::LeftButton);
    settlePage();
    EXPECT_EQ(page.model().selection(), std::optional(TaskViewSelection::list(2)));
    EXPECT_EQ(page.model().selectedTaskID(), std::optional(QStringLiteral("b")));
    EXPECT_FALSE(page.model().commands().toast());
}

// The menu's New Task while the page is in front: the search is cleared and the quick-add field
// takes the keys; From Meetings and the week only say where tasks are made; a page behind
// another section, or the program in the background, does nothing.
TEST(TasksPageWidget, TheMenusNewTaskGoesToQuickAddOrSaysWhereTasksAreMade)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work")), list(5, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    TasksPage page(service.workspace(), &defaults);
    auto *elsewhere = new QLineEdit(&page);
    page.resize(1200, 700);
    page.show();
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *quickAdd = page.findChild<QuickAddField *>(QStringLiteral("tasks.quick-add"));
    ASSERT_TRUE(quickAdd);
    const auto newItem = [] {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kShellCommandNotification), nullptr,
                                                 {{QStringLiteral("command"), QVariant::fromValue(ShellCommand::of(ShellCommand::Kind::newItem))}});
        settlePage();
    };

    page.model().setSearchText(QStringLiteral("alp"));
    elsewhere->setFocus();
    newItem();
    EXPECT_TRUE(quickAdd->hasFocus());
    EXPECT_EQ(page.model().searchText(), QString());
    EXPECT_FALSE(page.model().commands().toast());

    page.model().select(TasksPageModel::ListSelection::list(5));
    elsewhere->setFocus();
    newItem();
    ASSERT_TRUE(page.model().commands().toast());
    EXPECT_EQ(page.model().commands().toast()->text, Strings::Tasks::fromMeetingsFillsItselfAdd());
    EXPECT_EQ(page.model().commands().toast()->symbol, QStringLiteral("waveform"));
    EXPECT_TRUE(elsewhere->hasFocus());

    page.model().commands().dismissToast();
    page.model().select(TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}});
    settlePage();
    elsewhere->setFocus();
    newItem();
    ASSERT_TRUE(page.model().commands().toast());
    EXPECT_EQ(page.model().commands().toast()->text, Strings::Tasks::pickATimeOnThe());
    EXPECT_EQ(page.model().commands().toast()->symbol, QStringLiteral("calendar"));
    EXPECT_TRUE(elsewhere->hasFocus());

    page.model().commands().dismissToast();
    page.model().select(TasksPageModel::ListSelection::list(1));
    page.model().setAppActive(false);
    elsewhere->setFocus();
    newItem();
    EXPECT_TRUE(elsewhere->hasFocus()) << "in the background";
    page.model().setAppActive(true);
    page.hide();
    newItem();
    page.show();
    settlePage();
    EXPECT_FALSE(quickAdd->hasFocus()) << "behind another section";
    EXPECT_FALSE(page.model().commands().toast());
}

// A sign-out or sign-in while another section is on screen: the notice of the account before does
// not come back with the page.
TEST(TasksPageWidget, AnAccountChangeTakesTheNoticeOfThePreviousAccountAway)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    TasksPageModel::TaskToast toast;
    toast.text = QStringLiteral("Added to Work");
    toast.taskID = QStringLiteral("a");
    page.model().commands().showToast(toast);
    settlePage();
    ASSERT_TRUE(shownTaskNotice(&page));
    page.hide();
    settlePage();
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.authChanged"), nullptr, {});
    settlePage();
    page.show();
    settlePage();
    EXPECT_FALSE(page.model().commands().toast());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownTaskNotice(&page); }, 2000));
    // Another notice after the change shows as ever.
    page.model().commands().showToast(toast);
    settlePage();
    EXPECT_TRUE(shownTaskNotice(&page));
}

// A sign-out or sign-in while the page is on screen: the old account's notice goes at once, not
// with the slide and fade of a notice running out.
TEST(TasksPageWidget, AnAccountChangeRemovesTheShownNoticeWithoutItsLeaving)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    TasksPageModel::TaskToast toast;
    toast.text = QStringLiteral("Done");
    page.model().commands().showToast(toast);
    QPointer<NotificationCard> card = settledTaskNotice(&page);
    ASSERT_TRUE(card);
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.authChanged"), nullptr, {});
    QTest::qWait(120);
    EXPECT_FALSE(page.model().commands().toast());
    EXPECT_TRUE(!card || !card->isVisible()) << "no card on its way out";
    // Running out still leaves with the slide and fade.
    page.model().commands().showToast(toast);
    card = settledTaskNotice(&page);
    ASSERT_TRUE(card);
    page.model().commands().dismissToast();
    QTest::qWait(120);
    EXPECT_TRUE(card && card->isVisible() && card->graphicsEffect()) << "on its way out";
}

// Completing the last task of Today empties it: its quiet state shows at the top and the notice,
// with the Undo a person is about to click, stays in the page's corner.
TEST(TasksPageWidget, TheNoticeStaysInItsCornerWhenCompletingEmptiesTheList)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    TaskOut due = task("a", QStringLiteral("Alpha"));
    due.dueAt = service.now;
    service.rows[QStringLiteral("today")] = {due};
    TasksPage page(service.workspace(), &defaults);
    page.resize(900, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::today());
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    auto *empty = page.findChild<QuietStateView *>(QStringLiteral("tasks.empty"));
    ASSERT_TRUE(rows && empty);
    ASSERT_EQ(rows->count(), 1);
    // As the service answers once the completion reached it.
    service.rows[QStringLiteral("today")].clear();
    rows->item(0)->setCheckState(Qt::Checked);
    settlePage();
    ASSERT_TRUE(shownTaskNotice(&page)) << "the completion's notice";
    ASSERT_TRUE(QTest::qWaitFor([&] { return empty->isVisible(); }, 3000)) << "the emptied list's quiet state";
    NotificationCard *notice = settledTaskNotice(&page);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->geometry().bottom() + 1, page.height() - 18) << "the notice is still in the page's corner";
    EXPECT_EQ(notice->geometry().right() + 1, page.width() - 20);
    const QRect quiet(empty->mapTo(&page, QPoint(0, 0)), empty->size());
    EXPECT_LT(quiet.top(), page.height() / 2) << "the quiet state at the top";
}

// A reveal asked for while the program is in the background waits, and runs as the program comes
// to the front: the folded parent opens, the search goes, the request ends.
TEST(TasksPageWidget, ARevealAskedForInTheBackgroundRunsOnComingToTheFront)
{
    TasksPageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Work"))};
    bed.serveList(planTree());
    // Reads after the first one wait, as a slow service's do: the reveal may not wait for them.
    auto held = std::make_shared<bool>(false);
    TasksPageModel::Workspace workspace = bed.service.workspace();
    workspace.fetchRows = [held, inner = workspace.fetchRows](std::optional<QString> listID) -> QCoro::Task<std::vector<TaskOut>> {
        while (*held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return co_await inner(std::move(listID));
    };
    TasksPage &page = bed.show(std::move(workspace));
    bed.read(TasksPageModel::ListSelection::list(1));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    *held = true;
    page.model().setCollapsed(QStringLiteral("p"), true);
    page.model().setSearchText(QStringLiteral("nothing like it"));
    page.model().setAppActive(false);
    page.model().revealTaskByID(QStringLiteral("k"), 1);
    settlePage();
    ASSERT_TRUE(page.model().revealTask().has_value()) << "kept while in the background";
    EXPECT_FALSE(taskRow(rows, QStringLiteral("k"))) << "searched away, its parent folded";

    page.model().setAppActive(true);
    settlePage();
    EXPECT_FALSE(page.model().revealTask().has_value());
    EXPECT_FALSE(page.model().collapsed().contains(QStringLiteral("p")));
    EXPECT_TRUE(page.model().searchText().isEmpty());
    EXPECT_TRUE(taskRow(rows, QStringLiteral("k")));
    // The waiting reads end before the page does.
    *held = false;
    QTest::qWait(50);
}

// The column's header is the design's collection header: the list's name, then the week, sort
// and filter at its trailing end; the meetings list keeps only the week and takes no quick add.
TEST(TasksPageWidget, TheHeaderIsTheCollectionHeaderWithWeekSortAndFilter)
{
    TasksPageBed bed;
    bed.service.lists = {list(1, QStringLiteral("Work")), list(2, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    bed.serveList({task("a", QStringLiteral("Alpha"))});
    TasksPage &page = bed.show();
    bed.read(TasksPageModel::ListSelection::list(1));
    auto *header = page.findChild<AppSidebarHeader *>(QStringLiteral("tasks.header"));
    ASSERT_TRUE(header);
    const auto trailing = [header] {
        QStringList names;
        auto *controls = header->findChild<QWidget *>(QStringLiteral("tasks.header.controls"));
        if (!controls || !controls->layout())
            return names;
        for (int i = 0; i < controls->layout()->count(); ++i)
            if (QWidget *w = controls->layout()->itemAt(i)->widget(); w && w->isVisibleTo(&*header))
                names << w->objectName();
        return names;
    };
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("Work"));
    EXPECT_EQ(trailing(), QStringList({"tasks.week-calendar", "tasks.sort", "tasks.filter"}));
    // Tab goes as the column is drawn: the header's controls, then the search below them.
    QApplication::setActiveWindow(&page);
    auto *filter = page.findChild<QWidget *>(QStringLiteral("tasks.filter"));
    auto *week = page.findChild<QWidget *>(QStringLiteral("tasks.week-calendar"));
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("tasks.search"));
    ASSERT_TRUE(filter && week && search);
    filter->setFocus(Qt::TabFocusReason);
    QTest::keyClick(filter, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), search);
    week->setFocus(Qt::TabFocusReason);
    QTest::keyClick(week, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page.findChild<QWidget *>(QStringLiteral("tasks.sort")));
    // Coming from the sidebar, Tab reaches the header before the search, as Shift+Tab leaves it.
    week->setFocus(Qt::TabFocusReason);
    QTest::keyClick(week, Qt::Key_Backtab);
    QWidget *before = QApplication::focusWidget();
    ASSERT_TRUE(before && before != week);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), week);
    search->setFocus(Qt::TabFocusReason);
    QTest::keyClick(search, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), filter);
    auto *quickAdd = page.findChild<QuickAddField *>(QStringLiteral("tasks.quick-add"));
    ASSERT_TRUE(quickAdd);
    EXPECT_TRUE(quickAdd->isVisibleTo(&page));

    bed.read(TasksPageModel::ListSelection::list(2));
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("From meetings"));
    EXPECT_EQ(trailing(), QStringList({"tasks.week-calendar"}));
    EXPECT_FALSE(quickAdd->isVisibleTo(&page));
}
