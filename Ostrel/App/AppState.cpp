#include "Ostrel/App/AppState.h"

#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QPointer>

#include <cmath>

namespace ostrel::app {

namespace S = ostrel::Strings;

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

void CaptureClock::resume(Date at)
{
    if (isPaused())
        spans.back().resumedAt = std::max(spans.back().pausedAt, at);
}

double CaptureClock::pausedDuration(Date at) const
{
    double total = 0;
    for (const auto &span : spans) {
        const Date end = span.resumedAt.value_or(at);
        total += std::max(0.0, end.secondsSince(span.pausedAt));
    }
    return total;
}

std::optional<QString> ServiceMeeting::failedStage() const
{
    for (const auto &s : stages)
        if (s.state == QLatin1String("failed"))
            return s.stage;
    if (status == QLatin1String("failed"))
        return QStringLiteral("transcribe");
    return std::nullopt;
}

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
                   std::shared_ptr<DocumentSaves> saves, QObject *parent)
    : QObject(parent), m_backend(std::move(backend)), m_n(std::move(neighbours)), m_meetings(std::move(meetings)),
      m_saves(std::move(saves))
{
}

AppState::~AppState() { *m_alive = false; }

void AppState::setPhase(const AppPhase &value) { assign(m_phase, value, "phase"); }
void AppState::setIsStarting(bool value) { assign(m_isStarting, value, "isStarting"); }
void AppState::setStartingRequest(const std::optional<Uuid> &value) { assign(m_startingRequest, value, "startingRequest"); }
void AppState::setMeetingStatusAcknowledged(bool value) { assign(m_meetingStatusAcknowledged, value, "meetingStatusAcknowledged"); }
void AppState::setShowSettings(bool value) { assign(m_showSettings, value, "showSettings"); }
void AppState::setSettingsCategory(std::optional<SettingsCategory> value) { assign(m_settingsCategory, value, "settingsCategory"); }
void AppState::setSettingsRevealRequest(const std::optional<QString> &value) { assign(m_settingsRevealRequest, value, "settingsRevealRequest"); }
void AppState::setShowTasks(bool value) { assign(m_showTasks, value, "showTasks"); }
void AppState::setRevealTask(const std::optional<TaskReveal> &value) { assign(m_revealTask, value, "revealTask"); }
void AppState::setRevealMeetingID(const std::optional<QString> &value) { assign(m_revealMeetingID, value, "revealMeetingID"); }
void AppState::setActiveMeetingTitle(const std::optional<QString> &value) { assign(m_activeMeetingTitle, value, "activeMeetingTitle"); }
void AppState::setCaptureWarning(const std::optional<QString> &value) { assign(m_captureWarning, value, "captureWarning"); }
void AppState::setCaptureResetting(bool value) { assign(m_captureResetting, value, "captureResetting"); }

Date AppState::now() const { return m_n.now ? m_n.now() : Date::now(); }

bool AppState::isCaptureBusy() const
{
    return m_isStarting || m_captureResetting || m_phase.kind == AppPhase::Case::recording
        || m_phase.kind == AppPhase::Case::processing;
}

bool AppState::recordingSupported() const { return m_backend.jobs && m_backend.makeSession && m_backend.makeLiveTranscript; }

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
    if (!m_n.microphoneGranted || !m_n.microphoneGranted())
        return false;
    if (m_n.systemAudioDenied && m_n.systemAudioDenied())
        return false;
    return allowed();
}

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

double AppState::recordedDuration(Date started, Date at) const
{
    if (!m_captureClock)
        return std::max(0.0, at.secondsSince(started));
    const double total = std::max(0.0, at.secondsSince(m_captureClock->startedAt));
    return std::max(0.0, total - m_captureClock->pausedDuration(at));
}

void AppState::bootstrap()
{
    if (m_bootstrapped)
        return;
    m_bootstrapped = true;
    Q_EMIT stateChanged("bootstrapped");
}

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

void AppState::requestCaptureStart(std::optional<QString> calendarEventID, bool manual, std::optional<QUrl> meetingURL)
{
    if (!allowed() || m_session || isCaptureBusy())
        return;
    if (!recordingSupported()) {
        // Say so instead of pretending: there is no capture worker in this program yet.
        setCaptureWarning(tr("Recording isn't available in this version of Ostrel."));
        qCWarning(Log::app()) << "capture requested, but this program has no capture backend";
        return;
    }
    const bool joining = meetingURL.has_value();
    QPointer<AppState> self(this);
    auto start = [self, calendarEventID, manual] {
        if (!self || !self->allowed() || self->m_session || self->isCaptureBusy())
            return;
        self->startCapture(calendarEventID, manual);
    };
    const bool asked = m_n.requestConsent ? m_n.requestConsent(joining, start) : (start(), false);
    if (asked) {
        clearCaptureNotifications(false, false);
        if (m_n.showMainWindow)
            m_n.showMainWindow();
    }
}

