#pragma once

#include "Ostrel/Recording/AppTask.h"
#include "Ostrel/Recording/CaptureMeetingResolver.h"
#include "Ostrel/Recording/CaptureNotesLink.h"
#include "Ostrel/Recording/CaptureNudges.h"
#include "Ostrel/Recording/CaptureSessionWatch.h"
#include "Ostrel/Recording/CapturePorts.h"
#include "Ostrel/Recording/MeetingStores.h"
#include "Ostrel/Window/WindowRequests.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <optional>
#include <variant>

namespace ostrel::app {

// The phase of the current or last capture, as the status views show it.
struct AppPhase {
    enum class Case { recording, processing, done, error, idle, noConversation };
    Case kind = Case::idle;
    Date started;                        // recording
    PipelineStage stage = PipelineStage::transcribe; // processing, error
    QUrl noteURL;                        // done
    QString message;                     // error

    static AppPhase idle() { return {}; }
    static AppPhase recording(Date started) { return {Case::recording, started, {}, {}, {}}; }
    static AppPhase processing(PipelineStage stage) { return {Case::processing, {}, stage, {}, {}}; }
    static AppPhase done(QUrl url) { return {Case::done, {}, {}, std::move(url), {}}; }
    static AppPhase error(PipelineStage stage, QString message) { return {Case::error, {}, stage, {}, std::move(message)}; }
    static AppPhase noConversation() { return {Case::noConversation, {}, {}, {}, {}}; }
    friend bool operator==(const AppPhase &a, const AppPhase &b);
};

// The life of a meeting recording from the start request to the processed meeting. It asks the
// window for pages through `requests`, the program's own (not owned). Main thread only. Every
// setter notifies only on a real change (the session, the live transcript and the two jobs on
// every assignment): first its group's signal, then stateChanged.
class AppState : public QObject {
    Q_OBJECT
public:
    using TaskReveal = WindowRequests::TaskReveal;

    AppState(CaptureBackend backend, CaptureNeighbours neighbours, std::shared_ptr<MeetingService> meetings,
             std::shared_ptr<DocumentSaves> saves, WindowRequests &requests, QObject *parent = nullptr);
    ~AppState() override;

    // ---- observed state ---------------------------------------------------------------------
    const AppPhase &phase() const { return m_phase; }
    const std::optional<Job> &lastJob() const { return m_lastJob; }
    const std::optional<Job> &activeJob() const { return m_activeJob; }
    bool isStarting() const { return m_isStarting; }
    bool meetingStatusAcknowledged() const { return m_meetingStatusAcknowledged; }
    bool processingQueued() const { return m_processingQueued; }
    const std::vector<ServiceMeeting::Stage> &serverStages() const { return m_serverStages; }
    const std::optional<Uuid> &startingRequest() const { return m_startingRequest; }
    const std::optional<Uuid> &pipelineRequest() const { return m_pipelineRequest; }
    const std::optional<QString> &activeMeetingTitle() const { return m_activeMeetingTitle; }
    const std::optional<QString> &captureWarning() const { return m_captureWarning; }
    bool autoStopArmed() const { return m_autoStopArmed; }
    bool isPaused() const { return m_isPaused; }
    const std::shared_ptr<RecordingSession> &session() const { return m_session; }
    const std::shared_ptr<RecordingSession> &finishingCapture() const { return m_finishingCapture; }
    const std::shared_ptr<LiveTranscriptState> &liveTranscriptState() const { return m_liveTranscriptState; }
    bool captureTransition() const { return m_captureTransition; }
    std::optional<bool> pendingCaptureStop() const { return m_pendingCaptureStop; }
    bool captureResetting() const { return m_captureResetting; }
    const std::optional<CaptureClock> &captureClock() const { return m_captureClock; }
    std::optional<Date> activeMeetingScheduledEnd() const { return m_activeMeetingScheduledEnd; }
    bool bootstrapped() const { return m_bootstrapped; }
    const std::shared_ptr<AppTask> &pipelineTask() const { return m_pipelineTask; }
    const std::shared_ptr<AppTask> &captureStopTask() const { return m_captureStopTask; }
    const std::shared_ptr<AppTask> &captureTransitionTask() const { return m_captureTransitionTask; }
    const std::shared_ptr<AppTask> &captureDiscardTask() const { return m_captureDiscardTask; }

