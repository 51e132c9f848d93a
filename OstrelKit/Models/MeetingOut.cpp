#include "OstrelKit/Models/MeetingOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

StageOut StageOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    StageOut r;
    readField(node["attempt"], r.attempt);
    readField(node["error"], r.error);
    readField(node["stage"], r.stage);
    readField(node["state"], r.state);
    return r;
}

std::optional<QString> MeetingOut::failedStage() const
{
    const QLatin1String failed("failed");
    for (const StageOut &entry : stages) {
        if (entry.state.rawValue() == failed)
            return entry.stage.rawValue();
    }
    if (status.rawValue() == failed)
        return QStringLiteral("transcribe");
    return std::nullopt;
}

std::optional<double> MeetingOut::duration() const
{
    if (!endedAt)
        return std::nullopt;
    return endedAt->secondsSince(startedAt);
}

MeetingOut MeetingOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    MeetingOut r;
    readField(node["archived"], r.archived);
    readField(node["attendees"], r.attendees);
    readField(node["capture_context_version"], r.captureContextVersion);
    readField(node["capture_mode"], r.captureMode);
    readField(node["client_job_id"], r.clientJobID);
    readField(node["ended_at"], r.endedAt);
    readField(node["enhanced"], r.enhanced);
    readField(node["error"], r.error);
    readField(node["had_system_audio"], r.hadSystemAudio);
    readField(node["has_attachments"], r.hasAttachments);
    readField(node["has_notes"], r.hasNotes);
    readField(node["has_transcript"], r.hasTranscript);
    readField(node["id"], r.id);
    readField(node["match_at"], r.matchAt);
    readField(node["match_snippet"], r.matchSnippet);
    readField(node["note_filename"], r.noteFilename);
    readField(node["notes_updated_at"], r.notesUpdatedAt);
    readField(node["occurrence_id"], r.occurrenceID);
    readField(node["personal_notes_initial_version"], r.personalNotesInitialVersion);
    readField(node["personal_preview"], r.personalPreview);
    readField(node["preview"], r.preview);
    readField(node["series_id"], r.seriesID);
    readField(node["series_version"], r.seriesVersion);
    readField(node["speaker_attribution_version"], r.speakerAttributionVersion);
    readField(node["stages"], r.stages);
    readField(node["started_at"], r.startedAt, r.startedAtRaw);
    readField(node["status"], r.status);
    readField(node["summary_stale"], r.summaryStale);
    readField(node["title"], r.title);
    return r;
}

} // namespace ostrel
