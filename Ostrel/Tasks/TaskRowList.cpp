/*
 * Shows task rows that can be dragged to a new place, edited by a click on the title and slid into
 * place when the list changes. A press is kept in m_press; past a set distance beginRowDrag hands
 * the row frames to the coordinator m_drag, updateRowDrag feeds it pointer positions, and
 * endRowDrag commits, drops on the sidebar or cancels. A pull past the left edge continues as a
 * QDrag through the same state. While a drag or rearrangement runs, paintEvent draws the rows
 * itself at shifted places. For animation, holdPlaces must run before the rows change and
 * rearrange after.
 */
#include "Ostrel/Tasks/TaskRowList.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/RowDragCancellation.h"
#include "Ostrel/Design/RowDropGhostSlot.h"
#include "Ostrel/Design/RowTitle.h"
#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TaskRowDelegate.h"
#include "Ostrel/Tasks/TasksPageSpec.h"

#include <QtCore/QMimeData>
#include <QtGui/QCursor>
#include <QtGui/QDrag>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ostrel {

namespace {

// A press becomes a row drag only once the pointer is 12 points away from where it went down,
// measured straight; a shorter wobble is still a click that opens the task.
constexpr double kRowDragDistance = 12;
// Pulled more than this far left, out past the row's leading edge, the drag leaves the list.
constexpr double kSystemDragPull = 12;
// Within this band of the list's top or bottom edge a drag scrolls the list, faster nearer the
// edge, up to the most points per step.
constexpr double kEdgeBand = 24;
constexpr double kEdgeMostStep = 16;
constexpr int kEdgeStepMilliseconds = 25;

bool isTaskRow(const QListWidgetItem *item)
{
    return item && item->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task);
}

} // namespace

TaskRowList::TaskRowList(TasksPageModel *model, QWidget *parent) : FocusGuardedList(parent), m_model(model)
{
    m_ghost = new RowDropGhostSlot(12, 8, 2, viewport());
    m_edgeScroll = new QTimer(this);
    m_edgeScroll->setInterval(kEdgeStepMilliseconds);
    connect(m_edgeScroll, &QTimer::timeout, this, &TaskRowList::scrollTowardEdge);
    // One animation from 0 to 1 drives every moving, entering and leaving row; each row's place
    // and opacity are worked out from its progress at paint time, so nothing is stored per frame.
    m_motion = new QVariantAnimation(this);
    m_motion->setStartValue(0.0);
    m_motion->setEndValue(1.0);
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this] {
        viewport()->update();
        if (onRowsLaidOut)
            onRowsLaidOut();
    });
    // At the end the offsets, pictures and entering keys are dropped, so rows are drawn at their
    // laid-out places again.
    connect(m_motion, &QVariantAnimation::finished, this, [this] {
        m_startOffsets.clear();
        m_left.clear();
        m_entering.clear();
        viewport()->update();
        if (onRowsLaidOut)
            onRowsLaidOut();
    });
    connect(&m_drag, &RowDragCoordinator::changed, this, [this] {
        placeGhost();
        viewport()->update();
        // A header's button goes with its header as the rows make room.
        if (onRowsLaidOut)
            onRowsLaidOut();
    });
    // The program leaving the foreground ends an in-list drag: its release would come elsewhere.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A system drag is left alone here, since carrying a row to another program may well take
        // this one out of the foreground.
        if (state != Qt::ApplicationActive && m_rowDragging && !m_systemDragTaskID)
            cancelRowDrag();
    });
    // Escape gives an in-list drag up; a system drag has its own Escape. A press not yet a drag
    // is let go of silently: its release then does nothing.
    new RowDragCancellation(this, [this] {
        if (m_systemDragTaskID)
            return false;
        if (m_drag.cancelIfActive([this] { cancelRowDrag(); })) {
            m_pressCancelled = true;
            return true;
        }
        if (!m_press || m_rowDragging)
            return false;
        // With the press gone no drag can start from it, and the flag makes the move and release
        // handlers swallow the rest of the gesture until the next press clears it.
        m_press.reset();
        m_pressCancelled = true;
        return true;
    });
}

void TaskRowList::updateGeometries()
{
    FocusGuardedList::updateGeometries();
    // The frames stay as they were when the drag began, because the coordinator works out its
    // offsets from them while it runs. They are in content coordinates, so scrolling does not make
    // them stale.
    if (!m_drag.draggingID())
        recordFrames();
    if (onRowsLaidOut)
        onRowsLaidOut();
}

void TaskRowList::hideEvent(QHideEvent *event)
{
    // Hidden mid-drag (another section, a sign-out), the release never comes here: the drag ends.
    if (m_rowDragging && !m_systemDragTaskID)
        cancelRowDrag();
    FocusGuardedList::hideEvent(event);
}

const QString &TaskRowList::dragType()
{
    static const QString type = QStringLiteral("application/x-ostrel-task-reference");
    return type;
}

// Updates one item without a new layout of the whole list. While the flag is set dataChanged takes
// the cheap path, and a layout is scheduled afterwards only when the size hint differs, for
// example when a title wraps onto a second line. The fill has to do its work before it returns, as
// the flag is down again by then.
void TaskRowList::refreshItem(QListWidgetItem *item, const std::function<void()> &fill)
{
    const QModelIndex index = indexFromItem(item);
    const QSize before = sizeHintForIndex(index);
    m_keepingLayout = true;
    fill();
    m_keepingLayout = false;
    if (sizeHintForIndex(index) != before)
        scheduleDelayedItemsLayout();
}

QListWidgetItem *TaskRowList::taskItem(const QString &taskID) const
{
    for (int i = 0; i < count(); ++i) {
        if (isTaskRow(item(i)) && item(i)->data(TaskItemRole::task).toString() == taskID)
            return item(i);
    }
    return nullptr;
}

