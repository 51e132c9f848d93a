#pragma once

// The design system's motion: the timing curves views animate along, the desktop's reduce-motion
// setting as a widget sees it, and one eased progress that an animated view draws its look from.

#include <QtCore/QEasingCurve>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantAnimation>

class QWidget;

namespace ostrel {

namespace Motion {

// How long a change takes and along which curve.
struct Timing {
    int milliseconds = 0;
    QEasingCurve curve;
};

// A cubic Bézier from (0, 0) to (1, 1) through the two control points.
QEasingCurve timingCurve(double x1, double y1, double x2, double y2);
// The standard ease-out (0, 0, 0.58, 1), ease-in (0.42, 0, 1, 1) and ease-in-ease-out
// (0.42, 0, 0.58, 1).
QEasingCurve easeOut();
QEasingCurve easeIn();
QEasingCurve easeInEaseOut();
Timing easeOut(int milliseconds);
Timing easeIn(int milliseconds);

// The desktop's reduce-motion setting, in the appearance the widget draws in.
bool reduced(const QWidget *widget);

// Draws the widget and its children at `opacity`; 1 takes the effect away again, so a settled
// widget paints as it did before. A widget that carries another graphics effect is left alone.
void setOpacity(QWidget *widget, double opacity);
double opacity(const QWidget *widget);

} // namespace Motion

// A value from 0 to 1 easing toward its target: the progress of one change of a view (shown,
// revealed, highlighted). Its animation runs only while the value moves; when the owner is hidden
// (its window closed) mid-way, the value goes straight to its target, so nothing stays half-shown;
// that is told on the next turn of the event loop, when the owner is still there.
class MotionProgress : public QObject {
    Q_OBJECT
public:
    // `owner` is repainted on every step.
    explicit MotionProgress(QWidget *owner, double initial = 0);

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }
    // The running or the last started animation (its duration and curve).
    const QVariantAnimation &animation() const { return m_animation; }

    // Moves from where the value stands to `target` along `timing`; at once when `animated` is
    // false or the owner is not on screen.
    void moveTo(double target, const Motion::Timing &timing, bool animated);
    // Ends a running motion at its target.
    void finish();

Q_SIGNALS:
    void valueChanged(double value);
    // The value reached its target (at once or at the animation's end).
    void settled(double target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void jump(double value);

    QPointer<QWidget> m_owner;
    QVariantAnimation m_animation;
    double m_value;
    double m_target;
};

} // namespace ostrel
