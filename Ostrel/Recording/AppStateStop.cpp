// Stopping, pausing, resuming, discarding and ending a capture.

#include "Ostrel/Recording/AppState.h"

#include "OstrelKit/Meetings/MeetingHistoryStore.h"

#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QPointer>

#include <cmath>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::app {

namespace S = ostrel::Strings;

// Stops at once only when no other transition is running. Otherwise the request is parked, and a
// capture that is still too short is discarded instead of processed.
void AppState::stopCapture(bool)
{
    if (!m_session || m_captureResetting)
        return;
    if (m_captureTransition) {
        // endCaptureTransition replays this after a pause or resume. If a stop is already running,
        // stopTaskBody drops it as already met.
        assign(m_pendingCaptureStop, std::optional<bool>(true), &AppState::captureChanged);
        return;
    }
    if (discardIfTooShort(now()))
        return;
    assign(m_captureTransition, true, &AppState::captureChanged);
    auto session = m_session;
    QPointer<AppState> self(this);
    auto task = AppTask::start([self, session](std::shared_ptr<AppTask>) -> QCoro::Task<> {
        if (self)
            co_await self->stopTaskBody(session);
    });
    // AppTask::start runs the body up to its first suspension. A body that never suspends has
    // already cleared m_captureStopTask, so storing the finished task would leave a stale handle.
    if (!task->isFinished())
        assign(m_captureStopTask, task, &AppState::captureChanged);
}

// Returns true once the stop has been turned into a discard request; the caller must then not go
// on with a normal stop.
bool AppState::discardIfTooShort(Date stoppedAt)
{
    if (m_phase.kind != AppPhase::Case::recording || !m_captureClock)
        return false;
    const double active = m_captureClock->activeElapsed(stoppedAt);
    // The comparison is strict: a time equal to kMinimumRecordedSeconds is kept. A NaN or infinite
    // reading also falls through to a normal stop, so a bad clock value does not discard a
    // meeting.
    if (std::isfinite(active) && active < kMinimumRecordedSeconds) {
        discardCapture(MeetingDiscardReason::tooShort);
        return true;
    }
    return false;
}

// Waits for the recorder before endRecordingSession reads its last snapshot. The AppState may be
// destroyed during that wait, hence the self test before members are used.
QCoro::Task<> AppState::stopTaskBody(std::shared_ptr<RecordingSession> session)
{
    QPointer<AppState> self(this);
    if (session->hasRecorder())
        co_await session->stopRecorder();
    if (!self)
        co_return;
    // A discard that began during the wait owns the cleanup, and discardTaskBody waits for this
    // task. Only the session is let go here; no processing starts.
    if (m_captureResetting)
        assignAlways(m_session, std::shared_ptr<RecordingSession>(), &AppState::captureChanged);
    else
        endRecordingSession(session, true);
    assign(m_captureTransition, false, &AppState::captureChanged);
    assign(m_captureStopTask, std::shared_ptr<AppTask>(), &AppState::captureChanged);
    // A repeated stop request is met by this stop. Left set, it could fire at the end of a later
    // pause or resume.
    assign(m_pendingCaptureStop, std::optional<bool>(), &AppState::captureChanged);
}

