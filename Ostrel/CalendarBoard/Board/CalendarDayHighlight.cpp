/*
 * Runs the flash in two stages: update sets full opacity and starts the hold timer, and the
 * timer's end starts the fade, whose values go through setOpacity. A signal goes out only when the
 * opacity changes.
 */
#include "Ostrel/CalendarBoard/Board/CalendarDayHighlight.h"

#include <QtCore/QEasingCurve>

namespace ostrel::calendar {

CalendarDayHighlight::CalendarDayHighlight(QObject *parent) : QObject(parent)
{
    m_hold.setSingleShot(true);
    m_hold.setInterval(2000);
    connect(&m_hold, &QTimer::timeout, this, &CalendarDayHighlight::holdEnded);
    m_fade.setStartValue(1.0);
    m_fade.setEndValue(0.0);
    m_fade.setDuration(250);
    m_fade.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setOpacity(value.toDouble()); });
    // The last frame of an animation may fall short of its end value.
    connect(&m_fade, &QVariantAnimation::finished, this, [this] { setOpacity(0); });
}

void CalendarDayHighlight::update(const Key &key)
{
    if (m_key == key)
        return;
    m_key = key;
    // Both stages stop first, or the previous flash's timer or fade would cut the new one short.
    m_hold.stop();
    m_fade.stop();
    if (key.active && (key.mode == CalendarViewMode::month || key.mode == CalendarViewMode::week)) {
        setOpacity(1);
        m_hold.start();
    } else {
        setOpacity(0);
    }
}

void CalendarDayHighlight::setTiming(int holdMs, int fadeMs)
{
    m_hold.setInterval(holdMs);
    m_fade.setDuration(fadeMs);
}

void CalendarDayHighlight::holdEnded()
{
    // Asked when the hold ends, so a setting changed during the hold still counts; an unset
    // function means motion is allowed.
    if (reduceMotion && reduceMotion()) {
        setOpacity(0);
        return;
    }
    m_fade.start();
}

void CalendarDayHighlight::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    emit opacityChanged();
}

} // namespace ostrel::calendar

#include "moc_CalendarDayHighlight.cpp"