void AppState::startCapture(std::optional<QString> calendarEventID, bool manual)
{
    if (m_n.isSignedIn && !m_n.isSignedIn())
        return;
    if (!allowed() || m_session || isCaptureBusy())
        return;
    const Uuid requestID = Uuid::random();
    setStartingRequest(requestID);
    setIsStarting(true);
    setMeetingStatusAcknowledged(false);
    assignAlways(m_lastJob, std::optional<Job>(), "lastJob");
    setActiveMeetingTitle(std::nullopt);
    assign(m_serverStages, {}, "serverStages");
    assign(m_processingQueued, false, "processingQueued");
    setPhase(AppPhase::idle());
    clearCaptureNotifications(false, false);
    QPointer<AppState> self(this);
    AppTask::start([self, requestID, calendarEventID, manual](std::shared_ptr<AppTask>) -> QCoro::Task<> {
        if (self)
            co_await self->launchCaptureSession(requestID, calendarEventID, manual);
    });
}

void AppState::finishStartRequest(const Uuid &requestID)
{
    if (m_startingRequest != requestID)
        return;
    setIsStarting(false);
    setStartingRequest(std::nullopt);
}

QCoro::Task<> AppState::launchCaptureSession(Uuid requestID, std::optional<QString> calendarEventID, bool manual)
{
    QPointer<AppState> self(this);
    CaptureSelection selection;
    if (calendarEventID)
        selection.calendarEventID = calendarEventID;
    if (m_n.requestMicrophone)
        co_await m_n.requestMicrophone();
    if (!self || m_startingRequest != requestID)
        co_return;
    if (!m_n.microphoneGranted || !m_n.microphoneGranted()) {
        setCaptureWarning(S::Capture::microphoneAccessIsOffTurn());
        setSettingsRevealRequest(std::nullopt);
        setSettingsCategory(SettingsCategory::meetings);
        setShowSettings(true);
        if (m_n.showMainWindow)
            m_n.showMainWindow();
        setPhase(AppPhase::idle());
        finishStartRequest(requestID);
        co_return;
    }

    std::optional<QString> createdJobID;
    // A start that fails leaves nothing behind: the folder of a capture that never recorded
    // would only show up later as a broken meeting.
    const auto removeCreatedJob = [&] {
        if (createdJobID && m_backend.jobs)
            m_backend.jobs->remove(*createdJobID);
    };
    std::exception_ptr failure;
    std::shared_ptr<RecordingSession> session;
    auto barrier = std::make_shared<CaptureStartBarrier>();
    Job job;
    std::optional<QString> warning;
    try {
        job = m_backend.jobs->create(now(), selection, QString());
        createdJobID = job.id;
        if (const auto email = m_n.accountEmail ? m_n.accountEmail() : std::nullopt)
            job.audioAccountIdentity = email->toLower();
        job.audioServerIdentity = m_n.serverURL ? m_n.serverURL() : QString();
        m_backend.jobs->save(job);
        job.liveCaptureID = Uuid::random();
        m_backend.jobs->save(job);
        auto live = m_backend.makeLiveTranscript();
        assignAlways(m_liveTranscriptState, live, "liveTranscriptState");
        assignAlways(m_lastJob, std::optional<Job>(job), "lastJob");
        setCaptureWarning(std::nullopt);
        session = m_backend.makeSession(job, live);
        installSessionCallbacks(*session, requestID, job.id, barrier);
        warning = co_await session->start();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const auto tearDown = [session]() -> QCoro::Task<> {
        if (!session)
            co_return;
        if (session->hasRecorder())
            co_await session->stopRecorder();
        if (session->hasLive())
            co_await session->cancelLive(false);
    };
    if (!failure && m_startingRequest != requestID) {
        co_await tearDown();
        if (self) {
            removeCreatedJob();
            finishStartRequest(requestID);
        }
        co_return;
    }
    if (!failure && barrier->failed) {
        co_await tearDown();
        if (!self)
            co_return;
        failure = std::make_exception_ptr(std::runtime_error("capture failed while starting"));
    }
    if (failure) {
        if (m_n.reportStartFailure)
            m_n.reportStartFailure(failure);
        // A failure reported by the capture while starting reads as what it is, not as a
        // cleanup detail; a thrown error says what failed.
        QString message = S::Capture::couldntStartAudioCaptureTry();
        if (!barrier->failed) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception &e) {
                if (const QString described = QString::fromUtf8(e.what()); !described.isEmpty())
                    message = described;
            } catch (...) {
            }
            co_await tearDown();
            if (!self)
                co_return;
        }
        removeCreatedJob();
        assignAlways(m_lastJob, std::optional<Job>(), "lastJob");
        assignAlways(m_liveTranscriptState, std::shared_ptr<LiveTranscriptState>(), "liveTranscriptState");
        setPhase(AppPhase::error(PipelineStage::transcribe, message));
        finishStartRequest(requestID);
        co_return;
    }
    if (warning) {
        qCCritical(Log::app()).noquote() << *warning;
        setCaptureWarning(warning);
    }
    job = session->job;
    barrier->active = true;
    assignAlways(m_session, session, "session");
    assignAlways(m_activeJob, std::optional<Job>(job), "activeJob");
    assign(m_captureClock, std::optional<CaptureClock>(CaptureClock{now(), {}}), "captureClock");
    assign(m_activeMeetingScheduledEnd, selection.scheduledEndAt, "activeMeetingScheduledEnd");
    assign(m_isPaused, false, "isPaused");
    assign(m_autoStopArmed, false, "autoStopArmed");
    if (m_n.beginAutoStopMonitoring)
        m_n.beginAutoStopMonitoring(manual && selection.selection != QLatin1String("selected"));
    setActiveMeetingTitle(job.title.value_or(S::Meeting::untitledMeeting()));
    setPhase(AppPhase::recording(job.startedAt));
    if (m_n.track)
        m_n.track(QStringLiteral("capture_started"));
    finishStartRequest(requestID);
}

