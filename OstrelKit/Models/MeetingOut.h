#pragma once

// A recorded meeting as lists and its page show it, with the state of each processing stage.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/OpenEnums.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct StageOut {
    std::int64_t attempt = 0;
    std::optional<QString> error;
    StageName stage;
    StageState state;

    static StageOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(attempt, error, stage, state); }
};

struct MeetingOut {
    bool archived = false;
    std::vector<QString> attendees;
    std::optional<std::int64_t> captureContextVersion;
    std::optional<QString> captureMode;
    QString clientJobID;
    std::optional<Date> endedAt;
    bool enhanced = false;
    std::optional<QString> error;
    bool hadSystemAudio = false;
    bool hasAttachments = false;
    std::optional<bool> hasNotes;
    std::optional<bool> hasTranscript;
    QString id;
    std::optional<QString> matchAt;
    std::optional<QString> matchSnippet;
    std::optional<QString> noteFilename;
    std::optional<QString> notesUpdatedAt;  // the service's text, never parsed
    std::optional<QString> occurrenceID;
    std::optional<QString> personalNotesInitialVersion;
    QString personalPreview;
    QString preview;
    std::optional<QString> seriesID;
    std::int64_t seriesVersion = 0;
    std::optional<std::int64_t> speakerAttributionVersion;
    std::vector<StageOut> stages;
    Date startedAt = Date::distantPast();
    QString startedAtRaw;
    MeetingStatus status;
    bool summaryStale = false;
    QString title;

    const QString &identity() const { return id; }

    // The first stage whose state is exactly "failed"; "transcribe" when none is but the meeting
    // failed; otherwise absent.
    std::optional<QString> failedStage() const;
    // Seconds from start to end (negative when the end lies before the start); absent without an end.
    std::optional<double> duration() const;

    static MeetingOut decode(const JsonNode &node);
    auto wireFields() const
    {
        return std::tie(archived, attendees, captureContextVersion, captureMode, clientJobID, endedAt, enhanced, error,
                        hadSystemAudio, hasAttachments, hasNotes, hasTranscript, id, matchAt, matchSnippet, noteFilename,
                        notesUpdatedAt, occurrenceID, personalNotesInitialVersion, personalPreview, preview, seriesID,
                        seriesVersion, speakerAttributionVersion, stages, startedAt, startedAtRaw, status, summaryStale,
                        title);
    }
};

OSTREL_WIRE_RECORD(StageOut);
OSTREL_WIRE_RECORD(MeetingOut);

} // namespace ostrel
