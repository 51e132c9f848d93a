/*
 * Keeps the carried task, the pointer and the board's revealed state together, and signals changes
 * to them. During a drag, update feeds in each position, and the first one outside the covering
 * view reveals the board. finishDrag hands the last task and point to the claimed drop, then
 * resets.
 */
#include "Ostrel/CalendarBoard/Board/CalendarTaskDragContext.h"

namespace ostrel::calendar {

std::optional<QRectF> CalendarTaskDragContext::occludingRect() const
{
    // A view gone or out of its window never occludes and never reveals.
    if (!occludingView || !occludingView->window() || !occludingView->isVisible())
        return std::nullopt;
    return QRectF(occludingView->mapToGlobal(QPointF(0, 0)), QSizeF(occludingView->size()));
}

void CalendarTaskDragContext::update(const CalendarTaskTransfer &transfer, QPointF screenPoint)
{
    m_transfer = transfer;
    Q_EMIT transferChanged();
    setScreenPoint(screenPoint);
    // Revealing lasts until reset: if the cover spans x 0 to 300, a point at 310 reveals the
    // board, and going back to 200 no longer counts as occluded.
    if (!m_revealsBoard)
        if (const auto rect = occludingRect(); rect && !rect->contains(screenPoint))
            setRevealsBoard(true);
}

bool CalendarTaskDragContext::isOccluded(QPointF screenPoint) const
{
    if (m_revealsBoard)
        return false;
    const auto rect = occludingRect();
    return rect && rect->contains(screenPoint);
}

void CalendarTaskDragContext::finishDrag()
{
    if (m_transfer && m_screenPoint && drop) {
        // Copies, because the action may resign the drop or reset this context, which would clear
        // these members while it runs.
        const CalendarTaskTransfer transfer = *m_transfer;
        const QPointF point = *m_screenPoint;
        const Drop action = drop;
        action(transfer, point);
    }
    reset();
}

void CalendarTaskDragContext::reset()
{
    m_transfer.reset();
    Q_EMIT transferChanged();
    setScreenPoint(std::nullopt);
    setRevealsBoard(false);
}

void CalendarTaskDragContext::claimDrop(const QUuid &owner, Drop action)
{
    dropOwner = owner;
    drop = std::move(action);
}

void CalendarTaskDragContext::resignDrop(const QUuid &owner)
{
    // A late resign from an owner already replaced must not take away the newer owner's drop.
    if (!dropOwner || *dropOwner != owner)
        return;
    dropOwner.reset();
    drop = nullptr;
    reset();
}

void CalendarTaskDragContext::setRevealsBoard(bool reveals)
{
    if (m_revealsBoard == reveals)
        return;
    m_revealsBoard = reveals;
    Q_EMIT revealsBoardChanged();
}

void CalendarTaskDragContext::setScreenPoint(std::optional<QPointF> point)
{
    if (m_screenPoint == point)
        return;
    m_screenPoint = point;
    Q_EMIT screenPointChanged();
}

} // namespace ostrel::calendar

#include "moc_CalendarTaskDragContext.cpp"
