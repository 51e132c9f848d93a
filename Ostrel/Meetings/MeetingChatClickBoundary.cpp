#include "Ostrel/Meetings/MeetingChatClickBoundary.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

namespace ostrel {

MeetingChatClickBoundary::MeetingChatClickBoundary(QWidget *area, std::function<void()> onOutside)
    : QObject(area), m_area(area), m_onOutside(std::move(onOutside))
{
}

MeetingChatClickBoundary::~MeetingChatClickBoundary()
{
    setActive(false);
}

void MeetingChatClickBoundary::setActive(bool active)
{
    m_active = active;
    if (active == m_monitoring || !qApp)
        return;
    m_monitoring = active;
    if (active)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool MeetingChatClickBoundary::eventFilter(QObject *watched, QEvent *event)
{
    // A press reaches its window first and then the widgets under it: the window's copy is the
    // one that is counted, so each press is seen once.
    if (event->type() != QEvent::MouseButtonPress || !m_active || !m_area)
        return false;
    auto *window = qobject_cast<QWindow *>(watched);
    QWidget *top = m_area->window();
    if (!window || !top || top->windowHandle() != window || !m_area->isVisible())
        return false;
    const auto *press = static_cast<QMouseEvent *>(event);
    const QPoint at = m_area->mapFromGlobal(press->globalPosition().toPoint());
    if (!m_area->rect().contains(at) && m_onOutside) {
        const auto onOutside = m_onOutside;
        onOutside();
    }
    return false;
}

} // namespace ostrel

#include "moc_MeetingChatClickBoundary.cpp"