void TaskRowList::recordFrames()
{
    m_drag.liveFrames.clear();
    // Adding the scroll offset turns viewport places into content places: a row seen at y 40 in a
    // list scrolled by 100 is recorded at 140.
    const QPoint scrolled(horizontalOffset(), verticalOffset());
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem *it = item(i);
        // Headers, hidden rows and completed tasks get no frame. beginRowDrag looks for one, so
        // none of these can be dragged.
        if (!isTaskRow(it) || it->isHidden() || it->data(TaskRowDelegate::doneRole).toBool())
            continue;
        m_drag.liveFrames[it->data(TaskItemRole::task).toString()] = QRectF(visualItemRect(it).translated(scrolled));
    }
}

bool TaskRowList::showingToday() const
{
    const std::optional<TaskViewSelection> selection = m_model->selection();
    return selection && selection->kind == TaskViewSelection::Kind::today;
}

// An area that is not given contains nothing, so a list with no sidebar hook treats every point as
// outside the sidebar.
bool TaskRowList::contains(const std::optional<QRect> &area, const QPointF &screen) const
{
    return area && QRectF(*area).contains(screen);
}

TaskRowList::Pointer TaskRowList::pointerAt(QPointF viewportPos, QPointF global) const
{
    Pointer pointer;
    // Without a press the translation is zero. It is measured in global coordinates, so scrolling
    // the list under a still pointer does not change it, while contentY does follow the scroll
    // offset.
    pointer.translation = global - (m_press ? m_press->global : global);
    pointer.screen = global;
    pointer.contentY = viewportPos.y() + verticalOffset();
    return pointer;
}

void TaskRowList::mousePressEvent(QMouseEvent *event)
{
    // A drag whose release never came here (seen under X) ends before a new press.
    if (m_rowDragging && !m_systemDragTaskID)
        cancelRowDrag();
    m_press.reset();
    m_pressCancelled = false;
    // Offsets kept by an earlier drop that no rearrangement picked up would shift the rows of a
    // later, unrelated one, so a new press clears them.
    m_droppedOffsets.clear();
    QListWidgetItem *pressed = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : nullptr;
    // A press on the row's check box is the box's alone: it neither opens, drags nor picks rows;
    // its release toggles the box.
    m_pressOnBox = isTaskRow(pressed) && overCheckbox(pressed, event->position());
    // The toolkit's own press handling is skipped and m_press stays empty, so neither a selection
    // nor a row drag can come from this press.
    if (m_pressOnBox) {
        m_boxPressTaskID = pressed->data(TaskItemRole::task).toString();
        event->accept();
        return;
    }
    m_paddingPress = QPersistentModelIndex();
    if (isTaskRow(pressed)) {
        const QRect rect = visualItemRect(pressed);
        const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
        const bool onTitle = overTitle(pressed, event->position());
        // The press keeps the pointer's distance from the top of the row, which beginRowDrag uses
        // as the grab point. A press with Ctrl or Shift does not count as one on the title, so it
        // picks rows instead of starting an edit.
        m_press = Press{event->position().toPoint(), event->globalPosition(), pressed->data(TaskItemRole::task).toString(),
                        event->position().y() - rect.top(), plain && onTitle};
        // The padding press and the current row are recorded before the toolkit sees the event,
        // because its handling asks selectionCommand, which reads m_paddingPress, and then makes
        // the pressed row current.
        if (plain && !onTitle) {
            m_paddingPress = indexFromItem(pressed);
            m_currentBeforePress = currentIndex();
        }
    }
    QListWidget::mousePressEvent(event);
    if (m_press && m_press->onTitle && onTitlePressed)
        onTitlePressed(m_press->taskID);
}

QItemSelectionModel::SelectionFlags TaskRowList::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // The toolkit picks a row at the press; a padding press picks it at a release over it.
    if (m_paddingPress.isValid() && event) {
        if (event->type() == QEvent::MouseButtonPress && index == m_paddingPress)
            return QItemSelectionModel::NoUpdate;
        if (event->type() == QEvent::MouseButtonRelease)
            return index == m_paddingPress ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
    }
    // Modified clicks, title clicks and calls without an event keep the usual selection rules.
    return FocusGuardedList::selectionCommand(index, event);
}

void TaskRowList::endPaddingPress(bool clicked)
{
    if (!m_paddingPress.isValid())
        return;
    m_paddingPress = QPersistentModelIndex();
    // Qt makes the pressed row current even when the selection is left alone. A press that did not
    // end as a click therefore gets the earlier current row back, again without touching the
    // selection.
    if (!clicked && selectionModel())
        selectionModel()->setCurrentIndex(m_currentBeforePress, QItemSelectionModel::NoUpdate);
}

// The box answers 4 points beyond its edges on each side, so a box 16 points wide takes clicks
// over 24. Rows that are not checkable have no box.
bool TaskRowList::overCheckbox(const QListWidgetItem *item, const QPointF &at) const
{
    // The box the delegate answers clicks in.
    return (item->flags() & Qt::ItemIsUserCheckable)
        && TaskRowDelegate::checkboxRect(QRectF(visualItemRect(item)), item->data(TaskRowDelegate::rowDepthRole).toInt())
               .adjusted(-4, -4, 4, 4)
               .contains(at);
}

bool TaskRowList::overTitle(const QListWidgetItem *item, const QPointF &at) const
{
    const QModelIndex index = indexFromItem(item);
    QRectF title = TaskRowDelegate::titleRect(QRectF(visualItemRect(item)), item->data(TaskRowDelegate::rowDepthRole).toInt(),
                                              TaskRowDelegate::infoMarks(index));
    // Every line of a wrapped title is the title.
    title.setHeight(std::max(title.height(), TaskRowDelegate::titleTextHeight(item->data(TaskItemRole::title).toString(), title.width())));
    return title.contains(at);
}

void TaskRowList::editTitleAt(const QString &taskID, const QPoint &at)
{
    QListWidgetItem *row = taskItem(taskID);
    // The row may have gone, or may not be editable, by the time the click is released.
    if (!row || !(row->flags() & Qt::ItemIsEditable))
        return;
    editItem(row);
    // The editor is found by its place, as the visible title under the click with 4 points of
    // slack above and below. The click is then mapped into that editor, so the text cursor lands
    // at the clicked character.
    for (RowTitle *title : viewport()->findChildren<RowTitle *>()) {
        if (title->isVisible() && title->geometry().adjusted(0, -4, 0, 4).contains(at)) {
            title->setFocus(Qt::MouseFocusReason);
            title->setTextCursor(title->cursorForPosition(title->viewport()->mapFrom(viewport(), at)));
        }
    }
}

