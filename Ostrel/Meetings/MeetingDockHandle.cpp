/*
 * Tells a click from a drag on the handle and passes either one to the dock. A press stores the
 * start, moves report the total vertical offset and track speed, and the release closes the dock
 * or hands over the last offset with a projected one. Left-button events never reach
 * QAbstractButton, so `clicked` comes from other activation, such as assistive technology.
 */
#include "Ostrel/Meetings/MeetingDockHandle.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace ostrel {

MeetingDockHandle::MeetingDockHandle(MeetingQuestionDock *dock, QWidget *parent) : QAbstractButton(parent), m_dock(dock)
{
    setObjectName(QStringLiteral("meeting.chat.handle"));
    const QString help = Strings::TextLookup::localizedText("Close chat, or drag down to close");
    setToolTip(help);
    setAccessibleName(help);
    setFixedHeight(20);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::OpenHandCursor);
    connect(this, &QAbstractButton::clicked, dock, [dock] { dock->closeDock(false, true); });
}

void MeetingDockHandle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::color(SystemColor::separator, Environment::appearance(this)));
    const QRectF capsule((width() - 32) / 2.0, (height() - 3) / 2.0, 32, 3);
    p.drawRoundedRect(capsule, 1.5, 1.5);
}

void MeetingDockHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Global coordinates keep the offset right even if the handle itself moves during the drag.
    m_start = event->globalPosition();
    m_pressed = true;
    m_dragging = false;
    m_lastY = 0;
    m_velocity = 0;
    m_clock.start();
}

void MeetingDockHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPointF moved = event->globalPosition() - m_start;
    // Four pixels in any direction start a drag; after that, moving back to the start does not
    // make it a click again.
    if (!m_dragging && std::hypot(moved.x(), moved.y()) < 4)
        return;
    m_dragging = true;
    const double dy = moved.y();
    // At least 1 ms, so the division is defined: 12 pixels in 16 ms give 750 per second. The first
    // step is averaged since the press.
    const double seconds = std::max<qint64>(m_clock.restart(), 1) / 1000.0;
    m_velocity = (dy - m_lastY) / seconds;
    m_lastY = dy;
    m_dock->dragHandle(dy);
}

void MeetingDockHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    if (!m_dragging) {
        // A press let go outside the handle does nothing.
        if (rect().contains(event->position().toPoint()))
            m_dock->closeDock(m_dock->motionAllowed(), true);
        return;
    }
    const double dy = event->globalPosition().y() - m_start.y();
    // Where the drag would come to rest if let go at its speed: a quarter second further.
    // A pointer held still before it lets go has no speed left.
    const double velocity = m_clock.elapsed() > 100 ? 0 : m_velocity;
    // With dy 40 and a speed of 400, the projected offset is 140.
    m_dock->endHandleDrag(dy, dy + velocity * 0.25);
}

} // namespace ostrel

#include "moc_MeetingDockHandle.cpp"
