// The tasks page's detail column: what it shows with and without an open task, its width beside
// the list, edits typed into it and its actions (repeat, tags, origin links, the title, inserts).

#include "OstrelKit/Tasks/TaskListColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/DynamicColor.h"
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
#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/Tasks/TasksSidebar.h"
#include "OstrelKit/Base/NotificationCenter.h"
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
#include "OstrelKit/Models/TaskPatch.h"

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
#include <QtWidgets/QFrame>
#include <QtTest/QSignalSpy>
#include <QtGui/QContextMenuEvent>
#include <QtCore/QPointer>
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
#include "Ostrel/Design/OrganizerDrag.h"
#include "Ostrel/Design/TitleRetitle.h"
#include "Ostrel/Writing/AIActionsButton.h"
#include "Ostrel/Design/OrganizerOrdering.h"
#include "OstrelKit/Sync/OpHub.h"
#include <QtCore/QHash>

#include <algorithm>

using namespace ostrel;
using namespace ostrel::test;

// The placeholder is looked up once and its visibility is followed through four states: nothing
// selected, a task open, a list that lacks the open task, and the first list again.
// isVisibleTo(&page) asks whether it is hidden within the page, so the answer does not hang on the
// window being exposed on screen.
TEST(TasksPageWidget, TheDetailSaysChooseATaskUntilOneIsOpen)
{
    // The order of these locals matters here and in the tests below: the page holds a pointer to
    // the defaults, and the defaults live in a file inside the temporary folder. Locals are
    // destroyed in reverse, so the page goes first, then the defaults, then the folder.
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Home"))};
    service.rows[QStringLiteral("1")] = {task("p", QStringLiteral("Plan"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    // The usual start of a page test: choose the list, run the read to its end, then let the page
    // settle. The widgets are looked at after settlePage(), so that queued updates have reached
    // them.
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();

    auto *empty = page.findChild<QuietStateView *>(QStringLiteral("tasks.detail.empty"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisibleTo(&page));
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("Choose a task"));
    EXPECT_EQ(empty->bodyLabel()->text(), QStringLiteral("Select one from the list to see its details."));
    EXPECT_EQ(empty->symbol(), QStringLiteral("checklist"));
    EXPECT_EQ(empty->placement(), QuietStateView::Placement::detail);

    page.model().setSelectedTaskID(QStringLiteral("p"));
    settlePage();
    EXPECT_FALSE(empty->isVisibleTo(&page)) << "an open task takes its place";

    // A list without the open task, though every task is loaded for the index: nothing of it
    // is shown, and the task comes back with a list that has it.
    service.rows[QStringLiteral("all")] = service.rows[QStringLiteral("1")];
    // The same rows are served under "all", so the model knows task "p" even while the chosen list
    // does not hold it. Without this read, an empty detail below could simply mean that the task
    // had not been loaded.
    runTask(page.model().reads().readAllTasks());
    for (const auto &selection : {TasksPageModel::ListSelection::list(2), TasksPageModel::ListSelection::today()}) {
        page.model().select(selection);
        runTask(page.model().reads().reloadAll(true));
        settlePage();
        // A precondition of the next check: the task is still known to the model, so the
        // placeholder must be there because the list lacks the task, not because the task has
        // gone.
        ASSERT_TRUE(page.model().commands().loadedTask(QStringLiteral("p")));
        EXPECT_TRUE(empty->isVisibleTo(&page)) << "the detail kept a task its list does not show";
    }
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    EXPECT_FALSE(empty->isVisibleTo(&page));
}

// The page's widths below are the window's less the 76-point rail: 1180 and the 920 minimum.
TEST(TasksPageWidget, TheDetailTakesTheExtraWidthAndTheListKeepsItsOwn)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("s", QStringLiteral("Buy sunscreen"))};
    TasksPage page(service.workspace(), &defaults);
    // 1180 less the rail's 76 gives 1104 here, and 920 less 76 gives the 844 used further down.
    page.resize(1104, 700);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("s"));
    settlePage();
    auto *row = page.findChild<app::AppSections *>();
    ASSERT_TRUE(row);
    QSplitter *split = row->splitter();
    // Lists the widths of the visible columns, left to right. Hidden children of the splitter are
    // skipped, so comparing with three numbers also proves that exactly three columns are on
    // screen.
    const auto widths = [split] {
        QList<int> shown;
        for (int i = 0; i < split->count(); ++i) {
            if (split->widget(i)->isVisible())
                shown << split->widget(i)->width();
        }
        return shown;
    };
    // Three columns have two handles between them, and what is left is shared out. The first two
    // take 220 + 300 = 520, so the detail must have room - 520. The value is measured at page
    // width 1104 and is used again once the page is back at that width.
    const int room = split->width() - 2 * split->handleWidth();

    EXPECT_EQ(widths(), (QList<int>{220, 300, room - 520}));

    page.resize(844, 700);
    settlePage();
    const QList<int> narrow = widths();
    // An assertion that stops the test, since the lines below index three entries. The three
    // minimums add up to 188 + 240 + 360 = 788, so a page of 844 can hold them with 56 points left
    // for the handles and for slack.
    ASSERT_EQ(narrow.size(), 3);
    EXPECT_GE(narrow[0], 188);
    EXPECT_GE(narrow[1], 240);
    EXPECT_GE(narrow[2], 360) << "the detail's title needs its room";
    EXPECT_EQ(narrow[0] + narrow[1] + narrow[2], split->width() - 2 * split->handleWidth()) << "nothing cut off";

    // Going back to the first width shows that squeezing the columns did not become their new
    // preferred width: 220 and 300 must return, and the detail takes the rest.
    page.resize(1104, 700);
    settlePage();
    EXPECT_EQ(widths(), (QList<int>{220, 300, room - 520})) << "wider again, only the detail grows";

    // A dragged divider is kept: the list then holds the width it was given.
    QList<int> dragged = split->sizes();
    // The divider moves 60 points to the right: the list goes from 300 to 360 and the detail gives
    // up the same 60. The sum stays as it was, so the splitter has no difference to spread over
    // the other columns.
    dragged[1] = 360;
    dragged[2] -= 60;
    split->setSizes(dragged);
    // QSplitter sends splitterMoved when a handle is moved, not from setSizes(), so the test sends
    // it by hand to make the change count as the user's drag. Index 2 is the handle in front of
    // the third column, between the list and the detail.
    emit split->splitterMoved(dragged[0] + dragged[1], 2);
    page.resize(1204, 700);
    settlePage();
    // The page is now 100 points wider than before the drag, and none of that goes to the first
    // two columns. value() gives 0 for an index that does not exist, so a lost column fails the
    // comparison instead of crashing the test.
    EXPECT_EQ(widths().value(1), 360);
    EXPECT_EQ(widths().value(0), 220);
}