void TaskRowList::mouseMoveEvent(QMouseEvent *event)
{
    // The button is up but its release never came here: the drag is given up, nothing moves.
    if (m_rowDragging && !m_systemDragTaskID && !event->buttons().testFlag(Qt::LeftButton)) {
        cancelRowDrag();
        setState(NoState);
    }
    // Moves after a check box press or a cancelled press are swallowed while the button is held;
    // passed on, they would let the toolkit select rows along the way.
    if ((m_pressOnBox || m_pressCancelled) && event->buttons().testFlag(Qt::LeftButton)) {
        event->accept();
        return;
    }
    if (m_press && event->buttons().testFlag(Qt::LeftButton)) {
        const QPointF moved = event->position() - QPointF(m_press->at);
        if (!m_rowDragging) {
            // The distance is a straight line: 9 across and 7 down is about 11.4 and still a
            // click, 9 across and 8 down is about 12.04 and starts the drag.
            if (std::hypot(moved.x(), moved.y()) < kRowDragDistance) {
                event->accept();
                return;
            }
            if (leavesAsSystemDrag && leavesAsSystemDrag()) {
                // The view arms a drag on one move and starts it on the next: past the distance
                // it starts on this one.
                const bool armed = state() == DraggingState;
                QListWidget::mouseMoveEvent(event);
                // The second call is made just when the first one armed the drag. If the view was
                // armed already, the first call has run the whole drag and startDrag has cleared
                // m_press.
                if (m_press && !armed && state() == DraggingState)
                    QListWidget::mouseMoveEvent(event);
                return;
            }
            if (!beginRowDrag(*m_press)) {
                // A row that cannot be dragged here: the press stays a press, with no band of picks.
                event->accept();
                return;
            }
        }
        const Pointer pointer = pointerAt(event->position(), event->globalPosition());
        // This call blocks for as long as a system drag lasts. When it returns true the drag is
        // over and its state is cleared, so there is nothing left to update.
        if (!startSystemDrag(pointer)) {
            updateRowDrag(pointer);
            followEdge(event->position(), event->globalPosition(), std::nullopt);
        }
        event->accept();
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

void TaskRowList::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_rowDragging && event->button() == Qt::LeftButton) {
        // The toolkit does not get to see this release, so the padding press is dropped here; left
        // in place it would still steer selectionCommand later.
        m_paddingPress = QPersistentModelIndex();
        // A drag's release is no click: it opens nothing.
        updateRowDrag(pointerAt(event->position(), event->globalPosition()));
        endRowDrag();
        setState(NoState);
        event->accept();
        return;
    }
    // The flag and the task id are taken and cleared together. The box toggles only if the release
    // falls on the box of the same task, so sliding off it before letting go changes nothing.
    if (std::exchange(m_pressOnBox, false)) {
        const QString taskID = std::exchange(m_boxPressTaskID, QString());
        QListWidgetItem *released = itemAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && isTaskRow(released) && released->data(TaskItemRole::task).toString() == taskID
            && overCheckbox(released, event->position())) {
            const QModelIndex index = indexFromItem(released);
            QStyleOptionViewItem option;
            // The delegate tests the click against the option's rectangle, so the row's own
            // rectangle is filled in before the release is passed on to it.
            initViewItemOption(&option);
            option.rect = visualRect(index);
            itemDelegateForIndex(index)->editorEvent(event, model(), option, index);
        }
        event->accept();
        return;
    }
    // A press Escape let go of: its release is no click.
    if (std::exchange(m_pressCancelled, false) && event->button() == Qt::LeftButton) {
        endPaddingPress(false);
        m_press.reset();
        setState(NoState);
        event->accept();
        return;
    }
    // The press is taken out before the toolkit handles the release, so the title check below
    // works on this copy even if a handler run in between changes m_press.
    const std::optional<Press> press = std::exchange(m_press, std::nullopt);
    // A copy is compared afterwards while m_paddingPress itself stays set during the toolkit's
    // handling, because selectionCommand needs it to pick the row on release.
    const QPersistentModelIndex padding = m_paddingPress;
    QListWidget::mouseReleaseEvent(event);
    if (padding.isValid() && event->button() == Qt::LeftButton)
        endPaddingPress(indexAt(event->position().toPoint()) == padding);
    // The release of a plain click on a title: the title is edited where it was clicked.
    if (press && press->onTitle && event->button() == Qt::LeftButton) {
        QListWidgetItem *released = itemAt(event->position().toPoint());
        if (isTaskRow(released) && released->data(TaskItemRole::task).toString() == press->taskID)
            editTitleAt(press->taskID, event->position().toPoint());
    }
}

// Starts an in-list drag, or returns false when the model gives no start for the task, when rows
// are being picked, or when the row has no frame. The checks come before the coordinator and the
// model are told, so a refusal leaves no drag running.
bool TaskRowList::beginRowDrag(const Press &press)
{
    const std::optional<TaskRowMoves::RowDragStart> start = m_model->rowMoves().rowDragStart(press.taskID);
    if (!start || m_model->rowSelectionEngaged())
        return false;
    recordFrames();
    if (!m_drag.liveFrames.count(press.taskID))
        return false;
    m_rowDragging = true;
    m_screenLocation.reset();
    m_drag.begin(press.taskID, start->candidates, start->children, start->subtree, start->collapsed, start->nesting,
                 RowDragAnchor{RowDragAnchor::RowOffset{press.grabOffset}});
    m_model->rowMoves().setDraggedTaskID(press.taskID);
    return true;
}