// Turns the recording into a job for processing. The end time, audio flag and pause spans are
// collected before the clock and active job are reset, then the job is saved and finishingTaskBody
// started.
void AppState::endRecordingSession(std::shared_ptr<RecordingSession> session, bool startProcessing)
{
    if (m_n.track)
        m_n.track(QStringLiteral("capture_stopped"));
    const bool armed = m_autoStopArmed;
    assign(m_autoStopArmed, false, &AppState::autoStopArmedChanged);
    if (armed && m_n.removeNotifications)
        m_n.removeNotifications(QStringLiteral("meeting-ended"));
    clearCaptureNotifications(false, true);
    // What the inputs said while recording (a silent mic, a lost device) is over with the
    // recording: it no longer heads the status or the tray menu.
    if (m_captureWarning && CaptureSessionWatch::isLiveInputWarning(*m_captureWarning))
        setCaptureWarning(std::nullopt);
    if (m_n.stopCallDetection)
        m_n.stopCallDetection();
    assignAlways(m_session, std::shared_ptr<RecordingSession>(), &AppState::captureChanged);
    const Date at = now();
    // A stop during a pause closes that pause first. Paused at 60 s and stopped at 90 s, the clock
    // resumes at 90 s, the same instant as endedAt, before its spans go into the job.
    if (m_captureClock && m_captureClock->isPaused()) {
        CaptureClock clock = *m_captureClock;
        clock.resume(at);
        assign(m_captureClock, std::optional<CaptureClock>(clock), &AppState::captureChanged);
    }
    // The active job is preferred because recordPauseSpans updates that copy.
    Job job = m_activeJob ? *m_activeJob : session->job;
    job.endedAt = at;
    if (session->hasRecorder()) {
        const auto snapshot = session->latestSnapshot().value_or(WorkerSnapshot{});
        job.hadSystemAudio = snapshot.capturedSystemAudio;
        if (snapshot.capturedSystemAudio && m_n.systemAudioCaptured)
            m_n.systemAudioCaptured();
        // capturesSystemAudio true with capturedSystemAudio false means the tap ran but wrote
        // nothing, which earns a warning. With both false there is none.
        if (snapshot.capturesSystemAudio && !snapshot.capturedSystemAudio) {
            qCCritical(Log::audio()) << "system tap started but wrote no audio — recording is mic-only";
            setCaptureWarning(S::Capture::systemAudioIsntAvailableOnly());
        }
    } else {
        job.hadSystemAudio = false;
    }
    job.pauseSpans = m_captureClock ? m_captureClock->spans : std::vector<PauseSpan>{};
    assignAlways(m_activeJob, std::optional<Job>(), &AppState::jobsChanged);
    assign(m_captureClock, std::optional<CaptureClock>(), &AppState::captureChanged);
    assign(m_activeMeetingScheduledEnd, std::optional<Date>(), &AppState::captureChanged);
    assign(m_isPaused, false, &AppState::pausedChanged);
    try {
        m_backend.jobs->save(job);
    } catch (...) {
        // Processing goes on from the job in memory; the audio files are already on disk.
        qCCritical(Log::audio()) << "job record not saved when the recording stopped";
    }
    assignAlways(m_lastJob, std::optional<Job>(job), &AppState::jobsChanged);
    // Phase and m_finishingCapture are set before the task starts, because its body may run to its
    // end inside start(). Set afterwards, they would overwrite its error phase or undo its
    // release.
    setPhase(AppPhase::processing(PipelineStage::transcribe));
    assignAlways(m_finishingCapture, session, &AppState::captureChanged);
    QPointer<AppState> self(this);
    auto task = AppTask::start([self, session, startProcessing, job](std::shared_ptr<AppTask> t) -> QCoro::Task<> {
        if (self)
            co_await self->finishingTaskBody(t, session, startProcessing, job);
    });
    // A finishing step that ended at once may already have started the processing task.
    if (!task->isFinished())
        assign(m_pipelineTask, task, &AppState::processingChanged);
}

// Waits for live transcription to finish, then starts the pipeline or shows an error. Without a
// live session, completed stays false and the error phase follows.
QCoro::Task<> AppState::finishingTaskBody(std::shared_ptr<AppTask> task, std::shared_ptr<RecordingSession> session,
                                          bool startProcessing, Job job)
{
    QPointer<AppState> self(this);
    bool completed = false;
    if (session->hasLive())
        completed = co_await session->finishLive();
    if (!self)
        co_return;
    // The comparison keeps a late finish from clearing the entry of a newer capture.
    const auto release = [&] {
        if (m_finishingCapture == session)
            assignAlways(m_finishingCapture, std::shared_ptr<RecordingSession>(), &AppState::captureChanged);
    };
    // dismissMeetingStatus and discardCapture cancel this task through m_pipelineTask. Leaving
    // here keeps it from setting a phase over theirs.
    if (task->isCancelled() || m_captureResetting) {
        release();
        co_return;
    }
    if (completed) {
        if (startProcessing)
            startPipeline(job);
    } else {
        setPhase(AppPhase::error(PipelineStage::transcribe,
                                 Strings::TextLookup::localizedText("Transcription was interrupted. Your saved text and notes are safe.")));
    }
    release();
}

// ---- pause and resume ---------------------------------------------------------------------

