/*
 * Turns the state of a live transcript into a plain description of its pane, which holds texts,
 * icon names, identifiers and rows but no widgets. The main builder takes the status part from
 * transcriptStatusSpec, then adds the status action, the placeholder, the rows and the closing
 * facts. The presentation and whether any words are confirmed are read once at the start and steer
 * most later choices. Confirmed paragraphs come before interim rows, and nothing is kept between
 * calls.
 */
#include "Ostrel/Transcript/LiveMeetingTranscriptSpec.h"

#include <QtCore/QCoreApplication>

#include <set>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::transcript {
namespace {

QString paneText(const char *text)
{
    return Strings::TextLookup::localizedText(text);
}

// Presentations without a case get an empty name. transcriptStatusSpec asks for an icon only when
// the status shows no progress.
QString presentationIcon(MeetingTranscriptPresentation p)
{
    switch (p) {
    case MeetingTranscriptPresentation::waiting:
    case MeetingTranscriptPresentation::live: return QStringLiteral("waveform");
    case MeetingTranscriptPresentation::paused: return QStringLiteral("pause");
    case MeetingTranscriptPresentation::complete:
    case MeetingTranscriptPresentation::empty: return QStringLiteral("checkmark");
    case MeetingTranscriptPresentation::interrupted: return QStringLiteral("exclamationmark.circle");
    default: return {};
    }
}

// Title first, then message. The builder asks only when no words are confirmed, which is why
// complete can share the "no speech" text with empty.
std::pair<QString, QString> placeholderTexts(MeetingTranscriptPresentation p)
{
    switch (p) {
    case MeetingTranscriptPresentation::connecting:
        return {paneText("A moment to connect"), paneText("Once connected, your conversation will appear here, one speaker at a time.")};
    case MeetingTranscriptPresentation::waiting:
    case MeetingTranscriptPresentation::live:
        return {paneText("Ready when the conversation begins"),
                paneText("There’s no speech to show yet. You can write a note while you wait.")};
    case MeetingTranscriptPresentation::reconnecting:
        return {paneText("Reconnecting"), paneText("Trying to reconnect automatically. New speech may take a moment to arrive.")};
    case MeetingTranscriptPresentation::paused:
        return {paneText("Capture paused"), paneText("New speech is not captured while the meeting is paused.")};
    case MeetingTranscriptPresentation::finishing:
        return {paneText("Finishing the transcript"), paneText("The microphone is off. The last words are being finalized.")};
    case MeetingTranscriptPresentation::complete:
    case MeetingTranscriptPresentation::empty:
        return {paneText("No speech was captured"), paneText("There’s no transcript for this meeting. You can still keep your own notes.")};
    case MeetingTranscriptPresentation::interrupted:
        return {paneText("Transcription interrupted"), paneText("No confirmed speech is available. You can still keep your own notes.")};
    }
    return {};
}

} // namespace