// Places the drag for one pointer position. A position with no screen point counts as unknown: the
// preview goes, and with the stored location gone endRowDrag would cancel. Otherwise the
// coordinator is moved first, and then either the list shows a gap or a sidebar entry becomes the
// target, not both.
void TaskRowList::updateRowDrag(const Pointer &pointer)
{
    if (!m_drag.draggingID())
        return;
    TaskRowMoves &moves = m_model->rowMoves();
    if (!pointer.screen) {
        m_screenLocation.reset();
        m_drag.clearPreview();
        return;
    }
    const QPointF screen = *pointer.screen;
    m_screenLocation = screen;
    m_drag.translate(QSizeF(pointer.translation.x(), pointer.translation.y()), pointer.contentY);
    // A filter rules out a new order in the list, so no gap opens, but a drop on the sidebar stays
    // possible.
    const bool filtered = m_model->effectiveFilter().has_value();
    const auto preview = [&] {
        if (filtered)
            m_drag.clearPreview();
        else
            m_drag.refreshPreview();
    };
    // This holds only for positions the list's own drag events reported. Without that word, or
    // with false, the sidebar and the viewport are tested by geometry below.
    if (pointer.overList == true) {
        moves.setDropListID(std::nullopt);
        preview();
        return;
    }
    // Over the sidebar the entry under the pointer is the target; the list makes no room then.
    // Today sends nothing to the sidebar.
    if (!showingToday() && contains(sidebarBounds ? sidebarBounds() : std::nullopt, screen)) {
        const std::optional<std::int64_t> target = sidebarTargetAt ? sidebarTargetAt(screen.toPoint()) : std::nullopt;
        moves.setDropListID(target && moves.canDropTask(*target) ? target : std::nullopt);
        m_drag.clearPreview();
        return;
    }
    moves.setDropListID(std::nullopt);
    if (contains(QRect(viewport()->mapToGlobal(QPoint(0, 0)), viewport()->size()), screen))
        preview();
    else
        m_drag.clearPreview();
}

// Settles the drag by where the pointer was last seen: a sidebar entry that takes the task, else
// cancelled over the rest of the sidebar, else committed over the list, else cancelled.
void TaskRowList::endRowDrag()
{
    TaskRowMoves &moves = m_model->rowMoves();
    // Location and target are copied first, since ending the drag in a branch below clears both.
    const std::optional<QPointF> screen = m_screenLocation;
    const std::optional<std::int64_t> target = moves.dropListID();
    if (!screen) {
        cancelRowDrag();
    } else if (!showingToday() && target && m_drag.draggingID()
               && std::any_of(m_model->tasks().begin(), m_model->tasks().end(),
                              [&](const TaskOut &t) { return t.id == *m_drag.draggingID(); })) {
        m_drag.reset();
        // The drop ends the drag state before the move is sent.
        if (!moves.acceptTaskDrop(*target))
            moves.setDraggedTaskID(std::nullopt);
    } else if (contains(sidebarBounds ? sidebarBounds() : std::nullopt, *screen)) {
        cancelRowDrag();
    } else if (contains(QRect(viewport()->mapToGlobal(QPoint(0, 0)), viewport()->size()), *screen)) {
        commitRowDrag();
    } else {
        cancelRowDrag();
    }
    // The commit and sidebar branches leave these fields set, so they are cleared here for every
    // outcome. After a cancel this merely repeats the clearing.
    m_rowDragging = false;
    m_press.reset();
    m_screenLocation.reset();
    stopEdgeScroll();
    moves.setDropListID(std::nullopt);
    markOpenTask();
}

// Gives the drag up without moving anything. It clears everything a drag may have set, so it can
// be called from any stage of one and also after a commit, as startSystemDrag does. With m_press
// gone, the later release counts as no title click.
void TaskRowList::cancelRowDrag()
{
    stopEdgeScroll();
    m_drag.reset();
    m_rowDragging = false;
    m_press.reset();
    m_screenLocation.reset();
    // Ending the drag forgets the sidebar entry under it as well.
    m_model->rowMoves().setDraggedTaskID(std::nullopt);
    m_model->rowMoves().setDropListID(std::nullopt);
    markOpenTask();
}

void TaskRowList::commitRowDrag()
{
    // Task and slot are copied before the reset further down, which empties the coordinator.
    const std::optional<QString> dragged = m_drag.draggingID();
    const std::optional<RowDropSlot> slot = m_drag.slot();
    // The rows go on from where the drag left them drawn to where they land.
    m_droppedOffsets.clear();
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem *it = item(i);
        const QString id = isTaskRow(it) ? it->data(TaskItemRole::task).toString() : QString();
        // Headers shift up and down only, while task rows may also shift sideways. The offsets
        // wait in m_droppedOffsets, and the next holdPlaces adds them to the rows' places so that
        // the rearrangement starts from there.
        const QPointF offset = id.isEmpty() ? QPointF(0, headerDragOffset(it))
                                            : QPointF(m_drag.rowHorizontalOffset(id), m_drag.rowOffset(id));
        if (!offset.isNull())
            m_droppedOffsets.insert(motionKey(it), offset.toPoint());
    }
    m_drag.reset();
    stopEdgeScroll();
    // The drag ends before the drop's move runs, so the reads the move starts are shown.
    m_model->rowMoves().setDraggedTaskID(std::nullopt);
    m_model->rowMoves().setDropListID(std::nullopt);
    // Without a slot the drag just ends, and the rows keep their order.
    if (dragged && slot)
        m_model->rowMoves().dropRow(*dragged, *slot);
}

