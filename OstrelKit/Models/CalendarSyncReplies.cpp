#include "OstrelKit/Models/CalendarSyncReplies.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

SourceAdded SourceAdded::decode(const JsonNode &node)
{
    SourceAdded r;
    wire::readObject(node,
                     wire::field("error", r.error),
                     wire::field("events", r.events),
                     wire::field("id", r.id),
                     wire::field("name", r.name),
                     wire::field("synced", r.synced));
    return r;
}

CalendarSyncResult CalendarSyncResult::decode(const JsonNode &node)
{
    CalendarSyncResult r;
    wire::readObject(node,
                     wire::field("events", r.events),
                     wire::field("queued", r.queued),
                     wire::field("synced", r.synced));
    return r;
}

LegacyMirrorPreviewItem LegacyMirrorPreviewItem::decode(const JsonNode &node)
{
    LegacyMirrorPreviewItem r;
    wire::readObject(node,
                     wire::field("calendar_name", r.calendarName),
                     wire::field("has_event", r.hasEvent),
                     wire::field("retiring", r.retiring),
                     wire::field("source_id", r.sourceID),
                     wire::field("state", r.state));
    return r;
}

LegacyMirrorPreview LegacyMirrorPreview::decode(const JsonNode &node)
{
    LegacyMirrorPreview r;
    wire::readObject(node,
                     wire::field("mirrors", r.mirrors));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(SourceAdded)
OSTREL_WIRE_RECORD_DEFINE(CalendarSyncResult)
OSTREL_WIRE_RECORD_DEFINE(LegacyMirrorPreviewItem)
OSTREL_WIRE_RECORD_DEFINE(LegacyMirrorPreview)

} // namespace ostrel