// A page built before an appearance switch is first laid out when it is shown: nothing paints
// onto a picture of no size meanwhile.
TEST(TasksPageWidget, AnAppearanceSwitchBeforeThePageIsShownPaintsNothingEmpty)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("s", QStringLiteral("Buy sunscreen"))};
    QWidget window;
    window.resize(1104, 700);
    // The page is a child of the window and is deleted with it. The window is declared after the
    // defaults and the service, so the page is gone before either of them.
    auto *page = new TasksPage(service.workspace(), &defaults, &window);
    // An explicit hide() is needed: showing a parent also shows its children unless they were
    // hidden by name. The page thus gets its data and its open task without having been laid out
    // for display.
    page->hide();
    window.show();
    page->model().select(TasksPageModel::ListSelection::list(1));
    runTask(page->model().reads().reloadAll(true));
    page->model().setSelectedTaskID(QStringLiteral("s"));
    settlePage();

    // The list is static because a Qt message handler is a plain function pointer: the lambda
    // below may capture nothing, yet can still reach a static local. It is cleared first, as a
    // static keeps its content when the test is run again in the same process.
    static QStringList warnings;
    warnings.clear();
    // While this handler is installed, messages are not passed on to the previous one. The ones
    // kept are warnings that mention QPainter, which is what Qt reports when painting is started
    // on a picture without a size.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg && text.contains(QLatin1String("QPainter")))
            warnings << text;
    });
    // The switch happens while the page is still hidden, and settlePage() lets its widgets react
    // at that point. Giving the page its size and showing it come afterwards; in the other order
    // the page would already have a size when the colours change.
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    qApp->setPalette(DesignSystem::palette(Appearance::darkAppearance()));
    settlePage();
    // No layout places the page in this window, so it gets its geometry by hand before it is
    // shown.
    page->setGeometry(window.rect());
    page->show();
    settlePage();
    // The handler, the appearance override and the application's palette belong to the whole
    // process, so they are put back before the result is checked. The override is lifted before
    // current() is read, because the restored palette is built from that value.
    qInstallMessageHandler(previous);
    AppearanceMonitor::shared().setOverride(std::nullopt);
    qApp->setPalette(DesignSystem::palette(AppearanceMonitor::shared().current()));

    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('|')).toStdString();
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
    // The workspace is a local value whose saveNotes is replaced before the page is built from it.
    // Notes then land in the list above as "id: text" while the other calls still reach the fake
    // service. The list is declared before the page because the callback holds a reference to it.
    TasksPageModel::Workspace workspace = service.workspace();
    workspace.saveNotes = [&notes](QString id, QString text) {
        notes << id + QStringLiteral(": ") + text;
        return true;
    };
    TasksPage page(workspace, &defaults);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();

    auto *title = page.findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    auto *body = page.findChild<QPlainTextEdit *>(QStringLiteral("tasks.detail.notes"));
    ASSERT_TRUE(title && body);
    EXPECT_EQ(title->text(), QStringLiteral("Alpha"));
    title->setFocus();
    // The new text stands in the field but has not been committed with Return or by leaving the
    // field. Changing the selection must send it under the id it was typed for: "Alpha two"
    // belongs to "a", although "b" is the selected task by the time it goes out.
    title->setText(QStringLiteral("Alpha two"));
    // Another task is shown from elsewhere (a notification, a toast) before the field loses focus.
    page.model().setSelectedTaskID(QStringLiteral("b"));
    settlePage();
    // The whole list of sent calls is compared, so this also proves that the title was sent once
    // and that nothing was sent for "b".
    EXPECT_EQ(service.sent, QStringList({"patch a {\"title\":\"Alpha two\"}"}));
    EXPECT_EQ(title->text(), QStringLiteral("Beta"));

    // A change to the notes must be saved in the same call, as no settlePage() stands between the
    // edit and the check. On an empty list value(-1) gives an empty string, so a missing save
    // fails the comparison instead of reading out of range.
    body->setPlainText(QStringLiteral("call first"));
    EXPECT_EQ(notes.value(notes.size() - 1), QStringLiteral("b: call first"));

    // A priority that fails to send goes back, with the error on the page.
    service.failPatchAt = service.patches;
    // The line above aims the failure at the next patch by using the number of patches made so
    // far, so the test need not know how many the earlier steps sent.
    service.patchFailure = std::make_exception_ptr(std::runtime_error("disk full"));
    auto *priority = page.findChild<QAbstractButton *>(QStringLiteral("tasks.detail.priority"));
    ASSERT_TRUE(priority);
    priority->click();
    // The priority tiles exist once the button has opened them, so the lookup has to follow the
    // click. They are found from the page, which means the popover is one of its descendants.
    auto *high = page.findChild<QAbstractButton *>(QStringLiteral("tasks.capture.priority.3"));
    ASSERT_TRUE(high);
    high->click();
    settlePage();
    EXPECT_TRUE(page.model().reads().loadError().has_value());

    // The completion box before the title completes the shown task and is named for what it does.
    auto *done = page.findChild<QAbstractButton *>(QStringLiteral("tasks.detail.done"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->accessibleName(), QStringLiteral("Complete Beta"));
    // A screen reader hears a check box and its state, not a push button.
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(done);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->role(), QAccessible::CheckBox);
    EXPECT_TRUE(box->state().checkable);
    EXPECT_FALSE(box->state().checked);
    // The title patch sent earlier is dropped, so that the size check below counts what the
    // completion click sent.
    service.sent.clear();
    done->click();
    settlePage();
    ASSERT_EQ(service.sent.size(), 1);
    // The start of the patch is compared, since it may carry further fields after "done". After it
    // the same button must offer the opposite action, as its accessible name changes from Complete
    // to Reopen.
    EXPECT_TRUE(service.sent[0].startsWith(QStringLiteral("patch b {\"done\":true"))) << service.sent[0].toStdString();
    EXPECT_EQ(done->accessibleName(), QStringLiteral("Reopen Beta"));
    box = QAccessible::queryAccessibleInterface(done);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Reopen Beta"));
    EXPECT_TRUE(box->state().checked);
}

// Another task shown while the title field has the keyboard takes the field out of editing, so
// that a rename of the new task from elsewhere reaches it.
TEST(TasksPageWidget, AnotherTaskShownLeavesTheTitleFieldAndTakesItsRenames)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    // A widget has the keyboard focus only while its window is active, so without this wait the
    // hasFocus() precondition below could fail for reasons unrelated to the field.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    auto *title = page.findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    ASSERT_TRUE(title);
    title->setFocus();
    ASSERT_TRUE(title->hasFocus());

    // The field has the focus but its text is untouched. This tells the case apart from a switch
    // with typed text: here the field must show "Beta" and let go of the keyboard, with nothing to
    // send.
    page.model().setSelectedTaskID(QStringLiteral("b"));
    settlePage();
    EXPECT_EQ(title->text(), QStringLiteral("Beta"));
    EXPECT_FALSE(title->hasFocus());
    // Renamed on another device: the next read brings it.
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta two"))};
    // The selection stays on "b" during this read, so the new title has to arrive through a
    // refresh of the task already shown, not through the opening of a task.
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    EXPECT_EQ(title->text(), QStringLiteral("Beta two"));
    EXPECT_TRUE(service.sent.isEmpty()) << "the switch itself sends nothing";
}

