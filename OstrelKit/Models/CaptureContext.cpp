#include "OstrelKit/Models/CaptureContext.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

CapturePreparationSnapshot CapturePreparationSnapshot::decode(const JsonNode &node)
{
    CapturePreparationSnapshot r;
    wire::readObject(node,
                     wire::field("body_md", r.bodyMD),
                     wire::field("id", r.id),
                     wire::field("version", r.version));
    return r;
}

CaptureContext CaptureContext::decode(const JsonNode &node)
{
    CaptureContext r;
    wire::readObject(node,
                     wire::field("attendees", r.attendees),
                     wire::field("calendar_event_id", r.calendarEventID),
                     wire::field("occurrence_id", r.occurrenceID),
                     wire::field("preparation", r.preparation),
                     wire::field("scheduled_end_at", r.scheduledEndAt),
                     wire::field("selection", r.selection),
                     wire::field("title", r.title),
                     wire::field("version", r.version));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(CapturePreparationSnapshot)
OSTREL_WIRE_RECORD_DEFINE(CaptureContext)

} // namespace ostrel
