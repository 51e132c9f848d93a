#include "OstrelKit/Models/CaptureContext.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

CapturePreparationSnapshot CapturePreparationSnapshot::decode(const JsonNode &node)
{
    wire::requireObject(node);
    CapturePreparationSnapshot r;
    readField(node["body_md"], r.bodyMD);
    readField(node["id"], r.id);
    readField(node["version"], r.version);
    return r;
}

CaptureContext CaptureContext::decode(const JsonNode &node)
{
    wire::requireObject(node);
    CaptureContext r;
    readField(node["attendees"], r.attendees);
    readField(node["calendar_event_id"], r.calendarEventID);
    readField(node["occurrence_id"], r.occurrenceID);
    readField(node["preparation"], r.preparation);
    readField(node["scheduled_end_at"], r.scheduledEndAt);
    readField(node["selection"], r.selection);
    readField(node["title"], r.title);
    readField(node["version"], r.version);
    return r;
}

} // namespace ostrel