// ---- session callbacks --------------------------------------------------------------------

bool AppState::ownsCapture(const Uuid &requestID, const QString &jobID) const
{
    return m_startingRequest == requestID || (m_session && m_session->job.id == jobID);
}

void AppState::installSessionCallbacks(RecordingSession &session, Uuid requestID, const QString &jobID,
                                       std::shared_ptr<CaptureStartBarrier> barrier)
{
    QPointer<AppState> self(this);
    // Every callback hops to the main thread first, and acts only for the capture it belongs
    // to: a late report of an ended session must not touch the next one.
    const auto onMain = [self, requestID, jobID](std::function<void(AppState &)> work) {
        return [self, requestID, jobID, work] {
            QMetaObject::invokeMethod(
                qApp,
                [self, requestID, jobID, work] {
                    if (self && self->ownsCapture(requestID, jobID))
                        work(*self);
                },
                Qt::QueuedConnection);
        };
    };
    session.onCaptureFailure = onMain([requestID, jobID, barrier](AppState &s) { s.captureFailed(requestID, jobID, barrier); });
    session.onCleanupHeld = onMain([](AppState &s) { s.setCaptureWarning(S::App::audioCleanupNeedsACheck()); });
    session.onMicSilence = onMain([](AppState &s) { s.warn(S::Capture::yourMicIsSilentSo(), S::Capture::yourMicIsSilentSoYour()); });
    session.onResumeSilence = onMain([](AppState &s) { s.warn(S::Capture::yourMicCameBackSilent(), S::Capture::yourMicCameBackSilentClick()); });
    session.onSystemAudioLost = onMain([](AppState &s) {
        s.warn(S::Capture::yourAudioDeviceChangedAnd(), S::Capture::yourAudioDeviceChangedAndThe());
        s.openSystemAudioGap();
    });
    session.onSystemAudioRestored = onMain([](AppState &s) { s.closeSystemAudioGap(); });
}

void AppState::warn(const QString &warning, const std::optional<QString> &notification)
{
    setCaptureWarning(warning);
    if (notification && m_n.postCaptureProblem)
        m_n.postCaptureProblem(*notification);
}

void AppState::captureFailed(Uuid, QString, std::shared_ptr<CaptureStartBarrier> barrier)
{
    setCaptureWarning(S::App::thisMeetingCouldntContinueCheck());
    if (barrier->failed)
        return;
    barrier->failed = true;
    if (barrier->active)
        stopCapture();
}

double AppState::captureTime(Date at) const
{
    const double elapsed = std::max(0.0, at.secondsSince(m_captureClock->startedAt));
    return std::max(0.0, elapsed - m_captureClock->pausedDuration(at));
}

void AppState::openSystemAudioGap()
{
    if (!m_activeJob || !m_captureClock)
        return;
    Job job = *m_activeJob;
    auto gaps = job.systemAudioGaps.value_or(std::vector<SystemAudioGap>{});
    if (!gaps.empty() && !gaps.back().restoredAt)
        return;
    const double lostAt = captureTime(now());
    gaps.push_back({lostAt, std::nullopt});
    job.systemAudioGaps = gaps;
    assignAlways(m_activeJob, std::optional<Job>(job), "activeJob");
    try {
        m_backend.jobs->save(job);
    } catch (...) {
    }
    qCCritical(Log::audio()) << "system audio gap opened at" << lostAt;
}

void AppState::closeSystemAudioGap()
{
    if (!m_activeJob || !m_captureClock || !m_activeJob->systemAudioGaps || m_activeJob->systemAudioGaps->empty()
        || m_activeJob->systemAudioGaps->back().restoredAt)
        return;
    Job job = *m_activeJob;
    auto &gap = job.systemAudioGaps->back();
    gap.restoredAt = std::max(captureTime(now()), gap.lostAt);
    const double restoredAt = *gap.restoredAt;
    assignAlways(m_activeJob, std::optional<Job>(job), "activeJob");
    try {
        m_backend.jobs->save(job);
    } catch (...) {
    }
    qCCritical(Log::audio()) << "system audio gap closed at" << restoredAt;
}

} // namespace ostrel::app