void AppState::pauseCapture()
{
    // A pause asked for during another transition is dropped, not parked as a stop would be.
    if (m_phase.kind != AppPhase::Case::recording || m_isPaused || m_captureTransition || !m_session)
        return;
    startTransition(true);
}

void AppState::resumeCapture()
{
    if (m_phase.kind != AppPhase::Case::recording || !m_isPaused || m_captureTransition || !m_session)
        return;
    startTransition(false);
}

// Shared by pause and resume. m_isPaused and the clock change only after the session call
// succeeds, so a failure leaves both as they were. Meanwhile m_captureTransition makes stopCapture
// park its request.
void AppState::startTransition(bool pause)
{
    assign(m_captureTransition, true, &AppState::captureChanged);
    auto session = m_session;
    QPointer<AppState> self(this);
    auto task = AppTask::start([self, session, pause](std::shared_ptr<AppTask>) -> QCoro::Task<> {
        if (!self)
            co_return;
        bool failed = false;
        try {
            if (pause)
                co_await session->pause();
            else
                co_await session->resume();
        } catch (...) {
            failed = true;
        }
        if (!self)
            co_return;
        if (failed) {
            // A capture that cannot pause or resume cannot go on: it is stopped right after.
            self->setCaptureWarning(S::App::thisMeetingCouldntContinueCheck());
            // Must be set before endCaptureTransition, which turns it into a stopCapture call. If
            // the capture is still too short, that call becomes a discard.
            self->assign(self->m_pendingCaptureStop, std::optional<bool>(true), &AppState::captureChanged);
            self->endCaptureTransition();
        } else if (pause) {
            self->pauseTransition();
        } else {
            self->resumeTransition();
        }
    });
    if (!task->isFinished())
        assign(m_captureTransitionTask, task, &AppState::captureChanged);
}

// Runs once session->pause() has returned. Clock and spans are updated before
// endCaptureTransition, because a parked stop starts inside that call and uses them.
void AppState::pauseTransition()
{
    assign(m_isPaused, true, &AppState::pausedChanged);
    if (m_captureClock && !m_captureClock->isPaused()) {
        CaptureClock clock = *m_captureClock;
        clock.pause(now());
        assign(m_captureClock, std::optional<CaptureClock>(clock), &AppState::captureChanged);
    }
    recordPauseSpans();
    // A pause withdraws an armed auto-stop; armAutoStop likewise refuses to arm while paused.
    if (m_autoStopArmed) {
        assign(m_autoStopArmed, false, &AppState::autoStopArmedChanged);
        clearCaptureNotifications(true, false);
    }
    qCInfo(Log::app()) << "recording paused";
    endCaptureTransition();
}

void AppState::resumeTransition()
{
    assign(m_isPaused, false, &AppState::pausedChanged);
    if (m_captureClock) {
        CaptureClock clock = *m_captureClock;
        clock.resume(now());
        assign(m_captureClock, std::optional<CaptureClock>(clock), &AppState::captureChanged);
    }
    recordPauseSpans();
    qCInfo(Log::app()) << "recording resumed";
    QPointer<AppState> self(this);
    // The check is neither stored nor awaited, so it does not hold up the resume or a later stop.
    AppTask::start([self](std::shared_ptr<AppTask>) -> QCoro::Task<> {
        if (self)
            co_await self->afterResumeCheck();
    });
    endCaptureTransition();
}

// Warns when system audio did not return after a resume. Without a sleep hook the check runs at
// once. It uses the session current after the wait, so a capture stopped or paused again meanwhile
// ends it quietly.
QCoro::Task<> AppState::afterResumeCheck()
{
    QPointer<AppState> self(this);
    if (m_n.sleep)
        co_await m_n.sleep(2);
    if (!self || !m_session || m_session->isPaused() || !m_session->hasRecorder())
        co_return;
    const auto snapshot = m_session->latestSnapshot();
    if (snapshot && snapshot->systemDeadAfterResume)
        m_watch.warn(S::Capture::systemAudioDidntComeBack(), S::Capture::systemAudioDidntComeBackSo());
}

// Both flags are cleared before stopCapture runs; with m_captureTransition still true it would
// park the request again. Example: a stop during a pause sets the pending value, the pause ends,
// both are cleared, and the stop proceeds.
void AppState::endCaptureTransition()
{
    assign(m_captureTransition, false, &AppState::captureChanged);
    assign(m_captureTransitionTask, std::shared_ptr<AppTask>(), &AppState::captureChanged);
    if (m_pendingCaptureStop) {
        assign(m_pendingCaptureStop, std::optional<bool>(), &AppState::captureChanged);
        stopCapture();
    }
}