// A title cleared and left sends nothing and stays empty while the task's title is unchanged,
// through a redraw for another field; a new title from elsewhere fills it again.
TEST(TasksPageWidget, ClearedTitleStaysEmptyUntilTheTitleChangesElsewhere)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    auto *title = page.findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    auto *priority = page.findChild<QAbstractButton *>(QStringLiteral("tasks.detail.priority"));
    ASSERT_TRUE(title && priority);
    title->setFocus();
    title->selectAll();
    // A real key press on the selected text clears the field the way a user would, through the
    // field's own key handling, instead of replacing the text from code.
    QTest::keyClick(title, Qt::Key_Backspace);
    ASSERT_TRUE(title->text().isEmpty());
    // Moving the focus to the priority button is the moment the title is left, when an edited
    // title would be sent. An empty one must be held back, which the exact comparison of the sent
    // calls checks further down.
    priority->setFocus();
    settlePage();
    QTest::mouseClick(priority, Qt::LeftButton);
    auto *high = page.findChild<QAbstractButton *>(QStringLiteral("tasks.capture.priority.3"));
    ASSERT_TRUE(high);
    high->click();
    settlePage();
    // One patch in total: the priority. It changes the task and makes the detail draw it again,
    // and that redraw must not put "Alpha" back into the cleared field, because the title itself
    // is the same as before.
    EXPECT_EQ(service.sent, QStringList({"patch a {\"priority\":3}"}));
    EXPECT_TRUE(title->text().isEmpty()) << title->text().toStdString();
    // This changes the title in the model without touching the field. "Gamma" differs from the
    // "Alpha" the field last took from the task, so the field must give up being empty and show
    // it.
    page.model().commands().patchTaskFields(QStringLiteral("a"), TaskPatch::title(QStringLiteral("Gamma")));
    settlePage();
    EXPECT_EQ(title->text(), QStringLiteral("Gamma"));
}

// Escape in a popover opened from the detail closes that popover: the detail column's own Escape
// (which closes a task beside the calendar) does not take the key away from it, and outside the
// calendar it takes no key at all.
TEST(TasksPageWidget, EscapeInADetailPopoverClosesThePopover)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    auto *priority = page.findChild<QAbstractButton *>(QStringLiteral("tasks.detail.priority"));
    ASSERT_TRUE(priority);
    priority->click();
    // The popover may be deleted when it closes, not just hidden. A QPointer becomes null in that
    // case, and the wait below therefore accepts either a null pointer or an invisible widget.
    QPointer<QWidget> popover = QApplication::activePopupWidget();
    ASSERT_TRUE(popover) << "the priority tiles are open";
    // keyClick() delivers to the widget it is given, so aiming at the popover blindly would prove
    // little. The test first makes sure that the focus is inside the popover and then sends Escape
    // to the widget that really has it.
    QWidget *focused = QApplication::focusWidget();
    ASSERT_TRUE(focused && popover->isAncestorOf(focused)) << "the keys are in the popover";
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popover || !popover->isVisible(); }, 1000)) << "Escape closes it";
    EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>("a")) << "the task stays open";

    // Beside the calendar the same: a popover of the detail closes first, the task on a second
    // Escape.
    service.rows[QStringLiteral("all")] = {task("a", QStringLiteral("Alpha"))};
    page.model().select(TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}});
    runTask(page.model().reads().reloadAll(true));
    // The task is selected again after the change to the calendar, so the second half starts from
    // an open task whatever the change did to the selection. The visible detail is asserted next
    // for the same reason.
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    auto *detail = page.findChild<QWidget *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail && detail->isVisible());
    // A bare popup frame without any Escape code of its own. QWidget closes a popup when the
    // cancel key reaches it, and the line edit lets Escape through to its parent, so the frame
    // closes unless the detail's shortcut takes the key first.
    auto *probe = new QFrame(detail, Qt::Popup);
    auto *field = new QLineEdit(probe);
    probe->show();
    field->setFocus(Qt::PopupFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 1000));
    popover = probe;
    QTest::keyClick(field, Qt::Key_Escape);
    // The frame is not set to be deleted on close, so the pointer stays valid here and visibility
    // is enough to wait for. The frame is deleted by hand after the selection has been checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popover->isVisible(); }, 1000)) << "the popover closes";
    EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>("a"));
    delete probe;
    // The closed popup had the keyboard, so the window is made active and the detail is given the
    // focus again. Escape then goes to whichever widget ended up with it, and this time there is
    // no popover left to take the key.
    QApplication::setActiveWindow(&page);
    detail->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, 1000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(page.model().selectedTaskID(), std::nullopt) << "Escape in the detail closes the task beside the calendar";
}

