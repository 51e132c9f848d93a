#pragma once

// What the live transcript pane shows for a state: the status block with its one action, the
// placeholder, one row per speaker turn, the provisional rows, the notices and the closing line.
// A plain value the pane's widget renders; made on the main thread from the state.

#include "Ostrel/Transcript/LiveTranscriptState.h"

#include <optional>
#include <vector>

namespace ostrel::transcript {

struct TranscriptActionSpec {
    QString title;
    QString identifier;
    enum class Intent { notes, resume } intent = Intent::notes;
    friend bool operator==(const TranscriptActionSpec &, const TranscriptActionSpec &) = default;
};

struct TranscriptTurnSpec {
    QString key;             // the paragraph id, or "interim-<channel>"
    QString timestamp;
    QString speaker;
    QString text;
    bool highlighted = false;
    bool provisional = false;
    QString accessibilityLabel;
    friend bool operator==(const TranscriptTurnSpec &, const TranscriptTurnSpec &) = default;
};

struct LiveMeetingTranscriptSpec {
    // Status block.
    QString statusIdentifier;    // "ostrel.meeting.transcript.status.<presentation>"
    QString statusTitle;
    QString statusDetail;
    bool statusShowsProgress = false;
    QString statusIcon;          // when no progress is shown
    bool statusIconRed = false;
    std::optional<TranscriptActionSpec> statusAction;
    // Placeholder.
    bool showsPlaceholder = false;
    QString placeholderTitle;
    QString placeholderMessage;
    std::optional<TranscriptActionSpec> placeholderAction;
    // Speech.
    std::vector<TranscriptTurnSpec> turns;
    std::optional<QString> gapNotice;
    std::optional<QString> warning;
    // Closing line, shown when words exist.
    bool showsClosingLine = false;
    bool endOfTranscript = false;
    QString speakerCount;
};

// "m:ss" of a sample position at 16 kHz; negative positions count as zero.
QString transcriptTimestamp(std::int64_t sample);
QString speakerCountText(int count);

// The status block alone, without actions: a recorded meeting's transcript shows it above its
// turns.
LiveMeetingTranscriptSpec transcriptStatusSpec(MeetingTranscriptPresentation presentation, bool hasConfirmedSpeech);

LiveMeetingTranscriptSpec liveMeetingTranscriptSpec(const LiveTranscriptState &state, const std::optional<Uuid> &selectedSource,
                                                    bool hasNotesAction, bool hasResumeAction);

} // namespace ostrel::transcript