// Puts the pauses so far on disk while the capture is still running, instead of only at its end.
void AppState::recordPauseSpans()
{
    if (!m_activeJob || !m_captureClock)
        return;
    Job job = *m_activeJob;
    job.pauseSpans = m_captureClock->spans;
    assignAlways(m_activeJob, std::optional<Job>(job), &AppState::jobsChanged);
    try {
        m_backend.jobs->save(job);
    } catch (...) {
        // The spans stay in the active job and are written again when the recording stops.
        qCCritical(Log::audio()) << "job record not saved with its pause spans";
    }
}

// ---- auto-stop and status -----------------------------------------------------------------

void AppState::keepRecording()
{
    // Two prompts lead here: an armed auto-stop is disarmed, otherwise the answer goes to the
    // microphone prompt's hook.
    if (m_autoStopArmed) {
        assign(m_autoStopArmed, false, &AppState::autoStopArmedChanged);
        clearCaptureNotifications(true, false);
    } else {
        clearCaptureNotifications(false, true);
        if (m_n.keepRecordingAfterMicPrompt)
            m_n.keepRecordingAfterMicPrompt();
    }
}

void AppState::confirmMicOnlyStop()
{
    clearCaptureNotifications(false, true);
    if (m_n.confirmMicOnlyStop)
        m_n.confirmMicOnlyStop();
}

void AppState::armAutoStop()
{
    if (m_phase.kind != AppPhase::Case::recording || m_isPaused)
        return;
    assign(m_autoStopArmed, true, &AppState::autoStopArmedChanged);
    // Offered as the notification manager would: a later turn, no running countdown.
    QPointer<AppState> self(this);
    // With this as context, Qt drops the call if the AppState is destroyed before the event loop
    // reaches it.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_nudges.showMeetingEndingNudge(0);
    });
}

void AppState::cancelAutoStop()
{
    if (!m_autoStopArmed)
        return;
    assign(m_autoStopArmed, false, &AppState::autoStopArmedChanged);
    clearCaptureNotifications(true, false);
}

void AppState::cancelPendingStart()
{
    if (m_n.resetConsent)
        m_n.resetConsent();
    setStartingRequest(std::nullopt);
    setIsStarting(false);
}

// Returns the status to idle unless a capture is busy. The pipeline task is cancelled before its
// handle is dropped, since finishingTaskBody tests for that and could otherwise put an error phase
// over the idle one.
void AppState::dismissMeetingStatus()
{
    if (isCaptureBusy())
        return;
    assign(m_pipelineRequest, std::optional<Uuid>(), &AppState::processingChanged);
    if (m_pipelineTask)
        m_pipelineTask->cancel();
    assign(m_pipelineTask, std::shared_ptr<AppTask>(), &AppState::processingChanged);
    setMeetingStatusAcknowledged(true);
    setCaptureWarning(std::nullopt);
    setActiveMeetingTitle(std::nullopt);
    assignAlways(m_lastJob, std::optional<Job>(), &AppState::jobsChanged);
    assign(m_processingQueued, false, &AppState::processingChanged);
    assign(m_serverStages, {}, &AppState::processingChanged);
    setPhase(AppPhase::idle());
}

void AppState::captureJobRemoved(const QString &jobID)
{
    // Removing a job other than the one in m_lastJob leaves the status alone.
    if (!isCaptureBusy() && m_lastJob && m_lastJob->id == jobID)
        dismissMeetingStatus();
}

// ---- discard ------------------------------------------------------------------------------