TEST(TaskDetailActions, RepeatOnlyWhereATaskMayRepeatAndDelete)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work")), list(2, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    TaskOut parent = task("p", QStringLiteral("Parent"));
    // The third argument is the parent's id: "c" and "r" are both subtasks of "p". Deleting the
    // parent at the end relies on this.
    TaskOut child = task("c", QStringLiteral("Child"), QStringLiteral("p"));
    TaskOut repeatingChild = task("r", QStringLiteral("Repeating child"), QStringLiteral("p"));
    repeatingChild.recurrence = QStringLiteral("FREQ=DAILY");
    TaskOut meeting = task("m", QStringLiteral("From a call"));
    meeting.listID = 2;
    TaskOut elsewhere = task("x", QStringLiteral("Unknown list"));
    // No list in the service has the id 99. A task whose list cannot be found must not be blocked,
    // unlike one whose list is found and has the from_meetings role.
    elsewhere.listID = 99;
    // The rule is checked without a page first. The result is empty when the task may repeat and
    // otherwise the sentence that explains why not, which the menu shows as help further down.
    EXPECT_EQ(TaskDetailPane::repeatBlocker(parent, service.lists), std::nullopt);
    EXPECT_EQ(TaskDetailPane::repeatBlocker(child, service.lists),
              std::optional<QString>(QStringLiteral("Subtasks don't repeat. Repeat the parent task instead.")));
    EXPECT_EQ(TaskDetailPane::repeatBlocker(meeting, service.lists),
              std::optional<QString>(QStringLiteral("Move this task to another list to repeat it.")));
    EXPECT_EQ(TaskDetailPane::repeatBlocker(elsewhere, service.lists), std::nullopt);

    service.rows[QStringLiteral("1")] = {parent, child, repeatingChild};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    // The menu's entries: "Repeat task" (enabled?), then what its submenu holds.
    const auto entries = [&](const QString &taskID, std::vector<Command> &top) {
        // The menu depends on the open task, so the task is selected and the page settled before
        // the commands are read. They are copied into the caller's vector, which lets the test run
        // an action later, after another task has been opened.
        page.model().setSelectedTaskID(taskID);
        settlePage();
        top = detail->actionsMenu()->commands();
        QStringList out;
        // State is written into the text so that one list comparison covers it: " (off)" for a
        // disabled entry, " (on)" for a checked one and " ?" for one with help. "daily (off) (on)"
        // is therefore a ticked entry that cannot be clicked.
        out << top[0].title + (top[0].enabled ? QString() : QStringLiteral(" (off)")) + (top[0].help ? QStringLiteral(" ?") : QString());
        for (const Command &command : top[0].children) {
            if (!command.separator)
                out << command.title + (command.enabled ? QString() : QStringLiteral(" (off)")) + (command.checked ? QStringLiteral(" (on)") : QString());
        }
        out << (top[1].separator ? QStringLiteral("-") : top[1].title) << top.back().title;
        return out;
    };
    std::vector<Command> forChild, forRepeating, forParent;
    EXPECT_EQ(entries(QStringLiteral("c"), forChild),
              QStringList({"Repeat task (off) ?", "Daily (off)", "Weekly (off)", "Every 2 weeks (off)", "Monthly (off)", "-", "Delete"}));
    EXPECT_EQ(forChild[0].help, std::optional<QString>(QStringLiteral("Subtasks don't repeat. Repeat the parent task instead.")));
    // The parent menu stays enabled here, unlike for "c", because a disabled one would put "Remove
    // repeat" out of reach. The rules themselves are off, and the current rule comes first,
    // ticked, as its own entry with the id "current".
    EXPECT_EQ(entries(QStringLiteral("r"), forRepeating),
              QStringList({"Repeat task ?", "daily (off) (on)", "Daily (off)", "Weekly (off)", "Every 2 weeks (off)", "Monthly (off)",
                           "Remove repeat", "-", "Delete"}))
        << "a subtask's rule can still be removed";
    EXPECT_EQ(forRepeating[0].children.front().id, QStringLiteral("current"));
    // The last child is "Remove repeat", as the list above has just shown. Its patch carries an
    // explicit null: leaving the field out would not say that the rule is to be cleared.
    forRepeating[0].children.back().action();
    settlePage();
    EXPECT_TRUE(service.sent.contains(QStringLiteral("patch r {\"recurrence\":null}"))) << service.sent.join('\n').toStdString();

    // The exact text matters: without " (off)" and " ?" the entry is enabled and carries no help,
    // so the parent may repeat freely.
    EXPECT_EQ(entries(QStringLiteral("p"), forParent).at(0), QStringLiteral("Repeat task"));
    // The entry is searched by title, so the test does not depend on its position. Should no entry
    // match, no action runs and the patch expected below is missing, so the test still fails.
    for (const Command &command : forParent[0].children) {
        if (command.title == QStringLiteral("Every 2 weeks")) {
            EXPECT_EQ(command.id, QStringLiteral("FREQ=WEEKLY;INTERVAL=2"));
            command.action();
        }
    }
    settlePage();
    EXPECT_TRUE(service.sent.contains(QStringLiteral("patch p {\"recurrence\":\"FREQ=WEEKLY;INTERVAL=2\"}")))
        << service.sent.join('\n').toStdString();
    // A copy runs: the deletion builds the menu's commands again.
    const std::function<void()> remove = detail->actionsMenu()->commands().back().action;
    remove();
    settlePage();
    // "p" with its subtasks "c" and "r" makes three. The condition keeps the test from reading the
    // text of a toast that is not there; it compares an empty string instead.
    EXPECT_EQ(page.model().commands().toast() ? page.model().commands().toast()->text : QString(), QStringLiteral("3 tasks deleted"))
        << "the parent goes with its subtasks, through the undo window";
    // The undo window is ended by hand instead of waited out, after which the delete call must
    // have reached the service.
    service.endDeletionWindow();
    EXPECT_TRUE(service.sent.contains(QStringLiteral("delete p")));
}

namespace {

// A notes editor standing where the web editor does: it keeps the field so a test can use the
// tag row's controls as the page would call them.
class TagRowNotesEditor : public TaskNotesEditor {
public:
    using TaskNotesEditor::TaskNotesEditor;
    // The latest field replaces the one before it, with its tags and its callbacks. A test
    // therefore reads the callbacks from here at the moment it needs them instead of keeping an
    // older copy.
    void setField(const MarkdownDetailField &field) override { shown = field; }
    // Nothing is typed into this editor, so there is no pending text to hand over.
    void reportNow() override {}
    MarkdownDetailField shown;
};

} // namespace