// Sample positions count 16000 to the second, and part seconds are dropped: 1200000 gives 75
// seconds, shown as "1:15". A negative position reads "0:00". Minutes don't roll over into hours,
// so one hour is "60:00".
QString transcriptTimestamp(std::int64_t sample)
{
    const std::int64_t seconds = sample < 0 ? 0 : sample / 16000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString speakerCountText(int count)
{
    // Zero takes the plural form too, as "0 speakers".
    return count == 1 ? paneText("1 speaker") : paneText("%1 speakers").arg(count);
}

LiveMeetingTranscriptSpec transcriptStatusSpec(MeetingTranscriptPresentation presentation, bool hasConfirmedSpeech)
{
    LiveMeetingTranscriptSpec spec;
    spec.statusIdentifier = QStringLiteral("ostrel.meeting.transcript.status.") + presentationRawValue(presentation);
    spec.statusTitle = presentationTitle(presentation);
    spec.statusDetail = presentationDetail(presentation, hasConfirmedSpeech);
    spec.statusShowsProgress = showsProgress(presentation);
    // Progress and icon exclude each other: with progress shown, the icon fields keep their
    // defaults.
    if (!spec.statusShowsProgress) {
        spec.statusIcon = presentationIcon(presentation);
        spec.statusIconRed = presentation == MeetingTranscriptPresentation::waiting || presentation == MeetingTranscriptPresentation::live;
    }
    return spec;
}

LiveMeetingTranscriptSpec liveMeetingTranscriptSpec(const LiveTranscriptState &state, const std::optional<Uuid> &selectedSource,
                                                    bool hasNotesAction, bool hasResumeAction)
{
    const MeetingTranscriptPresentation presentation = state.presentation();
    const bool hasWords = !state.words().empty();
    LiveMeetingTranscriptSpec spec = transcriptStatusSpec(presentation, hasWords);
    // At most one status action is set, and only one the caller says it can carry out. Resume
    // belongs to paused, the notes to finishing and interrupted.
    if (presentation == MeetingTranscriptPresentation::paused && hasResumeAction)
        spec.statusAction = TranscriptActionSpec{paneText("Resume"), QStringLiteral("ostrel.meeting.transcript.resume"),
                                                 TranscriptActionSpec::Intent::resume};
    else if ((presentation == MeetingTranscriptPresentation::finishing || presentation == MeetingTranscriptPresentation::interrupted) &&
             hasNotesAction)
        spec.statusAction = TranscriptActionSpec{paneText("View notes"), QStringLiteral("ostrel.meeting.transcript.notes"),
                                                 TranscriptActionSpec::Intent::notes};

    // Interim text of nothing but spaces doesn't count as speech, here or in the rows below.
    const bool anyInterim = std::any_of(state.interims().begin(), state.interims().end(),
                                        [](const auto &entry) { return !entry.second.trimmed().isEmpty(); });
    // Interim text holds the placeholder back only while the meeting is ongoing, because interim
    // rows are added only then. Once it is over, leftover interim text without confirmed words
    // still gives the placeholder, so the pane isn't left blank.
    spec.showsPlaceholder = !hasWords && (!isOngoing(presentation) || !anyInterim);
    if (spec.showsPlaceholder) {
        std::tie(spec.placeholderTitle, spec.placeholderMessage) = placeholderTexts(presentation);
        if (hasNotesAction && presentation != MeetingTranscriptPresentation::connecting)
            spec.placeholderAction = TranscriptActionSpec{paneText("Write a note"), QStringLiteral("ostrel.meeting.transcript.write-note"),
                                                          TranscriptActionSpec::Intent::notes};
    }

    // Counts distinct names: paragraphs by A, B and A make two speakers. Interim rows stay out, as
    // their speaker is only a label.
    std::set<QString> speakers;
    for (const LiveTranscriptParagraph &p : state.paragraphs()) {
        TranscriptTurnSpec turn;
        turn.key = p.id.uuidString();
        turn.timestamp = transcriptTimestamp(p.firstSample);
        turn.speaker = p.speaker;
        turn.text = p.text;
        // A paragraph can merge several sources, so it lights up when the selected one is among
        // them. Without a selection nothing does.
        turn.highlighted = selectedSource && p.sourceIDs.contains(*selectedSource);
        turn.accessibilityLabel = p.speaker + QStringLiteral(": ") + p.text;
        spec.turns.push_back(std::move(turn));
        speakers.insert(p.speaker);
    }
    // Must agree with the placeholder's condition above, or the pane could show both or neither.
    if (isOngoing(presentation)) {
        for (const auto &[channel, text] : state.interims()) {
            if (text.trimmed().isEmpty())
                continue;
            TranscriptTurnSpec row;
            // Keyed by channel rather than text, so the row keeps its key while its words change.
            // The prefix keeps it apart from the paragraphs' UUID keys.
            row.key = QStringLiteral("interim-%1").arg(channel);
            row.speaker = paneText("Still transcribing");
            row.text = text;
            row.provisional = true;
            row.accessibilityLabel = row.speaker + QStringLiteral(": ") + text;
            spec.turns.push_back(std::move(row));
        }
    }
    if (!state.gaps().empty())
        spec.gapNotice = paneText("Some speech could not be confirmed before the audio expired.");
    spec.warning = state.warning();
    spec.showsClosingLine = hasWords;
    spec.endOfTranscript = presentation == MeetingTranscriptPresentation::complete;
    spec.speakerCount = speakerCountText(int(speakers.size()));
    return spec;
}

} // namespace ostrel::transcript
