#pragma once

// The state of the event details panel: the sorted guests, the rendered description and the
// event's edit context as the service reads it, the scope choice of a recurring event's edit or
// cancellation, and a reply followed until its calendar has it. Loads are keyed: a result lands
// only while its key (the event, the context revision, the reply's operation) is current and the
// signed-in account is the one it started under. Main thread only.

#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Models/CalendarEventEditContext.h"
#include "OstrelKit/Models/CalendarEventWrite.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel::calendar {

class TaskCalendarEventDetailsModel : public QObject {
    Q_OBJECT
public:
    // What the panel reaches outside itself through; a host may replace any of them.
    struct Services {
        std::function<QCoro::Task<CalendarEventEditContext>(std::int64_t serverID, std::optional<QString> scope)> readContext;
        std::function<QCoro::Task<std::vector<CalendarEventWrite>>()> eventWrites;
        // Queues a reply and answers its operation id; throws when nothing was queued.
        std::function<QString(const QString &response, const CalendarEventEditContext &context)> respond;
        std::function<std::optional<QString>()> accountScope;
        std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep;
        std::function<void()> postEventsChanged;
        // The system's current time zone (a zone database name).
        std::function<QString()> systemTimeZone;
        // Whether the host follows the replies it queues (the outbox's are followed here).
        bool followsReplies = true;
        // The guests in display order and the description made readable; both run off the
        // window's thread, so each takes only values.
        std::function<std::vector<CalendarEventAttendee>(std::vector<CalendarEventAttendee> details, std::vector<QString> names)> sortAttendees;
        std::function<std::optional<QString>(std::optional<QString> description)> renderDescription;
    };
    // The owner's hand-offs; absent ones open the panel's own forms.
    struct Owner {
        std::function<void(const CalendarEventEditContext &)> onEdit;
        std::function<void(const CalendarEventEditContext &)> onCancelEvent;
        std::function<void()> onClose;
    };

    TaskCalendarEventDetailsModel(TaskCalendarEvent event, Services services, Owner owner, QObject *parent = nullptr);

    const TaskCalendarEvent &event() const { return m_event; }
    void setEvent(TaskCalendarEvent event);

    bool guestsExpanded() const { return m_guestsExpanded; }
    const std::vector<CalendarEventAttendee> &sortedAttendees() const { return m_sortedAttendees; }
    const std::optional<QString> &descriptionText() const { return m_descriptionText; }
    bool contextLoading() const { return m_contextLoading; }
    bool contextFailed() const { return m_contextFailed; }
    const std::optional<CalendarEventEditContext> &context() const { return m_context; }
    bool editing() const { return m_editing; }
    bool cancelling() const { return m_cancelling; }
    bool choosingEditScope() const { return m_choosingEditScope; }
    bool choosingCancelScope() const { return m_choosingCancelScope; }
    bool scopeLoading() const { return m_scopeLoading; }
    bool scopeFailed() const { return m_scopeFailed; }
    const std::optional<CalendarEventEditContext> &selectedContext() const { return m_selectedContext; }
    bool replying() const { return m_replying; }
    const std::optional<QString> &replyOperation() const { return m_replyOperation; }
    const std::optional<QString> &replyState() const { return m_replyState; }
    bool failed() const { return m_failed; }
    bool visible() const { return m_visible; }
    // The zone the panel shows times in: the system's, taken on appearing and at every change of it.
    const QString &displayTimeZone() const { return m_displayTimeZone; }
    void systemTimeZoneChanged();

    void appear();
    void disappear();
    void eventsChanged() { reloadContext(); }
    void reloadContext();
    void toggleGuests();

    void close();
    void beginEdit(const CalendarEventEditContext &context);
    void beginCancel(const CalendarEventEditContext &context);
    void openChosenContext(const CalendarEventEditContext &context, bool cancelling);
    void loadScopedContext(const QString &scope, bool cancelling);
    void askReply();
    void respond(const QString &response, const CalendarEventEditContext &context);
    void setEditing(bool editing);
    void setCancelling(bool cancelling);
    void setChoosingEditScope(bool choosing);
    void setChoosingCancelScope(bool choosing);
    void setReplying(bool replying);

    // The attendee sort's key: the context's guests when it lists any, else the event's.
    struct AttendeeInput {
        QString eventID;
        std::vector<CalendarEventAttendee> people;
        std::vector<QString> names;
        friend bool operator==(const AttendeeInput &, const AttendeeInput &) = default;
    };
    AttendeeInput attendeeInput() const;

Q_SIGNALS:
    void changed();

private:
    void refreshSortedAttendees();
    void refreshDescription();
    void loadEditContext();
    static QCoro::Task<> runSortAttendees(QPointer<TaskCalendarEventDetailsModel> self, AttendeeInput input, std::uint64_t generation);
    static QCoro::Task<> runRenderDescription(QPointer<TaskCalendarEventDetailsModel> self, std::optional<QString> source,
                                              std::uint64_t generation);
    static QCoro::Task<> runLoadEditContext(QPointer<TaskCalendarEventDetailsModel> self, std::uint64_t generation);
    static QCoro::Task<> runScopedContext(QPointer<TaskCalendarEventDetailsModel> self, QString scope, bool cancelling);
    static QCoro::Task<> followReply(QPointer<TaskCalendarEventDetailsModel> self, QString operation, std::uint64_t generation);

    TaskCalendarEvent m_event;
    Services m_services;
    Owner m_owner;

    bool m_guestsExpanded = false;
    std::vector<CalendarEventAttendee> m_sortedAttendees;
    // The keys of the last sort and rendering started; none after the panel went away.
    std::optional<AttendeeInput> m_sortedFor;
    std::optional<std::optional<QString>> m_renderedFor;
    std::optional<QString> m_descriptionText;
    bool m_contextLoading = false;
    bool m_contextFailed = false;
    QUuid m_contextRevision = QUuid::createUuid();
    std::optional<CalendarEventEditContext> m_context;
    bool m_editing = false;
    bool m_cancelling = false;
    bool m_choosingEditScope = false;
    bool m_choosingCancelScope = false;
    bool m_scopeLoading = false;
    bool m_scopeFailed = false;
    std::optional<CalendarEventEditContext> m_selectedContext;
    bool m_replying = false;
    std::optional<QString> m_replyOperation;
    std::optional<QString> m_replyState;
    bool m_failed = false;
    bool m_visible = false;
    QString m_displayTimeZone;
    // Raised whenever a keyed load's key changes or the panel goes away: older results drop.
    std::uint64_t m_contextGeneration = 0;
    std::uint64_t m_replyGeneration = 0;
    std::uint64_t m_attendeeGeneration = 0;
    std::uint64_t m_descriptionGeneration = 0;
};

} // namespace ostrel::calendar
