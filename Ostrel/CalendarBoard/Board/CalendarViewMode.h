#pragma once

// The four ways the calendar shows time, with the raw names the navigation state stores.

#include <QtCore/QString>

#include <optional>

namespace ostrel::calendar {

enum class CalendarViewMode { year = 0, month = 1, week = 2, day = 3 };

inline QString rawName(CalendarViewMode mode)
{
    switch (mode) {
    case CalendarViewMode::year: return QStringLiteral("year");
    case CalendarViewMode::month: return QStringLiteral("month");
    case CalendarViewMode::week: return QStringLiteral("week");
    case CalendarViewMode::day: return QStringLiteral("day");
    }
    return QStringLiteral("week");
}

inline std::optional<CalendarViewMode> viewModeFromRaw(const QString &raw)
{
    for (CalendarViewMode mode : {CalendarViewMode::year, CalendarViewMode::month, CalendarViewMode::week, CalendarViewMode::day})
        if (rawName(mode) == raw)
            return mode;
    return std::nullopt;
}

} // namespace ostrel::calendar
