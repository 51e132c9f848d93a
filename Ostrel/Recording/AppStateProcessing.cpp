// Following a captured meeting through the service's processing, reprocessing, the
// account-change reset and the quit work.

#include "Ostrel/Recording/AppState.h"

#include "OstrelKit/Calendar/UpcomingMeetingStore.h"
#include "OstrelKit/Meetings/MeetingHistoryStore.h"

#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QPointer>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::app {

namespace S = ostrel::Strings;

namespace {
// Reduces a captured exception to a status the callers can compare with 404. Server errors of
// another kind and foreign exceptions give 0, which matches no HTTP status.
int httpStatus(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &e) {
        return e.kind() == ServerError::Kind::http ? e.status() : 0;
    } catch (...) {
        // Any other failure has no HTTP status.
    }
    return 0;
}

// The handlers run from specific to general: ServerError supplies its own description before the
// std::exception handler is considered. Something that is neither gives an empty string.
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &e) {
        return e.errorDescription();
    } catch (const std::exception &e) {
        return FriendlyError::localizedDescription(e);
    } catch (...) {
        // Not a std::exception: nothing to describe.
    }
    return {};
}

QString trimmedTitle(const QString &title) { return title.trimmed(); }
} // namespace

// Loads the job again instead of taking the caller's copy, so changes written to the store
// meanwhile, such as a new title, survive this save. A job that is no longer stored leaves both
// the store and `lastJob` untouched.
void AppState::recordOutcome(const QString &jobID, CaptureOutcome outcome, std::optional<PipelineStage> stage,
                             std::optional<QString> message)
{
    auto job = m_backend.jobs ? m_backend.jobs->load(jobID) : std::nullopt;
    if (!job)
        return;
    // All three fields are overwritten together, so passing no stage and no message also wipes the
    // details of an earlier failure.
    job->outcome = outcome;
    job->failedStage = stage;
    job->failureMessage = message;
    try {
        m_backend.jobs->save(*job);
    } catch (...) {
        // The outcome is still shown from `lastJob`; a restart finds the job as it was last written.
        qCCritical(Log::pipeline()) << "job record not saved with its outcome";
    }
    assignAlways(m_lastJob, job, &AppState::jobsChanged);
}

// Starts polling under the run id that is already current; it does not create one. Callers must
// therefore have set `m_pipelineRequest` first, and replacing it later makes this run stale.
void AppState::startPipeline(const Job &job)
{
    const auto run = m_pipelineRequest;
    if (!job.serverMeetingID) {
        // Without a meeting on the service there is nothing to follow; the phase must not stay
        // "processing" (it would block every later recording).
        const QString message = Strings::TextLookup::localizedText("Transcription was interrupted. Your saved text and notes are safe.");
        recordOutcome(job.id, CaptureOutcome::failed, PipelineStage::transcribe, message);
        setPhase(AppPhase::error(PipelineStage::transcribe, message));
        return;
    }
    setPhase(AppPhase::processing(PipelineStage::transcribe));
    QPointer<AppState> self(this);
    auto task = AppTask::start([self, run, job](std::shared_ptr<AppTask> t) -> QCoro::Task<> {
        if (self)
            co_await self->processingTaskBody(t, run, job);
    });
    // The body can end before start() returns. Such a task is not stored, so `m_pipelineTask` is
    // not replaced by one that has nothing left to cancel or wait for.
    if (!task->isFinished())
        assign(m_pipelineTask, task, &AppState::processingChanged);
}

