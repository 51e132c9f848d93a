#pragma once

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <functional>

class QWidget;

namespace ostrel {

// The 80 ms step of a control's spinner. It runs only while the spinner turns and its control is
// on screen: a spinner whose work ended, or whose control, page or window is hidden, wakes nobody.
// It follows the control's own show and hide events, so a page switched away stops it too.
class SpinnerClock : public QObject {
    Q_OBJECT
public:
    static constexpr int kStepMs = 80;

    // `step` runs on each tick; the clock lives as long as `control`.
    SpinnerClock(QWidget *control, std::function<void()> step);

    void setTurning(bool turning);
    bool turning() const { return m_turning; }
    // Whether the timer is running now.
    bool isActive() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QTimer m_timer;
    bool m_turning = false;
    bool m_shown = false;
};

} // namespace ostrel
