#pragma once

// The event editor as a model: what it was opened with, the draft being edited and the calendars
// it may go to, whether it can be saved and whether guests hear of it, the leave guard and its
// dialog, saving through the outbox (or the host's own submit), and, once queued, the write
// followed until waiting changes nothing, with its recovery actions. Main thread only.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/CalendarEventDraft.h"
#include "OstrelKit/Models/CalendarEventEditContext.h"
#include "OstrelKit/Models/CalendarEventWrite.h"
#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel::calendar {

class CalendarEventEditorModel : public QObject {
    Q_OBJECT
public:
    using Navigation = std::function<void()>;

    // What the host opens the editor with.
    struct Inputs {
        std::optional<CalendarEventEditContext> context;
        // None: an untitled half hour from now in the system's zone.
        std::optional<CalendarEventDraft> initialDraft;
        std::optional<std::vector<CalendarSourceOut>> initialSources;
        std::function<QCoro::Task<std::vector<CalendarSourceOut>>()> readSources;
        std::optional<bool> editingEnabledOverride;
        // The host's own save: (draft, calendar, context, notify guests); throws when refused.
        std::function<QString(const CalendarEventDraft &, std::int64_t, const std::optional<CalendarEventEditContext> &, bool)> onSubmit;
        std::int64_t initialSourceID = 0;
        std::function<void(const CalendarEventDraft &, std::int64_t)> onDraftChanged;
        std::function<void()> onDiscard;
        std::function<void()> onQueued;
        std::function<void()> onClose;
    };

    // The world outside; absent members take the program's own.
    struct Services {
        std::function<Date()> now;
        std::function<std::optional<QString>()> accountScope;
        std::function<bool()> editingEnabled;   // the account's event-editing switch
        std::function<QCoro::Task<std::vector<CalendarSourceOut>>()> calendarSources;
        // Queues a save and answers its operation id; throws when nothing was queued.
        std::function<QString(const CalendarEventDraft &, std::int64_t, const std::optional<CalendarEventEditContext> &, bool)> queueWrite;
        std::function<std::vector<SyncOp::EventMutation>()> pendingMutations;
        std::function<std::optional<QString>(const SyncOp::EventMutation &)> failureOf;
        std::function<std::optional<CalendarEventWrite>(const QString &)> storedWrite;
        std::function<void(const QString &)> retryQueued;
        std::function<void(const QString &)> cancelQueuedCreate;   // throws when it cannot
        std::function<QCoro::Task<std::vector<CalendarEventWrite>>()> eventWrites;
        std::function<QCoro::Task<CalendarEventWrite>(CalendarEventWrite, QString)> recover;
        std::function<QCoro::Task<>(double seconds)> sleep;
        std::function<void()> postEventsChanged;
        std::function<void()> postOpenConnections;
        // Asks the accounts settings to open this connected account's event access once shown.
        std::function<void(std::int64_t connectionID)> requestEventAccess;
        std::function<void(const QUrl &)> openURL;
        // Calls back on every change of the outbox while `context` lives.
        std::function<void(QObject *context, std::function<void()> changed)> watchOutbox;
    };

    CalendarEventEditorModel(Inputs inputs, Services services = {}, QObject *parent = nullptr);
    ~CalendarEventEditorModel() override;

    const Inputs &inputs() const { return m_inputs; }
    const std::optional<CalendarEventEditContext> &context() const { return m_inputs.context; }
    const CalendarEventDraft &draft() const { return m_draft; }
    const CalendarEventDraft &baselineDraft() const { return m_baseline; }
    const QUuid &navigationOwner() const { return m_owner; }
    bool confirmLeaving() const { return m_confirmLeaving; }
    bool closeAfterSave() const { return m_closeAfterSave; }
    bool hasPendingNavigation() const { return bool(m_pendingNavigation); }
    std::int64_t startingSourceID() const { return m_startingSourceID; }
    std::int64_t sourceID() const { return m_sourceID; }
    const std::vector<CalendarSourceOut> &sources() const { return m_sources; }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    bool saveFailed() const { return m_saveFailed; }
    bool more() const { return m_more; }
    bool reviewingGuests() const { return m_reviewingGuests; }
    const QString &guestText() const { return m_guestText; }
    const std::optional<QString> &operationID() const { return m_operationID; }
    const std::optional<CalendarEventWrite> &write() const { return m_write; }
    const std::optional<QString> &localFailure() const { return m_localFailure; }
    const std::optional<std::pair<Date, Date>> &previousTimedRange() const { return m_previousTimedRange; }
    bool titleFocused() const { return m_titleFocused; }
    bool closed() const { return m_closed; }

