// The tasks page's rows: dragging a row within the list, onto Today or a list, the keys of a row
// and its menu, rows picked together, in-place title edits and row patches.

#include "Ostrel/Design/QuickAddField.h"
#include "OstrelKit/Tasks/TaskListColor.h"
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
#include "Ostrel/Design/ListSelection.h"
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
#include "Ostrel/Tasks/TaskRowList.h"
#include "Ostrel/Tasks/SectionHeaderButton.h"
#include "Ostrel/Design/RowDropGhostSlot.h"
#include "Ostrel/App/QuickOpenWiring.h"
#include "Ostrel/Window/WindowRequests.h"
#include "Ostrel/Calendar/CalendarSectionPage.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/QuickOpen/QuickOpenItem.h"
#include "OstrelKit/Sync/OpHub.h"
#include "Ostrel/Calendar/TaskCalendarPage.h"
#include "Ostrel/Tasks/TaskItemRoles.h"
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
#include "OstrelKit/Tasks/TaskListOrdering.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Shell/ScopeSummary.h"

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
#include "Ostrel/Design/OrganizerDrag.h"
#include "Ostrel/Design/RowTitle.h"
#include "Ostrel/Design/Typography.h"
#include <QtGui/QDrag>
#include "Ostrel/Design/OrganizerOrdering.h"
#include "OstrelKit/Sync/OpHub.h"

using namespace ostrel;
using namespace ostrel::test;

namespace {

// A point of a task row off its controls and its title: the padding before the check box.
QPoint rowPadding(const QRect &row)
{
    return QPoint(row.left() + 8, row.center().y());
}

// A list page with Work's rows shown, its row list, and each row's rectangle by task id.
struct RowDragBed : TasksPageBed {
    TaskRowList *rows = nullptr;

    explicit RowDragBed(std::vector<TaskOut> tasks, std::optional<TasksPageModel::ListSelection> selection = TasksPageModel::ListSelection::list(1))
    {
        service.lists = {list(1, QStringLiteral("Work")), list(2, QStringLiteral("Home"))};
        service.rows[QStringLiteral("1")] = tasks;
        service.rows[QStringLiteral("all")] = tasks;
        show();
        read(*selection);
        rows = dynamic_cast<TaskRowList *>(page->findChild<QListWidget *>(QStringLiteral("tasks.list")));
    }
    QRect rect(const QString &id) const
    {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task)
                && rows->item(i)->data(TaskItemRole::task).toString() == id)
                return rows->visualItemRect(rows->item(i));
        return {};
    }
    QStringList shownIDs() const
    {
        QStringList ids;
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task))
                ids << rows->item(i)->data(TaskItemRole::task).toString();
        return ids;
    }
    RowDropGhostSlot *ghost() const { return rows->viewport()->findChild<RowDropGhostSlot *>(); }
    // A point of the row off its controls and its title: the padding before the check box.
    QPoint padding(const QString &id) const { return rowPadding(rect(id)); }
    // Presses the row's padding and moves the pointer through the points, as a person's hand does.
    void press(const QString &id, std::initializer_list<QPoint> moves)
    {
        const QPoint from = padding(id);
        QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, from);
        for (const QPoint &at : moves)
            QTest::mouseMove(rows->viewport(), at);
    }
};

// A Work list page chosen before it shows and its rows read, as a first open reads them; with
// `holdPatches` its task patches stay in flight while the bed lives, so that only what the page
// shows at once is looked at.
struct WorkListBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeService service;
    QTimer gate;
    // After the gate: the page goes first.
    std::unique_ptr<TasksPage> page;
    QListWidget *rows = nullptr;

    explicit WorkListBed(std::vector<TaskOut> tasks, bool holdPatches = false)
    {
        service.lists = {list(1, QStringLiteral("Work"))};
        service.rows[QStringLiteral("1")] = std::move(tasks);
        TasksPageModel::Workspace workspace = service.workspace();
        if (holdPatches) {
            gate.setSingleShot(true);
            gate.start(3600 * 1000);
            workspace.patchTask = [this](QString, nlohmann::ordered_json) -> QCoro::Task<std::optional<TaskOut>> {
                co_await &gate;
                co_return std::nullopt;
            };
        }
        page = std::make_unique<TasksPage>(std::move(workspace), &defaults);
        page->resize(900, 600);
        page->model().select(TasksPageModel::ListSelection::list(1));
        page->show();
        settlePage();
        runTask(page->model().reads().readRows(true));
        settlePage();
        rows = page->findChild<QListWidget *>(QStringLiteral("tasks.list"));
    }
    // The held sends end before the page does.
    ~WorkListBed()
    {
        if (gate.isActive()) {
            gate.start(0);
            settlePage();
        }
    }
};

} // namespace

// A row pressed and moved 12 points drags inside the list through the page's coordinator: every
// open row's frame (no completed one) is known to it, the dragged row follows the pointer and
// slides sideways only past 12 points (0.6 of the pull, at most 44), the others make room, and the
// gap shows where it lands, 12 in from the sides and 8 more at the leading one. Released there it
// lands there, and the drag opens nothing.
TEST(TasksPageWidget, ARowDragGoesThroughTheCoordinatorAndLandsAtItsSlot)
{
    TaskOut done = task("d", QStringLiteral("Done"));
    done.done = true;
    RowDragBed bed({task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), task("c", QStringLiteral("Gamma")), done});
    bed.page->model().setShowCompleted(true);
    settlePage();
    ASSERT_TRUE(bed.rows && bed.ghost());
    ASSERT_EQ(bed.shownIDs(), QStringList({"a", "b", "c", "d"}));
    const std::optional<QString> open = bed.page->model().selectedTaskID();
    RowDragCoordinator &drag = bed.rows->rowDrag();
    const QPoint start = bed.padding(QStringLiteral("b"));

    bed.press(QStringLiteral("b"), {start + QPoint(4, 0), start + QPoint(10, 2)});
    EXPECT_FALSE(drag.draggingID()) << "under 12 points the press is still a click";
    const struct {
        QPoint pull;
        double dx;
        double dy;
    } pulls[] = {{{30, 5}, 18, 5}, {{10, 2}, 0, 2}, {{100, 5}, 44, 5}, {{20, 30}, 0, 30}};
    for (const auto &p : pulls) {
        SCOPED_TRACE(p.pull.x());
        QTest::mouseMove(bed.rows->viewport(), start + p.pull);
        ASSERT_EQ(drag.draggingID(), std::optional<QString>(QStringLiteral("b")));
        EXPECT_DOUBLE_EQ(drag.rowHorizontalOffset(QStringLiteral("b")), p.dx);
        EXPECT_DOUBLE_EQ(drag.rowOffset(QStringLiteral("b")), p.dy);
        EXPECT_DOUBLE_EQ(drag.rowHorizontalOffset(QStringLiteral("a")), 0) << "only the dragged rows slide sideways";
    }
    EXPECT_EQ(bed.page->model().rowMoves().draggedTaskID(), std::optional<QString>(QStringLiteral("b")));
    for (const char *id : {"a", "b", "c"})
        EXPECT_TRUE(drag.liveFrames.count(QString::fromLatin1(id))) << id;
    EXPECT_FALSE(drag.liveFrames.count(QStringLiteral("d"))) << "a completed row takes no part";

    // Over the top of the first row: Beta would go first, Alpha slides down by Beta's height.
    const QRect alpha = bed.rect(QStringLiteral("a"));
    const QPoint over(start.x(), alpha.top() + 3);
    QTest::mouseMove(bed.rows->viewport(), over);
    ASSERT_TRUE(drag.slot());
    EXPECT_EQ(*drag.slot(), (RowDropSlot{std::nullopt, 0, false, 0}));
    EXPECT_DOUBLE_EQ(drag.rowOffset(QStringLiteral("a")), bed.rect(QStringLiteral("b")).height());
    EXPECT_DOUBLE_EQ(drag.rowOffset(QStringLiteral("c")), 0);
    ASSERT_TRUE(drag.ghost());
    EXPECT_TRUE(bed.ghost()->isVisible());
    RowDropGhost shown = *drag.ghost();
    shown.y -= bed.rows->verticalScrollBar()->value();
    EXPECT_EQ(bed.ghost()->geometry(), RowDropGhostSlot::slotRect(shown, bed.rows->viewport()->width(), 12, 8, 2).toAlignedRect());
    EXPECT_EQ(bed.ghost()->geometry().left(), 12 + 8);
    EXPECT_EQ(bed.ghost()->geometry().right() + 1, bed.rows->viewport()->width() - 12);

    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, over);
    settlePage();
    EXPECT_FALSE(drag.draggingID());
    EXPECT_FALSE(bed.ghost()->isVisible());
    EXPECT_FALSE(bed.page->model().rowMoves().draggedTaskID());
    EXPECT_EQ(bed.shownIDs(), QStringList({"b", "a", "c", "d"}));
    EXPECT_EQ(bed.service.sent, QStringList({"reorder list b,a,c,d"}));
    EXPECT_EQ(bed.page->model().selectedTaskID(), open) << "a drag opens no task";
    // The notice's Undo puts the rows back.
    QAbstractButton *undo = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (undo = taskNoticeButton(bed.page.get())) && undo->isVisible(); }));
    QTest::mouseClick(undo, Qt::LeftButton);
    settlePage();
    EXPECT_EQ(bed.shownIDs(), QStringList({"a", "b", "c", "d"}));
}

// A last subtask dragged off and let go over its own place stays under its parent: nothing is
// sent and no "Task moved" is said, though the row after it is its parent's sibling.
TEST(TasksPageWidget, ALastSubtaskLetGoOverItsOwnPlaceStaysThere)
{
    RowDragBed bed({task("a", QStringLiteral("Alpha")), task("a1", QStringLiteral("Alpha one"), QStringLiteral("a")),
                    task("b", QStringLiteral("Beta"))});
    ASSERT_TRUE(bed.rows);
    ASSERT_EQ(bed.shownIDs(), QStringList({"a", "a1", "b"}));
    const QPoint start = bed.padding(QStringLiteral("a1"));
    bed.press(QStringLiteral("a1"), {start + QPoint(0, 14), start + QPoint(0, 4)});
    RowDragCoordinator &drag = bed.rows->rowDrag();
    ASSERT_EQ(drag.draggingID(), std::optional<QString>(QStringLiteral("a1")));
    ASSERT_TRUE(drag.slot());
    EXPECT_EQ(*drag.slot(), (RowDropSlot{QStringLiteral("a"), 0, false, 1}));
    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, start + QPoint(0, 4));
    settlePage();
    EXPECT_TRUE(bed.service.sent.isEmpty()) << bed.service.sent.join(" | ").toStdString();
    EXPECT_EQ(bed.page->spec().toastText, std::nullopt);
    const std::optional<TaskOut> moved = bed.page->model().commands().loadedTask(QStringLiteral("a1"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->parentID, std::optional<QString>(QStringLiteral("a")));
}

// Held over the middle of another row, the row nests under it: that row is the ring slot's
// parent, and the drop makes the dragged task its child.
TEST(TasksPageWidget, ARowHeldOverAnothersMiddleNestsUnderIt)
{
    RowDragBed bed({task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), task("c", QStringLiteral("Gamma"))});
    ASSERT_TRUE(bed.rows);
    RowDragCoordinator &drag = bed.rows->rowDrag();
    const QPoint start = bed.padding(QStringLiteral("c"));
    const QPoint middle(start.x(), bed.rect(QStringLiteral("a")).center().y());
    bed.press(QStringLiteral("c"), {start + QPoint(0, -14), middle});
    ASSERT_TRUE(drag.slot());
    EXPECT_TRUE(drag.slot()->ring);
    EXPECT_EQ(drag.slot()->parentID, std::optional<QString>(QStringLiteral("a")));
    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, middle);
    settlePage();
    EXPECT_EQ(bed.service.sent, QStringList({QStringLiteral("patch c {\"parent_id\":\"a\"}"), QStringLiteral("reorder list a,c,b")}));
    EXPECT_EQ(bed.shownIDs(), QStringList({"a", "c", "b"}));
}

// Escape during a drag puts every row back, draws no gap and moves nothing; the release after it
// is no click. Hiding the list ends a drag the same way. Without a drag Escape goes on to the list
// (it lets go of picked rows).
TEST(TasksPageWidget, EscapeGivesARowDragUp)
{
    RowDragBed bed({task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), task("c", QStringLiteral("Gamma"))});
    ASSERT_TRUE(bed.rows);
    RowDragCoordinator &drag = bed.rows->rowDrag();
    const std::optional<QString> open = bed.page->model().selectedTaskID();
    const QPoint start = bed.padding(QStringLiteral("a"));
    const QPoint below(start.x(), bed.rect(QStringLiteral("c")).bottom() - 2);
    bed.press(QStringLiteral("a"), {start + QPoint(0, 14), below});
    ASSERT_TRUE(drag.draggingID() && drag.ghost());
    ASSERT_NE(drag.rowOffset(QStringLiteral("c")), 0);
    QTest::keyClick(bed.rows, Qt::Key_Escape);
    EXPECT_FALSE(drag.draggingID());
    EXPECT_FALSE(drag.ghost());
    EXPECT_FALSE(bed.ghost()->isVisible());
    for (const char *id : {"a", "b", "c"})
        EXPECT_EQ(drag.rowOffset(QString::fromLatin1(id)), 0) << id;
    EXPECT_FALSE(bed.page->model().rowMoves().draggedTaskID());
    EXPECT_FALSE(bed.page->model().rowMoves().dropListID());
    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, below);
    settlePage();
    EXPECT_TRUE(bed.service.sent.isEmpty()) << bed.service.sent.join('\n').toStdString();
    EXPECT_EQ(bed.shownIDs(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(bed.page->model().selectedTaskID(), open);

    // The list hidden mid-drag (another section shown): the drag ends, and the page's reads, held
    // while a row is dragged, go on.
    bed.press(QStringLiteral("a"), {start + QPoint(0, 14), below});
    ASSERT_TRUE(bed.page->model().rowMoves().draggedTaskID());
    bed.page->hide();
    settlePage();
    EXPECT_FALSE(drag.draggingID());
    EXPECT_FALSE(bed.page->model().rowMoves().draggedTaskID());
    bed.page->show();
    settlePage();
    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, below);
    settlePage();
    EXPECT_TRUE(bed.service.sent.isEmpty());

    // The program going to the background mid-drag: the drag ends, and its release moves nothing.
    bed.press(QStringLiteral("a"), {start + QPoint(0, 14), below});
    ASSERT_TRUE(drag.draggingID());
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(drag.draggingID());
    EXPECT_FALSE(bed.ghost()->isVisible());
    EXPECT_FALSE(bed.page->model().rowMoves().draggedTaskID());
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, below);
    settlePage();
    EXPECT_TRUE(bed.service.sent.isEmpty()) << bed.service.sent.join('\n').toStdString();
    EXPECT_EQ(bed.shownIDs(), QStringList({"a", "b", "c"}));

    // A move with the button up whose release never reached the list: the drag is given up.
    bed.press(QStringLiteral("a"), {start + QPoint(0, 14), below});
    ASSERT_TRUE(drag.draggingID());
    QMouseEvent up(QEvent::MouseMove, QPointF(below), bed.rows->viewport()->mapToGlobal(QPointF(below)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bed.rows->viewport(), &up);
    settlePage();
    EXPECT_FALSE(drag.draggingID());
    EXPECT_FALSE(bed.page->model().rowMoves().draggedTaskID());
    EXPECT_TRUE(bed.service.sent.isEmpty());
    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, below);
    settlePage();

    QTest::mouseClick(bed.rows->viewport(), Qt::LeftButton, Qt::ControlModifier, bed.rect(QStringLiteral("a")).center());
    QTest::mouseClick(bed.rows->viewport(), Qt::LeftButton, Qt::ControlModifier, bed.rect(QStringLiteral("b")).center());
    settlePage();
    ASSERT_TRUE(bed.page->model().rowSelectionEngaged());
    QTest::keyClick(bed.rows, Qt::Key_Escape);
    settlePage();
    EXPECT_FALSE(bed.page->model().rowSelectionEngaged()) << "Escape without a drag reaches the list";
}