bool TaskRowList::startSystemDrag(const Pointer &pointer)
{
    // The pull must be more than 12 points to the left: a translation of -12 is not enough, -13
    // is. A system drag already running rules out a second one.
    if (m_systemDragTaskID || !m_drag.draggingID() || !m_press || !pointer.screen || !(pointer.translation.x() < -kSystemDragPull))
        return false;
    QListWidgetItem *row = taskItem(*m_drag.draggingID());
    if (!row)
        return false;
    const QRect rect = visualItemRect(row);
    // The pointer must also be left of the row's own edge, so a long leftward move that stays over
    // the row remains an in-list drag.
    if (!(viewport()->mapToGlobal(rect.topLeft()).x() > pointer.screen->x()))
        return false;
    const QString id = *m_drag.draggingID();
    // Set before the drag starts, as painting, the drag events and the cancel handlers all read it
    // to tell a system drag from an in-list one.
    m_systemDragTaskID = id;
    viewport()->update();
    auto *mime = new QMimeData;
    // The QDrag takes ownership of the mime data, and Qt disposes of the drag object after it has
    // run, so neither is deleted here.
    mime->setData(dragType(), id.toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // The task's title on a plate the row's size, laid over the row where the press went down.
    drag->setPixmap(QPixmap::fromImage(renderAppearanceImage(row->data(TaskItemRole::title).toString(), Environment::appearance(this),
                                                             rect.width(), rect.height())));
    drag->setHotSpot(m_press->at - rect.topLeft());
    // This blocks until the drag ends; dragMoveEvent and dropEvent arrive while it runs. A drop on
    // this list has therefore committed already, and the cancel below only clears what is left.
    drag->exec(Qt::MoveAction);
    // Dropped, refused or given up: the system drag ends the row's drag.
    m_systemDragTaskID.reset();
    cancelRowDrag();
    // The release went to the system drag, so the view has to be taken out of its dragging state
    // by hand.
    setState(NoState);
    return true;
}

bool TaskRowList::systemDropAcceptable() const
{
    return m_systemDragTaskID && m_drag.draggingID() && !m_model->effectiveFilter();
}

void TaskRowList::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering is accepted for a drag of ours, so the moves over the rows are heard.
    if (event->source() == this && event->mimeData()->hasFormat(dragType()) && m_model->rowMoves().draggedTaskID()) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TaskRowList::dragMoveEvent(QDragMoveEvent *event)
{
    if (!(event->source() == this && event->mimeData()->hasFormat(dragType()) && systemDropAcceptable())) {
        event->ignore();
        return;
    }
    // The system drag brings the pointer back over the list: the rows make room again.
    const QPointF global = viewport()->mapToGlobal(event->position());
    Pointer pointer = pointerAt(event->position(), global);
    pointer.overList = true;
    updateRowDrag(pointer);
    followEdge(event->position(), global, true);
    // The answer depends on the slot that updateRowDrag has just worked out: without a gap for the
    // row, the place is shown as refusing the drop.
    if (m_drag.slot()) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// Names a row across a change of the items, when indexes no longer match. Keys have to differ
// within the list, since two rows sharing one would overwrite each other's recorded place.
QString TaskRowList::motionKey(const QListWidgetItem *item)
{
    const QString identity = item->data(TaskItemRole::identity).toString();
    return identity.isEmpty() ? item->data(TaskItemRole::objectName).toString() : identity;
}

// Records where each visible row is drawn, to be called before the items change. The rows named as
// staying get no picture, because they will still be there to be painted.
void TaskRowList::holdPlaces(const QSet<QString> &staying)
{
    // A rearrangement still running goes on from where its rows are drawn now.
    QHash<QString, QRect> drawn;
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem *it = item(i);
        if (!it->isHidden())
            drawn.insert(motionKey(it), drawnRect(indexFromItem(it)));
    }
    for (const LeavingRow &row : leavingRows())
        drawn.insert(row.key, row.rect);
    m_held.clear();
    const QRect visible = viewport()->rect();
    const QPoint scrolled(horizontalOffset(), verticalOffset());
    const double dpr = viewport()->devicePixelRatioF();
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem *it = item(i);
        if (it->isHidden())
            continue;
        const QString key = motionKey(it);
        QRect rect = drawn.value(key);
        if (const auto dropped = m_droppedOffsets.constFind(key); dropped != m_droppedOffsets.cend())
            rect.translate(*dropped);
        // Places are kept in content coordinates, so scrolling between this call and rearrange
        // does not show up as movement.
        HeldRow held{rect.translated(scrolled), {}};
        // Only a row in sight can be seen leaving: only its look is kept.
        if (!staying.contains(key) && rect.intersects(visible) && !rect.isEmpty())
            held.look = leavingLook(i, rect.size(), dpr);
        m_held.insert(key, std::move(held));
    }
    m_droppedOffsets.clear();
    m_holding = true;
}

QImage TaskRowList::leavingLook(int row, const QSize &size, double dpr)
{
    QListWidgetItem *it = item(row);
    // The row leaves as the change left its task: a completed row fades out checked (the item
    // still holds what it showed before), its title drawn though an editor was over it.
    const QVariant before = it->data(TaskRowDelegate::doneRole);
    std::optional<bool> doneNow;
    if (isTaskRow(it))
        if (const std::optional<TaskOut> task = m_model->commands().loadedTask(it->data(TaskItemRole::task).toString()))
            doneNow = task->done;
    // The completed state is written into the item just for the picture and put back afterwards.
    // Model signals are blocked both times, so neither write causes a repaint or a layout.
    const bool recolour = doneNow && *doneNow != before.toBool();
    if (recolour) {
        const QSignalBlocker quiet(model());
        it->setData(TaskRowDelegate::doneRole, *doneNow);
    }
    auto *delegate = qobject_cast<TaskRowDelegate *>(itemDelegate());
    if (delegate)
        delegate->setDrawsEditedTitles(true);
    // The picture has device pixels: 300 by 40 points at a ratio of 2 gives 600 by 80. Setting the
    // ratio lets the painting below go on in points.
    QImage look((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    look.setDevicePixelRatio(dpr);
    look.fill(Qt::transparent);
    QPainter p(&look);
    paintRow(p, row, QRect(QPoint(0, 0), size), false);
    p.end();
    if (delegate)
        delegate->setDrawsEditedTitles(false);
    if (recolour) {
        const QSignalBlocker quiet(model());
        it->setData(TaskRowDelegate::doneRole, before);
    }
    return look;
}

// Animates from the places held by holdPlaces to the new ones, and does nothing unless that ran
// first. With reduced motion, a hidden list or no duration the rows simply appear in their new
// places.
void TaskRowList::rearrange(const Motion::Timing &timing)
{
    if (!std::exchange(m_holding, false))
        return;
    const QHash<QString, HeldRow> held = std::exchange(m_held, {});
    // Stopping an animation before its end does not emit finished, so what the last rearrangement
    // left is cleared here by hand.
    m_motion->stop();
    m_startOffsets.clear();
    m_left.clear();
    m_entering.clear();
    if (Motion::reduced(this) || !isVisible() || timing.milliseconds <= 0) {
        viewport()->update();
        return;
    }
    // The new places are known once the rows are laid out again.
    executeDelayedItemsLayout();
    const QPoint scrolled(horizontalOffset(), verticalOffset());
    QSet<QString> shown;
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem *it = item(i);
        if (it->isHidden())
            continue;
        const QString key = motionKey(it);
        shown.insert(key);
        const auto before = held.constFind(key);
        // A key that was not held belongs to a new row, which fades in at its place instead of
        // sliding.
        if (before == held.cend()) {
            m_entering.insert(key);
            continue;
        }
        // The offset points from the new place back to the old one: a row that was at y 100 and is
        // now at 140 gets -40, is drawn at 100 at first and slides down. Rows that did not move
        // are not stored.
        const QPoint from = before->rect.topLeft() - visualItemRect(it).translated(scrolled).topLeft();
        if (!from.isNull())
            m_startOffsets.insert(key, from);
    }
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        // Gone rows without a picture were out of sight or expected to stay, so they vanish
        // without a fade.
        if (!shown.contains(it.key()) && !it->look.isNull())
            m_left.push_back({it.key(), it->rect, it->look});
    }
    if (m_startOffsets.isEmpty() && m_left.empty() && m_entering.isEmpty())
        return;
    m_motion->setDuration(timing.milliseconds);
    m_motion->setEasingCurve(timing.curve);
    m_motion->start();
    viewport()->update();
}