    // Derived values.
    std::vector<CalendarSourceOut> creatableSources() const;
    bool canAddGoogleMeet() const;
    bool needsGuestReview() const;
    bool isEditingEnabled() const;
    bool showsUnavailable() const;
    bool canSave() const;
    bool hasUnsavedChanges() const;
    QString title() const;            // "New event", "Edit event", "Edit series details"
    QString primaryTitle() const;     // the action row's main button
    QString confirmGuestsTitle() const;
    QString leaveMessage() const;
    QString leaveSaveTitle() const;
    QString unavailableMessage() const;
    GregorianCalendar eventCalendar() const;
    Date startValue() const;
    Date endValue() const;
    // "Name · address" of a calendar in the picker.
    static QString sourceLabel(const CalendarSourceOut &source);
    // The guest text split at commas, each piece trimmed, empty ones dropped.
    static std::vector<QString> parseGuests(const QString &text);

    // Edits.
    void setDraft(CalendarEventDraft draft);
    void editDraft(const std::function<void(CalendarEventDraft &)> &edit);
    void setSourceID(std::int64_t sourceID);
    void setGuestText(const QString &text);
    void setMore(bool more);
    void setAllDay(bool allDay);
    void setStart(Date start);
    void setEnd(Date end);
    void setTitleFocused(bool focused);

    // Life and actions.
    void appear();      // registers the leave guard, starts the opening task
    void disappear();   // releases the guard, stops the opening and status tasks
    void retryLoad();
    void primaryAction();   // the guest review when it is needed, else submit()
    void setReviewingGuests(bool reviewing);
    void submit();
    void requestLeave(Navigation navigation = {});
    void keepEditing();
    void saveFromLeaveDialog();
    void dismissLeaveDialog() { setConfirmLeaving(false); }
    void close(bool discard);
    // Leaves the editor for the calendar settings; with a connected calendar that cannot take
    // new events, they open that account's event access.
    void openCalendarSettings();
    std::optional<std::int64_t> eventAccessConnection() const;

    // The status panel once a write is queued.
    struct StatusView {
        QString statusLine;
        bool openInCalendar = false;
        bool retry = false;
        bool cancelQueuedCreate = false;
        std::optional<QString> stopTitle;   // "Cancel pending event" or "Stop retrying"
        QString stopNote;
        friend bool operator==(const StatusView &, const StatusView &) = default;
    };
    StatusView statusView() const;
    void openInCalendar();
    void retrySync();
    void cancelQueuedCreate();
    void stopRetrying();
    // The web calendar opened when the event has no provider link.
    static QUrl webCalendarURL() { return QUrl(QStringLiteral("https://calendar.google.com/calendar/")); }
    int statusPasses() const { return m_statusPasses; }

Q_SIGNALS:
    void changed();

private:
    void fillServices();
    void setLoading(bool loading);
    void setConfirmLeaving(bool confirm);
    void draftChanged();
    void applyConferenceRule();
    void startOpening();
    void editingSwitchChanged();
    void restartStatus();
    void recoverWrite(const CalendarEventWrite &write, const QString &action);
    std::optional<SyncOp::EventMutation> queuedMutation() const;
    static QCoro::Task<> runOpening(QPointer<CalendarEventEditorModel> self, std::uint64_t generation);
    static QCoro::Task<> runLoad(QPointer<CalendarEventEditorModel> self);
    static QCoro::Task<> runStatus(QPointer<CalendarEventEditorModel> self, std::uint64_t generation);
    static QCoro::Task<> runRecover(QPointer<CalendarEventEditorModel> self, CalendarEventWrite write, QString action);

    Inputs m_inputs;
    Services m_services;
    CalendarEventDraft m_draft;
    CalendarEventDraft m_baseline;
    QUuid m_owner = QUuid::createUuid();
    Navigation m_pendingNavigation;
    bool m_confirmLeaving = false;
    bool m_closeAfterSave = false;
    std::int64_t m_startingSourceID = 0;
    std::int64_t m_sourceID = 0;
    std::vector<CalendarSourceOut> m_sources;
    bool m_loading = true;
    bool m_failed = false;
    bool m_saveFailed = false;
    bool m_more = false;
    bool m_reviewingGuests = false;
    QString m_guestText;
    std::optional<QString> m_operationID;
    std::optional<CalendarEventWrite> m_write;
    std::optional<QString> m_localFailure;
    std::optional<std::pair<Date, Date>> m_previousTimedRange;
    bool m_titleFocused = false;
    bool m_visible = false;
    bool m_closed = false;
    // Opened while the account's switch was off: the calendars are read once it turns on.
    bool m_openedWithoutEditing = false;
    ScopedObserver m_editingObserver;
    int m_statusPasses = 0;
    // Raised when the panel goes or a run is replaced: older runs stop at their next step.
    std::uint64_t m_openingGeneration = 0;
    // The newest read of the calendars; an older one that answers late changes nothing.
    std::uint64_t m_loadGeneration = 0;
    std::uint64_t m_statusGeneration = 0;
};

} // namespace ostrel::calendar
