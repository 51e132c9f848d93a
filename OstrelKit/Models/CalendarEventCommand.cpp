#include "OstrelKit/Models/CalendarEventCommand.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

CalendarEventDisplay CalendarEventDisplay::decode(const JsonNode &node)
{
    CalendarEventDisplay r;
    wire::readObject(node,
                     wire::field("calendar", r.calendar),
                     wire::field("start_date", r.startDate),
                     wire::field("starts_at", r.startsAt),
                     wire::field("title", r.title));
    return r;
}

CalendarEventFields CalendarEventFields::decode(const JsonNode &node)
{
    CalendarEventFields r;
    wire::readObject(node,
                     wire::field("availability", r.availability),
                     wire::field("conference", r.conference),
                     wire::field("description", r.description),
                     wire::field("end_date", r.endDate),
                     wire::field("ends_at", r.endsAt),
                     wire::field("guests", r.guests),
                     wire::field("is_all_day", r.isAllDay),
                     wire::field("location", r.location),
                     wire::field("start_date", r.startDate),
                     wire::field("starts_at", r.startsAt),
                     wire::field("time_zone", r.timeZone),
                     wire::field("title", r.title),
                     wire::field("visibility", r.visibility));
    return r;
}

CalendarEventCommand CalendarEventCommand::decode(const JsonNode &node)
{
    CalendarEventCommand r;
    wire::readObject(node,
                     wire::field("action", r.action),
                     wire::required("display", r.display),
                     wire::field("event_id", r.eventID),
                     wire::field("expected_etag", r.expectedEtag),
                     wire::required("fields", r.fields),
                     wire::field("notify_guests", r.notifyGuests),
                     wire::field("occurrence_id", r.occurrenceID),
                     wire::field("operation_id", r.operationID),
                     wire::field("response", r.response),
                     wire::field("scope", r.scope),
                     wire::field("series_id", r.seriesID),
                     wire::field("source_id", r.sourceID));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(CalendarEventDisplay)
OSTREL_WIRE_RECORD_DEFINE(CalendarEventFields)
OSTREL_WIRE_RECORD_DEFINE(CalendarEventCommand)

} // namespace ostrel
