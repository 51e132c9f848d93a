#include "Ostrel/Tasks/TaskRowList.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/Environment.h"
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

bool isTaskRow(const QListWidgetItem *item)
{
    return item && item->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task);
}

} // namespace

TaskRowList::TaskRowList(TasksPageModel *model, QWidget *parent) : FocusGuardedList(parent), m_model(model)
{
    m_ghost = new RowDropGhostSlot(12, 8, 2, viewport());
    connect(&m_drag, &RowDragCoordinator::changed, this, [this] {
        placeGhost();
        viewport()->update();
    });
    // The program leaving the foreground ends an in-list drag: its release would come elsewhere.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && m_rowDragging && !m_systemDragTaskID)
            cancelRowDrag();
    });
    // Escape gives an in-list drag up; a system drag has its own Escape.
    new RowDragCancellation(this, [this] {
        return !m_systemDragTaskID && m_drag.cancelIfActive([this] { cancelRowDrag(); });
    });
}

void TaskRowList::updateGeometries()
{
    FocusGuardedList::updateGeometries();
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
    const QPoint scrolled(horizontalOffset(), verticalOffset());
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem *it = item(i);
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

bool TaskRowList::contains(const std::optional<QRect> &area, const QPointF &screen) const
{
    return area && QRectF(*area).contains(screen);
}

TaskRowList::Pointer TaskRowList::pointerAt(QPointF viewportPos, QPointF global) const
{
    Pointer pointer;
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
    QListWidgetItem *pressed = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : nullptr;
    if (isTaskRow(pressed)) {
        const QRect rect = visualItemRect(pressed);
        m_press = Press{event->position().toPoint(), event->globalPosition(), pressed->data(TaskItemRole::task).toString(),
                        event->position().y() - rect.top(),
                        !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) && overTitle(pressed, event->position())};
    }
    QListWidget::mousePressEvent(event);
    if (m_press && m_press->onTitle && onTitlePressed)
        onTitlePressed(m_press->taskID);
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
    if (!row || !(row->flags() & Qt::ItemIsEditable))
        return;
    editItem(row);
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
    if (m_press && event->buttons().testFlag(Qt::LeftButton)) {
        const QPointF moved = event->position() - QPointF(m_press->at);
        if (!m_rowDragging) {
            if (std::hypot(moved.x(), moved.y()) < kRowDragDistance) {
                event->accept();
                return;
            }
            if (leavesAsSystemDrag && leavesAsSystemDrag()) {
                // The view arms a drag on one move and starts it on the next: past the distance
                // it starts on this one.
                const bool armed = state() == DraggingState;
                QListWidget::mouseMoveEvent(event);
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
        if (!startSystemDrag(pointer))
            updateRowDrag(pointer);
        event->accept();
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

void TaskRowList::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_rowDragging && event->button() == Qt::LeftButton) {
        // A drag's release is no click: it opens nothing.
        updateRowDrag(pointerAt(event->position(), event->globalPosition()));
        endRowDrag();
        setState(NoState);
        event->accept();
        return;
    }
    const std::optional<Press> press = std::exchange(m_press, std::nullopt);
    QListWidget::mouseReleaseEvent(event);
    // The release of a plain click on a title: the title is edited where it was clicked.
    if (press && press->onTitle && event->button() == Qt::LeftButton) {
        QListWidgetItem *released = itemAt(event->position().toPoint());
        if (isTaskRow(released) && released->data(TaskItemRole::task).toString() == press->taskID)
            editTitleAt(press->taskID, event->position().toPoint());
    }
}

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
    const bool filtered = m_model->effectiveFilter().has_value();
    const auto preview = [&] {
        if (filtered)
            m_drag.clearPreview();
        else
            m_drag.refreshPreview();
    };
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

void TaskRowList::endRowDrag()
{
    TaskRowMoves &moves = m_model->rowMoves();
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
    m_rowDragging = false;
    m_press.reset();
    m_screenLocation.reset();
    moves.setDropListID(std::nullopt);
    markOpenTask();
}

void TaskRowList::cancelRowDrag()
{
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
    const std::optional<QString> dragged = m_drag.draggingID();
    const std::optional<RowDropSlot> slot = m_drag.slot();
    m_drag.reset();
    // The drag ends before the drop's move runs, so the reads the move starts are shown.
    m_model->rowMoves().setDraggedTaskID(std::nullopt);
    m_model->rowMoves().setDropListID(std::nullopt);
    if (dragged && slot)
        m_model->rowMoves().dropRow(*dragged, *slot);
}

bool TaskRowList::startSystemDrag(const Pointer &pointer)
{
    if (m_systemDragTaskID || !m_drag.draggingID() || !m_press || !pointer.screen || !(pointer.translation.x() < -kSystemDragPull))
        return false;
    QListWidgetItem *row = taskItem(*m_drag.draggingID());
    if (!row)
        return false;
    const QRect rect = visualItemRect(row);
    if (!(viewport()->mapToGlobal(rect.topLeft()).x() > pointer.screen->x()))
        return false;
    const QString id = *m_drag.draggingID();
    m_systemDragTaskID = id;
    viewport()->update();
    auto *mime = new QMimeData;
    mime->setData(dragType(), id.toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // The task's title on a plate the row's size, laid over the row where the press went down.
    drag->setPixmap(QPixmap::fromImage(renderAppearanceImage(row->data(TaskItemRole::title).toString(), Environment::appearance(this),
                                                             rect.width(), rect.height())));
    drag->setHotSpot(m_press->at - rect.topLeft());
    drag->exec(Qt::MoveAction);
    // Dropped, refused or given up: the system drag ends the row's drag.
    m_systemDragTaskID.reset();
    cancelRowDrag();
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
    if (m_drag.slot()) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TaskRowList::dragLeaveEvent(QDragLeaveEvent *)
{
    if (m_systemDragTaskID)
        updateRowDrag(Pointer{});
}

void TaskRowList::dropEvent(QDropEvent *event)
{
    if (event->source() == this && event->mimeData()->hasFormat(dragType()) && systemDropAcceptable() && m_drag.slot()) {
        commitRowDrag();
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TaskRowList::placeGhost()
{
    std::optional<RowDropGhost> ghost = m_drag.draggingID() ? m_drag.ghost() : std::nullopt;
    if (ghost)
        ghost->y -= verticalOffset();
    m_ghost->setGhost(ghost);
}

void TaskRowList::paintEvent(QPaintEvent *event)
{
    if (m_drag.draggingID()) {
        paintDragged();
        return;
    }
    QListWidget::paintEvent(event);
}

// The rows at the coordinator's offsets, the dragged block over the others, and the row the
// dragged one would nest under outlined.
void TaskRowList::paintDragged()
{
    QPainter painter(viewport());
    const QRect visible = viewport()->rect();
    const std::optional<RowDropSlot> &slot = m_drag.slot();
    const auto paintRow = [&](int i, const QPointF &offset) {
        const QModelIndex index = indexFromItem(item(i));
        const QRect rect = visualRect(index).translated(offset.toPoint());
        if (!rect.intersects(visible))
            return;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = rect;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (!(model()->flags(index) & Qt::ItemIsEnabled))
            option.state &= ~QStyle::State_Enabled;
        itemDelegateForIndex(index)->paint(&painter, option, index);
        if (slot && slot->ring && isTaskRow(item(i)) && slot->parentID == item(i)->data(TaskItemRole::task).toString()) {
            // The new parent's pill outlined in the accent colour.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(AppPrimaryColor::shared().pairColor().withAlpha(0.55).resolve(Environment::appearance(this)), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(TaskRowDelegate::dropOutlineRect(QRectF(rect), item(i)->data(TaskItemRole::depth).toInt()), 9, 9);
            painter.restore();
        }
    };
    std::vector<int> lifted;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->isHidden())
            continue;
        const QString id = isTaskRow(item(i)) ? item(i)->data(TaskItemRole::task).toString() : QString();
        const bool dragged = !id.isEmpty() && (m_drag.draggingID() == id || m_drag.subtree().count(id));
        if (dragged) {
            lifted.push_back(i);
            continue;
        }
        paintRow(i, QPointF(0, id.isEmpty() ? 0 : m_drag.rowOffset(id)));
    }
    // During the system drag the dragged rows stay where they were; the drag's picture moves.
    for (const int i : lifted) {
        const QString id = item(i)->data(TaskItemRole::task).toString();
        paintRow(i, m_systemDragTaskID ? QPointF() : QPointF(m_drag.rowHorizontalOffset(id), m_drag.rowOffset(id)));
    }
}

void TaskRowList::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (m_keepingLayout && topLeft == bottomRight) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    QListWidget::dataChanged(topLeft, bottomRight, roles);
}

void TaskRowList::markOpenTask()
{
    if (m_model->rowSelectionEngaged())
        return;
    const std::optional<QString> open = m_model->selectedTaskID();
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem *row = this->item(i);
        const bool isOpen = open && row->data(TaskItemRole::task).toString() == *open;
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
    m_model->rowMoves().setDraggedTaskID(id);
    drag->exec(Qt::MoveAction);
    // Dropped, refused or cancelled with Escape: the drag state ends either way.
    m_model->rowMoves().setDraggedTaskID(std::nullopt);
    m_press.reset();
    markOpenTask();
}

} // namespace ostrel
