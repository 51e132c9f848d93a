/*
 * Draws the grip and turns mouse events into drag callbacks. A left press only records a position;
 * movement past the threshold calls onBegin, then onChange for each move, and release calls onEnd.
 * Losing the pointer goes to cancel(), which calls onCancel only if a drag had begun. m_press and
 * m_active hold this state between events.
 */
#include "Ostrel/Design/RowDragHandle.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "OstrelKit/Strings/TextLookup.h"

#include <cmath>

namespace ostrel {

RowDragHandle::RowDragHandle(QWidget *space, QWidget *parent)
    : QWidget(parent)
    , m_space(space)
{
    setObjectName(QStringLiteral("ostrel.row.dragHandle"));
    setAccessibleName(Strings::TextLookup::localizedText("Drag to reorder"));
    setCursor(Qt::OpenHandCursor);
    setFixedSize(sizeHint());
}

QSize RowDragHandle::sizeHint() const
{
    // The indent widens the handle and paintEvent offsets the grip by it: an indent of 20 gives 38
    // by 30.
    return {int(std::lround(18 + m_indent)), 30};
}

void RowDragHandle::setHandleVisible(bool visible)
{
    // Only painting checks this flag; the size and mouse handling stay the same.
    if (visible == m_visible)
        return;
    m_visible = visible;
    update();
}

void RowDragHandle::setIndent(double indent)
{
    m_indent = indent;
    setFixedSize(sizeHint());
}

void RowDragHandle::paintEvent(QPaintEvent *)
{
    if (!m_visible)
        return;
    QPainter painter(this);
    const QPixmap grip = gripPixmap();
    // The pixmap's size is in device pixels: at ratio 2, 20 pixels cover 10 points, leaving a
    // margin of 4 in the 18 point width.
    const QSizeF side = QSizeF(grip.size()) / grip.devicePixelRatio();
    painter.drawPixmap(QPointF(m_indent + (18 - side.width()) / 2, (30 - side.height()) / 2), grip);
}

QPixmap RowDragHandle::gripPixmap() const
{
    // A contrast icon at a semibold weight: the heavier strokes, in the icon's contrast foreground.
    return Icons::pixmap(QStringLiteral("line.3.horizontal"), 10, ContrastForeground::color(this, true), true, devicePixelRatioF());
}

QPointF RowDragHandle::inSpace(const QPointF &local) const
{
    // mapTo() needs an ancestor of the handle, so the space must contain it.
    const QWidget *space = m_space ? m_space.data() : parentWidget();
    // The mapping works on whole points, so the rounded-off fraction is added back: 7.3 maps as 7,
    // plus 0.3.
    return space ? QPointF(mapTo(space, local.toPoint())) + (local - local.toPoint()) : local;
}

RowDragUpdate RowDragHandle::dragUpdate(const QMouseEvent *event) const
{
    RowDragUpdate u;
    u.translation = event->position() - m_press.value_or(event->position());
    u.contentLocation = inSpace(event->position());
    return u;
}

void RowDragHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_press = event->position();
    event->accept();
}

void RowDragHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_press)
        return;
    const QPointF moved = event->position() - *m_press;
    // Straight-line distance: (8, 8) is about 11.3 and waits, (9, 9) is about 12.7 and starts.
    // Once active, moving back does not end the drag.
    if (!m_active && std::hypot(moved.x(), moved.y()) < kThreshold)
        return;
    if (!m_active) {
        m_active = true;
        setCursor(Qt::ClosedHandCursor);
        // Reports the press point, so the distance travelled before the threshold counts in the
        // drag. This same event then goes to onChange too.
        if (onBegin)
            onBegin(RowDragAnchor{RowDragAnchor::Coordinate{inSpace(*m_press).y()}});
    }
    if (onChange)
        onChange(dragUpdate(event));
    event->accept();
}

void RowDragHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_press)
        return;
    const bool dragged = m_active;
    // Taken before m_press is cleared, since the translation is measured from it.
    const RowDragUpdate last = dragUpdate(event);
    // Cleared before the callbacks run: if one hides the handle, cancel() finds no active drag and
    // sends no onCancel after the drop.
    m_press.reset();
    m_active = false;
    setCursor(Qt::OpenHandCursor);
    if (dragged) {
        if (onChange)
            onChange(last);
        if (onEnd)
            onEnd();
    }
    event->accept();
}

bool RowDragHandle::event(QEvent *event)
{
    // The pointer taken away mid-drag (a popup, the window hidden, the grab lost): no drop.
    switch (event->type()) {
    case QEvent::UngrabMouse:
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        cancel();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void RowDragHandle::cancel()
{
    // Dropped even when no drag has begun, so a later move cannot start one from an old press.
    m_press.reset();
    if (!m_active)
        return;
    m_active = false;
    setCursor(Qt::OpenHandCursor);
    if (onCancel)
        onCancel();
}

} // namespace ostrel

#include "moc_RowDragHandle.cpp"
