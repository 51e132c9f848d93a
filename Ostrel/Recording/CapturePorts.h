#pragma once

// What the app state needs of the capture side of the program (capture jobs, the recording
// session with its worker and live transcriber, consent, call detection, notices) and of the
// meeting requests of the service. Each is an interface, so the app state runs against the real
// parts where they exist and against fakes in tests; a program without a capture backend says
// that recording is unavailable instead of pretending to record.

#include "Ostrel/Design/NotificationCardContent.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ostrel {
class PreparationStore;
}

namespace ostrel::app {

enum class PipelineStage { transcribe, enhance, write };
enum class CaptureOutcome { complete, failed, noConversation, notesOnly };
enum class MeetingDiscardReason { requested, tooShort };

// Wire name to stage: "enhance" and "write" by name, anything else transcribe.
PipelineStage pipelineStageNamed(const QString &name);
QString pipelineStageName(PipelineStage stage);

struct PauseSpan {
    Date pausedAt;
    std::optional<Date> resumedAt;
    friend bool operator==(const PauseSpan &, const PauseSpan &) = default;
};

struct CaptureClock {
    Date startedAt;
    std::vector<PauseSpan> spans;

    bool isPaused() const { return !spans.empty() && !spans.back().resumedAt; }
    // Opens a pause at `at` unless one is open.
    void pause(Date at);
    // Closes an open pause at the later of its start and `at`.
    void resume(Date at);
    // Paused seconds up to `at`, an open pause counted to `at`.
    double pausedDuration(Date at) const;
    // Recorded seconds up to `at`: wall time since the start less the pauses, never negative.
    double activeElapsed(Date at) const;
    friend bool operator==(const CaptureClock &, const CaptureClock &) = default;
};

struct SystemAudioGap {
    double lostAt = 0;
    std::optional<double> restoredAt;
    friend bool operator==(const SystemAudioGap &, const SystemAudioGap &) = default;
};

struct CapturePreparation {
    QString id;
    QString bodyMD;
    QString version;
    friend bool operator==(const CapturePreparation &, const CapturePreparation &) = default;
};

struct CaptureSelection {
    int version = 1;
    QString selection = QStringLiteral("manual");
    std::optional<QString> occurrenceID;
    std::optional<QString> title;
    QStringList attendees;
    std::optional<QString> calendarEventID;
    std::optional<Date> scheduledEndAt;
    std::optional<CapturePreparation> preparation;
    std::optional<QString> localEventOccurrenceID;
    std::optional<QString> localSeriesKey;
    friend bool operator==(const CaptureSelection &, const CaptureSelection &) = default;
};

// A meeting of the calendars: from the service or from the desktop's own calendars.
using UpcomingEvent = ::ostrel::UpcomingEvent;

// An event of the desktop's calendars, read by its identifier.
struct LocalCalendarEvent {
    QString identifier;
    QString title;
    QStringList attendees;
    Date startsAt;
    std::optional<Date> endsAt;
    bool isAllDay = false;
    // The event as an upcoming meeting, when it converts.
    std::optional<UpcomingEvent> upcoming;
};

// What the user answered when asked which of the meetings happening now is recorded.
struct MeetingChoice {
    enum class Kind { cancelled, noMeeting, chosen };
    Kind kind = Kind::noMeeting;
    std::optional<UpcomingEvent> event;
};

// The calendars a new capture's meeting is looked up in, and the chooser.
struct MeetingSources {
    // The upcoming-meetings store's current service events, then the service calendar's.
    std::function<std::vector<UpcomingEvent>()> remoteEvents;
    std::function<std::vector<UpcomingEvent>()> serverCalendarUpcoming;
    std::function<bool()> canReadLocalCalendars;
    // The watched local calendars' events in a range, as upcoming meetings.
    std::function<std::vector<UpcomingEvent>(Date from, Date to)> localEvents;
    std::function<std::optional<LocalCalendarEvent>(const QString &identifier)> localEvent;
    // The service's preparation document of an event; none on failure.
    std::function<QCoro::Task<std::optional<CapturePreparation>>(UpcomingEvent event)> loadPreparation;
    // The local preparation draft of an event for an account; empty when none, throws when it
    // cannot be read.
    std::function<QCoro::Task<QString>(UpcomingEvent event, QString account)> localNotes;
    // No meeting-starting nudge is shown later for this meeting.
    std::function<void(const QString &id, Date startsAt)> recordMeetingNudge;
    std::function<MeetingChoice(const std::vector<UpcomingEvent> &meetingsNow)> chooseMeeting;
};

// The error of a meeting that can no longer be found.
struct CaptureSelectionUnavailable : std::runtime_error {
    CaptureSelectionUnavailable();
};

namespace CaptureMeetings {
// The service's preparation document of an event, as a capture keeps it: the store's copy (with
// the edits not yet sent), else what it loads; none for an event without an occurrence or of a
// conflicting identity, and none when the load fails.
QCoro::Task<std::optional<CapturePreparation>> loadPreparation(PreparationStore &store, UpcomingEvent event);
// The selection of an upcoming event and its preparation document.
CaptureSelection forUpcomingEvent(const UpcomingEvent &event, const std::optional<CapturePreparation> &preparation);
// The events happening at `now`: not all-day, starting at most ten minutes later, not yet ended;
// each id once, in the given order.
std::vector<UpcomingEvent> currentMeetings(const std::vector<UpcomingEvent> &events, Date now);
} // namespace CaptureMeetings

// The record of one capture as stored in its folder.
struct Job {
    QString id;
    Date startedAt;
    std::optional<Date> endedAt;
    std::optional<QString> title;
    QStringList attendees;
    std::optional<QString> calendarEventID;
    std::optional<QString> noteFilename;
    bool enhanced = false;
    std::optional<QString> serverMeetingID;
    // The cleanup configuration's version; new jobs carry 2, the only one the capture accepts.
    std::optional<std::int64_t> audioCleanupVersion;
    std::optional<Uuid> liveCaptureID;
    std::optional<Uuid> liveSessionID;
    std::optional<QString> audioAccountIdentity;
    std::optional<QString> audioServerIdentity;
    std::optional<std::vector<SystemAudioGap>> systemAudioGaps;
    std::vector<PauseSpan> pauseSpans;
    bool hadSystemAudio = false;
    std::optional<PipelineStage> failedStage;
    std::optional<QString> failureMessage;
    std::optional<CaptureOutcome> outcome;
    std::optional<bool> discardRequested;
    std::optional<MeetingDiscardReason> discardReason;
    std::optional<CaptureSelection> captureSelection;
    std::optional<QString> personalNotesBaseVersion;
    std::optional<QString> linkedCaptureNotes;