double TaskRowList::rearrangeProgress() const
{
    // Some easing curves run past their end values; the clamp keeps opacities within 0 and 1 and
    // stops rows from overshooting their places.
    return rearranging() ? std::clamp(m_motion->currentValue().toDouble(), 0.0, 1.0) : 1.0;
}

// The place where a row is drawn now, which differs from its layout during a drag or a
// rearrangement. With an offset of -40 and progress at 0.25, three quarters remain and the row is
// drawn 30 points above its laid-out place.
QRect TaskRowList::drawnRect(const QModelIndex &index) const
{
    const QRect rect = visualRect(index);
    const QListWidgetItem *it = itemFromIndex(index);
    if (m_drag.draggingID() && it && !isTaskRow(it))
        return rect.translated(0, int(std::lround(headerDragOffset(it))));
    if (!rearranging() || m_startOffsets.isEmpty())
        return rect;
    const auto from = it ? m_startOffsets.constFind(motionKey(it)) : m_startOffsets.cend();
    if (from == m_startOffsets.cend())
        return rect;
    const double rest = 1 - rearrangeProgress();
    return rect.translated(int(std::lround(from->x() * rest)), int(std::lround(from->y() * rest)));
}

double TaskRowList::rowOpacity(const QModelIndex &index) const
{
    if (!rearranging() || m_entering.isEmpty())
        return 1;
    const QListWidgetItem *it = itemFromIndex(index);
    return it && m_entering.contains(motionKey(it)) ? rearrangeProgress() : 1;
}

std::vector<TaskRowList::LeavingRow> TaskRowList::leavingRows() const
{
    std::vector<LeavingRow> rows;
    if (!rearranging())
        return rows;
    const QPoint scrolled(horizontalOffset(), verticalOffset());
    // The rows come in the order of m_left, which paintRearranging relies on when it takes each
    // picture by the same index.
    for (const Left &left : m_left)
        rows.push_back({left.key, left.rect.translated(-scrolled), 1 - rearrangeProgress()});
    return rows;
}

void TaskRowList::paintRearranging()
{
    QPainter painter(viewport());
    const QRect visible = viewport()->rect();
    // Leaving rows are painted first, so the rows that move into their places slide over the
    // fading pictures.
    const std::vector<LeavingRow> leaving = leavingRows();
    for (std::size_t i = 0; i < leaving.size(); ++i) {
        if (!leaving[i].rect.intersects(visible))
            continue;
        painter.save();
        painter.setOpacity(leaving[i].opacity);
        painter.drawImage(leaving[i].rect.topLeft(), m_left[i].look);
        painter.restore();
    }
    for (int i = 0; i < count(); ++i) {
        if (item(i)->isHidden())
            continue;
        const QRect rect = drawnRect(indexFromItem(item(i)));
        if (rect.intersects(visible))
            paintRow(painter, i, rect, false);
    }
}

// Follows the pointer of a system drag while it is outside the list, so that sidebar entries can
// become targets. No point means the pointer's place is unknown, and the gap and target handling
// treat it that way.
void TaskRowList::followSystemDrag(std::optional<QPoint> global)
{
    if (!m_systemDragTaskID)
        return;
    if (!global) {
        updateRowDrag(Pointer{});
        return;
    }
    Pointer pointer = pointerAt(QPointF(viewport()->mapFromGlobal(*global)), QPointF(*global));
    pointer.overList = false;
    updateRowDrag(pointer);
}

void TaskRowList::dragLeaveEvent(QDragLeaveEvent *)
{
    stopEdgeScroll();
    if (m_systemDragTaskID)
        updateRowDrag(Pointer{});
}

