/*
 * Turns raw mouse positions into either a click or a drag on the pressed target. A recorded origin
 * means a press is in progress, and the dragging flag is set once movement reaches the threshold.
 * Release and abandon both clear that state before they call the target, so those callbacks find
 * the handle idle.
 */
#include "Ostrel/CalendarBoard/Board/CalendarTaskDragHandle.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <cmath>

namespace ostrel::calendar {

CalendarTaskDragHandle::CalendarTaskDragHandle(QWidget *receiver) : m_receiver(receiver) {}

bool CalendarTaskDragHandle::passesThrough(const QMouseEvent &event)
{
    return event.button() == Qt::RightButton
        || (event.button() == Qt::LeftButton && event.modifiers().testFlag(Qt::ControlModifier));
}

Qt::CursorShape CalendarTaskDragHandle::cursor(bool enabled, bool resizesVertically)
{
    if (!enabled)
        return Qt::ArrowCursor;
    return resizesVertically ? Qt::SizeVerCursor : Qt::OpenHandCursor;
}

void CalendarTaskDragHandle::press(QPoint global, Target target)
{
    m_target = std::move(target);
    // Escape after the press, and with none in progress, is this target's.
    m_idleEscape = m_target.idleEscape;
    m_origin = global;
    m_dragging = false;
    if (m_receiver) {
        m_receiver->grabMouse();
        m_receiver->grabKeyboard();
    }
}

bool CalendarTaskDragHandle::move(QPoint global)
{
    if (!m_origin)
        return false;
    // A press that cannot drag still swallows its moves, and its release can count as a click.
    if (!m_target.enabled || !m_receiver)
        return true;
    if (!m_dragging) {
        const QPoint moved = global - *m_origin;
        // A move of (2, 3) is about 3.6 long and stays a click; (0, 4) reaches 4 and starts the
        // drag.
        if (std::hypot(double(moved.x()), double(moved.y())) < threshold)
            return true;
        if (m_target.begin)
            m_target.begin(*m_origin);
        // The owner may have given the press up as it began.
        if (!m_origin)
            return true;
    }
    m_dragging = true;
    if (m_target.change)
        m_target.change(global);
    return true;
}

bool CalendarTaskDragHandle::release(QPoint global)
{
    if (!m_origin)
        return false;
    const bool dragged = m_dragging;
    // A copy, since a callback may press again and replace m_target while the old one is still
    // running.
    const Target target = m_target;
    clear();
    if (dragged && m_receiver) {
        // The drop lands where the button was let go, not at the last move before it.
        if (target.change)
            target.change(global);
        if (target.end)
            target.end();
        return true;
    }
    // Without a contains test, a release anywhere counts as the click.
    if (target.click && (!target.contains || target.contains(global)))
        target.click();
    return true;
}

bool CalendarTaskDragHandle::escape()
{
    if (m_origin) {
        abandon();
        return true;
    }
    return m_idleEscape && m_idleEscape();
}

void CalendarTaskDragHandle::hidden()
{
    if (m_dragging)
        abandon();
}

void CalendarTaskDragHandle::abandon()
{
    if (!m_origin)
        return;
    const std::function<void()> cancel = m_target.cancel;
    clear();
    if (cancel)
        cancel();
}

void CalendarTaskDragHandle::setEnabled(bool enabled)
{
    // Turning this off in mid-drag only silences move; release would still call change and end, so
    // an owner who wants the drag dropped abandons it first.
    m_target.enabled = enabled;
}

void CalendarTaskDragHandle::clear()
{
    m_origin.reset();
    m_dragging = false;
    if (m_receiver) {
        m_receiver->releaseMouse();
        m_receiver->releaseKeyboard();
    }
}

} // namespace ostrel::calendar