    void setPhase(const AppPhase &value);
    void setIsStarting(bool value);
    void setStartingRequest(const std::optional<Uuid> &value);
    void setMeetingStatusAcknowledged(bool value);
    void setActiveMeetingTitle(const std::optional<QString> &value);
    void setCaptureWarning(const std::optional<QString> &value);

    // ---- derived ----------------------------------------------------------------------------
    bool isCaptureBusy() const;
    // Whether this program can record at all (a capture backend is installed).
    bool recordingSupported() const;
    bool captureAvailable() const;
    std::optional<Job> currentJob() const;
    std::optional<QString> doneMeetingID() const;
    QString processingStatusText() const;
    QString menuBarStatus() const;
    bool hasCaptureWork() const;
    double recordedDuration(Date started, Date now) const;

    // ---- start-up ---------------------------------------------------------------------------
    // Installs the state's hooks in the rest of the program once, and starts its background
    // work: the task reminders refreshed every `kReminderRefreshInterval` seconds, the time zone
    // sent to the service now and after each sign-in change or time-zone change while signed in.
    void bootstrap();
    static constexpr double kReminderRefreshInterval = 900;

    // ---- capture life cycle -----------------------------------------------------------------
    // `event`: the calendar event being recorded, when the caller has one.
    void requestCaptureStart(std::optional<QString> calendarEventID, bool manual, std::optional<QUrl> meetingURL,
                             std::optional<UpcomingEvent> event = std::nullopt);
    void stopCapture(bool automatic = false);
    bool discardIfTooShort(Date stoppedAt);
    void pauseCapture();
    void resumeCapture();
    void discardCapture(MeetingDiscardReason reason);
    void reprocessJob(const QString &jobID);
    void dismissMeetingStatus();
    // Stops a start that has not reached recording: the consent request goes, nothing starts.
    void cancelPendingStart();
    void keepRecording();
    // "Stop" answered to the question after the microphone went quiet.
    void confirmMicOnlyStop();
    void armAutoStop();
    void cancelAutoStop();

    // The record nudges (the notification manager's handlers).
    CaptureNudges &nudges() { return m_nudges; }

    // A capture job folder was removed (its id).
    void captureJobRemoved(const QString &jobID);

    // The sign-in client's cleanup before another account's data replaces this one's.
    QCoro::Task<> resetForAccountChange();
    // Brings capture work to an end before quitting. Waits for the processing of the last
    // capture at most `processingGrace` seconds: the service goes on with it, and the stored
    // job lets the next launch follow it again.
    QCoro::Task<> finishCaptureForQuit();
    static constexpr double kQuitProcessingGrace = 10;

    // The upcoming meetings, the desktop calendars and the past meetings.
    MeetingStores &meetingStores() { return m_meetingStores; }

    // Links the capture notes of a finished capture to its meeting on the service.
    CaptureNotesLink &captureNotes() { return m_captureNotes; }

    static constexpr double kMinimumRecordedSeconds = 15;
    static constexpr double kProcessingDeadline = 1800;
    static constexpr double kPollInterval = 5;

Q_SIGNALS:
    // Any of the recording's state below changed; the window's requests tell their own changes.
    void stateChanged();
    // The life of a recording: the phase and the service's processing of it; the two jobs; the
    // start, pause and auto-stop flags; the rest of the capture (session, clock, transitions,
    // warning, the starting request); the one-time start-up.
    void processingChanged();
    void jobsChanged();
    void isStartingChanged();
    void pausedChanged();
    void autoStopArmedChanged();
    void captureChanged();
    void bootstrappedChanged();
    // The notification of a discarded meeting, with its service id when it had one.
    void meetingDiscarded(const std::optional<QString> &serverMeetingID);

private:
    friend class AppStateTestAccess;
    // The session watch reads and sets the capture it watches.
    friend class CaptureSessionWatch;
    using Notify = void (AppState::*)();
    template <typename T> void assign(T &member, const T &value, Notify group);
    template <typename T> void assignAlways(T &member, const T &value, Notify group);
    void notify(Notify group)
    {
        (this->*group)();
        Q_EMIT stateChanged();
    }