// The dragged block is lifted: each of its rows drawn on the text background over the rows it
// passes, so their text does not show through (in light and dark), at 0.9 opacity. The subtask
// dragged along with its parent is the row that is not picked, whose pill is clear.
TEST(TasksPageWidget, ADraggedBlockCoversTheRowsItIsHeldOver)
{
    RowDragBed bed({task("p", QStringLiteral("P")), task("k", QStringLiteral("K"), QStringLiteral("p")),
                    task("a", QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW")), task("z", QStringLiteral("Z"))});
    ASSERT_TRUE(bed.rows);
    RowDragCoordinator &drag = bed.rows->rowDrag();
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        AppearanceMonitor::shared().setOverride(appearance);
        settlePage();
        const QRect under = bed.rect(QStringLiteral("a"));
        const QRect title = TaskRowDelegate::titleRect(QRectF(under), 0, {}).toAlignedRect();
        // Where the long title lies and the subtask's short one (indented a level) does not.
        const QRect band(title.left() + 60, title.top(), std::min(200, title.width() - 70), title.height());
        const auto spread = [&] {
            const QImage shot = bed.rows->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int low = 255, high = 0;
            for (int y = band.top(); y <= band.bottom(); ++y)
                for (int x = band.left(); x <= band.right(); ++x) {
                    const int grey = qGray(shot.pixel(x, y));
                    low = std::min(low, grey);
                    high = std::max(high, grey);
                }
            return high - low;
        };
        ASSERT_GT(spread(), 120) << "the title shows while nothing is dragged";
        const QPoint start = bed.padding(QStringLiteral("p"));
        const int step = bed.rect(QStringLiteral("k")).top() - bed.rect(QStringLiteral("p")).top();
        bed.press(QStringLiteral("p"), {start + QPoint(0, 14), start + QPoint(0, step)});
        ASSERT_EQ(drag.draggingID(), std::optional<QString>(QStringLiteral("p")));
        ASSERT_EQ(drag.rowOffset(QStringLiteral("a")), 0) << "the long row stays under the subtask";
        ASSERT_EQ(drag.rowOffset(QStringLiteral("k")), step);
        EXPECT_LT(spread(), 50) << "only a tenth of the text beneath may show";
        QTest::keyClick(bed.rows, Qt::Key_Escape);
        QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, start);
        settlePage();
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_TRUE(bed.service.sent.isEmpty());
}

// Held near the list's bottom edge, a drag scrolls the list on, so that a row lands below the rows
// that were in sight; back in the middle the list stays. Near the top it scrolls back.
TEST(TasksPageWidget, ARowDragNearAnEdgeScrollsTheList)
{
    std::vector<TaskOut> tasks;
    for (int i = 0; i < 40; ++i)
        tasks.push_back(task(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Task %1").arg(i)));
    RowDragBed bed(tasks);
    ASSERT_TRUE(bed.rows);
    QScrollBar *bar = bed.rows->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), 0);
    RowDragCoordinator &drag = bed.rows->rowDrag();
    const int height = bed.rows->viewport()->height();
    const QPoint start = bed.padding(QStringLiteral("t00"));
    const QPoint nearBottom(start.x(), height - 4);
    const int grab = start.y() - bed.rect(QStringLiteral("t00")).top();
    bed.press(QStringLiteral("t00"), {start + QPoint(0, 14), nearBottom});
    ASSERT_TRUE(drag.draggingID());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > height; }, 10000)) << "the list scrolls on under the held row";
    // The dragged row stays under the pointer as the rows pass beneath it.
    EXPECT_NEAR(bed.rect(QStringLiteral("t00")).top() + drag.rowOffset(QStringLiteral("t00")), nearBottom.y() - grab, 1);
    const QPoint middle(start.x(), height / 2);
    QTest::mouseMove(bed.rows->viewport(), middle);
    const int held = bar->value();
    QTest::qWait(200);
    EXPECT_EQ(bar->value(), held) << "away from the edges the list stays";
    ASSERT_TRUE(drag.slot());
    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, middle);
    settlePage();
    ASSERT_FALSE(bed.service.sent.isEmpty());
    const QString reorder = bed.service.sent.last();
    ASSERT_TRUE(reorder.startsWith(QStringLiteral("reorder list "))) << reorder.toStdString();
    const QStringList order = reorder.mid(QStringLiteral("reorder list ").size()).split(QLatin1Char(','));
    const int landsAt = int(order.indexOf(QStringLiteral("t00")));
    EXPECT_GT(landsAt, height / bed.rect(QStringLiteral("t01")).height()) << "below the rows first in sight: " << reorder.toStdString();

    const QString next = order.at(landsAt + 1);
    const QPoint from = bed.padding(next);
    bed.press(next, {from + QPoint(0, -14), QPoint(from.x(), 3)});
    ASSERT_TRUE(drag.draggingID());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, 10000)) << "near the top it scrolls back";
    QTest::keyClick(bed.rows, Qt::Key_Escape);
    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, QPoint(from.x(), 3));
    settlePage();
}

// A subtask that comes back with its parent unfolded fades in along 0.15 seconds; with motion
// reduced it shows at once, and a row shown by a new selection does not fade.
TEST(TasksPageWidget, RowsComingInWithAnUnfoldFadeIn)
{
    RowDragBed bed({task("p", QStringLiteral("P")), task("k", QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"), QStringLiteral("p")),
                    task("z", QStringLiteral("Z"))});
    ASSERT_TRUE(bed.rows);
    const auto rowOf = [&](const QString &id) -> QListWidgetItem * {
        for (int i = 0; i < bed.rows->count(); ++i)
            if (bed.rows->item(i)->data(TaskItemRole::task).toString() == id)
                return bed.rows->item(i);
        return nullptr;
    };
    // The contrast of the subtask's title as the list draws it now.
    const auto titleSpread = [&] {
        const QRect title = TaskRowDelegate::titleRect(QRectF(bed.rect(QStringLiteral("k"))), 1, {}).toAlignedRect();
        const QRect band(title.left() + 20, title.top(), std::min(200, title.width() - 30), title.height());
        const QImage shot = bed.rows->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int low = 255, high = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x) {
                low = std::min(low, qGray(shot.pixel(x, y)));
                high = std::max(high, qGray(shot.pixel(x, y)));
            }
        return high - low;
    };
    const auto clickChevron = [&] {
        const QPoint at = TaskRowDelegate::disclosureRect(QRectF(bed.rect(QStringLiteral("p"))), 0).center().toPoint();
        QTest::mouseClick(bed.rows->viewport(), Qt::LeftButton, {}, at);
        settlePage();
    };
    ASSERT_GT(titleSpread(), 120) << "shown with the list, the subtask does not fade";
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "motion reduced" : "motion");
        Appearance appearance = Appearance::light();
        appearance.reduceMotion = reduced;
        AppearanceMonitor::shared().setOverride(appearance);
        settlePage();
        clickChevron();
        ASSERT_FALSE(rowOf(QStringLiteral("k"))) << "folded away";
        clickChevron();
        ASSERT_TRUE(rowOf(QStringLiteral("k")));
        if (reduced) {
            EXPECT_GT(titleSpread(), 120) << "at once";
        } else {
            EXPECT_LT(titleSpread(), 60) << "it comes in faint";
            EXPECT_TRUE(QTest::qWaitFor([&] { return titleSpread() > 120; }, 2000)) << "and is drawn in full once the fade is over";
        }
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// A press on a row's title opens its task at once; its release edits the title in place. A
// press on the title that becomes a drag opens the task but edits nothing; a click on the row's
// padding opens it without editing; a Control-click on the title picks the row.
TEST(TasksPageWidget, AClickOnARowTitleOpensAtThePressAndEditsAtTheRelease)
{
    RowDragBed bed({task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), task("c", QStringLiteral("Gamma"))});
    ASSERT_TRUE(bed.rows);
    const auto editor = [&]() -> RowTitle * {
        for (RowTitle *t : bed.rows->viewport()->findChildren<RowTitle *>())
            if (t->isVisible())
                return t;
        return nullptr;
    };
    const auto titlePoint = [&](const QString &id) {
        const QRect r = bed.rect(id);
        return QPoint(r.left() + 80, int(TaskRowDelegate::titleRect(QRectF(r), 0, {}).center().y()));
    };

    QTest::mousePress(bed.rows->viewport(), Qt::LeftButton, {}, titlePoint(QStringLiteral("b")));
    settlePage();
    EXPECT_EQ(bed.page->model().selectedTaskID(), std::optional<QString>(QStringLiteral("b"))) << "open at the press";
    EXPECT_FALSE(editor()) << "not yet edited";
    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, titlePoint(QStringLiteral("b")));
    settlePage();
    RowTitle *edited = editor();
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->toPlainText(), QStringLiteral("Beta"));
    EXPECT_TRUE(edited->hasFocus());
    EXPECT_TRUE(edited->geometry().contains(titlePoint(QStringLiteral("b"))));
    EXPECT_GT(edited->textCursor().position(), 0) << "the insertion point under the click, not at the start";
    QTest::keyClick(edited, Qt::Key_Escape);
    settlePage();
    ASSERT_FALSE(editor());

    // Dragged from the title: open, moved, not edited.
    const QPoint from = titlePoint(QStringLiteral("c"));
    QTest::mousePress(bed.rows->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(bed.rows->viewport(), from + QPoint(0, -14));
    QTest::mouseMove(bed.rows->viewport(), QPoint(from.x(), bed.rect(QStringLiteral("a")).top() + 3));
    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, QPoint(from.x(), bed.rect(QStringLiteral("a")).top() + 3));
    settlePage();
    EXPECT_EQ(bed.page->model().selectedTaskID(), std::optional<QString>(QStringLiteral("c")));
    EXPECT_EQ(bed.shownIDs(), QStringList({"c", "a", "b"}));
    EXPECT_FALSE(editor()) << "a drag edits nothing";

    QTest::mouseClick(bed.rows->viewport(), Qt::LeftButton, {}, bed.padding(QStringLiteral("a")));
    settlePage();
    EXPECT_EQ(bed.page->model().selectedTaskID(), std::optional<QString>(QStringLiteral("a")));
    EXPECT_FALSE(editor()) << "the padding opens without editing";

    QTest::mouseClick(bed.rows->viewport(), Qt::LeftButton, Qt::ControlModifier, titlePoint(QStringLiteral("b")));
    settlePage();
    EXPECT_FALSE(editor()) << "a Control-click picks";
    EXPECT_EQ(bed.page->model().selectedTaskID(), std::optional<QString>(QStringLiteral("a")));
}

// Where a row lands nowhere: under a filter (here a tag) no slot or gap shows and a release over
// the list moves nothing; a completed row and a row while searching do not drag at all.
TEST(TasksPageWidget, ARowDragLandsNowhereUnderAFilterAndNeverStartsForDoneRowsOrASearch)
{
    std::vector<TaskOut> tasks = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    for (TaskOut &t : tasks)
        t.tags = {QStringLiteral("x")};
    RowDragBed tagged(tasks, TasksPageModel::ListSelection::forTag(QStringLiteral("x")));
    ASSERT_TRUE(tagged.rows);
    ASSERT_EQ(tagged.shownIDs(), QStringList({"a", "b"}));
    const QPoint start = tagged.padding(QStringLiteral("b"));
    const QPoint over(start.x(), tagged.rect(QStringLiteral("a")).top() + 3);
    tagged.press(QStringLiteral("b"), {start + QPoint(0, -14), over});
    EXPECT_EQ(tagged.rows->rowDrag().draggingID(), std::optional<QString>(QStringLiteral("b")));
    EXPECT_FALSE(tagged.rows->rowDrag().slot());
    EXPECT_FALSE(tagged.ghost()->isVisible());
    QTest::mouseRelease(tagged.rows->viewport(), Qt::LeftButton, {}, over);
    settlePage();
    EXPECT_TRUE(tagged.service.sent.isEmpty());
    EXPECT_FALSE(tagged.rows->rowDrag().draggingID());

    TaskOut done = task("d", QStringLiteral("Done"));
    done.done = true;
    RowDragBed bed({task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), done});
    bed.page->model().setShowCompleted(true);
    settlePage();
    const QPoint doneAt = bed.padding(QStringLiteral("d"));
    bed.press(QStringLiteral("d"), {doneAt + QPoint(0, -14), bed.rect(QStringLiteral("a")).center()});
    EXPECT_FALSE(bed.rows->rowDrag().draggingID()) << "a completed row";
    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, bed.rect(QStringLiteral("a")).center());
    settlePage();
    bed.page->model().setSearchText(QStringLiteral("a"));
    settlePage();
    ASSERT_TRUE(bed.rect(QStringLiteral("b")).isValid());
    const QPoint beta = bed.padding(QStringLiteral("b"));
    bed.press(QStringLiteral("b"), {beta + QPoint(0, -14), beta + QPoint(0, -30)});
    EXPECT_FALSE(bed.rows->rowDrag().draggingID()) << "while searching";
    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, beta + QPoint(0, -30));
    settlePage();
    EXPECT_TRUE(bed.service.sent.isEmpty());
}

// A drag that starts on a row chooses no task: once it ends, wherever it was dropped, the list
// marks the task the detail shows again, not the row that was pressed.
TEST(TasksPageWidget, AfterARowDragTheListMarksTheOpenTask)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Work"))};
    const std::vector<TaskOut> tasks = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), task("c", QStringLiteral("Gamma"))};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage &page = bed.show();
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto row = [rows](const QString &id) { return taskRow(rows, id); };
    const auto marked = [rows] {
        QStringList ids;
        for (QListWidgetItem *item : rows->selectedItems())
            ids << item->data(Qt::UserRole + 4).toString();
        return ids;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(QStringLiteral("a")) && row(QStringLiteral("c")); }));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(row(QStringLiteral("a"))).center());
    settlePage();
    ASSERT_EQ(page.model().selectedTaskID(), QStringLiteral("a"));
    ASSERT_EQ(marked(), QStringList({"a"}));
    // Gamma is dragged below the rows and let go there, then again and given up with Escape.
    const QPoint from = rowPadding(rows->visualItemRect(row(QStringLiteral("c"))));
    const QPoint below(rows->viewport()->width() / 2, rows->viewport()->height() - 4);
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "released");
        QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(rows->viewport(), from + QPoint(0, 14));
        QTest::mouseMove(rows->viewport(), below);
        ASSERT_TRUE(page.model().rowMoves().draggedTaskID());
        if (escape)
            QTest::keyClick(rows, Qt::Key_Escape);
        QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, below);
        settlePage();
        EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("a"));
        EXPECT_EQ(marked(), QStringList({"a"})) << "the list and the detail show the same task";
    }
}

