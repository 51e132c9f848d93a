/*
 * Holds the state of a recording, from the request to start until the capture runs, and derives
 * from it what the app shows. A start passes through a consent step, then a synchronous part that
 * claims the state under a fresh request id, then a coroutine that resolves the meeting, asks for
 * the microphone, creates the job and starts the session. That id tells the coroutine whether the
 * start is still wanted after a wait. Much of the surroundings is reached through optional
 * callbacks, and what a missing one means differs from case to case.
 */
#include "Ostrel/Recording/AppState.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Calendar/MeetingLink.h"
#include "Platform/TimeZone/TimeZoneWatcher.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <cmath>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::app {

namespace S = ostrel::Strings;

// Any name that is not known reads as transcribe, so this never fails; the three names written by
// pipelineStageName() read back as they were.
PipelineStage pipelineStageNamed(const QString &name)
{
    if (name == QLatin1String("enhance"))
        return PipelineStage::enhance;
    if (name == QLatin1String("write"))
        return PipelineStage::write;
    return PipelineStage::transcribe;
}

QString pipelineStageName(PipelineStage stage)
{
    switch (stage) {
    case PipelineStage::enhance:
        return QStringLiteral("enhance");
    case PipelineStage::write:
        return QStringLiteral("write");
    case PipelineStage::transcribe:
        break;
    }
    return QStringLiteral("transcribe");
}

// A second pause while paused adds nothing, so at most the last span is open.
void CaptureClock::pause(Date at)
{
    if (!isPaused())
        spans.push_back({at, std::nullopt});
}

void CaptureClock::resume(Date at)
{
    // Clamped to the start of the pause: if the clock was set back meanwhile, the span has length
    // zero instead of a negative one.
    if (isPaused())
        spans.back().resumedAt = std::max(spans.back().pausedAt, at);
}

double CaptureClock::pausedDuration(Date at) const
{
    double total = 0;
    for (const auto &span : spans) {
        // A span still open counts up to `at`, which is what holds the active time still during a
        // pause.
        const Date end = span.resumedAt.value_or(at);
        total += std::max(0.0, end.secondsSince(span.pausedAt));
    }
    return total;
}

// Started at 0 and paused from 60 to 90 seconds, a capture has 170 active seconds at 200. If it
// was paused again at 150, the result is 120 both at 200 and at 210. The outer max keeps it from
// going below zero.
double CaptureClock::activeElapsed(Date at) const
{
    return std::max(0.0, std::max(0.0, at.secondsSince(startedAt)) - pausedDuration(at));
}

// The first failed stage in list order wins. A meeting marked as failed without any failed stage
// is put down to transcribe.
std::optional<QString> ServiceMeeting::failedStage() const
{
    for (const auto &s : stages)
        if (s.state == QLatin1String("failed"))
            return s.stage;
    if (status == QLatin1String("failed"))
        return QStringLiteral("transcribe");
    return std::nullopt;
}

// Compares only the fields that mean something for the kind, so two idle phases are equal whatever
// their other fields hold. A new kind with data of its own needs a case here, or changes of that
// data go unseen.
bool operator==(const AppPhase &a, const AppPhase &b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case AppPhase::Case::recording:
        return a.started == b.started;
    case AppPhase::Case::processing:
        return a.stage == b.stage;
    case AppPhase::Case::done:
        return a.noteURL == b.noteURL;
    case AppPhase::Case::error:
        return a.stage == b.stage && a.message == b.message;
    case AppPhase::Case::idle:
    case AppPhase::Case::noConversation:
        return true;
    }
    return true;
}

AppState::AppState(CaptureBackend backend, CaptureNeighbours neighbours, std::shared_ptr<MeetingService> meetings,
                   std::shared_ptr<DocumentSaves> saves, WindowRequests &requests, QObject *parent)
    : QObject(parent), m_backend(std::move(backend)), m_n(std::move(neighbours)), m_meetings(std::move(meetings)),
      m_saves(std::move(saves)), m_requests(requests)
{
}

AppState::~AppState() { *m_alive = false; }

void AppState::setPhase(const AppPhase &value) { assign(m_phase, value, &AppState::processingChanged); }
void AppState::setIsStarting(bool value) { assign(m_isStarting, value, &AppState::isStartingChanged); }
void AppState::setStartingRequest(const std::optional<Uuid> &value) { assign(m_startingRequest, value, &AppState::captureChanged); }
void AppState::setMeetingStatusAcknowledged(bool value) { assign(m_meetingStatusAcknowledged, value, &AppState::captureChanged); }
void AppState::setActiveMeetingTitle(const std::optional<QString> &value) { assign(m_activeMeetingTitle, value, &AppState::captureChanged); }
void AppState::setCaptureWarning(const std::optional<QString> &value) { assign(m_captureWarning, value, &AppState::captureChanged); }
void AppState::setCaptureResetting(bool value) { assign(m_captureResetting, value, &AppState::captureChanged); }

