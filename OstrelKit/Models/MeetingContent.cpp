#include "OstrelKit/Models/MeetingContent.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

MeetingContent MeetingContent::decode(const JsonNode &node)
{
    wire::requireObject(node);
    MeetingContent r;
    readField(node["attendees"], r.attendees);
    readField(node["capture_context"], r.captureContext);
    readField(node["capture_mode"], r.captureMode);
    readField(node["duration_seconds"], r.durationSeconds);
    readField(node["enhance_model"], r.enhanceModel);
    readField(node["id"], r.id);
    readField(node["notes"], r.notes);
    readField(node["notes_updated_at"], r.notesUpdatedAt);
    readField(node["personal_notes"], r.personalNotes);
    readField(node["personal_notes_updated_at"], r.personalNotesUpdatedAt);
    readField(node["speaker_attribution_version"], r.speakerAttributionVersion);
    readField(node["speaker_labels"], r.speakerLabels);
    readField(node["speaker_map"], r.speakerMap);
    readField(node["speaker_self"], r.speakerSelf);
    readField(node["title"], r.title);
    readField(node["transcript"], r.transcript);
    return r;
}

} // namespace ostrel