// A dragged row is shown as its title on a plate of the row's size in the appearance of the
// moment, not as a picture of the row with its check box, metadata and hover.
TEST(TasksPageWidget, ADraggedRowShowsItsTitlePlate)
{
    if (!runsWithDragSession())
        return;
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Work"))};
    TaskOut due = task("a", QStringLiteral("Book the venue"));
    due.tags = {QStringLiteral("offsite")};
    service.rows[QStringLiteral("1")] = {due, task("b", QStringLiteral("Beta"))};
    service.rows[QStringLiteral("all")] = service.rows[QStringLiteral("1")];
    TasksPage &page = bed.show();
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    QListWidgetItem *row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(Qt::UserRole + 4).toString() == QLatin1String("a"))
                row = rows->item(i);
        return row != nullptr;
    }));
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        AppearanceMonitor::shared().setOverride(appearance);
        settlePage();
        const QRect rect = rows->visualItemRect(row);
        QImage shown;
        QSize pixmapSize;
        // Pulled down into the list's drag, then out past the row's leading edge: the system drag.
        bool ran = false;
        QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseMove(rows->viewport(), rect.center() + QPoint(0, 14));
        QTimer::singleShot(50, rows, [&] {
            ran = true;
            if (auto *drag = rows->findChild<QDrag *>()) {
                shown = drag->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                pixmapSize = drag->pixmap().size();
            }
            QTest::keyClick(rows, Qt::Key_Escape);
        });
        QTest::mouseMove(rows->viewport(), QPoint(-20, rect.center().y() + 14));
        EXPECT_TRUE(ran) << "the drag's own loop ran";
        QTest::qWait(100);
        settlePage();
        EXPECT_FALSE(page.model().rowMoves().draggedTaskID()) << "the system drag's end ends the row's drag";
        ASSERT_FALSE(shown.isNull()) << "a drag with a picture";
        EXPECT_EQ(pixmapSize, rect.size());
        const QImage plate = renderAppearanceImage(QStringLiteral("Book the venue"), appearance, rect.width(), rect.height());
        EXPECT_EQ(shown, plate) << "the title plate of the row's size";
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// A row with subtasks carries a chevron before its check box: a click on it folds the subtasks
// away and another brings them back, without opening the row. Today folds nothing.
TEST(TasksPageWidget, TheChevronOfARowFoldsItsSubtasks)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Work"))};
    TaskOut child = task("c", QStringLiteral("Child"));
    child.parentID = QStringLiteral("p");
    child.dueAt = service.now.addingSeconds(86400);
    TaskOut parent = task("p", QStringLiteral("Parent"));
    parent.dueAt = service.now.addingSeconds(86400);
    service.rows[QStringLiteral("1")] = {parent, child, task("s", QStringLiteral("Single"))};
    service.rows[QStringLiteral("today")] = service.rows[QStringLiteral("1")];
    TasksPage &page = bed.show();
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto row = [rows](const QString &id) { return taskRow(rows, id); };
    const auto chevron = [&](const QString &id) {
        QListWidgetItem *item = row(id);
        return item ? item->data(TaskRowDelegate::subtasksShownRole) : QVariant();
    };
    ASSERT_TRUE(row(QStringLiteral("c")));
    EXPECT_EQ(chevron(QStringLiteral("p")), QVariant(true));
    EXPECT_FALSE(chevron(QStringLiteral("s")).isValid()) << "no subtasks, no chevron";
    EXPECT_FALSE(chevron(QStringLiteral("c")).isValid());
    const auto clickChevron = [&] {
        QListWidgetItem *item = row(QStringLiteral("p"));
        const QPoint at = TaskRowDelegate::disclosureRect(QRectF(rows->visualItemRect(item)), 0).center().toPoint();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, at);
        settlePage();
    };
    clickChevron();
    EXPECT_TRUE(page.model().collapsed().contains(QStringLiteral("p")));
    EXPECT_FALSE(row(QStringLiteral("c"))) << "the subtask is folded away";
    EXPECT_EQ(chevron(QStringLiteral("p")), QVariant(false));
    EXPECT_FALSE(page.model().selectedTaskID()) << "the chevron opens no task";
    clickChevron();
    EXPECT_TRUE(row(QStringLiteral("c")));
    EXPECT_EQ(chevron(QStringLiteral("p")), QVariant(true));

    // Assistive technology reads the chevron as a button of its row, which says whether the
    // subtasks show, and presses it.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_TRUE(list);
    const auto parentRow = [&] { return list->child(rows->row(row(QStringLiteral("p")))); };
    ASSERT_TRUE(parentRow());
    EXPECT_TRUE(parentRow()->state().expandable);
    EXPECT_TRUE(parentRow()->state().expanded);
    ASSERT_EQ(parentRow()->childCount(), 2);
    QAccessibleInterface *fold = parentRow()->child(1);
    ASSERT_TRUE(fold && fold->actionInterface());
    EXPECT_EQ(fold->role(), QAccessible::Button);
    EXPECT_EQ(fold->text(QAccessible::Name), Strings::Tasks::collapseSubtasks());
    EXPECT_EQ(parentRow()->indexOfChild(fold), 1);
    fold->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settlePage();
    EXPECT_FALSE(row(QStringLiteral("c"))) << "pressed, the chevron folds the subtask away";
    ASSERT_TRUE(parentRow() && parentRow()->child(1));
    EXPECT_EQ(parentRow()->child(1)->text(QAccessible::Name), Strings::Tasks::expandSubtasks());
    EXPECT_FALSE(parentRow()->state().expanded);
    parentRow()->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settlePage();
    EXPECT_TRUE(row(QStringLiteral("c")));
    EXPECT_EQ(list->child(rows->row(row(QStringLiteral("s"))))->childCount(), 1) << "no subtasks, the circle alone";

    // Under a filter the rows are flat, yet a parent keeps its chevron; the fold it sets stays
    // for when the filter goes.
    page.model().setDueWindow(TaskDueWindow::week);
    settlePage();
    ASSERT_TRUE(row(QStringLiteral("p")) && row(QStringLiteral("c")));
    EXPECT_EQ(chevron(QStringLiteral("p")), QVariant(true)) << "the filter keeps the chevron";
    EXPECT_FALSE(chevron(QStringLiteral("s")).isValid());
    clickChevron();
    EXPECT_TRUE(page.model().collapsed().contains(QStringLiteral("p")));
    EXPECT_EQ(chevron(QStringLiteral("p")), QVariant(false));
    EXPECT_TRUE(row(QStringLiteral("c"))) << "the filter's rows stay flat";
    page.model().clearFilter();
    settlePage();
    EXPECT_FALSE(row(QStringLiteral("c"))) << "the fold shows once the filter goes";
    clickChevron();
    settlePage();

    page.model().select(TasksPageModel::ListSelection::today());
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    ASSERT_TRUE(row(QStringLiteral("p")));
    EXPECT_FALSE(chevron(QStringLiteral("p")).isValid()) << "Today shows no tree";
}

// Three tasks quick-added in Today, the oldest dragged above the newest, then Undo: the rows
// go back to the order they showed, and the open task stays marked.
TEST(TasksPageWidget, TodayDragOfCapturedTasksUndoes)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("today")] = {};
    TasksPageModel::Workspace workspace = service.workspace();
    // As the service does: a new task is in the next reads.
    workspace.queueTask = [&service, made = workspace.queueTask](TasksPageModel::NewTask t) {
        TaskOut out = made(t);
        // Ids whose order is not the order of making.
        static const std::map<QString, QString> ids = {{"Alpha", "t-c"}, {"Beta", "t-a"}, {"Gamma", "t-b"}};
        out.id = ids.at(out.title);
        out.sortOrder = 0;
        out.deferUntil = service.now;
        out.createdAt = service.now;
        service.now = service.now.addingSeconds(60);
        for (const char *key : {"today", "all"})
            service.rows[QString::fromLatin1(key)].push_back(out);
        return out;
    };
    TasksPage &page = bed.show(std::move(workspace));
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::today());
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *quickAdd = page.findChild<QuickAddField *>(QStringLiteral("tasks.quick-add"));
    ASSERT_TRUE(quickAdd);
    for (const char *title : {"Alpha", "Beta", "Gamma"}) {
        quickAdd->setFocus();
        QTest::keyClicks(quickAdd, QString::fromLatin1(title));
        QTest::keyClick(quickAdd, Qt::Key_Return);
        settlePage();
    }
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto shown = [rows] {
        QStringList titles;
        for (int i = 0; i < rows->count(); ++i)
            titles << rows->item(i)->data(Qt::UserRole + 5).toString();
        return titles;
    };
    const auto marked = [rows] {
        QStringList titles;
        for (QListWidgetItem *item : rows->selectedItems())
            titles << item->data(Qt::UserRole + 5).toString();
        return titles;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->count() == 3; }));
    ASSERT_EQ(shown(), QStringList({"Gamma", "Beta", "Alpha"})) << "the newest capture first";
    ASSERT_EQ(marked(), QStringList({"Gamma"})) << "the last one added is open";
    const auto at = [rows](int row, double y) {
        const QRect rect = rows->visualItemRect(rows->item(row));
        return QPoint(rowPadding(rect).x(), rect.top() + int(y * rect.height()));
    };
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, at(2, 0.5));
    QTest::mouseMove(rows->viewport(), at(2, 0.5) + QPoint(0, -14));
    QTest::mouseMove(rows->viewport(), at(0, 0.15));
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, at(0, 0.15));
    settlePage();
    ASSERT_EQ(shown(), QStringList({"Alpha", "Gamma", "Beta"}));
    QAbstractButton *undo = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (undo = taskNoticeButton(&page)) && undo->isVisible(); }));
    EXPECT_EQ(page.spec().toastText, QStringLiteral("Task moved"));
    QTest::mouseClick(undo, Qt::LeftButton);
    settlePage();
    EXPECT_EQ(shown(), QStringList({"Gamma", "Beta", "Alpha"})) << "Undo gives back the order shown before";
    EXPECT_EQ(marked(), QStringList({"Gamma"})) << "and the open task is still marked";
}

// The page's undo stack keeps its steps while another list is shown and ends when the program
// goes to the background or the account changes (a completion made before a sign-out and a
// sign-in is no longer on it), and a move in Today is itself undone with the desktop's key.
TEST(TasksPageWidget, UndoTakesBackOnlyTheLatestStepsInViewAndTheTodayMove)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    std::vector<TaskOut> tasks = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), task("c", QStringLiteral("Gamma")),
                                  task("d", QStringLiteral("Delta"))};
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        tasks[i].deferUntil = service.now;
        tasks[i].todaySortOrder = std::int64_t(i + 1);
    }
    for (const char *key : {"1", "all", "today"})
        service.rows[QString::fromLatin1(key)] = tasks;
    TasksPage &page = bed.show();
    QApplication::setActiveWindow(&page);
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto row = [rows](const QString &id) { return taskRow(rows, id); };
    const auto show = [&](const TasksPageModel::ListSelection &selection) {
        page.model().select(selection);
        runTask(page.model().reads().reloadAll(true));
        settlePage();
    };
    show(TasksPageModel::ListSelection::list(1));
    ASSERT_TRUE(row(QStringLiteral("d")));
    row(QStringLiteral("d"))->setCheckState(Qt::Checked);
    settlePage();
    ASSERT_TRUE(page.undoStack()->canUndo());
    show(TasksPageModel::ListSelection::today());
    EXPECT_TRUE(page.undoStack()->canUndo()) << "another list shown keeps the step";
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(page.undoStack()->canUndo()) << "the program went to the background";

    show(TasksPageModel::ListSelection::list(1));
    ASSERT_TRUE(row(QStringLiteral("c")));
    row(QStringLiteral("c"))->setCheckState(Qt::Checked);
    settlePage();
    ASSERT_TRUE(page.undoStack()->canUndo());
    // A sign-out, then a sign-in.
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.authChanged"));
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.authChanged"));
    settlePage();
    EXPECT_FALSE(page.undoStack()->canUndo()) << "a step made before the sign-out";

    show(TasksPageModel::ListSelection::today());
    const auto shown = [rows] {
        QStringList ids;
        for (int i = 0; i < rows->count(); ++i)
            if (const QString id = rows->item(i)->data(Qt::UserRole + 4).toString(); !id.isEmpty())
                ids << id;
        return ids;
    };
    // c and d, completed above, are done at the service too and no longer open in Today.
    ASSERT_EQ(shown(), QStringList({"a", "b"}));
    service.sent.clear();
    ASSERT_TRUE(page.model().rowMoves().dropTaskOnRow(QStringLiteral("a"), QStringLiteral("b"), TaskRowMoves::RowDropPlace::after));
    settlePage();
    ASSERT_EQ(service.sent.value(0), QStringLiteral("reorder today b,a"));
    ASSERT_TRUE(page.undoStack()->canUndo());
    EXPECT_EQ(page.undoStack()->undoText(), QStringLiteral("Task moved"));
    rows->setFocus();
    QTest::keySequence(rows, QKeySequence::Undo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.sent.size() >= 2; }, 2000)) << service.sent.join(" | ").toStdString();
    EXPECT_EQ(service.sent.value(1), QStringLiteral("reorder today a,b")) << "the move is taken back";
    for (const QString &sent : service.sent)
        EXPECT_FALSE(sent.startsWith(QStringLiteral("patch"))) << "nothing reopened: " << sent.toStdString();
    settlePage();
    EXPECT_EQ(shown().mid(0, 2), QStringList({"a", "b"}));
}

TEST(TasksPageWidget, RowKeysNoticeAndUndo)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    bed.serveList(planTree());
    TasksPage &page = bed.show();
    bed.read(TasksPageModel::ListSelection::list(1));

    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto row = [rows](const QString &id) { return taskRow(rows, id); };
    ASSERT_TRUE(row(QStringLiteral("p")));
    rows->setCurrentItem(row(QStringLiteral("p")));
    QTest::keyClick(rows, Qt::Key_Delete);
    settlePage();
    EXPECT_FALSE(row(QStringLiteral("p")));
    EXPECT_FALSE(row(QStringLiteral("k"))) << "the subtask goes with it";
    QAbstractButton *undo = taskNoticeButton(&page);
    ASSERT_TRUE(undo && undo->isVisible());
    EXPECT_EQ(page.spec().toastText, QStringLiteral("2 tasks deleted"));
    QTest::mouseClick(undo, Qt::LeftButton);
    settlePage();
    EXPECT_TRUE(row(QStringLiteral("p")) && row(QStringLiteral("k")));
    service.endDeletionWindow();
    EXPECT_TRUE(service.sent.isEmpty());

    // Ticking a row completes it; the page's undo stack takes it back.
    row(QStringLiteral("o"))->setCheckState(Qt::Checked);
    settlePage();
    ASSERT_EQ(service.sent.size(), 1);
    EXPECT_TRUE(service.sent[0].startsWith(QStringLiteral("patch o {\"done\":true")));
    ASSERT_TRUE(page.undoStack()->canUndo());
    EXPECT_EQ(page.undoStack()->undoText(), QStringLiteral("Complete Task"));
    page.undoStack()->undo();
    settlePage();
    ASSERT_EQ(service.sent.size(), 2);
    EXPECT_TRUE(service.sent[1].startsWith(QStringLiteral("patch o {\"done\":false,\"undo_completion_at\"")));

    // Tab leaves the list and moves nothing; Ctrl+] makes the selected row a subtask of the one above.
    service.sent.clear();
    rows->setCurrentItem(row(QStringLiteral("o")));
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Tab);
    settlePage();
    EXPECT_TRUE(service.sent.isEmpty());
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_BracketRight, Qt::ControlModifier);
    settlePage();
    ASSERT_FALSE(service.sent.isEmpty());
    EXPECT_EQ(service.sent[0], QStringLiteral("patch o {\"parent_id\":\"p\"}"));

    // Return on a selected row opens a new row below it for its title; typed and returned, it is
    // created, and Tab then makes it a subtask.
    rows->setCurrentItem(row(QStringLiteral("p")));
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Return);
    settlePage();
    ASSERT_TRUE(page.model().selectedTaskID());
    const QString draft = *page.model().selectedTaskID();
    ASSERT_TRUE(page.model().rowDrafts().isDraft(draft)) << "a new row, not the selected one";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() && qobject_cast<RowTitle *>(QApplication::focusWidget()); }, 2000))
        << "its title is being edited";
    int at = -1, anchor = -1;
    for (int i = 0; i < rows->count(); ++i) {
        if (rows->item(i)->data(Qt::UserRole + 4).toString() == draft)
            at = i;
        if (rows->item(i)->data(Qt::UserRole + 4).toString() == QStringLiteral("p"))
            anchor = i;
    }
    EXPECT_GT(at, anchor) << "below the selected row";
}

// The desktop's Undo and Redo keys take back and make again a move in the tree made with the keys,
// and a move to another list, as the notice's Undo does.
TEST(TasksPageWidget, TheUndoKeysTakeBackATreeMoveAndAMoveToAnotherList)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Home"))};
    bed.serveList(planTree());
    TasksPage &page = bed.show();
    QApplication::setActiveWindow(&page);
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto row = [rows](const QString &id) { return taskRow(rows, id); };
    // Each press's sends, once they are all in.
    const auto press = [&](const QKeySequence &keys, qsizetype expected) {
        service.sent.clear();
        rows->setFocus();
        QTest::keySequence(rows, keys);
        EXPECT_TRUE(QTest::qWaitFor([&] { return service.sent.size() >= expected; }, 2000)) << service.sent.join(" | ").toStdString();
        settlePage();
        return service.sent;
    };

    ASSERT_TRUE(row(QStringLiteral("o")));
    rows->setCurrentItem(row(QStringLiteral("o")));
    EXPECT_EQ(press(QKeySequence(Qt::CTRL | Qt::Key_BracketRight), 2),
              QStringList({"patch o {\"parent_id\":\"p\"}", "reorder list p,k,o"}));
    ASSERT_TRUE(page.undoStack()->canUndo());
    EXPECT_EQ(page.undoStack()->undoText(), QStringLiteral("Task moved"));
    EXPECT_EQ(press(QKeySequence::Undo, 2), QStringList({"patch o {\"parent_id\":null}", "reorder list p,k,o"}))
        << "Order back at the top level";
    EXPECT_EQ(press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), 3),
              QStringList({"patch o {\"parent_id\":null}", "patch o {\"parent_id\":\"p\"}", "reorder list p,k,o"}))
        << "and under Plan again";

    service.sent.clear();
    const std::optional<TaskOut> order = page.model().commands().loadedTask(QStringLiteral("o"));
    ASSERT_TRUE(order);
    page.model().commands().moveTaskToList(*order, 2, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.spec().toastText == QStringLiteral("Moved to Home"); }, 2000));
    ASSERT_EQ(service.sent.value(0), QStringLiteral("patch o {\"list_id\":2}"));
    const QStringList undone = press(QKeySequence::Undo, 1);
    ASSERT_FALSE(undone.isEmpty());
    EXPECT_TRUE(undone[0].startsWith(QStringLiteral("patch o {\"list_id\":1,"))) << undone[0].toStdString();
    EXPECT_EQ(press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), 1).value(0), QStringLiteral("patch o {\"list_id\":2}"));
}

