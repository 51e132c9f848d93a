#include "Ostrel/Tasks/TaskRowList.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/RowTitle.h"
#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TaskRowDelegate.h"
#include "Ostrel/Tasks/TasksPageSpec.h"

#include <QtCore/QMimeData>
#include <QtGui/QCursor>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// A press becomes a row drag only once the pointer is 12 points away from where it went down,
// measured straight; a shorter wobble is still a click that opens the task.
constexpr double kRowDragDistance = 12;

} // namespace

TaskRowList::TaskRowList(TasksPageModel *model, QWidget *parent) : FocusGuardedList(parent), m_model(model) {}

void TaskRowList::updateGeometries()
{
    FocusGuardedList::updateGeometries();
    if (onRowsLaidOut)
        onRowsLaidOut();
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

void TaskRowList::mousePressEvent(QMouseEvent *event)
{
    m_pressAt = event->button() == Qt::LeftButton ? std::optional<QPointF>(event->position()) : std::nullopt;
    QListWidget::mousePressEvent(event);
}

void TaskRowList::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressAt && event->buttons().testFlag(Qt::LeftButton)) {
        const QPointF moved = event->position() - *m_pressAt;
        if (std::hypot(moved.x(), moved.y()) < kRowDragDistance) {
            event->accept();
            return;
        }
    }
    // The view arms a drag on one move and starts it on the next: past the distance it
    // starts on this one.
    const bool armed = state() == DraggingState;
    QListWidget::mouseMoveEvent(event);
    if (m_pressAt && !armed && state() == DraggingState)
        QListWidget::mouseMoveEvent(event);
}

void TaskRowList::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressAt.reset();
    QListWidget::mouseReleaseEvent(event);
}

std::optional<TaskRowList::DropPlace> TaskRowList::dropPlace(const QDropEvent *event) const
{
    if (event->source() != this || !event->mimeData()->hasFormat(dragType()) || !m_model->rowMoves().draggedTaskID()
        || !m_model->rowMoves().acceptsRowDrops())
        return std::nullopt;
    const QPoint at = event->position().toPoint();
    QListWidgetItem *item = itemAt(at);
    if (!item || item->data(TaskItemRole::kind).toInt() != int(TaskColumnRow::Kind::task))
        return std::nullopt;
    const QString target = item->data(TaskItemRole::task).toString();
    if (target == *m_model->rowMoves().draggedTaskID())
        return std::nullopt;
    const QRect rect = visualItemRect(item);
    if (at.y() < rect.center().y())
        return std::make_pair(target, TasksPageModel::RowDropPlace::before);
    // The lower half nests when the row's children show below it, or when the pointer is
    // pushed to the right.
    const int depth = item->data(TaskItemRole::depth).toInt();
    QListWidgetItem *next = this->item(row(item) + 1);
    const bool childrenShown = next && next->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task)
        && next->data(TaskItemRole::depth).toInt() > depth;
    const bool pushedRight = at.x() - rect.left() > rect.width() * 3 / 5;
    return std::make_pair(target, childrenShown || pushedRight ? TasksPageModel::RowDropPlace::inside
                                                               : TasksPageModel::RowDropPlace::after);
}

void TaskRowList::showDropPlace(const std::optional<TaskRowList::DropPlace> &place)
{
    if (place == m_dropPlace)
        return;
    m_dropPlace = place;
    m_room = roomFor(place);
    viewport()->update();
}

// Before or after a row, the rows make room for the dragged one; nesting only outlines the
// new parent.
std::optional<TaskRowRoom> TaskRowList::roomFor(const std::optional<TaskRowList::DropPlace> &place) const
{
    if (!place || place->second == TasksPageModel::RowDropPlace::inside || !m_model->rowMoves().draggedTaskID())
        return std::nullopt;
    std::vector<TaskRowRoom::Row> rows;
    rows.reserve(std::size_t(count()));
    int target = -1;
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem *it = item(i);
        const bool task = it->data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::task);
        const QRect rect = visualItemRect(it);
        rows.push_back({task ? it->data(TaskItemRole::task).toString() : QString(), it->data(TaskItemRole::depth).toInt(), rect.top(), rect.height()});
        if (task && rows.back().taskID == place->first)
            target = i;
    }
    if (target < 0)
        return std::nullopt;
    const int insertAt = place->second == TasksPageModel::RowDropPlace::before ? target : target + 1;
    return TaskRowRoom::make(rows, *m_model->rowMoves().draggedTaskID(), insertAt);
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
    const auto place = dropPlace(event);
    showDropPlace(place);
    if (place) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TaskRowList::dragLeaveEvent(QDragLeaveEvent *)
{
    showDropPlace(std::nullopt);
}