Date AppState::now() const { return m_n.now ? m_n.now() : Date::now(); }

// Does not look at m_session; the start paths test that separately.
bool AppState::isCaptureBusy() const
{
    return m_isStarting || m_captureResetting || m_phase.kind == AppPhase::Case::recording
        || m_phase.kind == AppPhase::Case::processing;
}

// The start coroutine uses all three parts without testing them again, so this has to hold before
// it is launched.
bool AppState::recordingSupported() const { return m_backend.jobs && m_backend.makeSession && m_backend.makeLiveTranscript; }

// A missing callback counts as permission here.
bool AppState::allowed() const
{
    if (m_n.captureAllowed && !m_n.captureAllowed())
        return false;
    return !m_n.editingAllowed || m_n.editingAllowed();
}

bool AppState::captureAvailable() const
{
    if (!recordingSupported())
        return false;
    // Unlike in allowed(), a missing microphone callback counts as a refusal. System audio is the
    // other way round: only a reported denial blocks.
    if (!m_n.microphoneGranted || !m_n.microphoneGranted())
        return false;
    if (m_n.systemAudioDenied && m_n.systemAudioDenied())
        return false;
    return allowed();
}

// The stored copy is preferred to the one in memory, which serves as a fallback for the active job
// only. A last job that no longer loads gives nothing, and neither does any last job without a job
// store.
std::optional<Job> AppState::currentJob() const
{
    if (!m_backend.jobs)
        return m_activeJob ? m_activeJob : std::nullopt;
    if (m_activeJob) {
        if (auto loaded = m_backend.jobs->load(m_activeJob->id))
            return loaded;
        return m_activeJob;
    }
    if (!m_lastJob)
        return std::nullopt;
    return m_backend.jobs->load(m_lastJob->id);
}

std::optional<QString> AppState::doneMeetingID() const
{
    if (m_phase.kind != AppPhase::Case::done || !m_lastJob)
        return std::nullopt;
    return m_lastJob->serverMeetingID;
}

QString AppState::processingStatusText() const
{
    if (m_phase.kind == AppPhase::Case::processing) {
        switch (m_phase.stage) {
        case PipelineStage::transcribe:
            return S::Pipeline::transcribingEllipsis();
        case PipelineStage::enhance:
            return S::Pipeline::writingNotesEllipsis();
        case PipelineStage::write:
            return S::Pipeline::finalizingEllipsis();
        }
    }
    // Also the answer in phases other than processing.
    return S::Pipeline::processing();
}

QString AppState::menuBarStatus() const
{
    switch (m_phase.kind) {
    case AppPhase::Case::recording:
        return QStringLiteral("waveform.circle.fill");
    case AppPhase::Case::processing:
        return QStringLiteral("gearshape.circle");
    case AppPhase::Case::error:
        return QStringLiteral("exclamationmark.circle");
    case AppPhase::Case::noConversation:
        return QStringLiteral("waveform.badge.exclamationmark");
    case AppPhase::Case::done:
    case AppPhase::Case::idle:
        break;
    }
    return QStringLiteral("waveform.circle");
}

bool AppState::hasCaptureWork() const
{
    return m_session || m_finishingCapture || m_captureTransitionTask || m_captureStopTask || m_captureDiscardTask;
}

// Once a capture clock exists it decides alone, with pauses taken out, and `started` is ignored.
double AppState::recordedDuration(Date started, Date at) const
{
    if (!m_captureClock)
        return std::max(0.0, at.secondsSince(started));
    return m_captureClock->activeElapsed(at);
}