// The editor's tag row opens the tag picker: it lists the tags in use, ticks the task's own, adds
// or removes one per click and creates a typed tag in its normal form; the row's remove control
// takes a tag off.
TEST(TaskDetailActions, TheTagRowAndItsPickerEditTheShownTasksTags)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    TaskOut first = task("a", QStringLiteral("Alpha"));
    first.tags = {QStringLiteral("work")};
    TaskOut second = task("b", QStringLiteral("Beta"));
    second.tags = {QStringLiteral("home")};
    service.rows[QStringLiteral("1")] = {first, second};
    TagRowNotesEditor *editor = nullptr;
    // The maker is shared by the whole process and is used when a page builds its detail, so it is
    // set right before the constructor and taken back right after it. The pointer it stores is for
    // looking in: the editor is a child of the widget it is given, which deletes it.
    TaskNotesEditor::setMaker([&editor](QWidget *parent) -> TaskNotesEditor * { return editor = new TagRowNotesEditor(parent); });
    TasksPage page(service.workspace(), &defaults);
    TaskNotesEditor::setMaker(nullptr);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail && editor);
    EXPECT_EQ(editor->shown.tags, QStringList{QStringLiteral("work")});
    ASSERT_TRUE(editor->shown.onEditTags && editor->shown.onRemoveTag);
    EXPECT_FALSE(detail->findChild<QLineEdit *>()) << "tags are edited in the editor's row only";
    // The rectangle is that of the row's add control, in the editor's own coordinates. The picker
    // opens at its lower left corner: x is 12 and y is 30 + 18 = 48, which is the point mapped to
    // the screen in the check below.
    editor->shown.onEditTags(QRectF(12, 30, 60, 18));
    settlePage();
    NoteTagPicker *picker = detail->tagPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->window()->pos(), editor->mapToGlobal(QPoint(12, 48))) << "under the row's add control";
    // The search field starts unfocused; the picker itself holds the keyboard.
    QWidget *keys = picker->window()->focusWidget();
    // The search control may contain the widget that really takes the keys, so both the control
    // and its descendants are ruled out.
    EXPECT_FALSE(keys && (keys == picker->search() || picker->search()->isAncestorOf(keys))) << "the search field took the keyboard";
    EXPECT_EQ(keys, picker);
    // The tags come as the sidebar orders them, by name alone.
    auto *sidebar = page.findChild<TasksSidebar *>();
    ASSERT_TRUE(sidebar && sidebar->organizer());
    OrganizerPreferences *organizer = sidebar->organizer();
    // A custom order that differs from the alphabet: by name "home" would come before "work".
    // Finding them the other way round below proves that the picker takes its order from the
    // sidebar's organizer.
    organizer->setOrder(OrganizerSort::custom, {QStringLiteral("work"), QStringLiteral("home")},
                        organizer->storageKey(QString::fromLatin1(TasksPageSpecs::kTagsOrganizer)), false);
    // The input is built afresh for the given task, so it sees the order set just above. Its tags
    // include "home", which belongs to the other task, while the selection holds the tags of "a"
    // alone.
    const NoteTagPicker::Input input = detail->tagPickerInput(QStringLiteral("a"));
    EXPECT_EQ(input.title, QStringLiteral("Tags on this task"));
    EXPECT_EQ(input.searchPrompt, QStringLiteral("Search tags"));
    EXPECT_EQ(input.tags, QStringList({"work", "home"}));
    EXPECT_TRUE(input.counts.empty());
    EXPECT_EQ(input.selection, QSet<QString>({"work"}));
    EXPECT_FALSE(input.favorites);   // no pins, no counts, no filters
    EXPECT_FALSE(input.updatedDate);

    // Finds the button of a tag's row by the name of the plate around it, or null when there is no
    // such row, which is why its result is asserted before a click. It is asked for anew each time
    // instead of being kept, since a click changes the picker's content.
    auto rowFor = [&](const QString &tag) {
        QFrame *plate = picker->findChild<QFrame *>(QStringLiteral("ostrel.note-filter.tag.") + tag);
        return plate ? plate->findChild<QAbstractButton *>() : nullptr;
    };
    ASSERT_TRUE(rowFor(QStringLiteral("home")));
    rowFor(QStringLiteral("home"))->click();
    settlePage();
    ASSERT_FALSE(service.sent.isEmpty());
    // The patch carries the complete new list, not the difference, and the added tag goes to the
    // end. The next steps build on this: a tag created is third, and taking "work" off leaves the
    // other two in their order.
    EXPECT_EQ(service.sent.last(), QStringLiteral("patch a {\"tags\":[\"work\",\"home\"]}"));

    // The typed text goes through the normal form: the spaces, the "#" and the "@" fall away and
    // the letters become small, so "  #Errands@ " turns into "errands". The create button shows
    // the result before the click, and the patch must hold the same text.
    picker->search()->setText(QStringLiteral("  #Errands@ "));
    settlePage();
    auto *create = picker->findChild<QAbstractButton *>(QStringLiteral("ostrel.note-filter.create"));
    ASSERT_TRUE(create);
    EXPECT_EQ(create->text(), QStringLiteral("Create #errands"));
    create->click();
    settlePage();
    EXPECT_EQ(service.sent.last(), QStringLiteral("patch a {\"tags\":[\"work\",\"home\",\"errands\"]}"));

    ASSERT_TRUE(rowFor(QStringLiteral("work")));
    rowFor(QStringLiteral("work"))->click();
    settlePage();
    EXPECT_EQ(service.sent.last(), QStringLiteral("patch a {\"tags\":[\"home\",\"errands\"]}"));
    EXPECT_EQ(editor->shown.tags, QStringList({"home", "errands"})) << "the row follows the task";

    editor->shown.onRemoveTag(QStringLiteral("home"));
    settlePage();
    EXPECT_EQ(service.sent.last(), QStringLiteral("patch a {\"tags\":[\"errands\"]}"));

    // Escape closes it, from the picker and from its search field, though the detail column
    // has an Escape shortcut of its own.
    for (const bool inSearch : {false, true}) {
        // Closing may delete the picker, so it is held by a QPointer and both outcomes are
        // accepted below. Each pass starts with an open picker: the first finds the one from
        // above, the second the one reopened at the end of the first.
        const QPointer<NoteTagPicker> shown(detail->tagPicker());
        ASSERT_TRUE(shown && shown->isVisible());
        if (inSearch)
            shown->search()->focusInput();
        QWidget *keys = shown->window()->focusWidget();
        // If nothing inside the picker's window has the focus, the key goes to the picker itself,
        // so the test does not send it to a null widget.
        QTest::keyClick(keys ? keys : shown.data(), Qt::Key_Escape);
        settlePage();
        EXPECT_TRUE(!shown || !shown->isVisible()) << (inSearch ? "from the search field" : "from the picker");
        // Opens the picker again, both for the next pass and for the check after the loop, which
        // needs an open picker to see it closed by a change of task.
        editor->shown.onEditTags(QRectF(12, 30, 60, 18));
        settlePage();
    }
    picker = detail->tagPicker();
    ASSERT_TRUE(picker);

    // Another task shown closes the picker and the template sheet opened for the last one.
    const QPointer<NoteTagPicker> open(picker);
    ASSERT_TRUE(open->isVisible());
    page.model().setSelectedTaskID(QStringLiteral("b"));
    settlePage();
    EXPECT_TRUE(!open || !open->isVisible()) << "the tag picker of the last task";
    ASSERT_FALSE(detail->insertMenu()->commands().empty());
    // The template entry is the last one in the insert menu. Its action is copied out before it
    // runs, so it does not depend on the temporary list of commands it came from.
    const std::function<void()> generate = detail->insertMenu()->commands().back().action;
    generate();
    settlePage();
    QPointer<QWidget> sheet = detail->findChild<QWidget *>(QStringLiteral("tasks.detail.template"));
    ASSERT_TRUE(sheet && sheet->isVisible());
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    EXPECT_TRUE(!sheet || !sheet->isVisible()) << "the template sheet of the last task";
}

// The detail's one line of dates: which labels carry a time, the start beside the due date, and
// the overdue count of whole days that only an open task shows.
TEST(TaskDetailSummary, DatesTimesAndWholeDaysOverdue)
{
    using ostrel::test::at;
    // Both the clock and the calendar are passed in: 12 March 2026, 08:00 in Berlin. The expected
    // texts thus do not move with the day the test runs or with the machine's time zone.
    const GregorianCalendar cal = ostrel::test::berlin();
    const Date now = at(2026, 3, 12, 8);
    // The expected dates are made with the same helper the detail uses. The test therefore does
    // not fix how a date is worded, but whether a time is shown with it and how the parts are
    // joined.
    const auto label = [&](Date d, bool time) { return taskDateLabel(d, time, now, cal); };
    const QString dot = QStringLiteral(" \u00B7 ");
    struct Case {
        const char *what;
        std::optional<Date> due;
        std::optional<Date> start;
        bool done;
        QString expected;
    };
    // Midnight and 23:59 mean different things: a start at 00:00 and a due date at 23:59 stand for
    // a whole day and show no time, while a due date at 00:00 does. For the overdue count, 11
    // March 07:00 is 25 hours back and gives 1 day, 9 March 07:00 is 73 hours back and gives 3,
    // and 11 March 23:59 is about 8 hours back and gives none.
    const std::vector<Case> cases = {
        {"no dates", std::nullopt, std::nullopt, false, Strings::Tasks::dueDate()},
        {"start at 09:30 shows its time", std::nullopt, at(2026, 3, 14, 9, 30), false, QStringLiteral("Starts ") + label(at(2026, 3, 14, 9, 30), true)},
        {"start at midnight shows none", std::nullopt, at(2026, 3, 14, 0), false, QStringLiteral("Starts ") + label(at(2026, 3, 14, 0), false)},
        {"due at 23:59 is a day", at(2026, 3, 12, 23, 59), std::nullopt, false, QStringLiteral("Due ") + label(at(2026, 3, 12, 23, 59), false)},
        {"due at midnight shows it", at(2026, 3, 13, 0), std::nullopt, false, QStringLiteral("Due ") + label(at(2026, 3, 13, 0), true)},
        {"due with a start", at(2026, 3, 13, 17), at(2026, 3, 13, 9, 30), false,
         QStringLiteral("Due ") + label(at(2026, 3, 13, 17), true) + dot + QStringLiteral("starts ") + label(at(2026, 3, 13, 9, 30), true)},
        {"late last night is no day overdue", at(2026, 3, 11, 23, 59), std::nullopt, false, QStringLiteral("Due ") + label(at(2026, 3, 11, 23, 59), false)},
        {"three days overdue", at(2026, 3, 9, 7), std::nullopt, false,
         QStringLiteral("Due ") + label(at(2026, 3, 9, 7), true) + dot + QStringLiteral("3 days overdue")},
        {"one day overdue", at(2026, 3, 11, 7), std::nullopt, false, QStringLiteral("Due ") + label(at(2026, 3, 11, 7), true) + dot + QStringLiteral("1 day overdue")},
        {"done: no count", at(2026, 3, 9, 7), std::nullopt, true, QStringLiteral("Due ") + label(at(2026, 3, 9, 7), true)},
    };
    for (const Case &c : cases) {
        TaskOut t = ostrel::test::task(QStringLiteral("t"));
        t.dueAt = c.due;
        t.deferUntil = c.start;
        t.done = c.done;
        EXPECT_EQ(TaskDetailPane::scheduleSummary(t, now, cal), c.expected) << c.what;
    }
}