// Polls the service until the meeting is complete, failed or gone, or the deadline passes. The job
// is taken by value because the coroutine outlives the caller's reference, and its meeting id must
// be set, as startPipeline has checked.
QCoro::Task<> AppState::processingTaskBody(std::shared_ptr<AppTask> task, std::optional<Uuid> run, Job job)
{
    QPointer<AppState> self(this);
    const QString meetingID = *job.serverMeetingID;
    // The limit is on the whole run, not on one request: with 1800 seconds and a 5-second pause
    // between polls, there are at most about 360 rounds.
    const Date deadline = now().addingSeconds(kProcessingDeadline);
    // `self` is tested first because reading `m_pipelineRequest` needs a living object. Cancelling
    // the task and replacing the run id each end the loop, so an old run cannot overwrite the
    // phase of a newer one.
    const auto stale = [&] { return !self || task->isCancelled() || m_pipelineRequest != run; };
    while (true) {
        if (now() >= deadline) {
            const QString message = S::App::stillPreparingThisMeetingYour();
            recordOutcome(job.id, CaptureOutcome::failed, PipelineStage::transcribe, message);
            setPhase(AppPhase::error(PipelineStage::transcribe, message));
            co_return;
        }
        co_await m_n.sleep(kPollInterval);
        if (stale())
            co_return;
        // The job record can be removed during the pause. Polling then ends without an outcome,
        // since there is no record left to write it to.
        if (!m_backend.jobs->load(job.id))
            co_return;
        std::optional<ServiceMeeting> meeting;
        std::exception_ptr error;
        try {
            meeting = co_await m_meetings->meeting(meetingID);
        } catch (...) {
            error = std::current_exception();
        }
        if (stale())
            co_return;
        if (error) {
            // A 404 means the service has no such meeting, which is shown as "no conversation" and
            // not as an error. Other failures, such as a lost connection, fall through to
            // `continue` and are tried again until the deadline.
            if (httpStatus(error) == 404) {
                recordOutcome(job.id, CaptureOutcome::noConversation, std::nullopt, std::nullopt);
                setPhase(AppPhase::noConversation());
                if (m_n.postNotice)
                    m_n.postNotice(S::Meeting::noConversationDetected(), S::Meeting::noConfirmedSpeechWasFoundYour());
                co_return;
            }
            continue;
        }
        assign(m_serverStages, meeting->stages, &AppState::processingChanged);
        assign(m_processingQueued, meeting->status == QLatin1String("queued"), &AppState::processingChanged);
        // The first running stage in the service's order decides the phase. When none is running,
        // as between two stages, the phase stays as it was.
        for (const auto &stage : meeting->stages)
            if (stage.state == QLatin1String("running")) {
                setPhase(AppPhase::processing(pipelineStageNamed(stage.stage)));
                break;
            }
        if (meeting->status == QLatin1String("complete")) {
            const QString title = trimmedTitle(meeting->title);
            // The job captured at the start may be many polls old, so the title is written into a
            // fresh copy. The save is skipped when the service sent a blank title, the title is
            // unchanged, or the record now belongs to another meeting.
            std::optional<Job> refreshed = m_backend.jobs->load(job.id);
            if (refreshed && refreshed->serverMeetingID == meetingID && !title.isEmpty() && refreshed->title != title) {
                refreshed->title = title;
                try {
                    m_backend.jobs->save(*refreshed);
                } catch (...) {
                    // A title that could not be saved must not be taken as known, so the lines
                    // below fall back to the job captured at the start.
                    refreshed.reset();
                }
            }
            const Job &known = refreshed ? *refreshed : job;
            // The service's trimmed title comes first, then the stored one, then the "untitled"
            // text: "  Weekly sync " is shown as "Weekly sync", while a blank title keeps the
            // stored name.
            const QString display = !title.isEmpty() ? title : known.title.value_or(S::Meeting::untitledMeeting());
            setActiveMeetingTitle(display);
            // Comes after the title save because recordOutcome reads the record again, and so
            // carries the new title into `lastJob`.
            recordOutcome(job.id, CaptureOutcome::complete, std::nullopt, std::nullopt);
            // The notes are linked before the phase becomes done. The wait lets other work run, so
            // the run id is compared again before the phase is touched.
            co_await m_captureNotes.linkPersonalNotes(job.id);
            if (!self || m_pipelineRequest != run)
                co_return;
            // The note is a page of the web application, not of the API service.
            QUrl web((m_n.webURL ? m_n.webURL() : QString()));
            QUrl noteURL = web;
            // Without a usable web address the URL is passed on as it is. Otherwise the path is
            // extended: a base path of "/app" and the id "m1" give "/app/meetings/m1", and an
            // empty base path gives "/meetings/m1".
            if (web.isValid() && !web.scheme().isEmpty()) {
                QString path = web.path();
                if (!path.endsWith(QLatin1Char('/')))
                    path += QLatin1Char('/');
                noteURL.setPath(path + QStringLiteral("meetings/") + meetingID);
            }
            setPhase(AppPhase::done(noteURL));
            // A meeting that came back without notes has nothing to be ready.
            if (m_n.meetingReady && meeting->hasNotes)
                m_n.meetingReady(display, meetingID);
            co_return;
        }
        if (meeting->status == QLatin1String("failed")) {
            const PipelineStage stage = pipelineStageNamed(meeting->failedStage().value_or(QString()));
            // The record keeps the service's own error, which may be absent; the phase and the
            // notice get the general text in its place.
            recordOutcome(job.id, CaptureOutcome::failed, stage, meeting->error);
            const QString message = meeting->error.value_or(S::Notif::somethingWentWrongOnThe());
            setPhase(AppPhase::error(stage, message));
            if (m_n.postNotice)
                m_n.postNotice(S::Notif::processingFailed(), S::Notif::processingFailedBodyText(FriendlyError::messageFromText(message)));
            co_return;
        }
    }
}