// Works once; later calls return at the first test. The flag is set before anything else, so a
// call made from a slot of the signal below returns too.
void AppState::bootstrap()
{
    if (m_bootstrapped)
        return;
    m_bootstrapped = true;
    notify(&AppState::bootstrappedChanged);

    // A timer of the state's own, not a sleeping task: nothing is left waiting when the state goes.
    auto *reminders = new QTimer(this);
    reminders->setObjectName(QStringLiteral("ostrel.reminderRefresh"));
    // The constant is in seconds, the timer takes milliseconds.
    reminders->setInterval(std::chrono::milliseconds(qint64(kReminderRefreshInterval * 1000)));
    connect(reminders, &QTimer::timeout, this, [this] {
        if (m_n.refreshTaskReminders)
            m_n.refreshTaskReminders();
    });
    reminders->start();
    // The timer first fires after a whole interval, so the first refresh is made by hand.
    if (m_n.refreshTaskReminders)
        m_n.refreshTaskReminders();
    QPointer<AppState> self(this);
    if (m_n.isSignedIn && m_n.isSignedIn())
        sendTimeZone();
    // Sent for a change of sign-in as well as of the zone, and the first includes signing out,
    // hence the test at each call. The guarded pointer covers a notification that arrives after
    // the state has gone.
    const auto resend = [self](const Notification &) {
        if (self && self->m_n.isSignedIn && self->m_n.isSignedIn())
            self->sendTimeZone();
    };
    NotificationCenter &center = NotificationCenter::defaultCenter();
    m_startObservers.emplace_back(center, AuthClient::kAuthChanged, resend);
    m_startObservers.emplace_back(center, QString::fromLatin1(TimeZoneWatcher::kChangedNotification), resend);
}

void AppState::sendTimeZone()
{
    if (!m_n.saveTimeZone || !m_n.currentTimeZone)
        return;
    const QString zone = m_n.currentTimeZone();
    if (zone.isEmpty())
        return;
    // The outcome is not used: a failed save is sent again at the next sign-in or zone change.
    [](QCoro::Task<> save) -> QCoro::Task<> {
        // The lambda captures nothing and takes the task as a parameter, so the task lives in the
        // coroutine's own frame and outlasts this function.
        try {
            co_await std::move(save);
        } catch (const std::exception &e) {
            qCInfo(Log::app()) << "The time zone was not saved:" << e.what();
        }
    }(m_n.saveTimeZone(zone));
}

// The call-detected notification goes in every case; the flags decide about the other two.
void AppState::clearCaptureNotifications(bool includeMeetingEnded, bool includeStillRecording)
{
    if (m_n.dismissRecordNudge)
        m_n.dismissRecordNudge();
    if (!m_n.removeNotifications)
        return;
    m_n.removeNotifications(QStringLiteral("call-detected"));
    if (includeMeetingEnded)
        m_n.removeNotifications(QStringLiteral("meeting-ended"));
    if (includeStillRecording)
        m_n.removeNotifications(QStringLiteral("still-recording"));
}

// ---- start ---------------------------------------------------------------------------------

void AppState::requestCaptureStart(std::optional<QString> calendarEventID, bool manual, std::optional<QUrl> meetingURL,
                                   std::optional<UpcomingEvent> event)
{
    // Refused without a word when a capture exists or is under way, so a double click starts one.
    if (!allowed() || m_session || isCaptureBusy())
        return;
    if (!recordingSupported()) {
        // Say so instead of pretending: there is no capture worker in this program yet.
        setCaptureWarning(Strings::TextLookup::localizedText("Recording isn't available in this version of Ostrel."));
        qCWarning(Log::app()) << "capture requested, but this program has no capture backend";
        return;
    }
    // Only a recognised video-meeting link counts as joining a meeting; anything else is dropped.
    const bool joining = meetingURL && MeetingLink::conferenceURL(*meetingURL);
    const std::optional<QUrl> link = joining ? meetingURL : std::nullopt;
    QPointer<AppState> self(this);
    // Everything is tested again because consent may be given much later, when another capture has
    // begun, permission has ended or the state has gone. The link opens only after these tests.
    auto start = [self, calendarEventID, manual, event, link] {
        if (!self || !self->allowed() || self->m_session || self->isCaptureBusy())
            return;
        // Recording a call starts by joining it.
        if (link && self->m_n.openMeetingLink)
            self->m_n.openMeetingLink(*link);
        self->startCapture(calendarEventID, manual, event);
    };
    // Without a consent callback the start runs at once and counts as not asked, so the main
    // window is not brought forward.
    const bool asked = m_n.requestConsent ? m_n.requestConsent(joining, start) : (start(), false);
    if (asked) {
        clearCaptureNotifications(false, false);
        if (m_n.showMainWindow)
            m_n.showMainWindow();
    }
}