// Return on a row then Escape in the new row's title: the draft goes and the selection is let go,
// but the keyboard stays on the row it started from, also where the draft was placed apart from
// it (an overdue row's draft starts today, so it goes to the top).
TEST(TasksPageWidget, EscapeFromANewRowLeavesTheKeyboardOnItsRow)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TaskOut late = task("o", QStringLiteral("Late"));
    late.dueAt = service.now.addingSeconds(-3 * 86400);
    service.rows[QStringLiteral("today")] = {late, task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    TasksPage &page = bed.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.model().select(TasksPageModel::ListSelection::today());
    page.model().setShowOverdue(true);
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto rowOf = [rows](const QString &id) {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(Qt::UserRole + 4).toString() == id)
                return i;
        return -1;
    };
    for (const QString &from : {QStringLiteral("o"), QStringLiteral("a"), QStringLiteral("b")}) {
        SCOPED_TRACE(from.toStdString());
        ASSERT_GE(rowOf(from), 0);
        rows->setCurrentRow(rowOf(from));
        rows->setFocus();
        settlePage();
        QTest::keyClick(rows, Qt::Key_Return);
        settlePage();
        ASSERT_TRUE(page.model().selectedTaskID() && page.model().rowDrafts().isDraft(*page.model().selectedTaskID()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<RowTitle *>(QApplication::focusWidget()); }, 2000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settlePage();
        EXPECT_FALSE(page.model().selectedTaskID()) << "the selection is let go";
        EXPECT_TRUE(rows->selectedItems().isEmpty());
        ASSERT_TRUE(rows->currentItem());
        EXPECT_EQ(rows->currentItem()->data(Qt::UserRole + 4).toString(), from) << "current row " << rows->currentRow();
        EXPECT_EQ(QApplication::focusWidget(), rows);
    }
}

// Choosing another list while a row's title is edited in place ends the edit first and keeps it.
TEST(TasksPageWidget, ChoosingAnotherListEndsARowTitleEditAndKeepsIt)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    TasksPage &page = bed.show({1100, 600});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    bed.read(TasksPageModel::ListSelection::list(1));

    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    QListWidgetItem *alpha = nullptr;
    for (int i = 0; i < rows->count(); ++i)
        if (rows->item(i)->data(Qt::UserRole + 5).toString() == QStringLiteral("Alpha"))
            alpha = rows->item(i);
    ASSERT_TRUE(alpha);
    rows->editItem(alpha);
    settlePage();
    auto *editor = qobject_cast<RowTitle *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->setPlainText(QStringLiteral("Alpha two"));
    // While the title is edited the page knows it, and a read that answers meanwhile waits.
    EXPECT_EQ(page.model().rowDrafts().editingRowTaskID(), QStringLiteral("a"));
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("c", QStringLiteral("Gamma"))};
    runTask(page.model().reads().readRows(true));
    EXPECT_TRUE(page.model().commands().loadedTask(QStringLiteral("b")).has_value()) << "the rows under the edit stay";

    page.model().select(TasksPageModel::ListSelection::list(2));
    settlePage();
    EXPECT_EQ(page.model().selection(), TasksPageModel::ListSelection::list(2));
    EXPECT_EQ(service.sent, QStringList({"patch a {\"title\":\"Alpha two\"}"}));
    EXPECT_EQ(page.model().rowDrafts().editingRowTaskID(), std::nullopt);
}

// A row's title is edited in the house's row title, laid over the drawn title: it wraps and the
// row grows with it, Escape leaves a titled row as it was, and Tab and Shift-Tab end the edit,
// keeping what was typed, then nest the row under the one above and take it out again.
TEST(TasksPageWidget, ARowTitleIsEditedInTheWrappingRowTitle)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    const QString longTitle = QStringLiteral("Write the long quarterly letter to every customer about the new plans and prices");
    TaskOut delta = task("d", QStringLiteral("Delta"));
    delta.parentID = QStringLiteral("a");
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), delta, task("b", QStringLiteral("Beta")), task("c", longTitle)};
    TasksPage &page = bed.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    bed.read(TasksPageModel::ListSelection::list(1));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto item = [rows](const QString &id) { return taskRow(rows, id); };
    ASSERT_TRUE(item(QStringLiteral("a")) && item(QStringLiteral("b")) && item(QStringLiteral("c")));
    // A title longer than the row wraps, and its row is taller for it.
    const int oneLine = rows->visualItemRect(item(QStringLiteral("a"))).height();
    EXPECT_GT(rows->visualItemRect(item(QStringLiteral("c"))).height(), oneLine);
    const auto open = [&](const QString &id) -> RowTitle * {
        rows->setCurrentItem(item(id));
        rows->setFocus();
        QTest::keyClick(rows, Qt::Key_F2);
        if (!QTest::qWaitFor([] { return qobject_cast<RowTitle *>(QApplication::focusWidget()) != nullptr; }, 2000))
            return nullptr;
        return qobject_cast<RowTitle *>(QApplication::focusWidget());
    };

    RowTitle *title = open(QStringLiteral("b"));
    ASSERT_TRUE(title) << "edited in the row title, not a one-line field";
    EXPECT_EQ(title->toPlainText(), QStringLiteral("Beta"));
    EXPECT_EQ(title->font(), Typography::font(Typography::contrastFont(ContrastTextStyle::rowTitle, QFont::Normal)));
    const QRectF drawn = TaskRowDelegate::titleRect(QRectF(rows->visualItemRect(item(QStringLiteral("b")))), 0, {});
    EXPECT_EQ(title->geometry().topLeft(), drawn.topLeft().toPoint()) << "over the drawn title, so nothing moves";
    // Typing a long title grows the row; Escape gives the row its title back, and its height.
    title->selectAll();
    QTest::keyClicks(title, longTitle);
    settlePage();
    EXPECT_GT(title->height(), title->fontMetrics().lineSpacing() * 3 / 2);
    EXPECT_GT(rows->visualItemRect(item(QStringLiteral("b"))).height(), oneLine);
    QTest::keyClick(title, Qt::Key_Escape);
    settlePage();
    EXPECT_TRUE(service.sent.isEmpty()) << service.sent.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(item(QStringLiteral("b"))->data(TaskItemRole::title).toString(), QStringLiteral("Beta"));
    EXPECT_EQ(rows->visualItemRect(item(QStringLiteral("b"))).height(), oneLine);
    EXPECT_EQ(QApplication::focusWidget(), rows) << "the keyboard is back on the list";

    // Tab: the typed title is kept, then the row goes under the one above; Shift-Tab takes it out.
    title = open(QStringLiteral("b"));
    ASSERT_TRUE(title);
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Beta two"));
    QTest::keyClick(title, Qt::Key_Tab);
    settlePage();
    ASSERT_GE(service.sent.size(), 2);
    EXPECT_EQ(service.sent[0], QStringLiteral("patch b {\"title\":\"Beta two\"}")) << "the title first";
    EXPECT_EQ(service.sent[1], QStringLiteral("patch b {\"parent_id\":\"a\"}"));
    service.sent.clear();
    title = open(QStringLiteral("d"));
    ASSERT_TRUE(title);
    QTest::keyClick(title, Qt::Key_Backtab);
    settlePage();
    ASSERT_FALSE(service.sent.isEmpty());
    EXPECT_EQ(service.sent[0], QStringLiteral("patch d {\"parent_id\":null}"));
}

// Up and Down move the open task along the shown rows, and let go of rows picked together.
TEST(TasksPageWidget, ArrowKeysMoveTheOpenTask)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")),
                                         task("c", QStringLiteral("Gamma"))};
    TasksPage &page = bed.show({1100, 600});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    bed.read(TasksPageModel::ListSelection::list(1));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    rows->setFocus();

    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("a")) << "nothing open: the first row";
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("b"));
    page.model().setRowSelection({QStringLiteral("a"), QStringLiteral("c")}, true);
    QTest::keyClick(rows, Qt::Key_Up);
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("a"));
    EXPECT_FALSE(page.model().rowSelectionEngaged());
    QTest::keyClick(rows, Qt::Key_Up);
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("a")) << "the top keeps its place";
    settlePage();
    ASSERT_TRUE(rows->currentItem());
    EXPECT_EQ(rows->currentItem()->data(Qt::UserRole + 4).toString(), QStringLiteral("a"));

    // After a click on a row, as a person goes: the key moves the open task, it picks no second row.
    QListWidgetItem *beta = nullptr;
    for (int i = 0; i < rows->count(); ++i)
        if (rows->item(i)->data(Qt::UserRole + 4).toString() == QStringLiteral("b"))
            beta = rows->item(i);
    ASSERT_TRUE(beta);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(beta).center());
    settlePage();
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("b"));
    QTest::keyClick(rows, Qt::Key_Down);
    settlePage();
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("c"));
    EXPECT_FALSE(page.model().rowSelectionEngaged());
    EXPECT_EQ(rows->selectedItems().size(), 1);
}

// Ctrl+A in the rows picks every shown task, in a list and beside the week alike; from the
// sidebar it reaches the rows only in a list (beside the week the window-wide keys are off).
TEST(TasksPageWidget, SelectAllInTheRowsPicksThemBesideTheWeekToo)
{
    for (const bool week : {false, true}) {
        SCOPED_TRACE(week ? "beside the week" : "a list");
        TasksPageBed bed;
        FakeService &service = bed.service;
        service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
        service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
        service.rows[QStringLiteral("all")] = service.rows[QStringLiteral("1")];
        TasksPage &page = bed.show({1400, 700});
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        page.model().select(week ? TasksPageModel::ListSelection{TasksPageModel::ListSelection::Kind::calendar, 0, {}}
                                 : TasksPageModel::ListSelection::list(1));
        runTask(page.model().reads().reloadAll(true));
        settlePage();
        auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
        ASSERT_TRUE(rows && rows->isVisible());
        ASSERT_GE(rows->count(), 2);
        rows->setFocus();
        QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier);
        settlePage();
        EXPECT_TRUE(page.model().rowSelectionEngaged());
        EXPECT_EQ(page.model().rowSelection(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
        EXPECT_EQ(rows->selectedItems().size(), 2);

        page.model().setRowSelection({}, false);
        settlePage();
        auto *sidebar = page.findChild<TasksSidebar *>();
        ASSERT_TRUE(sidebar && sidebar->isVisible());
        sidebar->setFocus();
        QTest::keyClick(sidebar, Qt::Key_A, Qt::ControlModifier);
        settlePage();
        EXPECT_EQ(page.model().rowSelectionEngaged(), !week) << "from the sidebar";
    }
}

// After select all a Shift-click picks the run from the first row, not from the row last pressed;
// an anchor that a search hides moves to the first shown row still picked.
TEST(TasksPageWidget, ShiftClickAfterSelectAllExtendsFromTheFirstRow)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")),
                                         task("c", QStringLiteral("Gamma")), task("d", QStringLiteral("Delta"))};
    service.rows[QStringLiteral("all")] = service.rows[QStringLiteral("1")];
    TasksPage &page = bed.show({1400, 700});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    bed.read(TasksPageModel::ListSelection::list(1));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto rowOf = [rows](const char *id) -> QListWidgetItem * {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(TaskItemRole::task).toString() == QLatin1String(id))
                return rows->item(i);
        return nullptr;
    };
    const auto click = [&](const char *id, Qt::KeyboardModifiers modifiers) {
        QListWidgetItem *item = rowOf(id);
        ASSERT_TRUE(item) << id;
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, modifiers, rows->visualItemRect(item).center());
        settlePage();
    };
    const auto picked = [&] { return page.model().rowSelection(); };
    const auto ids = [](std::initializer_list<const char *> list) {
        QSet<QString> set;
        for (const char *id : list)
            set.insert(QString::fromLatin1(id));
        return set;
    };

    click("c", Qt::NoModifier);
    ASSERT_EQ(page.model().selectedTaskID(), QStringLiteral("c"));
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier);
    settlePage();
    ASSERT_EQ(picked(), ids({"a", "b", "c", "d"}));
    // The rows drawn again (a read came in) keep the pick and its anchor.
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    ASSERT_EQ(picked(), ids({"a", "b", "c", "d"}));
    click("b", Qt::ShiftModifier);
    EXPECT_EQ(picked(), ids({"a", "b"})) << "the run starts at the first row";
    EXPECT_TRUE(page.model().rowSelectionEngaged());
    click("d", Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(picked(), ids({"a", "b", "c", "d"})) << "with Ctrl the run joins the pick";

    // A search hides the first row: the anchor moves to the first shown row still picked.
    QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier);
    settlePage();
    page.model().setSearchText(QStringLiteral("ta"));   // Beta, Delta
    settlePage();
    ASSERT_FALSE(rowOf("a"));
    ASSERT_EQ(picked(), ids({"b", "d"}));
    EXPECT_EQ(page.model().rowSelectionAnchor(), QStringLiteral("b"));
}

// Ctrl+A and Escape work on the rows from outside the list too: from the sidebar Ctrl+A picks the
// rows and hands them the keyboard, Escape lets them go and keeps the open task; in a text field
// Ctrl+A is the field's own.
TEST(TasksPageWidget, SelectionKeysReachTheRowsFromTheSidebarButNotFromTextEntry)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    service.rows[QStringLiteral("all")] = service.rows[QStringLiteral("1")];
    TasksPage &page = bed.show({1400, 700});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    bed.read(TasksPageModel::ListSelection::list(1));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    auto *sidebar = page.findChild<TasksSidebar *>();
    ASSERT_TRUE(rows && sidebar && sidebar->isVisible());

    sidebar->setFocus();
    ASSERT_TRUE(sidebar->hasFocus());
    QTest::keyClick(sidebar, Qt::Key_A, Qt::ControlModifier);
    settlePage();
    EXPECT_TRUE(page.model().rowSelectionEngaged());
    EXPECT_EQ(page.model().rowSelection(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(rows->hasFocus()) << "the rows take the keyboard";

    // Picked by the model as well, so that Escape is looked at on its own.
    page.model().setRowSelection({QStringLiteral("a"), QStringLiteral("b")}, true);
    settlePage();
    sidebar->setFocus();
    QTest::keyClick(sidebar, Qt::Key_Escape);
    settlePage();
    EXPECT_FALSE(page.model().rowSelectionEngaged());
    EXPECT_TRUE(page.model().rowSelection().isEmpty());
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("a"));

    auto *search = page.findChild<AppSearchField *>();
    ASSERT_TRUE(search);
    search->input()->setText(QStringLiteral("Al"));
    search->input()->setFocus();
    QTest::keyClick(search->input(), Qt::Key_A, Qt::ControlModifier);
    settlePage();
    EXPECT_FALSE(page.model().rowSelectionEngaged());
    EXPECT_TRUE(search->input()->hasFocus());
    EXPECT_EQ(search->input()->selectedText(), QStringLiteral("Al"));
}

// Ctrl-clicks pick rows and leave the open task alone, unless they leave nothing picked: then no
// task stays open.
TEST(TasksPageWidget, CtrlClickThatEmptiesThePickClosesTheTask)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    service.rows[QStringLiteral("all")] = service.rows[QStringLiteral("1")];
    TasksPage &page = bed.show({1400, 700});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    bed.read(TasksPageModel::ListSelection::list(1));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows && rows->isVisible());
    const auto click = [&](const char *id, Qt::KeyboardModifiers modifiers) {
        QListWidgetItem *item = nullptr;
        for (int i = 0; i < rows->count() && !item; ++i)
            if (rows->item(i)->data(TaskItemRole::task).toString() == QLatin1String(id))
                item = rows->item(i);
        ASSERT_TRUE(item) << id;
        // The free space at the row's trailing end: no checkbox, no title.
        const QRect at = rows->visualItemRect(item);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, modifiers, QPoint(at.right() - 12, at.center().y()));
        settlePage();
    };
    click("a", Qt::NoModifier);
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("a"));
    click("b", Qt::ControlModifier);
    EXPECT_EQ(page.model().rowSelection().size(), 2);
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("a")) << "a Ctrl-click keeps the open task";
    click("b", Qt::ControlModifier);
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("a"));
    click("a", Qt::ControlModifier);
    EXPECT_TRUE(rows->selectedItems().isEmpty());
    EXPECT_EQ(page.model().selectedTaskID(), std::nullopt) << "nothing picked leaves nothing open";
}

// The list keeps one scroll place per selection, search and filter while the program runs: back
// on a list it is where it was left, and a new search starts at the top.
TEST(TasksPageWidget, TheListRemembersWhereEachSelectionWasScrolled)
{
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("acct:0")); });
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    std::vector<TaskOut> many;
    for (int i = 0; i < 80; ++i)
        many.push_back(task(QStringLiteral("t%1").arg(i).toUtf8().constData(), QStringLiteral("Task %1").arg(i)));
    service.rows[QStringLiteral("1")] = many;
    service.rows[QStringLiteral("2")] = many;
    TasksPage &page = bed.show({1100, 500});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto choose = [&](std::int64_t id) {
        page.model().select(TasksPageModel::ListSelection::list(id));
        runTask(page.model().reads().reloadAll(true));
        settlePage();
    };
    choose(1);
    ASSERT_GT(rows->verticalScrollBar()->maximum(), 200);
    // As the user scrolls: a page down, twice.
    rows->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    rows->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    settlePage();
    const int left = rows->verticalScrollBar()->value();
    ASSERT_GT(left, 0);
    choose(2);
    EXPECT_EQ(rows->verticalScrollBar()->value(), 0) << "another list starts at the top";
    choose(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows->verticalScrollBar()->value() == left; }))
        << rows->verticalScrollBar()->value() << " for " << left;
    page.model().setSearchText(QStringLiteral("Task"));
    settlePage();
    EXPECT_EQ(rows->verticalScrollBar()->value(), 0) << "a search has its own place";
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); });
}