// Takes up a stored job again under a new run id. It refuses while a capture is busy and for a job
// that holds just notes.
void AppState::reprocessJob(const QString &jobID)
{
    if (isCaptureBusy() || !m_backend.jobs)
        return;
    auto job = m_backend.jobs->load(jobID);
    if (!job || job->outcome == CaptureOutcome::notesOnly)
        return;
    setMeetingStatusAcknowledged(false);
    setActiveMeetingTitle(job->title);
    assignAlways(m_lastJob, job, &AppState::jobsChanged);
    // A discard that was requested earlier takes precedence: it is carried on with, and the
    // meeting is not processed again.
    if (job->discardRequested == true) {
        discardCapture(MeetingDiscardReason::requested);
        return;
    }
    const Uuid run = Uuid::random();
    // The new id makes any earlier run stale before the new task begins.
    assign(m_pipelineRequest, std::optional<Uuid>(run), &AppState::processingChanged);
    if (!job->liveCaptureID || !job->serverMeetingID || job->outcome == CaptureOutcome::noConversation)
        return;
    // The phase shows the stage that failed last, or transcribe when none was recorded, before the
    // service has answered.
    setPhase(AppPhase::processing(job->failedStage.value_or(PipelineStage::transcribe)));
    QPointer<AppState> self(this);
    const Job captured = *job;
    auto task = AppTask::start([self, run, captured](std::shared_ptr<AppTask> t) -> QCoro::Task<> {
        if (self)
            co_await self->reprocessTaskBody(t, run, captured);
    });
    // When the body runs through without suspending, startPipeline has already stored its polling
    // task by now. Storing this finished one would replace it, and the polling could no longer be
    // cancelled or awaited.
    if (!task->isFinished())
        assign(m_pipelineTask, task, &AppState::processingChanged);
}

