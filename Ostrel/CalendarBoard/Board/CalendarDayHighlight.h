#pragma once

// The flash of the day the Calendar page was asked to show: full at once when the day, the mode
// or the request changes, faded out two seconds later. Only month and week show it, only on the
// Calendar page while it and the program are in front; anywhere else it is off at once. Main
// thread only.

#include "Ostrel/CalendarBoard/Board/CalendarViewMode.h"
#include "OstrelKit/Base/Date.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtCore/QVariantAnimation>

#include <functional>
#include <optional>

namespace ostrel::calendar {

class CalendarDayHighlight : public QObject {
    Q_OBJECT
public:
    struct Key {
        Date day;
        CalendarViewMode mode = CalendarViewMode::week;
        std::optional<QUuid> request;
        bool active = false;
        friend bool operator==(const Key &, const Key &) = default;
    };

    explicit CalendarDayHighlight(QObject *parent = nullptr);

    // Starts a new flash when the key differs from the last one; an equal key changes nothing.
    void update(const Key &key);
    double opacity() const { return m_opacity; }
    bool isFading() const { return m_fade.state() == QAbstractAnimation::Running; }
    // How long the flash holds and fades, in milliseconds.
    void setTiming(int holdMs, int fadeMs);
    std::function<bool()> reduceMotion = [] { return false; };

signals:
    void opacityChanged();

private:
    void setOpacity(double opacity);
    void holdEnded();

    std::optional<Key> m_key;
    double m_opacity = 0;
    QTimer m_hold;
    QVariantAnimation m_fade;
};

} // namespace ostrel::calendar
