/*
 * Builds Bézier easing curves, fades widgets through an opacity effect and moves one value per
 * MotionProgress. moveTo either starts the animation or jumps: a running step stores the value,
 * repaints the owner and emits valueChanged, while jump does the same and also emits settled. When
 * the owner hides mid-way the value is set at once, but the signals wait for a queued call.
 */
#include "Ostrel/Design/Motion.h"

#include "Ostrel/Design/Environment.h"

#include <QtCore/QEvent>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace ostrel {

QEasingCurve Motion::timingCurve(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QEasingCurve Motion::easeOut()
{
    return timingCurve(0, 0, 0.58, 1);
}

QEasingCurve Motion::easeIn()
{
    return timingCurve(0.42, 0, 1, 1);
}

QEasingCurve Motion::easeInEaseOut()
{
    return timingCurve(0.42, 0, 0.58, 1);
}

Motion::Timing Motion::easeOut(int milliseconds)
{
    return {milliseconds, easeOut()};
}

Motion::Timing Motion::easeIn(int milliseconds)
{
    return {milliseconds, easeIn()};
}

bool Motion::reduced(const QWidget *widget)
{
    return Environment::appearance(widget).reduceMotion;
}

void Motion::setOpacity(QWidget *widget, double opacity)
{
    QGraphicsEffect *effect = widget->graphicsEffect();
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(effect);
    if (effect && !fade)
        return;
    // setGraphicsEffect deletes the effect it replaces, so fade must not be used once it is
    // removed here.
    if (opacity >= 1) {
        if (fade)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!fade) {
        fade = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(fade);
    }
    fade->setOpacity(std::max(0.0, opacity));
}

double Motion::opacity(const QWidget *widget)
{
    const auto *fade = qobject_cast<const QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return fade ? fade->opacity() : 1.0;
}

MotionProgress::MotionProgress(QWidget *owner, double initial)
    : QObject(owner), m_owner(owner), m_value(initial), m_target(initial)
{
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // Setting the start or end value of a stopped animation can emit valueChanged too; such a
        // value must not overwrite m_value.
        if (m_animation.state() != QAbstractAnimation::Running)
            return;
        m_value = v.toDouble();
        if (m_owner)
            m_owner->update();
        Q_EMIT valueChanged(m_value);
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] { jump(m_target); });
    if (owner)
        owner->installEventFilter(this);
}

void MotionProgress::moveTo(double target, const Motion::Timing &timing, bool animated)
{
    // A repeated call for the same target neither restarts a running motion nor emits signals
    // again.
    if (target == m_target && (isRunning() || m_value == target))
        return;
    m_target = target;
    m_animation.stop();
    if (!animated || timing.milliseconds <= 0 || !m_owner || !m_owner->isVisible() || m_value == target) {
        jump(target);
        return;
    }
    // Turned back at 0.4 on its way to 1, the value eases from 0.4 to 0 over the full duration,
    // without a leap.
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(target);
    m_animation.setDuration(timing.milliseconds);
    m_animation.setEasingCurve(timing.curve);
    m_animation.start();
}

void MotionProgress::finish()
{
    if (!isRunning() && m_value == m_target)
        return;
    // Stopping mid-way does not emit finished, so the jump to the target has to be made here.
    m_animation.stop();
    jump(m_target);
}

void MotionProgress::jump(double value)
{
    // Stored before the signals, so a slot that calls value() already reads the new one.
    m_value = value;
    if (m_owner)
        m_owner->update();
    Q_EMIT valueChanged(m_value);
    Q_EMIT settled(m_value);
}

bool MotionProgress::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_owner.data() || event->type() != QEvent::Hide || (!isRunning() && m_value == m_target))
        return QObject::eventFilter(watched, event);
    // The value is at its end at once. A window being destroyed hides itself after its own class
    // has gone, so the owner hears of it only later: by then a destroyed owner has taken this
    // progress with it.
    m_animation.stop();
    m_value = m_target;
    QMetaObject::invokeMethod(
        this,
        [this, target = m_target] {
            // A moveTo made before this call runs may have started a new motion or settled
            // elsewhere; the old target is then no longer announced.
            if (!isRunning() && m_value == target)
                jump(target);
        },
        Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

} // namespace ostrel

#include "moc_Motion.cpp"