void AppState::startCapture(std::optional<QString> calendarEventID, bool manual, std::optional<UpcomingEvent> event)
{
    if (m_n.isSignedIn && !m_n.isSignedIn())
        return;
    if (!allowed() || m_session || isCaptureBusy())
        return;
    // Marks this start as the current one. A coroutine that finds another id, or none, after a
    // wait knows it has been withdrawn.
    const Uuid requestID = Uuid::random();
    setStartingRequest(requestID);
    // Set before the coroutine is launched: from here on isCaptureBusy() refuses a second start,
    // although no session exists yet.
    setIsStarting(true);
    setMeetingStatusAcknowledged(false);
    // What is left of the last capture is cleared now, so its job, title and stages do not show
    // beside the new start.
    assignAlways(m_lastJob, std::optional<Job>(), &AppState::jobsChanged);
    setActiveMeetingTitle(std::nullopt);
    assign(m_serverStages, {}, &AppState::processingChanged);
    assign(m_processingQueued, false, &AppState::processingChanged);
    setPhase(AppPhase::idle());
    clearCaptureNotifications(false, false);
    QPointer<AppState> self(this);
    AppTask::start([self, requestID, calendarEventID, manual, event](std::shared_ptr<AppTask>) -> QCoro::Task<> {
        if (!self)
            co_return;
        QCoro::Task<> launch = self->launchCaptureSession(requestID, calendarEventID, manual, event);
        co_await launch;
    });
}

// Only the current request can end the starting state. If A was withdrawn and B has begun, a late
// call for A changes nothing.
void AppState::finishStartRequest(const Uuid &requestID)
{
    if (m_startingRequest != requestID)
        return;
    setIsStarting(false);
    setStartingRequest(std::nullopt);
}

