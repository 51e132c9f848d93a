#pragma once

// A calendar event as the pages that show meetings hold it: from the service's calendar pages,
// the desktop's calendars, a series choice or the stored selection. One stable identity key in
// four forms (desktop event, occurrence, cached event, legacy), the service's JSON form, the join
// link and the test that tells a meeting from an availability marker.

#include "OstrelKit/Base/Date.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

class JsonNode;

struct UpcomingEvent {
    struct Person {
        std::optional<QString> name;
        std::optional<QString> email;
    };

    std::optional<QString> localEventID;
    std::optional<QString> localSeriesKey;
    std::optional<std::int64_t> cacheID;
    std::optional<QUuid> occurrenceID;
    std::optional<QUuid> seriesID;
    std::optional<std::int64_t> sourceID;
    std::optional<QString> identityResolution;
    QString uid;
    QString title;
    Date startsAt = Date::distantPast();
    Date endsAt = Date::distantFuture();
    std::optional<QString> location;
    QStringList attendees;
    std::optional<QString> organizer;
    std::optional<QString> myResponse;
    bool isAllDay = false;
    std::optional<QString> rawJoinURL;

    // The identity key other pages refer to the event by.
    QString id() const;
    std::optional<QUrl> joinURL() const;
    bool isAvailabilityMarker() const;
    static bool isOutOfOfficeTitle(const QString &title);

    // Never fails on a member: each falls back to its default. Throws JsonError only when the
    // node is not an object.
    static UpcomingEvent decode(const JsonNode &node);
    // The JSON object of the event (no desktop identity), compact.
    QByteArray encode() const;

    // Seconds since the Unix epoch in the shortest form that reads back, always with a fraction.
    static QString startText(Date date);
    // "yyyy-MM-ddTHH:mm:ssZ" in UTC, whole seconds.
    static QString wireDate(Date date);

    friend bool operator==(const UpcomingEvent &a, const UpcomingEvent &b);
};

// A desktop series key in the padded Base64 form the calendar writes now; keys stored before
// carry no trailing '='. Any other text is returned unchanged.
QString canonicalSeriesKey(const QString &key);

// A meeting series offered for choice, with its events.
struct MeetingSeriesChoice {
    QString id;
    QString title;
    std::optional<std::vector<UpcomingEvent>> calendarEvents;

    // Throws JsonError for a missing "id" or "title" or a malformed "calendar_events".
    static MeetingSeriesChoice decode(const JsonNode &node);
    // The choices of a JSON array, leaving out those whose events are all availability markers
    // (or none at all, when the list is there). Throws the first element's reading error.
    static std::vector<MeetingSeriesChoice> meetingChoices(const QByteArray &json);
};

} // namespace ostrel
