#pragma once

// How surely the service tied a calendar occurrence to a meeting: the occurrence and series it
// names and the service's own word for the tie.

#include <QtCore/QHashFunctions>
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
    static QString rawValue(Resolution resolution)
    {
        switch (resolution) {
        case Resolution::resolved: return QStringLiteral("resolved");
        case Resolution::provisional: return QStringLiteral("provisional");
        case Resolution::unresolved: return QStringLiteral("unresolved");
        case Resolution::conflict: return QStringLiteral("conflict");
        case Resolution::unknown: break;
        }
        return QStringLiteral("unknown");
    }

    // The identity from the three fields of a service event, as every reader forms it: the ids
    // as received, an absent or unknown word as unknown.
    static CalendarMeetingIdentity fromService(std::optional<QUuid> occurrence, std::optional<QUuid> series,
                                               const std::optional<QString> &resolution)
    {
        return {occurrence, series,
                resolution ? resolutionFromRaw(*resolution).value_or(Resolution::unknown) : Resolution::unknown};
    }

    // Only a settled tie links an event to a meeting; a series is known only with its occurrence.
    std::optional<QUuid> resolvedOccurrenceID() const
    {
        return resolution == Resolution::resolved ? occurrenceID : std::nullopt;
    }
    std::optional<QUuid> resolvedSeriesID() const
    {
        return resolution == Resolution::resolved && occurrenceID ? seriesID : std::nullopt;
    }

    friend bool operator==(const CalendarMeetingIdentity &, const CalendarMeetingIdentity &) = default;
};

inline size_t qHash(CalendarMeetingIdentity::Resolution resolution, size_t seed = 0)
{
    return qHash(CalendarMeetingIdentity::rawValue(resolution), seed);
}

} // namespace ostrel