// The detail's footer links to the meeting and the note a task came from, meeting first, and a
// click asks to open that source; a task from neither has no footer.
TEST(TaskDetailActions, OriginLinksOpenTheSource)
{
    TaskOut both = task("b", QStringLiteral("Both"));
    both.meetingID = QStringLiteral("meet");
    both.noteID = QStringLiteral("note");
    both.noteTitle = QStringLiteral("Plans");
    // The id makes the link and the title just names it: with an id and no title the text falls
    // back to "Source meeting", and with a title but no id there is no link at all, as the last
    // check of this group shows.
    const auto meeting = TaskDetailPane::meetingLink(both);
    ASSERT_TRUE(meeting);
    EXPECT_EQ(meeting->text, QStringLiteral("From Source meeting")) << "no meeting title";
    EXPECT_EQ(meeting->help, QStringLiteral("Open the meeting this task came from"));
    EXPECT_EQ(meeting->id, QStringLiteral("meet"));
    ASSERT_TRUE(TaskDetailPane::noteLink(both));
    EXPECT_EQ(TaskDetailPane::noteLink(both)->text, QStringLiteral("From Plans"));
    TaskOut titled = task("t");
    titled.meetingTitle = QStringLiteral("Standup");
    EXPECT_FALSE(TaskDetailPane::meetingLink(titled)) << "a title without an id links nowhere";

    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    TaskOut longTitle = task("long", QStringLiteral("Long"));
    longTitle.meetingID = QStringLiteral("meet2");
    longTitle.meetingTitle = QStringLiteral("Quarterly planning review with every department head and the regional offices");
    service.rows[QStringLiteral("1")] = {both, task("plain"), longTitle};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("b"));
    settlePage();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    auto *meetingButton = detail->findChild<QAbstractButton *>(QStringLiteral("tasks.detail.origin.meeting"));
    auto *noteButton = detail->findChild<QAbstractButton *>(QStringLiteral("tasks.detail.origin.note"));
    ASSERT_TRUE(meetingButton && noteButton);
    EXPECT_TRUE(meetingButton->isVisible() && noteButton->isVisible());
    EXPECT_EQ(noteButton->text(), QStringLiteral("From Plans"));
    // Both signals are watched during both clicks, so a link that asked for the wrong kind of
    // source would show up in the other spy.
    QSignalSpy meetings(detail, &TaskDetailPane::openMeetingRequested);
    QSignalSpy notes(detail, &TaskDetailPane::openNoteRequested);
    QTest::mouseClick(noteButton, Qt::LeftButton);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0][0].toString(), QStringLiteral("note"));
    EXPECT_EQ(meetings.size(), 0);
    QTest::mouseClick(meetingButton, Qt::LeftButton);
    ASSERT_EQ(meetings.size(), 1);
    EXPECT_EQ(meetings[0][0].toString(), QStringLiteral("meet"));
    // Reached by the keyboard, a link shows the focus ring and Space opens it.
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // The mouse click above may have left the focus on the button, so it is cleared before the
    // picture without a ring is taken. The Tab reason afterwards stands for arrival by keyboard,
    // the case in which the ring is expected.
    meetingButton->clearFocus();
    const QImage unfocused = meetingButton->grab().toImage();
    meetingButton->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(meetingButton->hasFocus());
    const QImage focused = meetingButton->grab().toImage();
    EXPECT_NE(focused, unfocused) << "the focus ring shows";
    // The ring goes around the label, never over it: no pixel of the label changes.
    ASSERT_EQ(focused.size(), unfocused.size());
    // Counts how often each colour occurs in the unfocused picture. The most frequent one is taken
    // as the background, so the check needs no fixed colour and works in whichever appearance the
    // test runs.
    QHash<QRgb, int> counts;
    for (int y = 0; y < unfocused.height(); ++y)
        for (int x = 0; x < unfocused.width(); ++x)
            ++counts[unfocused.pixel(x, y)];
    // Dereferencing a QHash iterator gives the value, here the count, which is why the comparison
    // takes two numbers. key() then turns the winning entry back into its colour.
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](int a, int b) { return a < b; }).key();
    // A pixel counts as crossed when it was part of the label, so not background, and looks
    // different with the focus. Pixels where the ring covers plain background are left out, and
    // each hit adds one because the condition converts to 0 or 1.
    int crossed = 0;
    for (int y = 0; y < unfocused.height(); ++y)
        for (int x = 0; x < unfocused.width(); ++x)
            crossed += unfocused.pixel(x, y) != background && focused.pixel(x, y) != unfocused.pixel(x, y);
    EXPECT_EQ(crossed, 0) << "the focus ring is drawn over the label";
    QTest::keyClick(meetingButton, Qt::Key_Space);
    // The mouse click made the first entry, so Space must bring the count to two.
    EXPECT_EQ(meetings.size(), 2);

    // A long title wraps onto a second line and is cut after it; the link is drawn in the link
    // colour.
    page.model().setSelectedTaskID(QStringLiteral("long"));
    settlePage();
    const int line = QFontMetrics(meetingButton->font()).lineSpacing();
    ASSERT_TRUE(meetingButton->hasHeightForWidth());
    // At 4000 points the title fits on one line and at 160 it needs more than two, so a limit of
    // two lines makes the heights differ by exactly one line. Taking the difference cancels out
    // padding, which the test then need not know.
    EXPECT_EQ(meetingButton->heightForWidth(160) - meetingButton->heightForWidth(4000), line);
    // The cut happens in the drawing alone: text() keeps the whole title.
    EXPECT_TRUE(meetingButton->text().endsWith(QStringLiteral("regional offices")));
    meetingButton->resize(160, meetingButton->heightForWidth(160));
    const QImage drawn = meetingButton->grab().toImage();
    const QColor link = SystemColors::color(SystemColor::link, Environment::appearance(meetingButton));
    // Text edges are blended with the background, so a few pixels cannot be compared exactly. One
    // nearly opaque pixel within 12 steps of the link colour in each channel is enough, and both
    // loops stop once it is found.
    bool inked = false;
    for (int y = 0; y < drawn.height() && !inked; ++y)
        for (int x = 0; x < drawn.width() && !inked; ++x) {
            const QColor c = drawn.pixelColor(x, y);
            inked = c.alpha() > 200 && std::abs(c.red() - link.red()) < 12 && std::abs(c.green() - link.green()) < 12
                    && std::abs(c.blue() - link.blue()) < 12;
        }
    EXPECT_TRUE(inked) << "no pixel in the link colour";

    // The footer's rule is a hairline in the separator colour, in light and in dark.
    QWidget *rule = detail->findChild<QWidget *>(QStringLiteral("ostrel.task.context.rule"));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->height(), 1);
    // The appearance is switched while the page is open, dark first and then light, and the events
    // are processed before the rule is drawn. A rule that took its colour once, when it was built,
    // would keep the old one and fail.
    for (const Appearance &appearance : {Appearance::darkAppearance(), Appearance::light()}) {
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        const QImage hairline = rule->grab().toImage();
        ASSERT_FALSE(hairline.isNull());
        const QColor separator = SystemColors::color(SystemColor::separator, appearance);
        const QColor drawnRule = hairline.pixelColor(hairline.width() / 2, 0);
        EXPECT_EQ(drawnRule.rgb(), compositeOver(separator, drawnRule).rgb()) << appearance.name().toStdString();
        EXPECT_EQ(rule->palette().color(QPalette::Window), separator) << appearance.name().toStdString();
    }
    // The override holds for the whole process, so it is lifted before the test goes on.
    AppearanceMonitor::shared().setOverride(std::nullopt);

    page.model().setSelectedTaskID(QStringLiteral("plain"));
    settlePage();
    // The footer is still found when the task has no origin: it is built once and hidden, not
    // removed.
    EXPECT_FALSE(detail->findChild<QWidget *>(QStringLiteral("ostrel.task.context.footer"))->isVisible());
}

