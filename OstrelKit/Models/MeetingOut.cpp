/*
 * Reads meetings and their processing stages from JSON, and derives two answers from the decoded
 * fields: which stage failed and how long the meeting ran. Both are computed from the current
 * members at each call and nothing is cached.
 */
#include "OstrelKit/Models/MeetingOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

StageOut StageOut::decode(const JsonNode &node)
{
    StageOut r;
    wire::readObject(node,
                     wire::field("attempt", r.attempt),
                     wire::field("error", r.error),
                     wire::field("stage", r.stage),
                     wire::field("state", r.state));
    return r;
}

// Looks at the stages before the meeting's own status, because a stage entry can say where the
// failure happened. With transcribe succeeded and enhance failed the result is "enhance", whatever
// the status says.
std::optional<QString> MeetingOut::failedStage() const
{
    const QLatin1String failed("failed");
    for (const StageOut &entry : stages) {
        // Compares the raw text, so only this exact spelling counts; "Failed" does not.
        if (entry.state.rawValue() == failed)
            return entry.stage.rawValue();
    }
    // Reached only when no stage entry is marked failed, for instance when the list is empty. The
    // literal has the same text as StageName::transcribe and has to stay in step with it.
    if (status.rawValue() == failed)
        return QStringLiteral("transcribe");
    return std::nullopt;
}

std::optional<double> MeetingOut::duration() const
{
    if (!endedAt)
        return std::nullopt;
    // From 10:00:00 to 10:30:00 this gives 1800. startedAt has no absent state and defaults to
    // Date::distantPast(), so the result means something only once a real start has been read.
    return endedAt->secondsSince(startedAt);
}

MeetingOut MeetingOut::decode(const JsonNode &node)
{
    MeetingOut r;
    // started_at is the one key here with two targets, the Date and startedAtRaw beside it;
    // ended_at fills only a Date.
    wire::readObject(node,
                     wire::field("archived", r.archived),
                     wire::field("attendees", r.attendees),
                     wire::field("capture_context_version", r.captureContextVersion),
                     wire::field("capture_mode", r.captureMode),
                     wire::field("client_job_id", r.clientJobID),
                     wire::field("ended_at", r.endedAt),
                     wire::field("enhanced", r.enhanced),
                     wire::field("error", r.error),
                     wire::field("had_system_audio", r.hadSystemAudio),
                     wire::field("has_attachments", r.hasAttachments),
                     wire::field("has_notes", r.hasNotes),
                     wire::field("has_transcript", r.hasTranscript),
                     wire::field("id", r.id),
                     wire::field("match_at", r.matchAt),
                     wire::field("match_snippet", r.matchSnippet),
                     wire::field("note_filename", r.noteFilename),
                     wire::field("notes_updated_at", r.notesUpdatedAt),
                     wire::field("occurrence_id", r.occurrenceID),
                     wire::field("personal_notes_initial_version", r.personalNotesInitialVersion),
                     wire::field("personal_preview", r.personalPreview),
                     wire::field("preview", r.preview),
                     wire::field("series_id", r.seriesID),
                     wire::field("series_version", r.seriesVersion),
                     wire::field("speaker_attribution_version", r.speakerAttributionVersion),
                     wire::field("stages", r.stages),
                     wire::field("started_at", r.startedAt, r.startedAtRaw),
                     wire::field("status", r.status),
                     wire::field("summary_stale", r.summaryStale),
                     wire::field("title", r.title));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(StageOut)
OSTREL_WIRE_RECORD_DEFINE(MeetingOut)

} // namespace ostrel