// A row dragged out of the list with the mouse: the sidebar list under the pointer lights up and
// takes the task on release; Escape ends the drag with nothing moved; a list refuses its own task.
TEST(TasksPageWidget, RowDraggedOverASidebarList)
{
    // The offscreen platform runs no drag session: the case runs again under Xvfb.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "needs xvfb-run";
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(xvfb, {QStringLiteral("-a"), QStringLiteral("env"), QStringLiteral("QT_QPA_PLATFORM=xcb"),
                           QCoreApplication::applicationFilePath(),
                           QStringLiteral("--gtest_filter=TasksPageWidget.RowDraggedOverASidebarList")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.constData();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
        return;
    }
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    const std::vector<TaskOut> tasks = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage &page = bed.show();
    bed.read(TasksPageModel::ListSelection::list(1));

    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    auto *sidebar = page.findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    ASSERT_TRUE(rows && sidebar);
    const auto rowPoint = [rows](const QString &id) {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(Qt::UserRole + 4).toString() == id)
                return rows->visualItemRect(rows->item(i)).center();
        return QPoint(-1, -1);
    };
    const auto sidebarItem = [sidebar](const QString &name) -> QListWidgetItem * {
        for (int i = 0; i < sidebar->count(); ++i)
            if (sidebar->item(i)->data(Qt::UserRole + 10).toString() == name)
                return sidebar->item(i);
        return nullptr;
    };
    struct Seen {
        bool ran = false;
        std::optional<std::int64_t> dropListID;
        bool highlighted = false;
        // The row's drag follows the pointer over the sidebar: its pull from the press, seen and
        // as the pointer went.
        QPointF pull;
        QPointF pulled;
    };
    // Presses a row, pulls it out, and, inside the drag's own loop, moves over the sidebar entry
    // and ends with `finish`.
    const auto dragTo = [&](const QString &taskID, const QString &entry, std::function<void(QPoint)> finish) {
        auto seen = std::make_shared<Seen>();
        const QPoint start = rowPoint(taskID);
        QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(rows->viewport(), start + QPoint(0, 14));
        QTimer::singleShot(50, &page, [&page, &sidebarItem, sidebar, rows, start, seen, entry, finish] {
            seen->ran = true;
            QListWidgetItem *item = sidebarItem(entry);
            const QPoint over = item ? sidebar->visualItemRect(item).center() : QPoint(5, 5);
            QTest::mouseMove(sidebar->viewport(), over);
            QTest::qWait(50);
            QTest::mouseMove(sidebar->viewport(), over + QPoint(1, 0));
            QTest::qWait(50);
            seen->dropListID = page.model().rowMoves().dropListID();
            const RowDragCoordinator &drag = static_cast<TaskRowList *>(rows)->rowDrag();
            seen->pull = QPointF(drag.dx(), drag.dy());
            seen->pulled = QPointF(sidebar->viewport()->mapToGlobal(over + QPoint(1, 0)) - rows->viewport()->mapToGlobal(start));
            if (QListWidgetItem *now = sidebarItem(entry))
                seen->highlighted = now->data(Qt::UserRole + 11).toBool();
            finish(over);
        });
        // Out past the row's leading edge: the list's drag becomes the system drag.
        QTest::mouseMove(rows->viewport(), QPoint(-20, start.y() + 14));
        const bool ranInside = seen->ran;
        QTest::qWait(200);
        settlePage();
        EXPECT_TRUE(ranInside) << "the drag's own loop ran the moves";
        return *seen;
    };

    Seen seen = dragTo(QStringLiteral("a"), QStringLiteral("tasks.sidebar.list.2"),
                       [&](QPoint) { QTest::keyClick(sidebar, Qt::Key_Escape); });
    EXPECT_EQ(seen.dropListID, std::optional<std::int64_t>(2));
    EXPECT_TRUE(seen.highlighted);
    EXPECT_NEAR(seen.pull.x(), seen.pulled.x(), 1) << "the sidebar tells the row's drag where the pointer is";
    EXPECT_NEAR(seen.pull.y(), seen.pulled.y(), 1);
    EXPECT_TRUE(service.sent.isEmpty()) << "Escape moves nothing";
    EXPECT_FALSE(page.model().rowMoves().draggedTaskID());
    EXPECT_FALSE(page.model().rowMoves().dropListID());

    seen = dragTo(QStringLiteral("a"), QStringLiteral("tasks.sidebar.list.1"),
                  [&](QPoint at) { QTest::mouseRelease(sidebar->viewport(), Qt::LeftButton, {}, at); });
    EXPECT_FALSE(seen.dropListID) << "the task's own list takes no drop";
    EXPECT_FALSE(seen.highlighted);
    EXPECT_TRUE(service.sent.isEmpty());

    seen = dragTo(QStringLiteral("b"), QStringLiteral("tasks.sidebar.list.2"),
                  [&](QPoint at) { QTest::mouseRelease(sidebar->viewport(), Qt::LeftButton, {}, at); });
    EXPECT_TRUE(seen.highlighted);
    settlePage();
    ASSERT_FALSE(service.sent.isEmpty());
    EXPECT_TRUE(service.sent[0].startsWith(QStringLiteral("patch b {\"list_id\":2"))) << service.sent[0].toStdString();
    EXPECT_FALSE(page.model().rowMoves().dropListID());

    // Brought back over the list, the system drag lands at the list's own slot: the second row
    // let go over the top of the first goes before it.
    service.sent.clear();
    page.model().commands().dismissToast();
    settlePage();
    ASSERT_NE(rowPoint(QStringLiteral("b")), QPoint(-1, -1));
    const QPoint start = rowPoint(QStringLiteral("b"));
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(rows->viewport(), start + QPoint(0, 14));
    bool ran = false;
    std::optional<RowDropSlot> slot;
    QTimer::singleShot(50, &page, [&] {
        ran = true;
        QRect alpha;
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(Qt::UserRole + 4).toString() == QLatin1String("a"))
                alpha = rows->visualItemRect(rows->item(i));
        const QPoint over(alpha.center().x(), alpha.top() + 3);
        QTest::mouseMove(rows->viewport(), over);
        QTest::qWait(50);
        QTest::mouseMove(rows->viewport(), over + QPoint(1, 0));
        QTest::qWait(50);
        slot = static_cast<TaskRowList *>(rows)->rowDrag().slot();
        QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, over + QPoint(1, 0));
    });
    QTest::mouseMove(rows->viewport(), QPoint(-20, start.y() + 14));
    QTest::qWait(200);
    settlePage();
    EXPECT_TRUE(ran);
    EXPECT_EQ(slot, std::optional<RowDropSlot>(RowDropSlot{std::nullopt, 0, false, 0}));
    EXPECT_EQ(service.sent, QStringList({"reorder list b,a"}));
    EXPECT_FALSE(page.model().rowMoves().draggedTaskID());
}

// The summary's tokens (tags in order, then the due window) and the menus' presence.
// A row starts to move only 12 points, measured straight, from where it was pressed: 11
// points sideways is still a click, and 12 on the slant is a drag.
TEST(TasksPageWidget, ARowDragStartsTwelvePointsFromThePress)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    const std::vector<TaskOut> tasks = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage &page = bed.show();
    bed.read(TasksPageModel::ListSelection::list(1));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    QPoint start(-1, -1);
    for (int i = 0; i < rows->count(); ++i)
        if (rows->item(i)->data(Qt::UserRole + 4).toString() == QLatin1String("a"))
            start = rows->visualItemRect(rows->item(i)).center();
    ASSERT_GE(start.x(), 0);
    QStringList dragged;
    QObject::connect(&page.model(), &TasksPageModel::changed, &page, [&] {
        if (const auto id = page.model().rowMoves().draggedTaskID(); id && (dragged.isEmpty() || dragged.last() != *id))
            dragged << *id;
    });

    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(rows->viewport(), start + QPoint(4, 0));
    QTest::mouseMove(rows->viewport(), start + QPoint(11, 0));
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, start + QPoint(11, 0));
    settlePage();
    EXPECT_TRUE(dragged.isEmpty()) << "11 points is a click";
    EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>(QStringLiteral("a")));

    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(rows->viewport(), start + QPoint(4, 4));
    QTest::mouseMove(rows->viewport(), start + QPoint(8, 8));
    EXPECT_TRUE(dragged.isEmpty()) << "about 11.3 points on the slant";
    QTest::mouseMove(rows->viewport(), start + QPoint(9, 8));
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, start + QPoint(9, 8));
    settlePage();
    EXPECT_EQ(dragged, QStringList{QStringLiteral("a")});
    EXPECT_FALSE(page.model().rowMoves().draggedTaskID());
}

// A parent's title patched in place keeps the chevron of its subtasks: the row is what a whole
// render would show.
TEST(TasksPageWidget, APatchedParentKeepsItsChevron)
{
    WorkListBed bed({task("p", "Parent"), task("k", "Kid", QStringLiteral("p"))}, true);
    TasksPage &page = *bed.page;
    QListWidget *rows = bed.rows;
    ASSERT_TRUE(rows && rows->count() == 2);
    ASSERT_EQ(rows->item(0)->data(TaskRowDelegate::subtasksShownRole), QVariant(true));
    page.model().commands().patchTaskFields(QStringLiteral("p"), {{"title", "Parent renamed"}});
    settlePage();
    EXPECT_EQ(rows->item(0)->data(Qt::UserRole + 5).toString(), QStringLiteral("Parent renamed"));
    EXPECT_EQ(rows->item(0)->data(TaskRowDelegate::subtasksShownRole), QVariant(true)) << "the chevron stays";
    EXPECT_EQ(page.spec().rows, TasksPageSpecs::make(page.model(), Date::now(), GregorianCalendar::current()).rows);
}

TEST(TasksPageWidget, ATitlePatchRefreshesOnlyItsRow)
{
    WorkListBed bed({task("a", "Alpha"), task("b", "Beta"), task("c", "Gamma")}, true);
    TasksPage &page = *bed.page;
    QListWidget *rows = bed.rows;
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->count(), 3);
    const QListWidgetItem *first = rows->item(0);
    const QListWidgetItem *second = rows->item(1);

    page.model().commands().patchTaskFields(QStringLiteral("b"), {{"title", "Beta renamed"}});
    settlePage();
    EXPECT_EQ(rows->item(0), first);
    EXPECT_EQ(rows->item(1), second) << "the row's item is refreshed, not replaced";
    EXPECT_EQ(rows->item(1)->data(Qt::UserRole + 5).toString(), QStringLiteral("Beta renamed"));
    // What the patched column shows is what a whole render would show.
    EXPECT_EQ(page.spec().rows, TasksPageSpecs::make(page.model(), Date::now(), GregorianCalendar::current()).rows);

    // Anything besides content patches since the last render asks for a whole render; so does a
    // title change while searching (the matches may change), which here hides the row.
    page.model().commands().patchTaskFields(QStringLiteral("a"), {{"title", "Alpha 2"}});
    page.model().setCollapsed(QStringLiteral("a"), true);
    EXPECT_FALSE(page.model().takeRowPatch().has_value());
    page.model().setSearchText(QStringLiteral("Gamma"));
    settlePage();
    ASSERT_EQ(rows->count(), 1);
    page.model().commands().patchTaskFields(QStringLiteral("c"), {{"title", "Delta"}});
    EXPECT_FALSE(page.model().takeRowPatch().has_value());
    page.model().commands().patchTaskFields(QStringLiteral("c"), {{"title", "Gamma again"}});
    settlePage();
    EXPECT_EQ(rows->count(), 1);
    EXPECT_EQ(rows->item(0)->data(Qt::UserRole + 5).toString(), QStringLiteral("Gamma again"));
    page.model().clearSearch();
    settlePage();
}

TEST(TasksPageWidget, PickedRowsAreSummedUpInTheDetailColumn)
{
    WorkListBed bed({task("a", "Alpha"), task("b", "Beta"), task("c", "Gamma")});
    TasksPage &page = *bed.page;
    const FakeService &service = bed.service;
    QListWidget *rows = bed.rows;
    auto *summary = page.findChild<QWidget *>(QStringLiteral("tasks.selection-summary"));
    ASSERT_TRUE(rows && summary);
    EXPECT_FALSE(summary->isVisible());

    // Ctrl+A picks every row; Escape lets go of them.
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier);
    settlePage();
    EXPECT_TRUE(summary->isVisible());
    QTest::keyClick(rows, Qt::Key_Escape);
    settlePage();
    EXPECT_FALSE(summary->isVisible());
    EXPECT_TRUE(rows->selectedItems().isEmpty());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).center());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ShiftModifier, rows->visualItemRect(rows->item(2)).center());
    settlePage();
    ASSERT_TRUE(summary->isVisible());
    auto *title = summary->findChild<QLabel *>(QStringLiteral("listSelectionTitle"));
    ASSERT_TRUE(title) << "the shared selection summary";
    EXPECT_EQ(title->text(), QStringLiteral("3 tasks selected"));
    // The design system's buttons and menus, in order: complete, schedule, move, more, a line, delete.
    QStringList shown;
    for (QWidget *entry : static_cast<ListSelectionSummary *>(summary)->entryWidgets()) {
        const QString id = entry->objectName().mid(QStringLiteral("listSelectionAction-").size());
        if (qobject_cast<DetailCommandMenu *>(entry))
            shown << id + QStringLiteral(" (menu)");
        else if (qobject_cast<DetailActionButton *>(entry))
            shown << id;
        else
            shown << QStringLiteral("|");
    }
    // Every task is in the one list there is: nowhere to move them.
    EXPECT_EQ(shown, QStringList({"complete", "schedule (menu)", "move", "More actions (menu)", "|", "delete"}));
    EXPECT_FALSE(summary->findChild<DetailActionButton *>(QStringLiteral("listSelectionAction-move"))->spec().active);
    auto *remove = summary->findChild<DetailActionButton *>(QStringLiteral("listSelectionAction-delete"));
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->spec().destructiveRole) << "delete is in the destructive tone";
    auto *clear = summary->findChild<DetailActionButton *>(QStringLiteral("listSelectionClear"));
    ASSERT_TRUE(clear) << "the clear button is the xmark button";
    EXPECT_EQ(clear->toolTip(), QStringLiteral("Clear selection"));
    clear->click();
    settlePage();
    EXPECT_FALSE(summary->isVisible());
    EXPECT_FALSE(page.model().rowSelectionEngaged());
    // Letting go of the pick keeps the open task (the plain click's; a Shift-click only picks).
    EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>("a"));
    ASSERT_EQ(rows->selectedItems().size(), 1);
    EXPECT_EQ(rows->selectedItems().front()->data(Qt::UserRole + 4).toString(), QStringLiteral("a"));

    // The page draws the first row as the open task before the Ctrl-click, which keeps it picked.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).center());
    settlePage();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ControlModifier, rows->visualItemRect(rows->item(1)).center());
    settlePage();
    ASSERT_TRUE(summary->isVisible());
    EXPECT_EQ(rows->selectedItems().size(), 2);
    summary->findChild<DetailActionButton *>(QStringLiteral("listSelectionAction-complete"))->click();
    settlePage();
    EXPECT_EQ(service.sent.size(), 2) << service.sent.join('\n').toStdString();
}

