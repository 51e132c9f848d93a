#pragma once

// Which recorded meetings belong to a series of the desktop's own calendars. The service knows
// nothing of such a series, so the captures stored here say it: a capture started for an
// occurrence remembers it, and once uploaded its job knows the meeting's id. Captures made
// before the series key was stored are matched by the calendar event and its scheduled end.

#include "Ostrel/Recording/CapturePorts.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

namespace MeetingLocalCaptureMembership {

struct Membership {
    QString seriesKey;
    std::optional<QString> eventID;
    friend bool operator==(const Membership &, const Membership &) = default;
};

struct LegacyKey {
    QString eventID;
    Date end;
    friend bool operator==(const LegacyKey &, const LegacyKey &) = default;
};
std::size_t qHash(const LegacyKey &key, std::size_t seed = 0);

QHash<LegacyKey, std::vector<UpcomingEvent>> legacyIndex(const std::vector<UpcomingEvent> &events);

// Server meeting id to membership; empty without an account.
QHash<QString, Membership> memberships(const std::vector<app::Job> &jobs, const std::vector<UpcomingEvent> &events,
                                       const QString &serverIdentity, const std::optional<QString> &accountIdentity);

// The service meeting of the latest recording made (and ended) for this very occurrence by the
// account on this server and not discarded; none when it was never recorded, the start never
// recorded, or its meeting is not known yet.
std::optional<QString> recordedMeeting(const std::vector<app::Job> &jobs, const UpcomingEvent &event, const QString &serverIdentity,
                                       const std::optional<QString> &accountIdentity);

} // namespace MeetingLocalCaptureMembership

} // namespace ostrel