// Asks the service for the meeting's present state, retries the stage that failed there, if there
// is one, and then hands over to the polling of startPipeline.
QCoro::Task<> AppState::reprocessTaskBody(std::shared_ptr<AppTask>, std::optional<Uuid> run, Job job)
{
    QPointer<AppState> self(this);
    const QString meetingID = *job.serverMeetingID;
    std::exception_ptr error;
    try {
        const ServiceMeeting meeting = co_await m_meetings->meeting(meetingID);
        // After each wait the run is checked before members are used again: the object may be
        // gone, or another run may have taken over.
        if (!self || m_pipelineRequest != run)
            co_return;
        if (!m_backend.jobs->load(job.id))
            co_return;
        if (const auto failed = meeting.failedStage()) {
            co_await m_meetings->retryStage(meetingID, *failed);
            if (!self || m_pipelineRequest != run)
                co_return;
        }
        // The run id was compared after the last wait and nothing has suspended since, so
        // startPipeline picks up this same run.
        startPipeline(job);
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    // Failures of the fetch and of the retry both arrive here, possibly after the run was
    // replaced; a stale failure must not be shown.
    if (!self || m_pipelineRequest != run)
        co_return;
    if (httpStatus(error) == 404) {
        recordOutcome(job.id, CaptureOutcome::noConversation, std::nullopt, std::nullopt);
        setPhase(AppPhase::noConversation());
        co_return;
    }
    const QString message = describe(error);
    recordOutcome(job.id, CaptureOutcome::failed, PipelineStage::transcribe, message);
    setPhase(AppPhase::error(PipelineStage::transcribe, message));
}

// ---- account change and quit --------------------------------------------------------------

QCoro::Task<> AppState::resetForAccountChange()
{
    // Nearly every step below can suspend, and the object may be destroyed meanwhile. `self` is
    // therefore tested after each wait before a member is read.
    QPointer<AppState> self(this);
    // Held here: the previous account's data is purged even when the state is released mid-way.
    const auto purge = m_n.purgeLocalAccountData;
    if (m_n.clearCompletions)
        m_n.clearCompletions();
    if (UpcomingMeetingStore *upcoming = m_meetingStores.upcomingMeetings())
        upcoming->setOwner(std::nullopt);
    if (MeetingHistoryStore *history = m_meetingStores.meetingHistory())
        history->show(std::nullopt, std::nullopt, std::nullopt);
    assign(m_captureDiscardRequest, std::optional<Uuid>(), &AppState::captureChanged);
    if (m_captureDiscardTask) {
        m_captureDiscardTask->cancel();
        assign(m_captureDiscardTask, std::shared_ptr<AppTask>(), &AppState::captureChanged);
    }
    // Set before the first wait, so the reset is already marked when other main-thread work gets
    // its turn.
    setCaptureResetting(true);
    if (m_pipelineTask)
        m_pipelineTask->cancel();
    // Together with the cancel above, this makes a polling run that is waiting for the service
    // leave at its next check, without writing the previous account's outcome.
    assign(m_pipelineRequest, std::optional<Uuid>(), &AppState::processingChanged);
    if (m_n.resetConsent)
        m_n.resetConsent();
    setStartingRequest(std::nullopt);
    setIsStarting(false);
    assignAlways(m_lastJob, std::optional<Job>(), &AppState::jobsChanged);
    setPhase(AppPhase::idle());
    setActiveMeetingTitle(std::nullopt);

    // The order matters: a pause or resume under way is finished first, then a stop, and what is
    // left of the session is torn down after that. The local copy keeps the task alive while it is
    // awaited.
    if (auto t = m_captureTransitionTask)
        co_await t->finished();
    if (self)
        if (auto t = m_captureStopTask)
            co_await t->finished();
    if (self)
        if (auto session = m_session) {
            // `session` is a shared pointer of this coroutine, so its recorder and live part can
            // be shut down even if the state is destroyed in between. Just the member assignment
            // needs `self`.
            if (session->hasRecorder())
                co_await session->stopRecorder();
            if (session->hasLive())
                co_await session->cancelLive(true);
            if (self)
                assignAlways(m_session, std::shared_ptr<RecordingSession>(), &AppState::captureChanged);
        }
    if (self)
        if (auto finishing = m_finishingCapture) {
            if (finishing->hasLive())
                co_await finishing->cancelLive(true);
            if (self)
                assignAlways(m_finishingCapture, std::shared_ptr<RecordingSession>(), &AppState::captureChanged);
        }
    if (self) {
        assignAlways(m_liveTranscriptState, std::shared_ptr<LiveTranscriptState>(), &AppState::captureChanged);
        // Cancelled and cleared a second time because other work could run during the waits above
        // and start a pipeline or set a job after the first pass.
        if (m_pipelineTask)
            m_pipelineTask->cancel();
        assign(m_pipelineRequest, std::optional<Uuid>(), &AppState::processingChanged);
        assignAlways(m_activeJob, std::optional<Job>(), &AppState::jobsChanged);
        assign(m_captureClock, std::optional<CaptureClock>(), &AppState::captureChanged);
        assign(m_pendingCaptureStop, std::optional<bool>(), &AppState::captureChanged);
        if (m_autoStopArmed) {
            assign(m_autoStopArmed, false, &AppState::autoStopArmedChanged);
            clearCaptureNotifications(true, false);
        } else if (m_n.dismissRecordNudge) {
            // A start offer made to the previous account must not outlive it.
            m_n.dismissRecordNudge();
        }
        if (m_n.stopCallDetection)
            m_n.stopCallDetection();
    }
    std::exception_ptr failure;
    if (purge) {
        try {
            co_await purge();
        } catch (...) {
            // The exception is kept and not allowed to leave here, so that the resetting flag is
            // cleared first; it is thrown again at the end.
            failure = std::current_exception();
        }
    }
    // A failed purge fails the sign-in's cleanup, but must not leave recording blocked until
    // the program restarts.
    if (self)
        setCaptureResetting(false);
    if (failure)
        std::rethrow_exception(failure);
}

// Settles the capture step by step: the pending start is dropped, then the transition, the stop,
// the discard and the processing are waited for. Each step can create the work that a later one
// awaits.
QCoro::Task<> AppState::finishCaptureForQuit()
{
    QPointer<AppState> self(this);
    if (m_n.resetConsent)
        m_n.resetConsent();
    setStartingRequest(std::nullopt);
    setIsStarting(false);
    if (auto t = m_captureTransitionTask)
        co_await t->finished();
    if (!self)
        co_return;
    // A stop already in progress does the ending itself, so it is just awaited. The session is
    // ended here when no such task exists.
    if (auto t = m_captureStopTask) {
        co_await t->finished();
    } else if (auto session = m_session) {
        // A recording that is too short takes the discard path, whose task is awaited below. A
        // longer one has its recorder stopped before the session is ended, with `startProcessing`
        // false.
        if (!discardIfTooShort(now())) {
            if (session->hasRecorder())
                co_await session->stopRecorder();
            if (!self)
                co_return;
            endRecordingSession(session, false);
        }
    }
    if (!self)
        co_return;
    if (auto t = m_captureDiscardTask)
        co_await t->finished();
    if (!self)
        co_return;
    // The finishing of the live session is awaited; the service's processing of a stored
    // capture is not waited for long: it goes on without us, and the job on disk lets the next
    // launch look again.
    if (m_finishingCapture && m_pipelineTask) {
        auto t = m_pipelineTask;
        co_await t->finished();
    } else if (m_lastJob && m_lastJob->liveCaptureID && m_pipelineTask && !m_pipelineTask->isFinished()) {
        auto t = m_pipelineTask;
        double spent = 0;
        // Waits in steps of 0.25 seconds so that it ends soon after the task does. With a grace of
        // 10 seconds that is at most 40 steps; the task is not cancelled when they run out.
        while (!t->isFinished() && spent < kQuitProcessingGrace) {
            co_await m_n.sleep(0.25);
            spent += 0.25;
            if (!self)
                co_return;
        }
        if (!t->isFinished())
            qCInfo(Log::app()) << "quitting while the service still processes the last meeting";
    }
}

} // namespace ostrel::app