    void startCapture(std::optional<QString> calendarEventID, bool manual, std::optional<UpcomingEvent> event);
    QCoro::Task<> launchCaptureSession(Uuid requestID, std::optional<QString> calendarEventID, bool manual,
                                       std::optional<UpcomingEvent> event);
    void finishStartRequest(const Uuid &requestID);

    QCoro::Task<> stopTaskBody(std::shared_ptr<RecordingSession> session);
    void endRecordingSession(std::shared_ptr<RecordingSession> session, bool startProcessing);
    QCoro::Task<> finishingTaskBody(std::shared_ptr<AppTask> task, std::shared_ptr<RecordingSession> session,
                                    bool startProcessing, Job job);
    void startPipeline(const Job &job);
    QCoro::Task<> processingTaskBody(std::shared_ptr<AppTask> task, std::optional<Uuid> run, Job job);
    QCoro::Task<> reprocessTaskBody(std::shared_ptr<AppTask> task, std::optional<Uuid> run, Job job);
    void recordOutcome(const QString &jobID, CaptureOutcome outcome, std::optional<PipelineStage> stage,
                       std::optional<QString> message);
    QCoro::Task<> discardTaskBody(Uuid discard, std::shared_ptr<AppTask> transition, std::shared_ptr<AppTask> stop,
                                  std::shared_ptr<RecordingSession> session, std::optional<QString> account,
                                  QString server, Job job);
    void finishDiscard(const Uuid &discard);
    void endCaptureTransition();
    void recordPauseSpans();
    void startTransition(bool pause);
    void pauseTransition();
    void resumeTransition();
    QCoro::Task<> afterResumeCheck();
    void clearCaptureNotifications(bool includeMeetingEnded, bool includeStillRecording);
    Date now() const;
    bool allowed() const;
    void setCaptureResetting(bool value);
    void sendTimeZone();

    CaptureBackend m_backend;
    CaptureNeighbours m_n;
    std::shared_ptr<MeetingService> m_meetings;
    std::shared_ptr<DocumentSaves> m_saves;
    WindowRequests &m_requests;

    AppPhase m_phase;
    std::optional<Job> m_lastJob;
    bool m_isStarting = false;
    bool m_meetingStatusAcknowledged = false;
    bool m_processingQueued = false;
    std::vector<ServiceMeeting::Stage> m_serverStages;
    std::optional<Uuid> m_startingRequest;
    std::optional<Uuid> m_pipelineRequest;
    std::shared_ptr<AppTask> m_pipelineTask;
    std::optional<QString> m_activeMeetingTitle;
    std::optional<QString> m_captureWarning;
    bool m_autoStopArmed = false;
    bool m_isPaused = false;
    std::shared_ptr<RecordingSession> m_session;
    std::shared_ptr<RecordingSession> m_finishingCapture;
    std::shared_ptr<LiveTranscriptState> m_liveTranscriptState;
    bool m_captureTransition = false;
    std::shared_ptr<AppTask> m_captureStopTask;
    std::shared_ptr<AppTask> m_captureTransitionTask;
    std::optional<bool> m_pendingCaptureStop;
    bool m_captureResetting = false;
    std::optional<Uuid> m_captureDiscardRequest;
    std::shared_ptr<AppTask> m_captureDiscardTask;
    bool m_bootstrapped = false;
    std::vector<ScopedObserver> m_startObservers;
    std::optional<Job> m_activeJob;
    std::optional<CaptureClock> m_captureClock;
    std::optional<Date> m_activeMeetingScheduledEnd;
    // Sessions whose start failed or were torn down: their late callbacks must not reach the
    // next capture.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    CaptureNudges m_nudges{*this, m_n};
    MeetingStores m_meetingStores{m_n};
    CaptureNotesLink m_captureNotes{m_backend.jobs, m_meetings, m_saves};
    CaptureMeetingResolver m_meetingResolver{m_n};
    CaptureSessionWatch m_watch{*this, m_n};
};

template <typename T> inline void AppState::assign(T &member, const T &value, Notify group)
{
    if (member == value)
        return;
    member = value;
    notify(group);
}

template <typename T> inline void AppState::assignAlways(T &member, const T &value, Notify group)
{
    member = value;
    notify(group);
}

} // namespace ostrel::app
