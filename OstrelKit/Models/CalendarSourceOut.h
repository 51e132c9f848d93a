#pragma once

// One calendar source (a calendar of a connected account or a subscribed link) and what
// the user may do with its events.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/CalendarConnectionRef.h"
#include "OstrelKit/Models/OpenEnums.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct CalendarEventAccessOut {
    std::optional<QString> calendarRole;
    bool canCancel = false;
    bool canCreate = false;
    bool canEdit = false;
    bool canRespond = false;
    std::optional<QString> checkedAt;  // the service's text, never parsed
    std::vector<QString> conferenceTypes;
    QString state;

    static CalendarEventAccessOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(calendarRole, canCancel, canCreate, canEdit, canRespond, checkedAt, conferenceTypes, state); }
};

struct CalendarSourceOut {
    std::optional<CalendarAvailability> availability;
    std::optional<QString> color;
    std::optional<CalendarConnectionRef> connection;
    bool enabled = false;
    std::optional<CalendarEventAccessOut> eventAccess;
    std::int64_t id = 0;
    bool isPrimary = false;
    CalendarKind kind = CalendarKind::ics;
    std::optional<QString> lastError;
    std::optional<Date> lastSyncedAt;
    QString name;
    CalendarSyncState syncState = CalendarSyncState::ok;
    bool writable = false;

    std::int64_t identity() const { return id; }
    // Read from the stored fields on each call.
    bool needsReconsent() const;
    bool isProviderCalendar() const;
    bool isAvailable() const;
    std::optional<std::int64_t> connectionID() const;
    std::optional<QString> connectionEmail() const;

    static CalendarSourceOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(availability, color, connection, enabled, eventAccess, id, isPrimary, kind, lastError, lastSyncedAt, name, syncState, writable); }
};

OSTREL_WIRE_RECORD(CalendarEventAccessOut);
OSTREL_WIRE_RECORD(CalendarSourceOut);

} // namespace ostrel