    bool hasLiveCapture() const { return liveCaptureID.has_value(); }
    // Recorded seconds without pauses; none while the recording runs.
    std::optional<double> activeDuration() const;
    friend bool operator==(const Job &, const Job &) = default;
};

// The folder of captures: one folder per job with its job.json and capture notes.
class CaptureJobStore {
public:
    virtual ~CaptureJobStore() = default;
    // Creates the folder, job.json and the capture notes; throws when it cannot.
    virtual Job create(Date startedAt, const CaptureSelection &selection, const QString &notes) = 0;
    virtual std::optional<Job> load(const QString &id) = 0;
    // Throws when job.json cannot be written.
    virtual void save(const Job &job) = 0;
    // Removes the folder; posts "ostrel.captureJobRemoved" with the id when it is gone.
    virtual void remove(const QString &id) = 0;
    virtual bool folderExists(const QString &id) = 0;
    virtual QString loadCaptureNotes(const QString &id) = 0;
};

// The worker's last state report, as far as the app state reads it.
struct WorkerSnapshot {
    double micSilenceSeconds = 0;
    bool systemDeadAfterResume = false;
    bool capturesSystemAudio = false;
    bool capturedSystemAudio = false;
};

// The observable live transcript of one capture; its model belongs to the transcript views.
class LiveTranscriptState {
public:
    virtual ~LiveTranscriptState() = default;
};

// One running capture: the worker client and the live transcriber. The callbacks may be called
// from any thread.
class RecordingSession {
public:
    virtual ~RecordingSession() = default;

