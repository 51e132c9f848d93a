#include "OstrelKit/Models/CalendarSyncReplies.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

SourceAdded SourceAdded::decode(const JsonNode &node)
{
    wire::requireObject(node);
    SourceAdded r;
    readField(node["error"], r.error);
    readField(node["events"], r.events);
    readField(node["id"], r.id);
    readField(node["name"], r.name);
    readField(node["synced"], r.synced);
    return r;
}

CalendarSyncResult CalendarSyncResult::decode(const JsonNode &node)
{
    wire::requireObject(node);
    CalendarSyncResult r;
    readField(node["events"], r.events);
    readField(node["queued"], r.queued);
    readField(node["synced"], r.synced);
    return r;
}

LegacyMirrorPreviewItem LegacyMirrorPreviewItem::decode(const JsonNode &node)
{
    wire::requireObject(node);
    LegacyMirrorPreviewItem r;
    readField(node["calendar_name"], r.calendarName);
    readField(node["has_event"], r.hasEvent);
    readField(node["retiring"], r.retiring);
    readField(node["source_id"], r.sourceID);
    readField(node["state"], r.state);
    return r;
}

LegacyMirrorPreview LegacyMirrorPreview::decode(const JsonNode &node)
{
    wire::requireObject(node);
    LegacyMirrorPreview r;
    readField(node["mirrors"], r.mirrors);
    return r;
}

} // namespace ostrel