// The arguments are taken by value because the coroutine outlives its caller's frame. Members may
// be used after a wait only once `self` has been tested, since the state can be destroyed while
// the coroutine is suspended.
QCoro::Task<> AppState::launchCaptureSession(Uuid requestID, std::optional<QString> calendarEventID, bool manual,
                                              std::optional<UpcomingEvent> event)
{
    QPointer<AppState> self(this);
    CaptureMeetingResolver::Resolution meeting;
    std::exception_ptr unresolved;
    try {
        QCoro::Task<CaptureMeetingResolver::Resolution> resolving = m_meetingResolver.resolve(calendarEventID, event);
        meeting = co_await resolving;
    } catch (...) {
        // Kept instead of handled in place, so that the test below comes first and a withdrawn
        // start reports no error.
        unresolved = std::current_exception();
    }
    if (!self || m_startingRequest != requestID)
        co_return;
    // A cancelled choice just ends the start and leaves the phase alone; only a failure to resolve
    // sets an error.
    if (unresolved || meeting.cancelled) {
        if (unresolved) {
            if (m_n.reportStartFailure)
                m_n.reportStartFailure(unresolved);
            QString message = S::CaptureSelection::thisMeetingIsNoLonger();
            try {
                std::rethrow_exception(unresolved);
            } catch (const CaptureSelectionUnavailable &) {
                // The meeting is gone: the message above says so.
            } catch (const std::exception &e) {
                // An exception with empty text keeps the general message, so the user never gets a
                // blank error.
                if (const QString described = QString::fromUtf8(e.what()); !described.isEmpty())
                    message = described;
            } catch (...) {
                // Not a std::exception: the generic message above stands.
            }
            setPhase(AppPhase::error(PipelineStage::transcribe, message));
        }
        finishStartRequest(requestID);
        co_return;
    }
    const CaptureSelection selection = meeting.selection;
    if (m_n.requestMicrophone)
        co_await m_n.requestMicrophone();
    if (!self || m_startingRequest != requestID)
        co_return;
    // The permission is read again after the request instead of being taken from it. A refusal is
    // no error phase: it leaves a warning, opens the meeting settings and returns to idle.
    if (!m_n.microphoneGranted || !m_n.microphoneGranted()) {
        setCaptureWarning(S::Capture::microphoneAccessIsOffTurn());
        m_requests.openSettingsPage(SettingsCategory::meetings);
        if (m_n.showMainWindow)
            m_n.showMainWindow();
        setPhase(AppPhase::idle());
        finishStartRequest(requestID);
        co_return;
    }

    // Stays empty until create() has succeeded, so the clean-up removes only a job made by this
    // very start.
    std::optional<QString> createdJobID;
    // A start that fails leaves nothing behind: the folder of a capture that never recorded
    // would only show up later as a broken meeting.
    const auto removeCreatedJob = [&] {
        if (createdJobID && m_backend.jobs)
            m_backend.jobs->remove(*createdJobID);
    };
    // C++ allows no co_await inside a catch handler, and tearing down has to wait, so the
    // exception is carried out of the block.
    std::exception_ptr failure;
    std::shared_ptr<RecordingSession> session;
    // Shared with the watch because start() may return normally although the capture reported a
    // failure meanwhile; `failed` is read once it has returned.
    auto barrier = std::make_shared<CaptureStartBarrier>();
    Job job;
    std::optional<QString> warning;
    try {
        job = m_backend.jobs->create(now(), selection, meeting.notes);
        createdJobID = job.id;
        if (const auto email = m_n.accountEmail ? m_n.accountEmail() : std::nullopt)
            job.audioAccountIdentity = email->toLower();
        job.audioServerIdentity = m_n.serverURL ? m_n.serverURL() : QString();
        m_backend.jobs->save(job);
        job.liveCaptureID = Uuid::random();
        // Saved again so that the stored job has the live capture id before a session is made from
        // it.
        m_backend.jobs->save(job);
        auto live = m_backend.makeLiveTranscript();
        assignAlways(m_liveTranscriptState, live, &AppState::captureChanged);
        assignAlways(m_lastJob, std::optional<Job>(job), &AppState::jobsChanged);
        setCaptureWarning(std::nullopt);
        session = m_backend.makeSession(job, live);
        // Installed before start(), so a failure during the start already has somewhere to go.
        m_watch.install(*session, requestID, job.id, barrier);
        warning = co_await session->start();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Stops the recorder before cancelling the live transcript, and does nothing if the failure
    // came before a session was made. The coroutine reads its capture through this closure, so it
    // has to be awaited here and not handed on.
    const auto tearDown = [session]() -> QCoro::Task<> {
        if (!session)
            co_return;
        if (session->hasRecorder())
            co_await session->stopRecorder();
        if (session->hasLive())
            co_await session->cancelLive(false);
    };
    // A start withdrawn meanwhile (Cancel, an account reset) ends quietly however its session
    // ended: a newer capture may own the phase, the job and the live transcript by now.
    if (m_startingRequest != requestID) {
        co_await tearDown();
        if (self) {
            // Goes by the id of this start's own job, so the job of a newer capture is not
            // touched.
            removeCreatedJob();
            finishStartRequest(requestID);
        }
        co_return;
    }
    if (!failure && barrier->failed) {
        co_await tearDown();
        if (!self)
            co_return;
        // Turned into an exception so that a reported failure and a thrown one share the path
        // below.
        failure = std::make_exception_ptr(std::runtime_error("capture failed while starting"));
    }
    if (failure) {
        if (m_n.reportStartFailure)
            m_n.reportStartFailure(failure);
        // A failure the capture reported while starting reads as the capture that could not go
        // on; a thrown error says what failed.
        QString message = S::App::thisMeetingCouldntContinueCheck();
        if (!barrier->failed) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception &e) {
                if (const QString described = QString::fromUtf8(e.what()); !described.isEmpty())
                    message = described;
            } catch (...) {
                // Not a std::exception: the generic message above stands.
            }
            co_await tearDown();
            if (!self)
                co_return;
        }
        removeCreatedJob();
        assignAlways(m_lastJob, std::optional<Job>(), &AppState::jobsChanged);
        assignAlways(m_liveTranscriptState, std::shared_ptr<LiveTranscriptState>(), &AppState::captureChanged);
        setPhase(AppPhase::error(PipelineStage::transcribe, message));
        finishStartRequest(requestID);
        co_return;
    }
    // A warning does not stop the start: the capture goes on and the text is shown beside it.
    if (warning) {
        qCCritical(Log::app()).noquote() << *warning;
        setCaptureWarning(warning);
    }
    // Taken back from the session, whose copy may have changed during the start; the title and
    // start time below come from it.
    job = session->job;
    barrier->active = true;
    assignAlways(m_session, session, &AppState::captureChanged);
    assignAlways(m_activeJob, std::optional<Job>(job), &AppState::jobsChanged);
    // The clock starts here, so the time spent on permission and setting up does not count as
    // recorded.
    assign(m_captureClock, std::optional<CaptureClock>(CaptureClock{now(), {}}), &AppState::captureChanged);
    assign(m_activeMeetingScheduledEnd, selection.scheduledEndAt, &AppState::captureChanged);
    assign(m_isPaused, false, &AppState::pausedChanged);
    assign(m_autoStopArmed, false, &AppState::autoStopArmedChanged);
    // True only for a manual start whose selection is not "selected": a manual start on a selected
    // meeting passes false, as does any start that was not manual.
    if (m_n.beginAutoStopMonitoring)
        m_n.beginAutoStopMonitoring(manual && selection.selection != QLatin1String("selected"));
    setActiveMeetingTitle(job.title.value_or(S::Meeting::untitledMeeting()));
    setPhase(AppPhase::recording(job.startedAt));
    if (m_n.track)
        m_n.track(QStringLiteral("capture_started"));
    // Comes after the recording phase is set, so isCaptureBusy() stays true without a gap between
    // starting and recording.
    finishStartRequest(requestID);
}

} // namespace ostrel::app

#include "moc_AppState.cpp"
