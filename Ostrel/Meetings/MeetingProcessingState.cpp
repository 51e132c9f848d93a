/*
 * Works out which processing stage a recorded capture is in and supplies the words for it. state()
 * picks the stage from the job flag, the live session status and the stored outcome; displayed()
 * turns a long-running stage into slow, and texts() gives the title and detail. Nothing is
 * remembered between calls, so a caller passes the time in and asks again when the inputs or the
 * clock move on.
 */
#include "Ostrel/Meetings/MeetingProcessingState.h"

#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::MeetingProcessing {

namespace {

QString processingText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

} // namespace

std::optional<MeetingProcessingState> state(const Input &in)
{
    using S = MeetingProcessingState;
    using K = app::MeetingStatusKind;
    if (!in.hasJob)
        return std::nullopt;
    // For the current capture a live status outranks the stored outcome: status ready with outcome
    // failed gives ready. Without a status the outcome below decides.
    if (in.isCurrentCapture && in.status) {
        switch (*in.status) {
        case K::preparation:
            // Tested before the stage, so a queued job shows queued even while a stage is set.
            if (in.processingQueued)
                return S::queued;
            if (in.processingStage) {
                switch (*in.processingStage) {
                case app::PipelineStage::transcribe: return S::transcribing;
                case app::PipelineStage::enhance: return S::writing;
                case app::PipelineStage::write: return S::finalizing;
                }
            }
            // Reached when preparation carries no stage.
            return S::writing;
        case K::failure: return S::failed;
        case K::ready: return S::ready;
        case K::noConversation: return S::noConversation;
        case K::starting:
        case K::capture:
        case K::discarded: return std::nullopt;
        }
    }
    if (in.outcome) {
        switch (*in.outcome) {
        case app::CaptureOutcome::notesOnly: return std::nullopt;
        case app::CaptureOutcome::complete: return S::ready;
        case app::CaptureOutcome::noConversation: return S::noConversation;
        // Not returned here: a current capture that is recording must still end in none, which the
        // last line decides.
        case app::CaptureOutcome::failed: break;
        }
    }
    // A job that is not the current capture, with no outcome or a failed one, counts as failed.
    if (!in.isCurrentCapture)
        return S::failed;
    return in.phaseRecording ? std::nullopt : std::optional<S>(S::failed);
}

bool inProgress(MeetingProcessingState s)
{
    // slow belongs to the set, so a stage that displayed() has already changed still counts as
    // running.
    return s == MeetingProcessingState::queued || s == MeetingProcessingState::transcribing || s == MeetingProcessingState::writing
           || s == MeetingProcessingState::finalizing || s == MeetingProcessingState::slow;
}

MeetingProcessingState displayed(MeetingProcessingState s, std::optional<Date> startedAt, Date now)
{
    // 119 seconds leave the stage as it is, 120 turn it slow; ended stages pass through whatever
    // their age.
    if (inProgress(s) && startedAt && now.secondsSince(*startedAt) >= 120)
        return MeetingProcessingState::slow;
    return s;
}

Texts texts(MeetingProcessingState s, bool transcriptReady)
{
    using S = MeetingProcessingState;
    const QString keepWriting = processingText("You can keep writing your own notes while the meeting is prepared.");
    const QString readNow = processingText("Your transcript is ready. Read it now, or add your own notes below.");
    const QString progress = transcriptReady ? readNow : keepWriting;
    switch (s) {
    case S::queued: return {processingText("Waiting to prepare the meeting"), progress};
    case S::transcribing: return {processingText("Preparing the transcript"), progress};
    case S::writing: return {processingText("Preparing meeting notes"), progress};
    case S::finalizing: return {processingText("Finishing the meeting notes"), progress};
    case S::slow:
        return {processingText("Still preparing the notes"),
                transcriptReady ? processingText("Your transcript is saved. You can keep writing while the notes are prepared.") : keepWriting};
    case S::failed:
        return {processingText("Couldn't prepare the notes"),
                transcriptReady ? processingText("Retry the notes from the saved transcript.")
                                : processingText("Check the meeting status and try again. Your own notes are kept.")};
    case S::noConversation:
        return {processingText("No conversation detected"),
                processingText("No confirmed speech was found. Check your audio inputs before starting another meeting.")};
    case S::ready: return {processingText("Notes are ready"), processingText("Open the meeting to read the summary and your notes.")};
    }
    return {};
}

} // namespace ostrel::MeetingProcessing
