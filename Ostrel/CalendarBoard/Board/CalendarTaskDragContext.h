#pragma once

// The shared state of a task carried from the task panel onto the calendar without the system's
// drag and drop: the task and the pointer (global coordinates), the view that may cover the
// calendar during the drag, and the drop target that currently owns the drop. Main thread only.

#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace ostrel::calendar {

class CalendarTaskDragContext : public QObject {
    Q_OBJECT
public:
    using Drop = std::function<void(const CalendarTaskTransfer &, QPointF)>;

    using QObject::QObject;

    QPointer<QWidget> occludingView;
    Drop drop;
    std::optional<QUuid> dropOwner;

    bool revealsBoard() const { return m_revealsBoard; }
    const std::optional<CalendarTaskTransfer> &transfer() const { return m_transfer; }
    const std::optional<QPointF> &screenPoint() const { return m_screenPoint; }

    void update(const CalendarTaskTransfer &transfer, QPointF screenPoint);
    bool isOccluded(QPointF screenPoint) const;
    // Hands the last transfer and point to the drop owner, once; then resets.
    void finishDrag();
    void reset();
    // A work session held on the grid shows the board under the panel too.
    void revealBoard() { setRevealsBoard(true); }
    void claimDrop(const QUuid &owner, Drop action);
    // Only the current owner can give the drop up.
    void resignDrop(const QUuid &owner);

Q_SIGNALS:
    void revealsBoardChanged();
    void transferChanged();
    void screenPointChanged();

private:
    std::optional<QRectF> occludingRect() const;
    void setRevealsBoard(bool reveals);
    void setScreenPoint(std::optional<QPointF> point);

    bool m_revealsBoard = false;
    std::optional<CalendarTaskTransfer> m_transfer;
    std::optional<QPointF> m_screenPoint;
};

} // namespace ostrel::calendar