// Picked rows that a search hides leave the pick; when none is left the pick lets go. A Ctrl-click
// picks without opening, and another task opened from elsewhere lets go of the pick.
TEST(TasksPageWidget, PickedRowsThatLeaveTheListLeaveThePick)
{
    WorkListBed bed({task("a", "Alpha"), task("b", "Beta"), task("c", "Gamma")});
    TasksPage &page = *bed.page;
    QListWidget *rows = bed.rows;
    ASSERT_TRUE(rows && rows->count() >= 3);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).center());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ControlModifier, rows->visualItemRect(rows->item(1)).center());
    settlePage();
    ASSERT_EQ(page.model().rowSelection(), QSet<QString>({"a", "b"}));
    ASSERT_TRUE(page.model().rowSelectionEngaged());
    EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>("a")) << "the Ctrl-click only picks";
    auto *summary = page.findChild<QWidget *>(QStringLiteral("tasks.selection-summary"));
    ASSERT_TRUE(summary && summary->isVisible());

    // The calendar (or a reveal) opens another task: the pick goes, the detail shows that task.
    page.model().setSelectedTaskID(QStringLiteral("c"));
    settlePage();
    EXPECT_TRUE(page.model().rowSelection().isEmpty());
    EXPECT_FALSE(summary->isVisible());
    QStringList marked;
    for (QListWidgetItem *item : rows->selectedItems())
        marked << item->data(Qt::UserRole + 4).toString();
    EXPECT_EQ(marked, QStringList({"c"}));

    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).center());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ControlModifier, rows->visualItemRect(rows->item(1)).center());
    settlePage();
    ASSERT_EQ(page.model().rowSelection(), QSet<QString>({"a", "b"}));
    page.model().setSearchText(QStringLiteral("Alpha"));
    settlePage();
    EXPECT_EQ(page.model().rowSelection(), QSet<QString>({"a"}));
    // Ctrl+A over the one row left picks it, open task or not.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).center());
    settlePage();
    ASSERT_FALSE(page.model().rowSelectionEngaged());
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier);
    settlePage();
    EXPECT_EQ(page.model().rowSelection(), QSet<QString>({"a"}));
    EXPECT_TRUE(page.model().rowSelectionEngaged());
    EXPECT_TRUE(summary->isVisible());
    page.model().setSearchText(QStringLiteral("Gamma"));
    settlePage();
    EXPECT_TRUE(page.model().rowSelection().isEmpty());
    EXPECT_FALSE(page.model().rowSelectionEngaged());
}

// A row's menu is the selection commands of the row (or of the pick it is in), nothing of its
// own: no Today, postpone, nesting or fold entries ahead of them (the chevron folds, Ctrl+]
// nests, the detail dates).
TEST(TasksPageWidget, ARowsMenuIsTheSelectionCommandsOfTheRow)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Work"))};
    TaskOut dueSoon = task("d", QStringLiteral("Due soon"));
    dueSoon.dueAt = service.now.addingSeconds(3600);
    TaskOut finished = task("f", QStringLiteral("Finished"));
    finished.done = true;
    finished.doneAt = service.now;
    const std::vector<TaskOut> tasks = {task("p", QStringLiteral("Plan")), task("k", QStringLiteral("Kick off"), QStringLiteral("p")),
                                        dueSoon, finished};
    service.rows[QStringLiteral("1")] = tasks;
    service.rows[QStringLiteral("all")] = tasks;
    TasksPage &page = bed.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    page.model().setShowCompleted(true);
    settlePage();
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto row = [rows](const QString &id) { return taskRow(rows, id); };
    // The menu's entries for one row; `pick` is triggered when given.
    const auto menuOf = [&](const QString &id, const QString &pick = {}) {
        rows->clearSelection();
        rows->setCurrentItem(row(id));
        QStringList texts;
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction *chosen = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->menu() && action->isVisible())
                    texts << QStringLiteral("submenu:") + action->text()
                                 + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
                if (action->isSeparator())
                    continue;
                if (action->icon().isNull())
                    texts << QStringLiteral("no icon:") + action->text();
                if (action->menu())
                    continue;
                texts << action->text();
                if (!action->isEnabled())
                    texts << action->text() + QStringLiteral(" (off)");
                if (action->text() == Strings::App::deleteText())
                    texts << QStringLiteral("delete tint:") + iconTint(action->icon()).name();
                if (action->text() == pick)
                    chosen = action;
            }
            menu->close();
            if (chosen)
                chosen->trigger();
        });
        const QPoint at = rows->visualItemRect(row(id)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
        QApplication::sendEvent(rows->viewport(), &event);
        settlePage();
        return texts;
    };
    const QString today = Strings::Tasks::addToToday();
    const QString postpone = Strings::Tasks::postponeToTomorrow();
    const QStringList rowOwn{today, postpone, Strings::Tasks::makeSubtask(), Strings::Tasks::promoteToTask(),
                             Strings::Tasks::collapseSubtasks(), Strings::Tasks::expandSubtasks()};

    const QStringList plain = menuOf(QStringLiteral("k"));
    const QStringList soon = menuOf(QStringLiteral("d"));
    const QStringList done = menuOf(QStringLiteral("f"));
    const QStringList parent = menuOf(QStringLiteral("p"));
    for (const QStringList &entries : {plain, soon, done, parent})
        for (const QString &own : rowOwn)
            EXPECT_FALSE(entries.contains(own)) << own.toStdString() << " in " << entries.join('|').toStdString();
    EXPECT_TRUE(plain.contains(Strings::Tasks::moveToList() + QStringLiteral(" (off)")))
        << "the only list is the task's own: " << plain.join('|').toStdString();
    // Then the commands of a pick of one, under the catalogue's titles.
    for (const QString &title : {Strings::App::markAsComplete(), Strings::App::duplicate(), Strings::App::deleteText(),
                                 Strings::App::copyTasksTitle(1)})
        EXPECT_TRUE(plain.contains(title)) << title.toStdString() << " in " << plain.join('|').toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral("submenu:") + Strings::App::scheduleEllipsis()));
    EXPECT_TRUE(plain.contains(QStringLiteral("submenu:") + Strings::App::setPriority()));
    EXPECT_TRUE(done.contains(Strings::App::markAsIncomplete()));
    // Every entry has its icon, and Delete's is the destructive red.
    for (const QStringList &entries : {plain, soon, done}) {
        for (const QString &entry : entries) {
            EXPECT_FALSE(entry.startsWith(QStringLiteral("no icon:"))) << entry.toStdString();
            if (entry.startsWith(QStringLiteral("delete tint:"))) {
                const QColor tint(entry.mid(QStringLiteral("delete tint:").size()));
                EXPECT_GT(tint.red(), tint.green() + 60) << entry.toStdString();
                EXPECT_GT(tint.red(), tint.blue() + 60) << entry.toStdString();
            }
        }
        EXPECT_EQ(entries.filter(QStringLiteral("delete tint:")).size(), 1) << entries.join('|').toStdString();
    }

    EXPECT_EQ(plain.filter(QStringLiteral("submenu:")), parent.filter(QStringLiteral("submenu:"))) << "the same commands for a parent";

    // A pick of two: a right-click on one of them acts on both and keeps the pick; on another row
    // the pick becomes that row alone.
    const auto pickedMenuOf = [&](const QString &id) {
        QStringList texts;
        QTimer::singleShot(0, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions())
                    texts << action->text();
                menu->close();
            }
        });
        const QPoint at = rows->visualItemRect(row(id)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
        QApplication::sendEvent(rows->viewport(), &event);
        settlePage();
        return texts;
    };
    rows->clearSelection();
    row(QStringLiteral("d"))->setSelected(true);
    row(QStringLiteral("f"))->setSelected(true);
    const QStringList both = pickedMenuOf(QStringLiteral("f"));
    EXPECT_TRUE(both.contains(Strings::App::copyTasksTitle(2))) << both.join('|').toStdString();
    EXPECT_FALSE(both.contains(today) || both.contains(postpone)) << "no row's own entries";
    EXPECT_TRUE(row(QStringLiteral("d"))->isSelected() && row(QStringLiteral("f"))->isSelected());
    const QStringList alone = pickedMenuOf(QStringLiteral("p"));
    EXPECT_TRUE(alone.contains(Strings::App::copyTasksTitle(1))) << alone.join('|').toStdString();
    EXPECT_TRUE(row(QStringLiteral("p"))->isSelected());
    EXPECT_FALSE(row(QStringLiteral("d"))->isSelected() || row(QStringLiteral("f"))->isSelected());

    // A search unfolds everything and offers no fold.
    page.model().setCollapsed(QStringLiteral("p"), true);
    page.model().setSearchText(QStringLiteral("Plan"));
    settlePage();
    EXPECT_FALSE(page.model().offersSubtaskFold(QStringLiteral("p")));
}

// A row's "Move to list" offers the Inbox and the other lists, not its own list or From Meetings.
TEST(TasksPageWidget, ARowsMoveToListOffersTheInboxButNotItsOwnList)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")),
                     list(2, QStringLiteral("From Meetings"), QStringLiteral("from_meetings")), list(3, QStringLiteral("Work")),
                     list(4, QStringLiteral("Home"))};
    TaskOut work = task("w", QStringLiteral("Write"));
    work.listID = 3;
    service.rows[QStringLiteral("3")] = {work};
    TasksPage &page = bed.show();
    bed.read(TasksPageModel::ListSelection::list(3));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows && rows->count() == 1);
    rows->setCurrentItem(rows->item(0));
    QStringList targets;
    bool found = false;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions())
            if (action->menu() && action->text() == Strings::Tasks::moveToList()) {
                found = true;
                for (QAction *item : action->menu()->actions())
                    targets << item->text();
            }
        menu->close();
    });
    const QPoint at = rows->visualItemRect(rows->item(0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
    QApplication::sendEvent(rows->viewport(), &event);
    settlePage();
    ASSERT_TRUE(found);
    EXPECT_EQ(targets, (QStringList{QStringLiteral("Inbox"), QStringLiteral("Home")}));
}

// A meeting group's header offers "Open meeting" in its menu and as a button at its trailing
// end; a task row keeps its own menu, and a group without a meeting has no button.
TEST(TasksPageWidget, AMeetingHeaderOffersToOpenItsMeeting)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(2, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    TaskOut item = task("m1", QStringLiteral("Send notes"));
    item.listID = 2;
    item.meetingID = QStringLiteral("meet");
    item.meetingTitle = QStringLiteral("Standup");
    service.rows[QStringLiteral("2")] = {item};
    TasksPage &page = bed.show();
    bed.read(TasksPageModel::ListSelection::list(2));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows && rows->count() == 2);
    QStringList texts;
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions())
                texts << action->text();
            menu->close();
        }
    });
    QSignalSpy opened(&page, &TasksPage::meetingRequested);
    EXPECT_TRUE(page.showMeetingHeaderMenu(rows->item(0), rows->mapToGlobal(QPoint(10, 10))));
    EXPECT_EQ(texts, QStringList{Strings::Tasks::openMeeting()});
    EXPECT_FALSE(page.showMeetingHeaderMenu(rows->item(1), rows->mapToGlobal(QPoint(10, 10)))) << "a task row";

    // The header's button opens the meeting and leaves the group open, twice over.
    opened.clear();
    EXPECT_EQ(rows->item(0)->data(TaskRowDelegate::headerMeetingRole).toInt(), 2);
    EXPECT_EQ(rows->item(0)->data(TaskRowDelegate::headerExpandedRole), QVariant(true));
    const QPoint button = TaskRowDelegate::openMeetingRect(QRectF(rows->visualItemRect(rows->item(0)))).center().toPoint();
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, button);
        settlePage();
    }
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0][0].toString(), QStringLiteral("meet"));
    EXPECT_EQ(rows->count(), 2) << "the group stays open";

    // Elsewhere on the header a click folds the group; its chevron follows.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).topLeft() + QPoint(40, 20));
    settlePage();
    EXPECT_EQ(rows->count(), 1);
    EXPECT_EQ(rows->item(0)->data(TaskRowDelegate::headerExpandedRole), QVariant(false));
    EXPECT_EQ(opened.size(), 2);

    // Tasks with no meeting gather under "Other tasks", whose header has no button.
    TaskOut loose = task("m2", QStringLiteral("Loose end"));
    loose.listID = 2;
    service.rows[QStringLiteral("2")] = {loose};
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    ASSERT_GE(rows->count(), 1);
    EXPECT_EQ(rows->item(0)->text(), Strings::Tasks::otherTasks());
    EXPECT_EQ(rows->item(0)->data(TaskRowDelegate::headerMeetingRole).toInt(), 1);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      TaskRowDelegate::openMeetingRect(QRectF(rows->visualItemRect(rows->item(0)))).center().toPoint());
    settlePage();
    EXPECT_EQ(opened.size(), 2);
}


// Under the completed rows "Load more" is the shared row: pressed, it turns to its spinner and
// takes no second press until the page came; a short page is the last, and the row goes.
TEST(TasksPageWidget, LoadMoreIsTheSharedRowAndWaitsForItsPage)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Work"))};
    std::vector<TaskOut> done;
    for (int i = 0; i < TasksPageModel::kCompletedPage; ++i) {
        TaskOut t = task(QStringLiteral("done%1").arg(i));
        t.listID = 2;
        t.done = true;
        t.doneAt = service.now.addingSeconds(-60 * (i + 1));
        t.doneAtRaw = TaskListOrdering::isoTimestamp(*t.doneAt);
        done.push_back(t);
    }
    service.rows[QStringLiteral("2")] = done;
    TaskOut older = task(QStringLiteral("older"));
    older.listID = 2;
    older.done = true;
    older.doneAt = service.now.addingSeconds(-86400);
    older.doneAtRaw = TaskListOrdering::isoTimestamp(*older.doneAt);
    service.morePage = {older};
    TasksPage &page = bed.show();
    page.model().select(TasksPageModel::ListSelection::list(2));
    page.model().setShowCompleted(true);
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    auto *more = rows->findChild<LoadMoreRow *>(QStringLiteral("tasks.load-more.button"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), Strings::Tasks::loadMore());
    EXPECT_TRUE(more->isEnabled());
    ASSERT_EQ(rows->item(rows->count() - 1)->data(TaskItemRole::kind).toInt(), int(TaskColumnRow::Kind::loadMore));
    EXPECT_EQ(rows->itemWidget(rows->item(rows->count() - 1)), more);

    service.moreDelayMs = 300;
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.model().reads().loadingMoreDone(); }, 2000));
    settlePage();
    more = rows->findChild<LoadMoreRow *>(QStringLiteral("tasks.load-more.button"));
    ASSERT_TRUE(more);
    EXPECT_FALSE(more->isEnabled()) << "busy while the page loads";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.model().reads().loadingMoreDone(); }, 3000));
    settlePage();
    EXPECT_EQ(service.moreCursor.value(0), QStringLiteral("2"));
    EXPECT_EQ(page.model().tasks().back().id, QStringLiteral("older"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rows->findChild<LoadMoreRow *>(QStringLiteral("tasks.load-more.button")); }, 2000))
        << "a short page is the last";
}

// An active filter shows as a chip of the shared summary, with its own remove button.
TEST(TasksPageWidget, AFilterIsAChipOfTheSharedSummary)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TaskOut soon = task("a", QStringLiteral("Alpha"));
    soon.dueAt = service.now.addingSeconds(600);
    service.rows[QStringLiteral("1")] = {soon, task("b", QStringLiteral("Beta"))};
    TasksPage &page = bed.show();
    bed.read(TasksPageModel::ListSelection::list(1));
    EXPECT_FALSE(page.findChild<SidebarScopeSummary *>()) << "no filter, no summary";
    page.model().setDueWindow(TaskDueWindow::today);
    settlePage();
    auto *summary = page.findChild<SidebarScopeSummary *>();
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->isVisibleTo(&page));
    EXPECT_EQ(summary->chipCount(), 1);
    QWidget *chip = summary->findChild<QWidget *>(QStringLiteral("ostrel.filter.due"));
    ASSERT_TRUE(chip);
    QAbstractButton *remove = nullptr;
    for (QAbstractButton *button : chip->findChildren<QAbstractButton *>())
        if (button->accessibleName().endsWith(Strings::App::dueToday()))
            remove = button;
    ASSERT_TRUE(remove) << "the chip's remove button names its filter";
    remove->click();
    settlePage();
    EXPECT_EQ(page.model().filter().due, TaskDueWindow::any);
    EXPECT_FALSE(page.findChild<SidebarScopeSummary *>());
}

// More chips than the column is wide wrap onto a second line, 6 apart, inside the column.
TEST(TasksPageWidget, QuickAddChipsWrapInsideTheColumn)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    TasksPage &page = bed.show();
    bed.read(TasksPageModel::ListSelection::list(1));
    page.model().quickAdd().setNewTaskTitle(
        QStringLiteral("Plan @marketing @engineering @operations @finance @research @hiring @roadmap @quarterly"));
    settlePage();
    QList<QWidget *> chips;
    for (QWidget *w : page.findChildren<QWidget *>())
        if (w->property("chipID").toString().startsWith(QStringLiteral("tasks.quick-add.chip.tag.")) && w->isVisibleTo(&page))
            chips << w;
    ASSERT_EQ(chips.size(), 8);
    QWidget *row = chips.front()->parentWidget();
    QSet<int> lines;
    for (QWidget *chip : chips) {
        lines.insert(chip->y());
        EXPECT_LE(chip->geometry().right(), row->width()) << chip->property("chipID").toString().toStdString();
    }
    EXPECT_GE(lines.size(), 2) << "the chips take a second line";
}

