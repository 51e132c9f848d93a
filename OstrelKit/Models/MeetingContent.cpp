/*
 * Fills a MeetingContent from a JSON object by pairing each snake_case key with its member. No key
 * is marked as required, and the record starts from its defaults: empty text, empty lists and
 * absent optionals.
 */
#include "OstrelKit/Models/MeetingContent.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

MeetingContent MeetingContent::decode(const JsonNode &node)
{
    MeetingContent r;
    // Pairs go by key, so their order here carries no meaning. A new member needs a pair here and
    // a place in wireFields() in the header; the compiler reports neither if it is forgotten.
    wire::readObject(node,
                     wire::field("attendees", r.attendees),
                     wire::field("capture_context", r.captureContext),
                     wire::field("capture_mode", r.captureMode),
                     wire::field("duration_seconds", r.durationSeconds),
                     wire::field("enhance_model", r.enhanceModel),
                     wire::field("id", r.id),
                     wire::field("notes", r.notes),
                     wire::field("notes_updated_at", r.notesUpdatedAt),
                     wire::field("personal_notes", r.personalNotes),
                     wire::field("personal_notes_updated_at", r.personalNotesUpdatedAt),
                     wire::field("speaker_attribution_version", r.speakerAttributionVersion),
                     wire::field("speaker_labels", r.speakerLabels),
                     wire::field("speaker_map", r.speakerMap),
                     wire::field("speaker_self", r.speakerSelf),
                     wire::field("title", r.title),
                     wire::field("transcript", r.transcript));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(MeetingContent)

} // namespace ostrel
