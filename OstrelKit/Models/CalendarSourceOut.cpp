#include "OstrelKit/Models/CalendarSourceOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

bool CalendarSourceOut::needsReconsent() const
{
    return syncState.rawValue() == CalendarSyncState::needsReconsent.rawValue();
}

bool CalendarSourceOut::isProviderCalendar() const
{
    return kind.rawValue() != CalendarKind::ics.rawValue();
}

bool CalendarSourceOut::isAvailable() const
{
    return !availability || availability->rawValue() == CalendarAvailability::available.rawValue();
}

std::optional<std::int64_t> CalendarSourceOut::connectionID() const
{
    if (!connection)
        return std::nullopt;
    return connection->id;
}

std::optional<QString> CalendarSourceOut::connectionEmail() const
{
    if (!connection)
        return std::nullopt;
    return connection->email;
}

CalendarEventAccessOut CalendarEventAccessOut::decode(const JsonNode &node)
{
    CalendarEventAccessOut r;
    wire::readObject(node,
                     wire::field("calendar_role", r.calendarRole),
                     wire::field("can_cancel", r.canCancel),
                     wire::field("can_create", r.canCreate),
                     wire::field("can_edit", r.canEdit),
                     wire::field("can_respond", r.canRespond),
                     wire::field("checked_at", r.checkedAt),
                     wire::field("conference_types", r.conferenceTypes),
                     wire::field("state", r.state));
    return r;
}

CalendarSourceOut CalendarSourceOut::decode(const JsonNode &node)
{
    CalendarSourceOut r;
    wire::readObject(node,
                     wire::field("availability", r.availability),
                     wire::field("color", r.color),
                     wire::field("connection", r.connection),
                     wire::field("enabled", r.enabled),
                     wire::field("event_access", r.eventAccess),
                     wire::field("id", r.id),
                     wire::field("is_primary", r.isPrimary),
                     wire::field("kind", r.kind),
                     wire::field("last_error", r.lastError),
                     wire::field("last_synced_at", r.lastSyncedAt),
                     wire::field("name", r.name),
                     wire::field("sync_state", r.syncState),
                     wire::field("writable", r.writable));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(CalendarEventAccessOut)
OSTREL_WIRE_RECORD_DEFINE(CalendarSourceOut)

} // namespace ostrel