// The menu of a row outside the pick makes that row the only one and opens it; the menu of a
// picked row keeps the pick and acts on all of it.
TEST(TasksPageWidget, ARowMenuOpensItsRowUnlessItIsPicked)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")),
                                         task("c", QStringLiteral("Gamma"))};
    TasksPage &page = bed.show();
    bed.read(TasksPageModel::ListSelection::list(1));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto row = [rows](const QString &id) { return taskRow(rows, id); };
    // Opens the row's menu, and reads how many tasks its "Delete" names before closing it.
    const auto menuOn = [&](const QString &id) {
        QStringList texts;
        QTimer::singleShot(0, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions())
                    texts << action->text();
                menu->close();
            }
        });
        const QPoint at = rows->visualItemRect(row(id)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
        QApplication::sendEvent(rows->viewport(), &event);
        settlePage();
        return texts;
    };
    ASSERT_TRUE(row(QStringLiteral("b")) && row(QStringLiteral("c")));
    EXPECT_FALSE(menuOn(QStringLiteral("b")).isEmpty());
    EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>(QStringLiteral("b"))) << "the row's menu opened it";
    EXPECT_FALSE(page.model().rowSelectionEngaged());
    ASSERT_EQ(page.selectedTasks().size(), 1u);
    EXPECT_EQ(page.selectedTasks().front().id, QStringLiteral("b"));

    // b and c picked together: the menu of c keeps both and opens nothing else.
    rows->clearSelection();
    row(QStringLiteral("b"))->setSelected(true);
    row(QStringLiteral("c"))->setSelected(true);
    settlePage();
    ASSERT_TRUE(page.model().rowSelectionEngaged());
    const QStringList picked = menuOn(QStringLiteral("c"));
    EXPECT_FALSE(picked.isEmpty());
    EXPECT_TRUE(page.model().rowSelectionEngaged());
    EXPECT_EQ(page.model().rowSelection(), (QSet<QString>{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>(QStringLiteral("b")));
    EXPECT_EQ(page.selectedTasks().size(), 2u);

    // The menu of a, outside the pick, lets go of it.
    menuOn(QStringLiteral("a"));
    EXPECT_FALSE(page.model().rowSelectionEngaged());
    EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>(QStringLiteral("a")));
}

// A header that folds its section is a stop of the keyboard and of assistive technology: the arrows
// reach it, Return and Space fold it as a click does, it reads as expandable with its state, and a
// meeting's header holds its "Open meeting" button.
TEST(TasksPageWidget, FoldingHeadersAreKeyboardAndAccessibleControls)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(2, QStringLiteral("From meetings"), QStringLiteral("from_meetings"))};
    TaskOut item = task("m1", QStringLiteral("Send notes"));
    item.listID = 2;
    item.meetingID = QStringLiteral("meet");
    item.meetingTitle = QStringLiteral("Standup");
    service.rows[QStringLiteral("2")] = {item};
    TasksPage &page = bed.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    bed.read(TasksPageModel::ListSelection::list(2));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows && rows->count() == 2);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_TRUE(list);
    QAccessibleInterface *header = list->child(0);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->state().expandable);
    EXPECT_TRUE(header->state().expanded);
    ASSERT_EQ(header->childCount(), 1);
    QAccessibleInterface *open = header->child(0);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->role(), QAccessible::Button);
    EXPECT_EQ(open->text(QAccessible::Name), Strings::Tasks::openMeeting());
    EXPECT_TRUE(header->rect().contains(open->rect().center())) << "the button sits on its header";
    QSignalSpy opened(&page, &TasksPage::meetingRequested);
    ASSERT_TRUE(open->actionInterface());
    open->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString(), QStringLiteral("meet"));

    // From the open task, Up reaches the header and leaves the task open; Space folds, Return unfolds.
    page.model().setSelectedTaskID(QStringLiteral("m1"));
    settlePage();
    rows->setCurrentItem(rows->item(1));
    rows->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rows, Qt::Key_Up);
    settlePage();
    EXPECT_EQ(rows->currentRow(), 0);
    EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>(QStringLiteral("m1")));
    EXPECT_TRUE(list->child(0)->state().focused);
    QTest::keyClick(rows, Qt::Key_Space);
    settlePage();
    ASSERT_EQ(rows->count(), 1) << "the group folded";
    EXPECT_FALSE(list->child(0)->state().expanded);
    QTest::keyClick(rows, Qt::Key_Return);
    settlePage();
    ASSERT_EQ(rows->count(), 2);
    EXPECT_TRUE(list->child(0)->state().expanded);
    EXPECT_EQ(rows->currentRow(), 0) << "the keyboard stays on the header it unfolded";
    QTest::keyClick(rows, Qt::Key_Down);
    settlePage();
    EXPECT_EQ(rows->currentRow(), 1);
    EXPECT_EQ(page.model().selectedTaskID(), std::optional<QString>(QStringLiteral("m1")));

    // Pressed by assistive technology, the header folds as well.
    ASSERT_TRUE(list->child(0)->actionInterface());
    list->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settlePage();
    EXPECT_EQ(rows->count(), 1);
    EXPECT_EQ(opened.size(), 1) << "folding opens no meeting";
}

// Tab in the quick-add field: with a task open it hands the keyboard to the task's notes; with none
// it goes on along the window, as Shift+Tab always does.
TEST(TasksPageWidget, TabInQuickAddGoesToTheOpenTasksNotesElseAlongTheWindow)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    TasksPage &page = bed.show({1100, 600});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    bed.read(TasksPageModel::ListSelection::list(1));
    settlePage();
    auto *field = page.findChild<QWidget *>(QStringLiteral("tasks.quick-add"));
    auto *detail = page.findChild<QWidget *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(field && detail);
    const auto press = [&](Qt::Key key) {
        field->setFocus();
        settlePage();
        EXPECT_TRUE(field->hasFocus());
        // Read at once: a key typed right after Tab lands where the focus is now.
        QTest::keyClick(field, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        return QApplication::focusWidget();
    };
    ASSERT_FALSE(page.model().selectedTaskID());
    QWidget *next = press(Qt::Key_Tab);
    QWidget *previous = press(Qt::Key_Backtab);
    EXPECT_TRUE(next && next != field && next != detail && !detail->isAncestorOf(next)) << "with no task open Tab goes on";
    EXPECT_TRUE(previous && previous != field && previous != next);

    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    auto *notes = detail->findChild<QWidget *>(QStringLiteral("tasks.detail.notes"));
    ASSERT_TRUE(notes);
    EXPECT_EQ(press(Qt::Key_Backtab), previous) << "Shift+Tab kept its way";
    const qint64 requests = page.model().taskDetailsFocusRequest();
    QWidget *reached = press(Qt::Key_Tab);
    EXPECT_EQ(reached, notes) << (reached ? reached->objectName().toStdString() : "none");
    EXPECT_EQ(page.model().taskDetailsFocusRequest(), requests + 1);
}

// With a task open, Tab goes through the page as it reads from the left: the sidebar, the list's
// column, then the detail (the column came last, after the detail).
TEST(TasksPageWidget, TabWithATaskOpenGoesSidebarListThenDetail)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    TasksPage &page = bed.show({1100, 600});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    bed.read(TasksPageModel::ListSelection::list(1));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    auto *sidebar = page.findChild<QWidget *>(QStringLiteral("tasks.sidebar.column"));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    auto *detail = page.findChild<QWidget *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(sidebar && rows && detail);

    QWidget *listColumn = rows->parentWidget();
    const auto region = [&](QWidget *w) -> QString {
        if (!w)
            return QStringLiteral("none");
        if (w == sidebar || sidebar->isAncestorOf(w))
            return QStringLiteral("sidebar");
        if (w == listColumn || listColumn->isAncestorOf(w))
            return QStringLiteral("list");
        if (w == detail || detail->isAncestorOf(w))
            return QStringLiteral("detail");
        return QStringLiteral("other");
    };
    auto *sidebarList = page.findChild<QWidget *>(QStringLiteral("tasks.sidebar"));
    ASSERT_TRUE(sidebarList);
    sidebarList->setFocus(Qt::TabFocusReason);
    QStringList regions{region(QApplication::focusWidget())};
    for (int i = 0; i < 60 && regions.size() < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QString now = region(QApplication::focusWidget());
        if (now != regions.last())
            regions << now;
    }
    EXPECT_EQ(regions.mid(0, 3), QStringList({"sidebar", "list", "detail"})) << regions.join(QLatin1Char(' ')).toStdString();
}

// Space completes the current row and the row leaves the open list: the keyboard's place goes to
// the next row (the one before, for the last), so that Space again completes that one.
TEST(TasksPageWidget, SpaceCompletesTheRowAndThePlaceGoesToTheNext)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")),
                                         task("c", QStringLiteral("Gamma"))};
    TasksPage &page = bed.show({1100, 600});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    bed.read(TasksPageModel::ListSelection::list(1));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto rowOf = [rows](const QString &id) { return taskRow(rows, id); };
    const auto currentID = [rows] { return rows->currentItem() ? rows->currentItem()->data(TaskItemRole::task).toString() : QString(); };
    rows->setCurrentItem(rowOf(QStringLiteral("b")));
    rows->setFocus(Qt::TabFocusReason);
    settlePage();
    // Beta goes: Gamma after it. Gamma, the last, goes: Alpha before it.
    for (const auto &step : {std::pair{"b", "c"}, std::pair{"c", "a"}}) {
        const char *gone = step.first, *next = step.second;
        SCOPED_TRACE(gone);
        ASSERT_EQ(currentID(), QString::fromLatin1(gone));
        QTest::keyClick(rows, Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { settlePage(); return rowOf(QString::fromLatin1(gone)) == nullptr; }, 5000)) << "the completed row stayed";
        EXPECT_TRUE(rows->hasFocus());
        EXPECT_EQ(currentID(), QString::fromLatin1(next));
    }
}

// After Space completes the open row, the arrows go on from the keyboard's row (the open task
// is no longer shown): Down from Gamma reaches Delta, not the first row.
TEST(TasksPageWidget, TheArrowsGoOnFromTheRowAfterACompletion)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")),
                                         task("c", QStringLiteral("Gamma")), task("d", QStringLiteral("Delta"))};
    TasksPage &page = bed.show({1100, 600});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    bed.read(TasksPageModel::ListSelection::list(1));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto shown = [rows](const QString &id) {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(TaskItemRole::task).toString() == id)
                return true;
        return false;
    };
    const auto currentID = [rows] { return rows->currentItem() ? rows->currentItem()->data(TaskItemRole::task).toString() : QString(); };
    rows->setFocus(Qt::TabFocusReason);
    settlePage();
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Down);
    settlePage();
    ASSERT_EQ(page.model().selectedTaskID().value_or(QString()), QStringLiteral("b")) << "Down twice opened Beta";
    QTest::keyClick(rows, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { settlePage(); return !shown(QStringLiteral("b")); }, 5000));
    ASSERT_EQ(currentID(), QStringLiteral("c"));
    QTest::keyClick(rows, Qt::Key_Down);
    settlePage();
    EXPECT_EQ(currentID(), QStringLiteral("d"));
    EXPECT_EQ(page.model().selectedTaskID().value_or(QString()), QStringLiteral("d"));
}

// A task quick-added to a list opens without a click: the list's keyboard place is its row, so the
// arrows go on from the row shown open (a place left on another row made Down end there at once).
TEST(TasksPageWidget, TheArrowsGoOnFromAQuickAddedRow)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")),
                                         task("c", QStringLiteral("Gamma"))};
    TasksPageModel::Workspace workspace = service.workspace();
    workspace.queueTask = [&service, made = workspace.queueTask](TasksPageModel::NewTask t) {
        TaskOut out = made(t);
        service.rows[QStringLiteral("1")].push_back(out);
        return out;
    };
    TasksPage &page = bed.show(std::move(workspace), {1100, 600});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    bed.read(TasksPageModel::ListSelection::list(1));
    auto *quickAdd = page.findChild<QuickAddField *>(QStringLiteral("tasks.quick-add"));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(quickAdd && rows);
    quickAdd->setFocus();
    QTest::keyClicks(quickAdd, QStringLiteral("Delta"));
    QTest::keyClick(quickAdd, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->count() == 4; }));
    settlePage();
    ASSERT_EQ(page.model().selectedTaskID(), QStringLiteral("new-1")) << "the new task is open";
    const auto current = [rows] { return rows->currentItem() ? rows->currentItem()->data(TaskItemRole::title).toString() : QString(); };

    rows->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(current(), QStringLiteral("Delta")) << "the focus is not on the open row";
    QTest::keyClick(rows, Qt::Key_Up);
    EXPECT_EQ(current(), QStringLiteral("Gamma"));
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("c"));
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(current(), QStringLiteral("Delta"));
    EXPECT_EQ(page.model().selectedTaskID(), QStringLiteral("new-1"));
    // Opened from elsewhere (the calendar, a link): the place follows too.
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settlePage();
    EXPECT_EQ(current(), QStringLiteral("Alpha"));
}

// The task list is named for the list it shows, as its heading is, and follows the sidebar; the
// sidebar's list is named as its heading.
TEST(TasksPageWidget, TheTaskListIsNamedForTheListItShows)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(2, QStringLiteral("Errands"), QStringLiteral("list"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha"))};
    service.rows[QStringLiteral("2")] = {task("b", QStringLiteral("Beta"))};
    TasksPage &page = bed.show({1100, 600});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_TRUE(list);
    for (const auto &[id, name] : {std::pair{1, "Inbox"}, std::pair{2, "Errands"}}) {
        page.model().select(TasksPageModel::ListSelection::list(id));
        runTask(page.model().reads().reloadAll(true));
        settlePage();
        EXPECT_EQ(list->text(QAccessible::Name), QString::fromLatin1(name));
    }
    QAccessibleInterface *sidebar = QAccessible::queryAccessibleInterface(page.findChild<QWidget *>(QStringLiteral("tasks.sidebar")));
    ASSERT_TRUE(sidebar);
    EXPECT_EQ(sidebar->role(), QAccessible::List);
    EXPECT_EQ(sidebar->text(QAccessible::Name), QStringLiteral("Tasks"));
}

// Each task row holds its completion circle as a check box: named for what it does, checked once
// the task is done, toggled by its action or by Space on the current row, with its new state said.
TEST(TasksPageWidget, TheCompletionCircleIsACheckBoxOfItsRow)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    TasksPage &page = bed.show({1100, 600});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.model().select(TasksPageModel::ListSelection::list(1));
    // Done rows stay in view.
    page.model().setShowCompleted(true);
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->role(), QAccessible::List);
    const auto rowNamed = [&](const QString &title) -> QAccessibleInterface * {
        for (int i = 0; i < list->childCount(); ++i)
            if (QAccessibleInterface *row = list->child(i); row && row->text(QAccessible::Name).startsWith(title))
                return row;
        return nullptr;
    };
    QAccessibleInterface *alpha = rowNamed(QStringLiteral("Alpha"));
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->role(), QAccessible::ListItem);
    ASSERT_EQ(alpha->childCount(), 1);
    QAccessibleInterface *circle = alpha->child(0);
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->role(), QAccessible::CheckBox);
    EXPECT_EQ(circle->text(QAccessible::Name), QStringLiteral("Complete Alpha"));
    EXPECT_TRUE(circle->state().checkable);
    EXPECT_FALSE(circle->state().checked);
    EXPECT_EQ(circle->parent(), alpha);
    EXPECT_EQ(alpha->indexOfChild(circle), 0);
    EXPECT_TRUE(alpha->rect().contains(circle->rect())) << "the circle lies inside its row";
    EXPECT_TRUE(circle->state().focusable) << "reached through its row, and said so";
    EXPECT_FALSE(circle->state().disabled);
    QAccessibleActionInterface *actions = circle->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::setFocusAction()}));

    // Toggled through assistive technology: the task is done and the box says so.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    settlePage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.sent.join(' ').contains(QStringLiteral("patch a")); }, 3000)) << service.sent.join(' ').toStdString();
    EXPECT_TRUE(service.sent.join(' ').contains(QStringLiteral("\"done\":true"))) << service.sent.join(' ').toStdString();
    alpha = rowNamed(QStringLiteral("Alpha"));
    ASSERT_TRUE(alpha && alpha->child(0));
    EXPECT_TRUE(alpha->child(0)->state().checked);
    EXPECT_EQ(alpha->child(0)->text(QAccessible::Name), QStringLiteral("Reopen Alpha"));

    // Space on the list's current row toggles that row's box.
    QAccessibleInterface *beta = rowNamed(QStringLiteral("Beta"));
    ASSERT_TRUE(beta && beta->child(0));
    for (int i = 0; i < rows->count(); ++i)
        if (rows->item(i)->data(TaskItemRole::title).toString() == QLatin1String("Beta"))
            rows->setCurrentItem(rows->item(i));
    rows->setFocus(Qt::TabFocusReason);
    settlePage();
    EXPECT_TRUE(beta->state().focused) << "the current row is the focused one";
    EXPECT_EQ(list->focusChild(), beta);
    QTest::keyClick(rows, Qt::Key_Space);
    settlePage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.sent.join(' ').contains(QStringLiteral("patch b")); }, 3000)) << service.sent.join(' ').toStdString();
    beta = rowNamed(QStringLiteral("Beta"));
    ASSERT_TRUE(beta && beta->child(0));
    EXPECT_TRUE(beta->child(0)->state().checked);

    // The focus moved to Alpha's box by assistive technology: the keyboard goes to its row.
    rows->clearFocus();
    settlePage();
    alpha = rowNamed(QStringLiteral("Alpha"));
    ASSERT_TRUE(alpha && alpha->child(0) && alpha->child(0)->actionInterface());
    alpha->child(0)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    settlePage();
    EXPECT_TRUE(rows->hasFocus());
    ASSERT_TRUE(rows->currentItem());
    EXPECT_EQ(rows->currentItem()->data(TaskItemRole::title).toString(), QStringLiteral("Alpha"));
    alpha = rowNamed(QStringLiteral("Alpha"));
    ASSERT_TRUE(alpha && alpha->child(0));
    EXPECT_TRUE(alpha->state().focused) << "the row is the focus";
    EXPECT_FALSE(alpha->child(0)->state().focused) << "not its part";
}