void TaskRowList::dropEvent(QDropEvent *event)
{
    // The slot is asked for again at the drop, so a drop with no open gap is refused. The commit
    // runs inside the blocking call in startSystemDrag, which clears the rest of the drag
    // afterwards.
    if (event->source() == this && event->mimeData()->hasFormat(dragType()) && systemDropAcceptable() && m_drag.slot()) {
        commitRowDrag();
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// Negative steps scroll up, positive ones down, and outside the viewport there is none. At y 12
// half of the 24-point band is left, giving -8; at y 23 the result rounds out to -1, so the band
// has no dead zone; at y 0 it is the full -16.
double TaskRowList::edgeStep(double viewportY) const
{
    const double height = viewport()->height();
    if (viewportY < 0 || viewportY > height)
        return 0;
    if (viewportY < kEdgeBand)
        return -std::ceil((kEdgeBand - viewportY) / kEdgeBand * kEdgeMostStep);
    if (viewportY > height - kEdgeBand)
        return std::ceil((viewportY - (height - kEdgeBand)) / kEdgeBand * kEdgeMostStep);
    return 0;
}

void TaskRowList::followEdge(QPointF viewportPos, QPointF global, std::optional<bool> overList)
{
    m_edgePointer = EdgePointer{viewportPos, global, overList};
    if (m_drag.draggingID() && edgeStep(viewportPos.y()) != 0 && QRectF(viewport()->rect()).contains(viewportPos)) {
        // A running timer is not started again, since a restart at each move would put off the
        // next step for as long as the pointer keeps moving.
        if (!m_edgeScroll->isActive())
            m_edgeScroll->start();
    } else {
        m_edgeScroll->stop();
    }
}

void TaskRowList::scrollTowardEdge()
{
    if (!m_edgePointer || !m_drag.draggingID()) {
        stopEdgeScroll();
        return;
    }
    const double step = edgeStep(m_edgePointer->viewportPos.y());
    QScrollBar *bar = verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + int(step));
    // At either end of the list the bar does not move, and then nothing changes under the pointer.
    // The timer keeps running until the pointer leaves the band or the drag ends.
    if (step == 0 || bar->value() == before)
        return;
    // The pointer stands still while the rows pass under it, so the content position is worked out
    // again from the new scroll offset and the gap follows.
    Pointer pointer = pointerAt(m_edgePointer->viewportPos, m_edgePointer->global);
    pointer.overList = m_edgePointer->overList;
    updateRowDrag(pointer);
}

void TaskRowList::stopEdgeScroll()
{
    m_edgeScroll->stop();
    m_edgePointer.reset();
}

void TaskRowList::placeGhost()
{
    std::optional<RowDropGhost> ghost = m_drag.draggingID() ? m_drag.ghost() : std::nullopt;
    // The coordinator gives the ghost in content coordinates, while the slot widget sits in the
    // viewport, so the scroll offset is taken off.
    if (ghost)
        ghost->y -= verticalOffset();
    m_ghost->setGhost(ghost);
}

void TaskRowList::paintEvent(QPaintEvent *event)
{
    // The drag comes first: when one begins during a rearrangement, the rows are drawn at the
    // drag's offsets.
    if (m_drag.draggingID()) {
        paintDragged();
        return;
    }
    if (rearranging()) {
        paintRearranging();
        return;
    }
    QListWidget::paintEvent(event);
}

// Paints one row with its delegate at a rectangle of the caller's choice, on the viewport or into
// an image. Selection and the disabled state have to be added by hand, as the view's own painting,
// which normally fills them in, is bypassed.
void TaskRowList::paintRow(QPainter &p, int i, const QRect &rect, bool ringed) const
{
    const QModelIndex index = indexFromItem(item(i));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = rect;
    if (selectionModel() && selectionModel()->isSelected(index))
        option.state |= QStyle::State_Selected;
    if (!(model()->flags(index) & Qt::ItemIsEnabled))
        option.state &= ~QStyle::State_Enabled;
    itemDelegateForIndex(index)->paint(&p, option, index);
    if (ringed) {
        // The new parent's pill outlined in the accent colour.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppPrimaryColor::shared().pairColor().withAlpha(0.55).resolve(Environment::appearance(this)), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(TaskRowDelegate::dropOutlineRect(QRectF(rect), item(i)->data(TaskItemRole::depth).toInt()), 9, 9);
        p.restore();
    }
}

double TaskRowList::headerDragOffset(const QListWidgetItem *it) const
{
    if (isTaskRow(it) || m_systemDragTaskID)
        return 0;
    // The header's top goes in as a content position, the space the row frames were recorded in.
    return m_drag.passiveRowOffset(visualItemRect(it).top() + verticalOffset());
}

// The rows at the coordinator's offsets, the dragged block of the captured and main rows over the
// others, and the row the dragged one would nest under outlined. A dragged row is lifted: on the
// text background, with a shadow below it, the whole at 0.9 opacity; during the system drag it
// stays in place at 0.35 with no shadow.
void TaskRowList::paintDragged()
{
    QPainter painter(viewport());
    const QRect visible = viewport()->rect();
    const std::optional<RowDropSlot> &slot = m_drag.slot();
    const double dpr = viewport()->devicePixelRatioF();
    const auto paintRow = [&](QPainter &p, int i, const QRect &rect) {
        this->paintRow(p, i, rect,
                       slot && slot->ring && isTaskRow(item(i)) && slot->parentID == item(i)->data(TaskItemRole::task).toString());
    };
    const auto paintResting = [&](int i, const QPointF &offset) {
        const QRect rect = visualRect(indexFromItem(item(i))).translated(offset.toPoint());
        if (rect.intersects(visible))
            paintRow(painter, i, rect);
    };
    const auto paintLifted = [&](int i, const QPointF &offset) {
        const QRect rect = visualRect(indexFromItem(item(i))).translated(offset.toPoint());
        // The layer reaches past the row by the shadow's radius, with 3 more points at the bottom
        // because the shadow is shifted down by 3. A row just out of sight may therefore still be
        // drawn for its shadow.
        const QRect reach = rect.adjusted(-kLiftShadowRadius, -kLiftShadowRadius, kLiftShadowRadius, kLiftShadowRadius + 3);
        if (!reach.intersects(visible) || rect.isEmpty())
            return;
        // Shadow and row are drawn into one layer and faded together. Fading them one by one would
        // let the shadow show through the row.
        QImage layer((QSizeF(reach.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::transparent);
        const int depth = item(i)->data(TaskItemRole::depth).toInt();
        // The shadow's body starts at the row's indentation: a row at depth 2 casts it from two
        // indent steps in. A negative depth counts as 0.
        const QRect body = rect.adjusted(int(TaskRowDelegate::indentPerLevel() * std::max(0, depth)), 0, 0, 0);
        QPainter lp(&layer);
        lp.translate(-reach.topLeft());
        if (!m_systemDragTaskID)
            lp.drawImage(QPointF(reach.topLeft()), liftShadow(reach.size(), body.translated(-reach.topLeft()), dpr));
        auto *delegate = dynamic_cast<TaskRowDelegate *>(itemDelegateForIndex(indexFromItem(item(i))));
        // The delegate also paints the resting rows, so the dragged look is switched off again
        // right after this row.
        if (delegate)
            delegate->setPaintsDragged(true);
        paintRow(lp, i, rect);
        if (delegate)
            delegate->setPaintsDragged(false);
        lp.end();
        painter.save();
        painter.setOpacity(m_systemDragTaskID ? 0.35 : 0.9);
        painter.drawImage(QPointF(reach.topLeft()), layer);
        painter.restore();
    };
    const auto draggedID = [&](int i) {
        const QString id = isTaskRow(item(i)) ? item(i)->data(TaskItemRole::task).toString() : QString();
        // An empty id means that the row is not part of the dragged block, which is the dragged
        // task and its subtree.
        return !id.isEmpty() && (m_drag.draggingID() == id || m_drag.subtree().count(id)) ? id : QString();
    };
    // During the system drag the dragged rows stay where they were; the drag's picture moves.
    const auto draggedOffset = [&](const QString &id) {
        return m_systemDragTaskID ? QPointF() : QPointF(m_drag.rowHorizontalOffset(id), m_drag.rowOffset(id));
    };
    std::vector<int> lifted;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->isHidden())
            continue;
        if (const QString id = draggedID(i); !id.isEmpty()) {
            // Rows with this role are put off to a second pass, so they end up above everything.
            // Other dragged rows are painted in list order, and later rows may cover them.
            if (item(i)->data(TaskItemRole::lifts).toBool())
                lifted.push_back(i);
            else
                paintLifted(i, draggedOffset(id));
            continue;
        }
        const QString id = isTaskRow(item(i)) ? item(i)->data(TaskItemRole::task).toString() : QString();
        // A section's header moves with the rows around it, so that it never covers one.
        paintResting(i, QPointF(0, id.isEmpty() ? headerDragOffset(item(i)) : m_drag.rowOffset(id)));
    }
    for (const int i : lifted)
        paintLifted(i, draggedOffset(draggedID(i)));
}

// The lifted row's shadow: black at 0.28 under its body, 3 points down, blurred with a radius of
// 6 points (a Gaussian of half that spread; a rectangle's blur is the product of two edges).
QImage TaskRowList::liftShadow(const QSize &size, const QRect &body, double dpr) const
{
    // The last shadow is kept under a key of everything that shapes it: size, body and pixel
    // ratio. It is recomputed only when one of these changes, not at each repaint of a drag.
    const QString key = QStringLiteral("%1x%2|%3,%4,%5x%6|%7")
                            .arg(size.width()).arg(size.height()).arg(body.x()).arg(body.y()).arg(body.width()).arg(body.height()).arg(dpr);
    if (key == m_liftShadowKey)
        return m_liftShadow;
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    const double sigma = kLiftShadowRadius / 2.0;
    const QRectF shadow = QRectF(body).translated(0, 3);
    // The share of the blurred strip at one position: close to 1 well inside, about 0.5 at an edge
    // and falling to 0 outside.
    const auto edge = [sigma](double at, double from, double to) {
        return 0.5 * (std::erf((at - from) / (std::sqrt(2.0) * sigma)) - std::erf((at - to) / (std::sqrt(2.0) * sigma)));
    };
    // One array per axis is enough, as a pixel's strength is the product of its column and row
    // values. The costly error function runs once per column and row, not once per pixel.
    std::vector<double> across(std::size_t(pixels.width())), down(std::size_t(pixels.height()));
    for (int x = 0; x < pixels.width(); ++x)
        across[std::size_t(x)] = edge((x + 0.5) / dpr, shadow.left(), shadow.right() + 1);
    for (int y = 0; y < pixels.height(); ++y)
        down[std::size_t(y)] = edge((y + 0.5) / dpr, shadow.top(), shadow.bottom() + 1);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Black needs no premultiplying, as its colour channels are 0 at any alpha. The alpha
        // reaches 71 at most, 255 times 0.28 rounded.
        for (int x = 0; x < pixels.width(); ++x)
            line[x] = qRgba(0, 0, 0, int(std::lround(255 * 0.28 * across[std::size_t(x)] * down[std::size_t(y)])));
    }
    image.setDevicePixelRatio(dpr);
    m_liftShadow = image;
    m_liftShadowKey = key;
    return m_liftShadow;
}