void TaskRowList::dropEvent(QDropEvent *event)
{
    const auto place = dropPlace(event);
    showDropPlace(std::nullopt);
    // The drag ends before the drop's move runs, so the reads the move starts are shown.
    const std::optional<QString> dragged = m_model->rowMoves().draggedTaskID();
    m_model->rowMoves().setDraggedTaskID(std::nullopt);
    if (place && dragged && m_model->rowMoves().dropTaskOnRow(*dragged, place->first, place->second)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TaskRowList::paintEvent(QPaintEvent *event)
{
    if (m_room) {
        paintWithRoom(*m_room);
        return;
    }
    QListWidget::paintEvent(event);
    if (!m_dropPlace)
        return;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->data(TaskItemRole::task).toString() != m_dropPlace->first)
            continue;
        const QRect rect = visualItemRect(item(i));
        QPainter painter(viewport());
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        switch (m_dropPlace->second) {
        case TasksPageModel::RowDropPlace::before: painter.drawLine(rect.topLeft(), rect.topRight()); break;
        case TasksPageModel::RowDropPlace::after: painter.drawLine(rect.bottomLeft(), rect.bottomRight()); break;
        case TasksPageModel::RowDropPlace::inside: {
            // The row's pill outlined in the accent colour.
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(AppPrimaryColor::shared().pairColor().withAlpha(0.55).resolve(Environment::appearance(this)), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(TaskRowDelegate::dropOutlineRect(QRectF(rect), item(i)->data(TaskItemRole::depth).toInt()), 9, 9);
            break;
        }
        }
        break;
    }
}

// The rows at their offsets, the dragged block lifted out and an empty slot where it lands.
void TaskRowList::paintWithRoom(const TaskRowRoom &room)
{
    QPainter painter(viewport());
    const QRect visible = viewport()->rect();
    for (int i = 0; i < count() && std::size_t(i) < room.offsets.size(); ++i) {
        if (room.lifted[std::size_t(i)])
            continue;
        const QModelIndex index = indexFromItem(item(i));
        const QRect rect = visualRect(index).translated(0, room.offsets[std::size_t(i)]);
        if (!rect.intersects(visible))
            continue;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = rect;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (!(model()->flags(index) & Qt::ItemIsEnabled))
            option.state &= ~QStyle::State_Enabled;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
    const QRect slot(visible.left() + 4, room.slotTop + 2, visible.width() - 8, std::max(0, room.slotHeight - 4));
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(0.12);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(slot, 6, 6);
}

void TaskRowList::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (m_keepingLayout && topLeft == bottomRight) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    QListWidget::dataChanged(topLeft, bottomRight, roles);
}

void TaskRowList::startDrag(Qt::DropActions)
{
    QListWidgetItem *item = currentItem();
    if (!item || item->data(TaskItemRole::kind).toInt() != int(TaskColumnRow::Kind::task) || m_model->isSearching())
        return;
    const QString id = item->data(TaskItemRole::task).toString();
    auto *mime = new QMimeData;
    mime->setData(dragType(), id.toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QRect rect = visualItemRect(item);
    // The task's title on a plate the row's size, laid over the row where the drag begins.
    drag->setPixmap(QPixmap::fromImage(renderAppearanceImage(item->data(TaskItemRole::title).toString(),
                                                             Environment::appearance(this), rect.width(), rect.height())));
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
    m_model->rowMoves().setDraggedTaskID(id);
    drag->exec(Qt::MoveAction);
    // Dropped, refused or cancelled with Escape: the drag state ends either way.
    m_model->rowMoves().setDraggedTaskID(std::nullopt);
    showDropPlace(std::nullopt);
    // The press that began the drag marked its row, but a drag opens no task: the mark goes
    // back to the task the detail shows.
    if (!m_model->rowSelectionEngaged()) {
        const std::optional<QString> open = m_model->selectedTaskID();
        for (int i = 0; i < count(); ++i) {
            QListWidgetItem *row = this->item(i);
            const bool isOpen = open && row->data(TaskItemRole::task).toString() == *open;
            if (row->isSelected() != isOpen)
                row->setSelected(isOpen);
        }
    }
}

} // namespace ostrel