void AppState::discardCapture(MeetingDiscardReason reason)
{
    // The job is marked on disk before anything is stopped, then discardTaskBody does the slow
    // work. A second call during a discard returns here.
    if (m_captureResetting || !m_backend.jobs)
        return;
    auto job = currentJob();
    if (!job)
        return;
    // Outside the recording phase only a job already marked for discard gets through, such as one
    // whose earlier discard failed.
    if (m_phase.kind != AppPhase::Case::recording && job->discardRequested != true)
        return;
    job->discardRequested = true;
    // The first reason stays: a job marked tooShort and retried with another reason still ends
    // with the short-meeting notice.
    if (!job->discardReason)
        job->discardReason = reason;
    try {
        // If the mark cannot be saved, the discard ends here with the recorder and tasks
        // untouched.
        m_backend.jobs->save(*job);
    } catch (...) {
        setCaptureWarning(S::App::takingNotesHasStoppedCouldnt());
        return;
    }
    const Uuid discard = Uuid::random();
    // A random token names this discard, so an outdated task can neither continue nor end a newer
    // one.
    assign(m_captureDiscardRequest, std::optional<Uuid>(discard), &AppState::captureChanged);
    setCaptureResetting(true);
    assign(m_pendingCaptureStop, std::optional<bool>(), &AppState::captureChanged);
    assign(m_pipelineRequest, std::optional<Uuid>(), &AppState::processingChanged);
    if (m_pipelineTask) {
        m_pipelineTask->cancel();
        assign(m_pipelineTask, std::shared_ptr<AppTask>(), &AppState::processingChanged);
    }
    // Handles are copied because the transition and stop tasks clear these members when they end.
    // Account and server are copied so that the task can notice a switch during its waits.
    auto transition = m_captureTransitionTask;
    auto stop = m_captureStopTask;
    auto session = m_session;
    auto account = m_n.accountUserID ? m_n.accountUserID() : std::nullopt;
    const QString server = m_n.serverURL ? m_n.serverURL() : QString();
    QPointer<AppState> self(this);
    const Job marked = *job;
    auto task = AppTask::start([self, discard, transition, stop, session, account, server, marked](std::shared_ptr<AppTask>) -> QCoro::Task<> {
        if (self)
            co_await self->discardTaskBody(discard, transition, stop, session, account, server, marked);
    });
    if (!task->isFinished())
        assign(m_captureDiscardTask, task, &AppState::captureChanged);
}

