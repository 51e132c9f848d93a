/*
 * Condenses the app state and its current job into the one status that the meeting control and its
 * panel display, or into nothing when there is none to show. The checks run from the most specific
 * to the general: acknowledged, discard requested, finished without a current job, starting, then
 * the phase. The first match wins, so their order is part of the behaviour.
 */
#include "Ostrel/Capture/MeetingSessionStatus.h"

#include "Ostrel/Recording/AppState.h"
#include "Ostrel/Shell/ElapsedTime.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"

namespace ostrel::capture {

namespace S = ostrel::Strings;

using Kind = MeetingSessionStatus::Kind;

// All three must hold: a live capture, a meeting id from the server, and an outcome other than no
// conversation.
bool MeetingSessionStatus::isRetryable(const app::Job &job)
{
    return job.hasLiveCapture() && job.serverMeetingID && job.outcome != app::CaptureOutcome::noConversation;
}

std::optional<MeetingSessionStatus> MeetingSessionStatus::make(const app::AppState &state, Date now)
{
    const bool busy = state.isCaptureBusy();
    // An acknowledgement hides only a resting status; a busy capture is shown regardless.
    if (!busy && state.meetingStatusAcknowledged())
        return std::nullopt;
    const auto job = state.currentJob();
    MeetingSessionStatus status;
    // Checked before the phase, so a requested discard hides whatever the phase would say. While
    // busy it reads as preparation; once idle with the request still set it becomes a failure,
    // retryable without asking isRetryable().
    if (job && job->discardRequested.value_or(false)) {
        status.title = job->title.value_or(S::Meeting::untitledMeeting());
        if (busy) {
            status.kind = Kind::preparation;
            status.label = S::App::discardingMeeting();
        } else {
            status.kind = Kind::failure;
            status.label = S::App::meetingNeedsARetry();
            status.warning = S::App::takingNotesHasStoppedCouldnt();
            status.retryable = true;
        }
        return status;
    }
    if (!busy && state.lastJob() && !job)
        return std::nullopt;
    // Falls back from the active title to the job's title, then to the untitled text.
    status.title = state.activeMeetingTitle().value_or(job && job->title ? *job->title : S::Meeting::untitledMeeting());
    if (state.isStarting()) {
        status.kind = Kind::starting;
        status.label = S::App::starting();
        return status;
    }
    const auto &phase = state.phase();
    switch (phase.kind) {
    case app::AppPhase::Case::recording:
        status.kind = Kind::capture;
        status.label = state.isPaused() ? S::App::paused() : S::App::takingNotes();
        status.elapsed = elapsedTimeText(state.recordedDuration(phase.started, now));
        status.paused = state.isPaused();
        status.warning = state.captureWarning();
        return status;
    case app::AppPhase::Case::processing:
        status.kind = Kind::preparation;
        // Waiting in the queue takes precedence over the stage.
        if (state.processingQueued())
            status.label = S::App::waitingToTranscribeState().title;
        else if (phase.stage == app::PipelineStage::transcribe)
            status.label = S::App::preparingTheTranscriptEllipsis().title;
        else if (phase.stage == app::PipelineStage::enhance)
            status.label = S::App::writingTheMeetingNotes().title;
        else
            status.label = S::App::finalizingMeeting();
        return status;
    case app::AppPhase::Case::error:
        status.kind = Kind::failure;
        status.label = job ? S::App::meetingNeedsARetry() : S::App::couldntStartTakingNotes();
        status.warning = FriendlyError::messageFromText(phase.message);
        // An error without a job is never retryable.
        status.retryable = job && isRetryable(*job);
        return status;
    case app::AppPhase::Case::noConversation:
        status.kind = Kind::noConversation;
        status.label = S::App::noConversationDetected().title;
        status.warning = S::App::notEnoughConversationWasFound();
        return status;
    case app::AppPhase::Case::done:
    case app::AppPhase::Case::idle: break;
    }
    return std::nullopt;
}

} // namespace ostrel::capture