// A row's title edited in place: the editor is named as the task's title field, and the row keeps
// a title in its name (the one being typed), whether it is renamed or a new row made by Return.
TEST(TasksPageWidget, ARowTitleEditorIsNamedAndItsRowKeepsItsTitle)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    service.rows[QStringLiteral("1")] = {task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta"))};
    TasksPage &page = bed.show({1100, 600});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    bed.read(TasksPageModel::ListSelection::list(1));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_TRUE(list);
    const auto rowOf = [rows](const QString &id) {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(TaskItemRole::task).toString() == id)
                return i;
        return -1;
    };
    const auto editorOpen = [] { return qobject_cast<RowTitle *>(QApplication::focusWidget()); };

    // Renamed: the name follows what is typed.
    ASSERT_GE(rowOf(QStringLiteral("a")), 0);
    rows->setCurrentRow(rowOf(QStringLiteral("a")));
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editorOpen() != nullptr; }, 2000));
    RowTitle *editor = editorOpen();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(editor)->text(QAccessible::Name), Strings::Tasks::taskTitle());
    QAccessibleInterface *alpha = list->child(rowOf(QStringLiteral("a")));
    ASSERT_TRUE(alpha);
    EXPECT_TRUE(alpha->text(QAccessible::Name).startsWith(QStringLiteral("Alpha"))) << alpha->text(QAccessible::Name).toStdString();
    editor->setPlainText(QStringLiteral("Alpha two"));
    EXPECT_TRUE(alpha->text(QAccessible::Name).startsWith(QStringLiteral("Alpha two"))) << alpha->text(QAccessible::Name).toStdString();
    QTest::keyClick(editor, Qt::Key_Escape);
    settlePage();

    // Return on a row: a new row whose title is typed.
    rows->setCurrentRow(rowOf(QStringLiteral("b")));
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Return);
    settlePage();
    ASSERT_TRUE(page.model().selectedTaskID() && page.model().rowDrafts().isDraft(*page.model().selectedTaskID()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editorOpen() != nullptr; }, 2000));
    editor = editorOpen();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(editor)->text(QAccessible::Name), Strings::Tasks::taskTitle());
    const int draft = rowOf(*page.model().selectedTaskID());
    ASSERT_GE(draft, 0);
    QAccessibleInterface *fresh = list->child(draft);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->text(QAccessible::Name).startsWith(Strings::Tasks::untitled())) << fresh->text(QAccessible::Name).toStdString();
    QTest::keyClicks(editor, QStringLiteral("Gamma"));
    EXPECT_TRUE(fresh->text(QAccessible::Name).startsWith(QStringLiteral("Gamma"))) << fresh->text(QAccessible::Name).toStdString();
}

// The overdue header's reschedule button is a plain button: its text in the label colour with no
// padding around it and no fill under the pointer, so that in a narrow column the header's title
// keeps all the room the button leaves.
TEST(TasksPageWidget, TheOverdueRescheduleIsAPlainButtonBesideTheTitle)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    std::vector<TaskOut> today;
    for (int i = 0; i < 39; ++i) {
        TaskOut t = task(QStringLiteral("o%1").arg(i));
        t.dueAt = service.now.addingSeconds(-3 * 86400);
        today.push_back(t);
    }
    service.rows[QStringLiteral("today")] = today;
    TasksPage &page = bed.show(QSize(1100, 600));
    bed.read(TasksPageModel::ListSelection::today());
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    QWidget *column = rows;
    while (column && column->minimumWidth() != 240)
        column = column->parentWidget();
    ASSERT_TRUE(column) << "the list column";
    column->setFixedWidth(260);
    settlePage();
    auto *reschedule = qobject_cast<StyledButton *>(page.findChild<QAbstractButton *>(QStringLiteral("tasks.overdue.reschedule")));
    ASSERT_TRUE(reschedule && reschedule->isVisible());
    EXPECT_EQ(reschedule->title(), QStringLiteral("Reschedule 39 to today"));
    const double text = QFontMetricsF(reschedule->font()).horizontalAdvance(reschedule->title());
    const ButtonSpec spec = reschedule->currentSpec();
    EXPECT_LE(reschedule->width(), std::ceil(QFontMetricsF(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)))
                                                 .horizontalAdvance(reschedule->title()))
                                       + 1)
        << "no padding around its text (" << text << ")";
    EXPECT_EQ(spec.padding, QMarginsF());
    // Under the pointer it stays plain.
    reschedule->setAttribute(Qt::WA_UnderMouse, true);
    EXPECT_EQ(reschedule->currentSpec().fill.alpha(), 0) << "no fill under the pointer";
    reschedule->setAttribute(Qt::WA_UnderMouse, false);
    // Beside it the title keeps what is left of the row: 18 of padding, the chevron and 8, then 6.
    QListWidgetItem *header = nullptr;
    for (int i = 0; i < rows->count() && !header; ++i)
        if (rows->item(i)->data(TaskItemRole::objectName).toString() == QStringLiteral("tasks.section.overdue"))
            header = rows->item(i);
    ASSERT_TRUE(header);
    const QRect row = rows->visualItemRect(header);
    const QRect button(reschedule->mapTo(rows->viewport(), QPoint(0, 0)), reschedule->size());
    EXPECT_EQ(button.right(), row.right() - 18);
}

// "Overdue · 39" and "Reschedule 39 to today" both read whole in the list's narrowest column: the
// title keeps its one line and the button's words wrap onto a second line beside it; in a wider
// column the button is one line again.
TEST(TasksPageWidget, TheOverdueHeaderAndItsButtonReadWholeInTheNarrowestColumn)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    std::vector<TaskOut> today;
    for (int i = 0; i < 39; ++i) {
        TaskOut t = task(QStringLiteral("o%1").arg(i));
        t.dueAt = service.now.addingSeconds(-3 * 86400);
        today.push_back(t);
    }
    service.rows[QStringLiteral("today")] = today;
    TasksPage &page = bed.show(QSize(1100, 600));
    bed.read(TasksPageModel::ListSelection::today());
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    QWidget *column = rows;
    while (column && column->minimumWidth() != 240)
        column = column->parentWidget();
    ASSERT_TRUE(column) << "the list column";
    auto *reschedule = dynamic_cast<SectionHeaderButton *>(page.findChild<QAbstractButton *>(QStringLiteral("tasks.overdue.reschedule")));
    ASSERT_TRUE(reschedule);
    const auto overdueHeader = [&]() -> QListWidgetItem * {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(TaskItemRole::objectName).toString() == QStringLiteral("tasks.section.overdue"))
                return rows->item(i);
        return nullptr;
    };
    const struct {
        int width;
        int buttonLines;
    } cases[] = {{260, 2}, {420, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        column->setFixedWidth(c.width);
        settlePage();
        QListWidgetItem *header = overdueHeader();
        ASSERT_TRUE(header);
        ASSERT_TRUE(reschedule->isVisible());
        const QRect row = rows->visualItemRect(header);
        EXPECT_EQ(TaskRowDelegate::headerTitleLines(rows->indexFromItem(header), row.width()), QStringList{QStringLiteral("Overdue · 39")})
            << "the title is not cut";
        const QStringList lines = reschedule->shownLines();
        EXPECT_EQ(lines.size(), c.buttonLines) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lines.join(QLatin1Char(' ')), QStringLiteral("Reschedule 39 to today")) << "the button is not cut";
        for (const QString &line : lines)
            EXPECT_LE(QFontMetricsF(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal))).horizontalAdvance(line),
                      reschedule->width() + 1)
                << line.toStdString();
        const QRect button(reschedule->mapTo(rows->viewport(), QPoint(0, 0)), reschedule->size());
        EXPECT_TRUE(row.contains(button)) << "the header grows to hold the button's lines";
        EXPECT_EQ(button.right(), row.right() - 18);
    }
}

// Today opens with its overdue section folded: the reschedule button is offered all the same, with
// the count of the folded rows, and asks before it moves anything.
TEST(TasksPageWidget, OverdueRescheduleIsOfferedWhileTheSectionIsFolded)
{
    TasksPageBed bed;
    FakeService &service = bed.service;
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
    std::vector<TaskOut> today;
    for (const char *id : {"o1", "o2"}) {
        TaskOut t = task(QString::fromLatin1(id));
        t.dueAt = service.now.addingSeconds(-3 * 86400);
        today.push_back(t);
    }
    service.rows[QStringLiteral("today")] = today;
    TasksPage &page = bed.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    bed.read(TasksPageModel::ListSelection::today());
    ASSERT_FALSE(page.model().showOverdue()) << "the section starts folded";
    auto *reschedule = page.findChild<QAbstractButton *>(QStringLiteral("tasks.overdue.reschedule"));
    ASSERT_TRUE(reschedule);
    EXPECT_TRUE(reschedule->isVisible());
    EXPECT_TRUE(reschedule->isEnabled());
    EXPECT_EQ(reschedule->text(), QStringLiteral("Reschedule 2 to today"));
    // It is the overdue header's trailing accessory: inside that row, at its trailing inset, and
    // the header's child for assistive technology.
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("tasks.list"));
    ASSERT_TRUE(rows);
    const auto overdueHeader = [&]() -> QListWidgetItem * {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(TaskItemRole::objectName).toString() == QStringLiteral("tasks.section.overdue"))
                return rows->item(i);
        return nullptr;
    };
    const auto sitsInHeader = [&]() -> ::testing::AssertionResult {
        QListWidgetItem *header = overdueHeader();
        if (!header)
            return ::testing::AssertionFailure() << "no overdue header";
        if (!rows->viewport()->isAncestorOf(reschedule))
            return ::testing::AssertionFailure() << "the button is not over the rows";
        const QRect row = rows->visualItemRect(header);
        const QRect button(reschedule->mapTo(rows->viewport(), QPoint(0, 0)), reschedule->size());
        if (!row.contains(button))
            return ::testing::AssertionFailure() << "button " << button.x() << "," << button.y() << " " << button.width() << "x"
                                                 << button.height() << " outside the header row " << row.x() << "," << row.y()
                                                 << " " << row.width() << "x" << row.height();
        if (std::abs(button.right() - (row.right() - 18)) > 1)
            return ::testing::AssertionFailure() << "not at the trailing inset: " << button.right() << " vs " << row.right() - 18;
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(sitsInHeader());
    {
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(rows);
        ASSERT_TRUE(list);
        QAccessibleInterface *header = list->child(rows->row(overdueHeader()));
        ASSERT_TRUE(header);
        ASSERT_EQ(header->childCount(), 1);
        EXPECT_EQ(header->child(0)->object(), reschedule);
        EXPECT_EQ(header->child(0)->role(), QAccessible::Button);
        EXPECT_EQ(header->child(0)->text(QAccessible::Name), QStringLiteral("Reschedule 2 to today"));
    }
    // Tab reaches it from the list; Return asks.
    EXPECT_TRUE(reschedule->focusPolicy() & Qt::TabFocus);
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Tab);
    EXPECT_TRUE(reschedule->hasFocus());
    QTest::keyClick(reschedule, Qt::Key_Return);
    settlePage();
    auto *ask = page.findChild<AppDialogPresentation *>(QStringLiteral("tasks.overdue.confirm"));
    ASSERT_TRUE(ask);
    EXPECT_EQ(service.patches, 0) << "nothing moves before the answer";
    ask->setPresented(false);

    page.model().setShowOverdue(true);
    settlePage();
    EXPECT_TRUE(reschedule->isVisible());
    EXPECT_TRUE(sitsInHeader()) << "unfolded";
    page.resize(1100, 600);
    settlePage();
    EXPECT_TRUE(sitsInHeader()) << "after a resize";
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    settlePage();
    EXPECT_FALSE(reschedule->isVisible()) << "only Today has an overdue section";
}

// A press on a row's padding is no click until its release over that row: a press Escape let go
// of, or one let go of over another row, leaves the open task and the list's selection as they were.
TEST(TasksPageWidget, APaddingPressThatIsNoClickSelectsNothing)
{
    RowDragBed bed({task("a", QStringLiteral("Alpha")), task("b", QStringLiteral("Beta")), task("c", QStringLiteral("Gamma"))});
    ASSERT_TRUE(bed.rows);
    const auto selectedIDs = [&] {
        QStringList ids;
        for (QListWidgetItem *item : bed.rows->selectedItems())
            ids << item->data(TaskItemRole::task).toString();
        return ids;
    };
    QTest::mouseClick(bed.rows->viewport(), Qt::LeftButton, {}, bed.padding(QStringLiteral("a")));
    settlePage();
    ASSERT_EQ(bed.page->model().selectedTaskID(), std::optional<QString>(QStringLiteral("a")));
    ASSERT_EQ(selectedIDs(), QStringList{QStringLiteral("a")});

    struct Case {
        const char *name;
        bool escape;
        QPoint release;
    };
    const QRect b = bed.rect(QStringLiteral("b"));
    const Case cases[] = {
        {"Escape before the release", true, bed.padding(QStringLiteral("b"))},
        {"released over the next row, short of a drag", false, QPoint(bed.padding(QStringLiteral("b")).x(), b.bottom() + 4)},
    };
    for (const Case &c : cases) {
        QPoint from = bed.padding(QStringLiteral("b"));
        if (!c.escape)
            from.setY(b.bottom() - 3);
        QTest::mousePress(bed.rows->viewport(), Qt::LeftButton, {}, from);
        if (c.escape)
            QTest::keyClick(bed.rows, Qt::Key_Escape);
        QTest::mouseMove(bed.rows->viewport(), c.release);
        QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, c.release);
        settlePage();
        EXPECT_EQ(bed.page->model().selectedTaskID(), std::optional<QString>(QStringLiteral("a"))) << c.name;
        EXPECT_EQ(selectedIDs(), QStringList{QStringLiteral("a")}) << c.name;
        ASSERT_TRUE(bed.rows->currentItem()) << c.name;
        EXPECT_EQ(bed.rows->currentItem()->data(TaskItemRole::task).toString(), QStringLiteral("a")) << c.name;
    }
    // Released over the row it went down on, the press is a click: the row is picked and opens.
    QTest::mousePress(bed.rows->viewport(), Qt::LeftButton, {}, bed.padding(QStringLiteral("b")));
    EXPECT_EQ(selectedIDs(), QStringList{QStringLiteral("a")}) << "not yet at the press";
    QTest::mouseRelease(bed.rows->viewport(), Qt::LeftButton, {}, bed.padding(QStringLiteral("b")) + QPoint(3, 2));
    settlePage();
    EXPECT_EQ(bed.page->model().selectedTaskID(), std::optional<QString>(QStringLiteral("b")));
    EXPECT_EQ(selectedIDs(), QStringList{QStringLiteral("b")});

    // A title being edited in another row ends before the click picks its row.
    const QRect c = bed.rect(QStringLiteral("c"));
    const QPoint title(c.left() + 80, int(TaskRowDelegate::titleRect(QRectF(c), 0, {}).center().y()));
    QTest::mouseClick(bed.rows->viewport(), Qt::LeftButton, {}, title);
    settlePage();
    const auto editing = [&] {
        for (RowTitle *t : bed.rows->viewport()->findChildren<RowTitle *>())
            if (t->isVisible())
                return true;
        return false;
    };
    ASSERT_TRUE(editing());
    QTest::mouseClick(bed.rows->viewport(), Qt::LeftButton, {}, bed.padding(QStringLiteral("a")));
    settlePage();
    EXPECT_FALSE(editing());
    EXPECT_EQ(bed.page->model().selectedTaskID(), std::optional<QString>(QStringLiteral("a")));
    EXPECT_EQ(selectedIDs(), QStringList{QStringLiteral("a")});
}