// Return in the detail's title sends the trimmed title once and goes on to the notes.
TEST(TaskDetailActions, ReturnInTheTitleSendsItAndMovesToTheNotes)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("t", QStringLiteral("Old"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("t"));
    settlePage();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    auto *title = detail->findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    ASSERT_TRUE(title);
    title->setFocus();
    // The spaces on both sides must be gone from the patch, so "  New name  " is sent as "New
    // name".
    title->setText(QStringLiteral("  New name  "));
    QTest::keyClick(title, Qt::Key_Return);
    settlePage();
    // Return sends the title and then moves the focus away, and losing the focus is itself a
    // moment when the field commits. Counting exactly one patch catches a title that is sent by
    // both.
    EXPECT_EQ(service.sent.count(QStringLiteral("patch t {\"title\":\"New name\"}")), 1) << service.sent.join('\n').toStdString();
    EXPECT_FALSE(title->hasFocus());
    QWidget *focused = QApplication::focusWidget();
    // The keyboard may end up on the notes editor itself or on a widget inside it, so both are
    // accepted.
    EXPECT_TRUE(focused && (focused == detail->notesEditor() || detail->notesEditor()->isAncestorOf(focused)))
        << (focused ? focused->metaObject()->className() : "no focus");
}

// The keys go through the title row in the order it is drawn: the completion box, the title, then
// the date and priority buttons; back from the title is the completion box.
TEST(TaskDetailActions, TabGoesThroughTheTitleRowAsDrawn)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("t", QStringLiteral("Old"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("t"));
    settlePage();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    QWidget *done = detail->findChild<QWidget *>(QStringLiteral("tasks.detail.done"));
    QWidget *title = detail->findChild<QWidget *>(QStringLiteral("tasks.detail.title"));
    QWidget *date = detail->findChild<QWidget *>(QStringLiteral("ostrel.task.date.button"));
    QWidget *priority = detail->findChild<QWidget *>(QStringLiteral("tasks.detail.priority"));
    ASSERT_TRUE(done && title && date && priority);
    ASSERT_TRUE(date->isVisible() && priority->isVisible());
    // Names are compared instead of pointers, so a failure says which control got the focus. A
    // null focus becomes "no focus" instead of a crash.
    const auto name = [](QWidget *w) { return w ? w->objectName().toStdString() : std::string("no focus"); };
    // Sends the key to whichever widget has the focus and returns the one that has it afterwards.
    // The calls build on one another: the second Tab starts from where the first one ended.
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        settlePage();
        return QApplication::focusWidget();
    };
    done->setFocus(Qt::TabFocusReason);
    settlePage();
    ASSERT_EQ(QApplication::focusWidget(), done);
    EXPECT_EQ(name(press(Qt::Key_Tab)), name(title));
    EXPECT_EQ(name(press(Qt::Key_Tab)), name(date));
    EXPECT_EQ(name(press(Qt::Key_Tab)), name(priority));
    // The run of Tab presses ended on the priority button, so the title gets the focus again to
    // test one step back from it.
    title->setFocus(Qt::TabFocusReason);
    settlePage();
    EXPECT_EQ(name(press(Qt::Key_Backtab)), name(done));
    // The focus passed through the title several times without an edit, and leaving an unchanged
    // title must not count as one.
    EXPECT_TRUE(service.sent.isEmpty()) << service.sent.join('\n').toStdString();
}

// A selection in the title offers "Retitle": taken with the keys alone, it sends the title as it
// stands, leaves the field and asks the AI for a title from the notes. Notes with nothing but
// empty items offer nothing.
TEST(TaskDetailActions, RetitleFromASelectionInTheTitle)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    TaskOut noted = task("t", QStringLiteral("Old"));
    noted.detailMD = QStringLiteral("venue, food");
    TaskOut empty = task("e", QStringLiteral("Empty notes"));
    // An empty checklist item and an empty bullet: the text has characters but no content, so a
    // plain test for an empty string would wrongly offer a title.
    empty.detailMD = QStringLiteral("- [ ] \n- ");
    service.rows[QStringLiteral("1")] = {noted, empty};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("t"));
    settlePage();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    QStringList asked;
    // Replaces the AI call with one that notes the requested action and answers at once, so the
    // test can tell what was asked without a real service.
    detail->writing().transform = [&asked](QString action, QString) -> QCoro::Task<QString> {
        asked << action;
        co_return QStringLiteral("Offsite in May");
    };
    auto *title = detail->findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    ASSERT_TRUE(title && detail->retitle());
    // Makes a selection as a user would have it: the cursor is set at one end and dragged to the
    // other with the anchor kept. The events are then processed, because the "Retitle" panel
    // reacts to the changed selection.
    const auto select = [&](int from, int to) {
        title->setFocus();
        QTextCursor cursor = title->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        title->setTextCursor(cursor);
        QCoreApplication::processEvents();
    };
    title->setFocus();
    title->setText(QStringLiteral("  Offsite plan  "));
    // Positions 0 and 1 are the leading spaces, so 2 to 9 covers the seven letters of "Offsite".
    select(2, 9);
    ASSERT_TRUE(detail->retitle()->panelVisible());
    EXPECT_TRUE(service.sent.isEmpty()) << "typing alone sends nothing";
    // With the panel open, Tab leads from the title into it. Without a selection the same key goes
    // on to the date button, as the test of the title row shows.
    QTest::keyClick(title, Qt::Key_Tab);
    QWidget *button = QApplication::focusWidget();
    ASSERT_TRUE(button && detail->retitle()->panel()->isAncestorOf(button));
    QTest::keyClick(button, Qt::Key_Return);
    settlePage();
    // The typed title has to be sent before the AI is asked, trimmed to "Offsite plan". The
    // comparison is exact, so a title sent twice, once by the button and once by the lost focus,
    // would fail here.
    EXPECT_EQ(service.sent, QStringList{QStringLiteral("patch t {\"title\":\"Offsite plan\"}")});
    EXPECT_FALSE(title->hasFocus());
    EXPECT_FALSE(detail->retitle()->panelVisible());
    EXPECT_EQ(asked, QStringList{QStringLiteral("title")}) << "the AI menu ran its retitle";

    page.model().setSelectedTaskID(QStringLiteral("e"));
    settlePage();
    // Selects "Empty", a real selection as before, so the difference in the outcome comes from the
    // notes and not from the title.
    select(0, 5);
    EXPECT_FALSE(detail->retitle()->panelVisible()) << "nothing to make a title of";
}

