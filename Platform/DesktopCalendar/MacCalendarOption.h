#pragma once

// One of the desktop's own calendars as a settings page offers it.

#include <QtGui/QColor>
#include <QtCore/QString>

#include <optional>

namespace ostrel::calendar {

struct MacCalendarOption {
    QString id;        // the desktop store's calendar identifier
    QString title;
    QString account;   // the title of the calendar's account; empty when it has none
    std::optional<QColor> color;
    friend bool operator==(const MacCalendarOption &, const MacCalendarOption &) = default;
};

} // namespace ostrel::calendar
