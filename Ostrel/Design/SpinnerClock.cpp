#include "Ostrel/Design/SpinnerClock.h"

#include <QtCore/QEvent>
#include <QtWidgets/QWidget>

namespace ostrel {

SpinnerClock::SpinnerClock(QWidget *control, std::function<void()> step) : QObject(control), m_shown(control->isVisible())
{
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, std::move(step));
    control->installEventFilter(this);
}

void SpinnerClock::setTurning(bool turning)
{
    m_turning = turning;
    follow();
}

bool SpinnerClock::eventFilter(QObject *watched, QEvent *event)
{
    // Show and hide reach a control also when its page or window is shown or hidden; a window
    // minimised sends them too, while isVisible() still answers true.
    if (event->type() == QEvent::Show) {
        m_shown = true;
        follow();
    } else if (event->type() == QEvent::Hide) {
        m_shown = false;
        follow();
    }
    return QObject::eventFilter(watched, event);
}

void SpinnerClock::follow()
{
    if (m_turning && m_shown) {
        if (!m_timer.isActive())
            m_timer.start();
    } else {
        m_timer.stop();
    }
}

} // namespace ostrel

#include "moc_SpinnerClock.cpp"