// Shuts down the session, clears the recording state, deletes the meeting on the service and then
// the local folder. The folder goes last, so a failed service deletion leaves the job and its
// meeting ID for another attempt.
QCoro::Task<> AppState::discardTaskBody(Uuid discard, std::shared_ptr<AppTask> transition, std::shared_ptr<AppTask> stop,
                                        std::shared_ptr<RecordingSession> session, std::optional<QString> account,
                                        QString server, Job job)
{
    QPointer<AppState> self(this);
    // A pause, resume or stop in flight ends first, so two coroutines do not drive the same
    // recorder at once.
    if (transition)
        co_await transition->finished();
    if (stop)
        co_await stop->finished();
    if (session) {
        if (session->hasRecorder())
            co_await session->stopRecorder();
        if (session->hasLive())
            co_await session->cancelLive(false);
    }
    // Only parameters were used up to here, so the session is shut down even if the AppState has
    // gone.
    if (!self)
        co_return;
    // Tested again after the service deletion, since the account or server can change during that
    // wait too.
    const auto sameAccount = [&] {
        const auto current = m_n.accountUserID ? m_n.accountUserID() : std::nullopt;
        return current == account && (m_n.serverURL ? m_n.serverURL() : QString()) == server;
    };
    if (m_captureDiscardRequest != discard || !sameAccount()) {
        finishDiscard(discard);
        co_return;
    }
    assignAlways(m_session, std::shared_ptr<RecordingSession>(), &AppState::captureChanged);
    assignAlways(m_activeJob, std::optional<Job>(), &AppState::jobsChanged);
    assign(m_captureClock, std::optional<CaptureClock>(), &AppState::captureChanged);
    assign(m_activeMeetingScheduledEnd, std::optional<Date>(), &AppState::captureChanged);
    assign(m_isPaused, false, &AppState::pausedChanged);
    assignAlways(m_liveTranscriptState, std::shared_ptr<LiveTranscriptState>(), &AppState::captureChanged);
    if (m_autoStopArmed) {
        assign(m_autoStopArmed, false, &AppState::autoStopArmedChanged);
        clearCaptureNotifications(true, false);
    }
    if (m_n.stopCallDetection)
        m_n.stopCallDetection();
    clearCaptureNotifications(false, true);
    assignAlways(m_lastJob, std::optional<Job>(job), &AppState::jobsChanged);
    setPhase(AppPhase::processing(PipelineStage::transcribe));

    bool failed = false;
    // Only the current email is lowercased below, so the identity stored in the job must be lower
    // case to match.
    const auto email = m_n.accountEmail ? m_n.accountEmail() : std::nullopt;
    const QString currentServer = m_n.serverURL ? m_n.serverURL() : QString();
    // The service is only asked to delete audio of the account and service that recorded it. A
    // capture that names no account and never reached the service risks nothing there: it is
    // removed here, or a capture made without a known account could never be discarded.
    const bool sameRecorder = email && job.audioAccountIdentity && email->toLower() == *job.audioAccountIdentity
                              && job.audioServerIdentity && *job.audioServerIdentity == currentServer;
    // Example: no meeting ID and no recorded account makes localOnly true, and the folder is
    // removed without a service call. A meeting ID with a missing or different account passes
    // neither test, and nothing is deleted.
    const bool localOnly = !job.serverMeetingID && !job.audioAccountIdentity;
    if (job.discardRequested != true || (!sameRecorder && !localOnly)) {
        failed = true;
    } else if (job.serverMeetingID && m_meetings) {
        try {
            co_await m_meetings->deleteMeeting(*job.serverMeetingID);
        } catch (...) {
            failed = true;
        }
        if (!self)
            co_return;
    }
    if (!sameAccount()) {
        finishDiscard(discard);
        co_return;
    }
    if (!failed) {
        const QString meetingID = job.serverMeetingID.value_or(QString());
        if (m_saves) {
            m_saves->forget(DocumentSaves::Kind::meetingPersonalNotes, meetingID);
            m_saves->forget(DocumentSaves::Kind::meetingNotes, meetingID);
        }
        if (job.serverMeetingID && m_n.removeMeetingFromReadCache)
            m_n.removeMeetingFromReadCache(*job.serverMeetingID);
        m_backend.jobs->remove(job.id);
        // Success is judged by the folder being gone; one still present turns the discard into a
        // failure.
        failed = m_backend.jobs->folderExists(job.id);
        if (!failed) {
            // A capture that failed in its first seconds is discarded as too short; its
            // warning says why it ended and goes into the notice, or the person would never see it.
            const std::optional<QString> reason = m_captureWarning;
            setPhase(AppPhase::idle());
            assignAlways(m_lastJob, std::optional<Job>(), &AppState::jobsChanged);
            setActiveMeetingTitle(std::nullopt);
            // The warning was copied into reason beforehand, so the notice below can still show
            // it.
            setCaptureWarning(std::nullopt);
            // The discarded meeting leaves the past meetings shown.
            if (MeetingHistoryStore *history = m_meetingStores.meetingHistory())
                history->show(std::nullopt, std::nullopt, std::nullopt);
            Q_EMIT meetingDiscarded(job.serverMeetingID);
            if (job.discardReason == MeetingDiscardReason::tooShort && m_n.postNotice)
                m_n.postNotice(S::App::shortMeetingDiscarded(), reason.value_or(S::App::theMeetingWasShorterThan()));
        }
    }
    // Reached after an ownership mismatch, a failed service deletion or a leftover folder. The job
    // keeps discardRequested, which discardCapture requires outside the recording phase.
    if (failed) {
        const QString text = S::App::takingNotesHasStoppedCouldnt();
        job.outcome = CaptureOutcome::failed;
        job.failureMessage = text;
        try {
            m_backend.jobs->save(job);
        } catch (...) {
            // The failure is still shown below; only the record on disk misses it.
            qCCritical(Log::pipeline()) << "job record not saved with its failure";
        }
        assignAlways(m_lastJob, std::optional<Job>(job), &AppState::jobsChanged);
        setPhase(AppPhase::error(PipelineStage::transcribe, text));
    }
    finishDiscard(discard);
}

// Lifts the resetting state so that stopping and discarding work again. A call with an outdated
// token changes nothing.
void AppState::finishDiscard(const Uuid &discard)
{
    if (m_captureDiscardRequest != discard)
        return;
    assign(m_captureDiscardRequest, std::optional<Uuid>(), &AppState::captureChanged);
    setCaptureResetting(false);
    assign(m_captureDiscardTask, std::shared_ptr<AppTask>(), &AppState::captureChanged);
}

} // namespace ostrel::app
