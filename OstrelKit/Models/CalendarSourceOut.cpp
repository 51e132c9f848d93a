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
    wire::requireObject(node);
    CalendarEventAccessOut r;
    readField(node["calendar_role"], r.calendarRole);
    readField(node["can_cancel"], r.canCancel);
    readField(node["can_create"], r.canCreate);
    readField(node["can_edit"], r.canEdit);
    readField(node["can_respond"], r.canRespond);
    readField(node["checked_at"], r.checkedAt);
    readField(node["conference_types"], r.conferenceTypes);
    readField(node["state"], r.state);
    return r;
}

CalendarSourceOut CalendarSourceOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    CalendarSourceOut r;
    readField(node["availability"], r.availability);
    readField(node["color"], r.color);
    readField(node["connection"], r.connection);
    readField(node["enabled"], r.enabled);
    readField(node["event_access"], r.eventAccess);
    readField(node["id"], r.id);
    readField(node["is_primary"], r.isPrimary);
    readField(node["kind"], r.kind);
    readField(node["last_error"], r.lastError);
    readField(node["last_synced_at"], r.lastSyncedAt);
    readField(node["name"], r.name);
    readField(node["sync_state"], r.syncState);
    readField(node["writable"], r.writable);
    return r;
}

} // namespace ostrel