void TaskRowList::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // The list view's own handler would schedule a full layout at each change. For a single item
    // refreshed through refreshItem the base handler is called instead, which repaints it and
    // leaves the layout alone.
    if (m_keepingLayout && topLeft == bottomRight) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    QListWidget::dataChanged(topLeft, bottomRight, roles);
}

void TaskRowList::markOpenTask()
{
    // While rows are being picked the selection belongs to the user, so it is not reset to the
    // open task.
    if (m_model->rowSelectionEngaged())
        return;
    const std::optional<QString> open = m_model->selectedTaskID();
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem *row = this->item(i);
        const bool isOpen = open && row->data(TaskItemRole::task).toString() == *open;
        // Only rows whose state differs are touched, so a call that changes nothing sends out no
        // selection signals.
        if (row->isSelected() != isOpen)
            row->setSelected(isOpen);
    }
}

// Beside the week: the row leaves the list at once as a system drag, which the calendar takes.
void TaskRowList::startDrag(Qt::DropActions)
{
    QListWidgetItem *item = currentItem();
    if (!isTaskRow(item) || m_model->isSearching())
        return;
    const QString id = item->data(TaskItemRole::task).toString();
    auto *mime = new QMimeData;
    mime->setData(dragType(), id.toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QRect rect = visualItemRect(item);
    drag->setPixmap(QPixmap::fromImage(renderAppearanceImage(item->data(TaskItemRole::title).toString(),
                                                             Environment::appearance(this), rect.width(), rect.height())));
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
    // Set before the blocking call, so the model knows the dragged task for as long as the drag
    // runs. The coordinator is not started, so the rows of this list make no room.
    m_model->rowMoves().setDraggedTaskID(id);
    drag->exec(Qt::MoveAction);
    // Dropped, refused or cancelled with Escape: the drag state ends either way.
    m_model->rowMoves().setDraggedTaskID(std::nullopt);
    m_press.reset();
    markOpenTask();
}

} // namespace ostrel