    Job job;
    std::function<void()> onCaptureFailure;
    std::function<void()> onCleanupHeld;
    std::function<void()> onMicSilence;
    std::function<void()> onResumeSilence;
    std::function<void()> onSystemAudioLost;
    std::function<void()> onSystemAudioRestored;

    // A returned text warns of a degraded start; throws when the capture cannot start.
    virtual QCoro::Task<std::optional<QString>> start() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> resume() = 0;
    virtual bool isPaused() const = 0;

    virtual bool hasRecorder() const = 0;
    // Stops the worker: stop command, input closed, exit awaited. Never fails.
    virtual QCoro::Task<> stopRecorder() = 0;
    virtual std::optional<WorkerSnapshot> latestSnapshot() const = 0;

    virtual bool hasLive() const = 0;
    virtual QCoro::Task<> cancelLive(bool reportInterrupted) = 0;
    // Ends the live session; whether it completed.
    virtual QCoro::Task<bool> finishLive() = 0;
};

// The meeting requests of the service that the capture life cycle makes.
struct ServiceMeeting {
    QString status;
    struct Stage {
        QString stage;
        QString state;
        std::optional<QString> error;
        std::int64_t attempt = 0;
        friend bool operator==(const Stage &, const Stage &) = default;
    };
    std::vector<Stage> stages;
    QString title;
    std::optional<QString> error;
    // Whether the meeting holds notes to open: a written summary, notes or a preview of either.
    bool hasNotes = true;
    // The first failed stage's name; "transcribe" for a failed meeting without one.
    std::optional<QString> failedStage() const;
};

class MeetingService {
public:
    virtual ~MeetingService() = default;
    // Throw ServerError (404: the meeting is gone).
    virtual QCoro::Task<ServiceMeeting> meeting(QString id) = 0;
    virtual QCoro::Task<> retryStage(QString id, QString stage) = 0;
    // 404 counts as success.
    virtual QCoro::Task<> deleteMeeting(QString id) = 0;
    struct Content {
        QString notes;
        std::optional<QString> notesUpdatedAt;
    };
    virtual QCoro::Task<Content> content(QString id) = 0;
    virtual QCoro::Task<QString> saveMeetingNotes(QString id, QString markdown, std::optional<QString> base) = 0;
    virtual QCoro::Task<QString> savePersonalNotes(QString id, QString markdown, std::optional<QString> base) = 0;
};

// The shared saver of versioned documents, as far as linking capture notes uses it.
class DocumentSaves {
public:
    enum class Kind { meetingNotes, meetingPersonalNotes };
    using Sender = std::function<QCoro::Task<QString>(QString text, std::optional<QString> base)>;
    virtual ~DocumentSaves() = default;
    virtual void setBaseVersion(const QString &version, Kind kind, const QString &id) = 0;
    virtual void setConfirmedBase(const QString &version, Kind kind, const QString &id) = 0;
    virtual std::optional<QString> pendingContent(Kind kind, const QString &id) = 0;
    virtual void save(const QString &text, Kind kind, const QString &id, Sender sender) = 0;
    virtual void forget(Kind kind, const QString &id) = 0;
};

// Everything of the capture side the app state drives. Absent members mean "not in this
// program": then recording is unavailable.
struct CaptureBackend {
    std::shared_ptr<CaptureJobStore> jobs;
    std::function<std::shared_ptr<RecordingSession>(const Job &, std::shared_ptr<LiveTranscriptState>)> makeSession;
    std::function<std::shared_ptr<LiveTranscriptState>()> makeLiveTranscript;
};

// Small services of the capture life cycle: consent, permissions, call detection, notices.
struct CaptureNeighbours {
    // Consent: runs `start` at once or later when the user agrees; true when it put a request up.
    std::function<bool(bool joiningMeeting, std::function<void()> start)> requestConsent;
    std::function<void()> resetConsent;
    // Microphone access: asks when needed; true when granted.
    std::function<QCoro::Task<bool>()> requestMicrophone;
    std::function<bool()> microphoneGranted;
    std::function<bool()> systemAudioDenied;
    // A recording received the other applications' sound: the permission state learns it as a probe would.
    std::function<void()> systemAudioCaptured;
    std::function<void()> dismissRecordNudge;
    // The floating record nudge: a notice, its primary and secondary actions, the hold-change
    // closure and an optional countdown in seconds.
    std::function<void(const NotificationCardContent &, std::function<void()> primary, std::function<void()> secondary,
                       std::function<void(bool held)> onHoldChange, std::optional<int> countdown)>
        showRecordNudge;
    // The user holds (or lets go of) the meeting-ended card: the automatic stop waits meanwhile.
    std::function<void(bool held, Date at)> holdAutoStopVeto;
    // The automatic stop's question after the microphone went quiet: answered "keep recording",
    // or "stop" (which stops the capture through the automatic stop).
    std::function<void()> keepRecordingAfterMicPrompt;
    std::function<void()> confirmMicOnlyStop;
    // Notification actions on tasks: complete one, move its due date, find the list it is in.
    // The two changes answer the updated task's list (none when no task came back); completing
    // answers the next occurrence a recurring task spawned, which takes over its reminder.
    std::function<QCoro::Task<std::optional<QString>>(QString taskID)> completeTask;
    std::function<void(const QString &from, const QString &to)> moveReminder;
    std::function<QCoro::Task<std::optional<std::int64_t>>(QString taskID, Date due)> rescheduleTask;
    std::function<QCoro::Task<std::optional<std::int64_t>>(QString taskID)> taskListOf;
    // Refreshes the task reminders with force.
    std::function<void()> refreshTaskReminders;
    // The system's time zone identifier ("Europe/Oslo"), and its save as the account's task time
    // zone on the service.
    std::function<QString()> currentTimeZone;
    std::function<QCoro::Task<>(QString identifier)> saveTimeZone;
    // Activates the program and brings the main window forward.
    std::function<void()> bringWindowForward;
    std::function<void(const QString &identifier)> removeNotifications;
    std::function<void(const QString &title, const QString &body)> postNotice;
    std::function<void(const QString &body)> postCaptureProblem;
    std::function<void(const QString &title, const QString &meetingID)> meetingReady;
    std::function<void(bool manualWithoutMeeting)> beginAutoStopMonitoring;
    std::function<void()> stopCallDetection;
    std::function<void()> clearCompletions;
    std::function<void(const QString &meetingID)> removeMeetingFromReadCache;
    std::function<QCoro::Task<>()> purgeLocalAccountData;
    std::function<void()> showMainWindow;
    // Opens a recognised video-meeting link in the program the desktop gives it to.
    std::function<void(const QUrl &link)> openMeetingLink;
    // The signed-in account: whether signed in, its user id and its e-mail address.
    std::function<bool()> isSignedIn;
    std::function<std::optional<QString>()> accountUserID;
    // Makes sure of a valid session (refreshing its token when needed); throws when it cannot.
    std::function<QCoro::Task<>()> ensureAccessToken;
    std::function<std::optional<QString>()> accountEmail;
    std::function<QString()> serverURL;
    std::function<QString()> webURL;
    // The client policy: whether capture and editing are allowed.
    std::function<bool()> captureAllowed;
    std::function<bool()> editingAllowed;
    std::function<void(const QString &event)> track;
    std::function<void(std::exception_ptr error)> reportStartFailure;
    // Where a new capture's meeting comes from; empty members find nothing.
    MeetingSources meetings;
    // Wall-clock time and a sleep the tests can drive.
    std::function<Date()> now;
    std::function<QCoro::Task<>(double seconds)> sleep;
};

} // namespace ostrel::app
