#include "OstrelKit/Models/CalendarEventCommand.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

CalendarEventDisplay CalendarEventDisplay::decode(const JsonNode &node)
{
    wire::requireObject(node);
    CalendarEventDisplay r;
    readField(node["calendar"], r.calendar);
    readField(node["start_date"], r.startDate);
    readField(node["starts_at"], r.startsAt);
    readField(node["title"], r.title);
    return r;
}

CalendarEventFields CalendarEventFields::decode(const JsonNode &node)
{
    wire::requireObject(node);
    CalendarEventFields r;
    readField(node["availability"], r.availability);
    readField(node["conference"], r.conference);
    readField(node["description"], r.description);
    readField(node["end_date"], r.endDate);
    readField(node["ends_at"], r.endsAt);
    readField(node["guests"], r.guests);
    readField(node["is_all_day"], r.isAllDay);
    readField(node["location"], r.location);
    readField(node["start_date"], r.startDate);
    readField(node["starts_at"], r.startsAt);
    readField(node["time_zone"], r.timeZone);
    readField(node["title"], r.title);
    readField(node["visibility"], r.visibility);
    return r;
}

CalendarEventCommand CalendarEventCommand::decode(const JsonNode &node)
{
    wire::requireObject(node);
    CalendarEventCommand r;
    readField(node["action"], r.action);
    readRequired(node["display"], r.display);
    readField(node["event_id"], r.eventID);
    readField(node["expected_etag"], r.expectedEtag);
    readRequired(node["fields"], r.fields);
    readField(node["notify_guests"], r.notifyGuests);
    readField(node["occurrence_id"], r.occurrenceID);
    readField(node["operation_id"], r.operationID);
    readField(node["response"], r.response);
    readField(node["scope"], r.scope);
    readField(node["series_id"], r.seriesID);
    readField(node["source_id"], r.sourceID);
    return r;
}

} // namespace ostrel