// The task just made from the quick-add row opens with its notes, but offers no new title while
// it stays open: neither the title's "Retitle" nor the AI menu's, and a retitle asked for anyway
// is refused. Once another task was open, coming back to it offers both.
TEST(TaskDetailActions, ATaskJustMadeFromQuickAddOffersNoNewTitleUntilItIsLeft)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    TaskOut other = task("o", QStringLiteral("Other"));
    other.detailMD = QStringLiteral("agenda");
    // What the service holds for the task quick add makes: notes with content.
    TaskOut made = task("new-1", QStringLiteral("Plan offsite"));
    // The service already holds this row before quick add runs, under the id the new task is then
    // expected to have. The detail can therefore show notes with content, and the missing title
    // offer cannot be put down to empty notes.
    made.detailMD = QStringLiteral("venue, food");
    service.rows[QStringLiteral("1")] = {other, made};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().quickAdd().setNewTaskTitle(QStringLiteral("Plan offsite"));
    runTask(page.model().submitQuickAdd());
    settlePage();
    // Everything below depends on quick add having opened the task it made, so the test stops here
    // if it did not.
    ASSERT_EQ(page.model().selectedTaskID(), std::optional<QString>(QStringLiteral("new-1")));
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    auto *ai = page.findChild<AIActionsButton *>(QStringLiteral("tasks.detail.ai"));
    auto *title = page.findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    ASSERT_TRUE(detail && ai && title && detail->retitle());
    // The list of offered actions is optional; when it is not set, this gives an empty list.
    const auto offered = [&] { return ai->model().inputs().actionIDs.value_or(QStringList()); };
    // Selects "Plan", the first four letters of the title, and reports whether the panel appears.
    // It serves before and after the task is left, so both answers come from the same steps.
    const auto retitleOffered = [&] {
        title->setFocus();
        QTextCursor cursor = title->textCursor();
        cursor.setPosition(0);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        title->setTextCursor(cursor);
        QCoreApplication::processEvents();
        return detail->retitle()->panelVisible();
    };

    // Finding "organize" shows that the menu does work for this task. Without it, the missing
    // "title" below could just mean an empty menu.
    EXPECT_TRUE(offered().contains(QStringLiteral("organize"))) << offered().join(',').toStdString();
    EXPECT_FALSE(offered().contains(QStringLiteral("title"))) << offered().join(',').toStdString();
    EXPECT_FALSE(retitleOffered());
    ASSERT_TRUE(ai->model().inputs().onRetitle);
    // Calls the handler directly, past the menu that hides the action. The refusal therefore has
    // to sit in the handler itself, and the check after it makes sure that no patch went out
    // before the exception.
    EXPECT_THROW(ai->model().inputs().onRetitle(QStringLiteral("Offsite in May"), QStringLiteral("# Plan offsite\n\nvenue, food")),
                 WritingChangeError);
    EXPECT_TRUE(service.sent.isEmpty()) << service.sent.join('\n').toStdString();

    // Opening the other task ends the special state, and returning does not bring it back, though
    // the id and the notes are the same as before.
    page.model().setSelectedTaskID(QStringLiteral("o"));
    settlePage();
    page.model().setSelectedTaskID(QStringLiteral("new-1"));
    settlePage();
    EXPECT_TRUE(offered().contains(QStringLiteral("title"))) << offered().join(',').toStdString();
    EXPECT_TRUE(retitleOffered());
}

// The detail's insert menu offers the editor's block tools, then a template; each choice is a
// new one-shot command, so the same tool chosen twice inserts twice.
TEST(TaskDetailActions, TheInsertMenuSendsBlockCommands)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    FakeService service;
    service.lists = {list(1, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("t", QStringLiteral("Write up")), task("u", QStringLiteral("Other"))};
    TasksPage page(service.workspace(), &defaults);
    page.resize(1100, 600);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("t"));
    settlePage();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    // The commands are copied into a local vector that is not changed afterwards, so the pointer
    // to the table entry taken in the loop stays valid for both calls further down.
    const std::vector<Command> commands = detail->insertMenu()->commands();
    QStringList titles, ids;
    const Command *table = nullptr;
    for (const Command &command : commands) {
        titles << (command.separator ? QStringLiteral("-") : command.title);
        ids << command.id;
        if (command.title == Strings::Notes::table())
            table = &command;
    }
    // Eleven block tools, a separator and the template entry make 13. The test stops if the number
    // is wrong, since the slices below are cut at index 11.
    ASSERT_EQ(titles.size(), 13) << titles.join('|').toStdString();
    EXPECT_EQ(titles.first(), Strings::Notes::heading());
    EXPECT_EQ(ids.mid(0, 11), QStringList({"heading", "bulletList", "numberedList", "checklist", "quote", "code", "divider", "table",
                                           "image", "pdf", "audio"}));
    EXPECT_EQ(titles.mid(11), QStringList({QStringLiteral("-"), QStringLiteral("Generate a template\u2026")}));
    EXPECT_EQ(ids.last(), QStringLiteral("Generate a template\u2026"));
    ASSERT_TRUE(table);
    // No command waits before a choice is made. The action itself does not write text: it leaves a
    // command with a name and an id on the detail, for the editor to carry out.
    EXPECT_FALSE(detail->editorCommand());
    table->action();
    ASSERT_TRUE(detail->editorCommand());
    EXPECT_EQ(detail->editorCommand()->name, QStringLiteral("table"));
    const QUuid first = detail->editorCommand()->id;
    table->action();
    // The name is "table" both times, so the id is what tells the second choice from the first.
    // With a kept id an editor could take the command for one it has already carried out.
    EXPECT_NE(detail->editorCommand()->id, first);
    EXPECT_TRUE(service.sent.isEmpty()) << "inserting changes no task by itself";
    // The command was meant for the notes of "t". If it stayed behind when "u" opens, the table
    // could be inserted into the wrong task's notes.
    page.model().setSelectedTaskID(QStringLiteral("u"));
    settlePage();
    EXPECT_FALSE(detail->editorCommand()) << "another task's editor gets no old command";
}
