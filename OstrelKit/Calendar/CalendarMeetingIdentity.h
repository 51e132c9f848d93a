#pragma once

// How surely the service tied a calendar occurrence to a meeting: the occurrence and series it
// names and the service's own word for the tie.

#include <QtCore/QString>
#include <QtCore/QUuid>

#include <optional>

namespace ostrel {

struct CalendarMeetingIdentity {
    enum class Resolution { resolved, provisional, unresolved, conflict, unknown };

    std::optional<QUuid> occurrenceID;
    std::optional<QUuid> seriesID;
    Resolution resolution = Resolution::unknown;

    // Exactly the five service words; any other text is none.
    static std::optional<Resolution> resolutionFromRaw(const QString &raw)
    {
        if (raw == QLatin1String("resolved"))
            return Resolution::resolved;
        if (raw == QLatin1String("provisional"))
            return Resolution::provisional;
        if (raw == QLatin1String("unresolved"))
            return Resolution::unresolved;
        if (raw == QLatin1String("conflict"))
            return Resolution::conflict;
        if (raw == QLatin1String("unknown"))
            return Resolution::unknown;
        return std::nullopt;
    }

    friend bool operator==(const CalendarMeetingIdentity &, const CalendarMeetingIdentity &) = default;
};

} // namespace ostrel
