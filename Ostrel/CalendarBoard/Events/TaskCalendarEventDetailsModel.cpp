/*
 * Holds the state behind a calendar event panel and emits changed() so that a view can redraw from
 * it. Showing the panel starts off-thread guest sorting and description rendering along with a
 * server read of the edit context, whose guests and description can then feed those two again.
 * Edit and cancel requests go straight to a form or the host, or first through a scope choice for
 * an event in a series. Replies are written through a service and then polled until they settle.
 * Coroutines hold the model through a QPointer and, except for the scoped read, carry a generation
 * number, so a late answer is dropped once a newer request or disappear() has raised the counter.
 */
#include "Ostrel/CalendarBoard/Events/TaskCalendarEventDetailsModel.h"

#include "OstrelKit/Calendar/CalendarEventText.h"
#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Calendar/CalendarEventCommands.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubDispatch.h"

#include <QtCore/QTimeZone>
#include <QtCore/QTimer>

#include <QCoro/QCoroTimer>

namespace ostrel::calendar {

TaskCalendarEventDetailsModel::TaskCalendarEventDetailsModel(TaskCalendarEvent event, Services services, Owner owner, QObject *parent)
    : QObject(parent), m_event(std::move(event)), m_services(std::move(services)), m_owner(std::move(owner))
{
    // A host that gives none of these gets the service's reader and the outbox for replies.
    Services &s = m_services;
    // Each service is filled in only when the host left it empty, so a host can replace one and
    // keep the rest. The co_await inside the wrapper keeps the temporary ServerClient alive until
    // its read has finished.
    if (!s.readContext)
        s.readContext = [](std::int64_t serverID, std::optional<QString> scope) -> QCoro::Task<CalendarEventEditContext> {
            co_return co_await ServerClient().calendarEventEditContext(serverID, std::move(scope));
        };
    if (!s.eventWrites)
        s.eventWrites = []() -> QCoro::Task<std::vector<CalendarEventWrite>> { co_return co_await ServerClient().calendarEventWrites(); };
    // The returned string is the operation ID that followReply() later looks for among the event
    // writes. An exception from here is what respond() turns into m_failed.
    if (!s.respond)
        s.respond = [](const QString &response, const CalendarEventEditContext &context) {
            return CalendarEventCommands(OpHubDispatch::shared())
                .writeCalendarEvent(std::nullopt, context.sourceID, context, response, false, true);
        };
    if (!s.accountScope)
        s.accountScope = [] { return OpHub::currentAccountScope(); };
    // The timer lives in the coroutine's frame, so it lasts until the wait is over. The thread's
    // event loop keeps running meanwhile.
    if (!s.sleep)
        s.sleep = [](std::chrono::milliseconds wait) -> QCoro::Task<> {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(wait);
            co_await timer;
        };
    if (!s.sortAttendees)
        s.sortAttendees = [](std::vector<CalendarEventAttendee> details, std::vector<QString> names) {
            return displayAttendees(details, names);
        };
    if (!s.renderDescription)
        s.renderDescription = [](std::optional<QString> description) { return descriptionMarkdown(description); };
    if (!s.systemTimeZone)
        s.systemTimeZone = [] { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); };
    // Must come after the systemTimeZone default above, because calling an empty std::function
    // throws.
    m_displayTimeZone = s.systemTimeZone();
    if (!s.postEventsChanged)
        s.postEventsChanged = [] { NotificationCenter::defaultCenter().post(QString::fromLatin1(calendarEventsChangedNotification)); };
}

// While hidden, only the event is stored and changed() emitted; appear() does the loading later.
// An equal event returns without a signal.
void TaskCalendarEventDetailsModel::setEvent(TaskCalendarEvent event)
{
    if (event == m_event)
        return;
    // Both comparisons have to be made before m_event is overwritten. A new version of the same
    // event keeps the guest list expanded, and the edit context is read again only if the server
    // ID differs, which includes gaining or losing one.
    const bool otherEvent = event.id != m_event.id;
    const bool otherServerEvent = event.serverID != m_event.serverID;
    m_event = std::move(event);
    if (otherEvent)
        m_guestsExpanded = false;
    if (m_visible) {
        refreshSortedAttendees();
        refreshDescription();
        if (otherServerEvent)
            loadEditContext();
    }
    Q_EMIT changed();
}

// Picks the best guest source there is: the loaded context's attendees, then the event's own
// details, then bare names. For example, a context with no attendees and an event with two details
// gives those two people and leaves names empty.
TaskCalendarEventDetailsModel::AttendeeInput TaskCalendarEventDetailsModel::attendeeInput() const
{
    AttendeeInput input;
    input.eventID = m_event.id;
    if (m_context && !m_context->attendees.empty()) {
        input.people = m_context->attendees;
    } else {
        input.people = m_event.attendeeDetails;
        if (input.people.empty())
            input.names = m_event.attendees;
    }
    return input;
}

void TaskCalendarEventDetailsModel::appear()
{
    // Set first, since reloadContext(), setEvent() and systemTimeZoneChanged() do their work only
    // for a visible panel. The zone is read again because changes are ignored while hidden.
    m_visible = true;
    m_displayTimeZone = m_services.systemTimeZone();
    refreshSortedAttendees();
    refreshDescription();
    loadEditContext();
    // A reply's status line follows its write whenever it is on screen: shown again, it reads on.
    if (m_replyOperation)
        followReply(QPointer<TaskCalendarEventDetailsModel>(this), *m_replyOperation, ++m_replyGeneration);
    Q_EMIT changed();
}

void TaskCalendarEventDetailsModel::disappear()
{
    m_visible = false;
    m_guestsExpanded = false;
    // Running loads and the reply poll end; their results are dropped.
    ++m_contextGeneration;
    ++m_replyGeneration;
    ++m_attendeeGeneration;
    ++m_descriptionGeneration;
    // The key is stored before its result arrives, and the counters above have just dropped any
    // result still under way. Left in place, the key would make the next appear() return early and
    // never sort that list.
    m_sortedFor.reset();
    m_renderedFor.reset();
    m_contextLoading = false;
    Q_EMIT changed();
}

void TaskCalendarEventDetailsModel::systemTimeZoneChanged()
{
    if (!m_visible)
        return;
    const QString zone = m_services.systemTimeZone();
    if (zone == m_displayTimeZone)
        return;
    m_displayTimeZone = zone;
    Q_EMIT changed();
}

void TaskCalendarEventDetailsModel::toggleGuests()
{
    m_guestsExpanded = !m_guestsExpanded;
    Q_EMIT changed();
}

void TaskCalendarEventDetailsModel::refreshSortedAttendees()
{
    AttendeeInput input = attendeeInput();
    if (m_sortedFor == input)
        return;
    // Storing the key before the work starts stops a second refresh with the same input from
    // starting the same sort again.
    m_sortedFor = input;
    // A long guest list is sorted off the window's thread; a newer key or the panel going away
    // drops the answer.
    runSortAttendees(QPointer<TaskCalendarEventDetailsModel>(this), std::move(input), ++m_attendeeGeneration);
}

QCoro::Task<> TaskCalendarEventDetailsModel::runSortAttendees(QPointer<TaskCalendarEventDetailsModel> self, AttendeeInput input,
                                                              std::uint64_t generation)
{
    // Copied out of the model because the work runs on another thread, where the model may be
    // changed or destroyed meanwhile.
    auto sort = self->m_services.sortAttendees;
    // Named before the await: a closure made inside one is destroyed twice by some compilers.
    auto work = [sort, people = std::move(input.people), names = std::move(input.names)]() mutable {
        return sort(std::move(people), std::move(names));
    };
    std::vector<CalendarEventAttendee> sorted = co_await offThread(std::move(work));
    // The pointer is tested first, as the model may have been deleted during the await. With
    // generation 3 started and 4 begun since, the answer for 3 ends here.
    if (!self || self->m_attendeeGeneration != generation)
        co_return;
    self->m_sortedAttendees = std::move(sorted);
    Q_EMIT self->changed();
}

void TaskCalendarEventDetailsModel::refreshDescription()
{
    // The event's own description wins whenever it is present, even as an empty string; the
    // context's draft is used only when there is none.
    std::optional<QString> source = m_event.eventDescription;
    if (!source && m_context)
        source = m_context->draft.description;
    if (m_renderedFor == source)
        return;
    m_renderedFor = source;
    // The old text goes at once; the new one is rendered off the window's thread.
    m_descriptionText.reset();
    runRenderDescription(QPointer<TaskCalendarEventDetailsModel>(this), std::move(source), ++m_descriptionGeneration);
}

QCoro::Task<> TaskCalendarEventDetailsModel::runRenderDescription(QPointer<TaskCalendarEventDetailsModel> self,
                                                                  std::optional<QString> source, std::uint64_t generation)
{
    auto render = self->m_services.renderDescription;
    auto work = [render, source = std::move(source)]() mutable { return render(std::move(source)); };
    std::optional<QString> text = co_await offThread(std::move(work));
    if (!self || self->m_descriptionGeneration != generation)
        co_return;
    self->m_descriptionText = std::move(text);
    Q_EMIT self->changed();
}

void TaskCalendarEventDetailsModel::reloadContext()
{
    // The revision changes even while hidden, but the read itself then waits for appear().
    m_contextRevision = QUuid::createUuid();
    if (m_visible)
        loadEditContext();
}

void TaskCalendarEventDetailsModel::loadEditContext()
{
    // Raised before the server ID check, so an earlier read is dropped even when the new event has
    // no server ID and starts none.
    const std::uint64_t generation = ++m_contextGeneration;
    if (!m_event.serverID) {
        m_contextLoading = false;
        return;
    }
    m_context.reset();
    m_contextLoading = true;
    m_contextFailed = false;
    Q_EMIT changed();
    runLoadEditContext(QPointer<TaskCalendarEventDetailsModel>(this), generation);
}

QCoro::Task<> TaskCalendarEventDetailsModel::runLoadEditContext(QPointer<TaskCalendarEventDetailsModel> self, std::uint64_t generation)
{
    // Remembered before the await to compare afterwards. The server ID is copied for the same
    // reason: m_event may be replaced while the read runs.
    const auto scope = self->m_services.accountScope ? self->m_services.accountScope() : std::nullopt;
    auto read = self->m_services.readContext;
    const std::int64_t serverID = *self->m_event.serverID;
    std::optional<CalendarEventEditContext> context;
    bool failed = false;
    try {
        context = co_await read(serverID, std::nullopt);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self || self->m_contextGeneration != generation)
        co_return;   // superseded or gone: a cancelled read sets nothing
    self->m_contextLoading = false;
    // If the account scope changed during the read, the context is discarded without counting as a
    // failure: loading ends, m_contextFailed stays false and m_context stays empty.
    const auto now = self->m_services.accountScope ? self->m_services.accountScope() : std::nullopt;
    if (failed)
        self->m_contextFailed = true;
    else if (now == scope)
        self->m_context = std::move(context);
    // The new context may supply guests or a description that the event lacks. Both calls return
    // early when their input is unchanged.
    self->refreshSortedAttendees();
    self->refreshDescription();
    Q_EMIT self->changed();
}

void TaskCalendarEventDetailsModel::close()
{
    if (m_owner.onClose)
        m_owner.onClose();
}

// An event outside a series opens at once with the given context. For one in a series the scope is
// asked first, and loadScopedContext() then reads a context for the chosen scope.
void TaskCalendarEventDetailsModel::beginEdit(const CalendarEventEditContext &context)
{
    if (!context.seriesID)
        openChosenContext(context, false);
    else
        setChoosingEditScope(true);
}

void TaskCalendarEventDetailsModel::beginCancel(const CalendarEventEditContext &context)
{
    if (!context.seriesID)
        openChosenContext(context, true);
    else
        setChoosingCancelScope(true);
}

void TaskCalendarEventDetailsModel::openChosenContext(const CalendarEventEditContext &context, bool cancelling)
{
    // A copy: closing may take the panel away.
    const auto handOff = cancelling ? m_owner.onCancelEvent : m_owner.onEdit;
    if (handOff) {
        // The argument may refer to a context owned by this model, so it is copied before close()
        // can destroy it. From there on only locals are used.
        const CalendarEventEditContext chosen = context;
        close();
        handOff(chosen);
        return;
    }
    // Stored before the flag and the signal, so that a view reacting to changed() finds the
    // context its form needs.
    m_selectedContext = context;
    if (cancelling)
        m_cancelling = true;
    else
        m_editing = true;
    Q_EMIT changed();
}

void TaskCalendarEventDetailsModel::loadScopedContext(const QString &scope, bool cancelling)
{
    // One scoped read at a time.
    if (!m_event.serverID || m_scopeLoading)
        return;
    m_scopeLoading = true;
    m_scopeFailed = false;
    Q_EMIT changed();
    runScopedContext(QPointer<TaskCalendarEventDetailsModel>(this), scope, cancelling);
}

QCoro::Task<> TaskCalendarEventDetailsModel::runScopedContext(QPointer<TaskCalendarEventDetailsModel> self, QString scope, bool cancelling)
{
    const auto account = self->m_services.accountScope ? self->m_services.accountScope() : std::nullopt;
    auto read = self->m_services.readContext;
    const std::int64_t serverID = *self->m_event.serverID;
    std::optional<CalendarEventEditContext> context;
    try {
        context = co_await read(serverID, scope);
    } catch (const std::exception &) {
        // `context` stays empty: the panel shows its failure below
    }
    if (!self)
        co_return;
    // Cleared on success and failure alike, since loadScopedContext() refuses new requests while
    // it is set.
    self->m_scopeLoading = false;
    if (!context) {
        self->m_scopeFailed = true;
        Q_EMIT self->changed();
        co_return;
    }
    const auto now = self->m_services.accountScope ? self->m_services.accountScope() : std::nullopt;
    // A panel that closed, or another account, takes nothing over.
    if (self->m_visible && now == account)
        self->openChosenContext(*context, cancelling);
    Q_EMIT self->changed();
}

void TaskCalendarEventDetailsModel::askReply()
{
    setReplying(true);
}

void TaskCalendarEventDetailsModel::respond(const QString &response, const CalendarEventEditContext &context)
{
    // A new reply starts clean: an earlier failure no longer describes what is on screen.
    m_failed = false;
    std::optional<QString> operation;
    try {
        operation = m_services.respond(response, context);
    } catch (const std::exception &) {
        m_failed = true;
    }
    // Without an operation ID, or with followsReplies off, no polling starts. Raising the
    // generation ends the poll of an earlier reply, so two polls never write m_replyState in turn.
    if (operation && m_services.followsReplies) {
        m_replyOperation = operation;
        const std::uint64_t generation = ++m_replyGeneration;
        followReply(QPointer<TaskCalendarEventDetailsModel>(this), *operation, generation);
    }
    Q_EMIT changed();
}

QCoro::Task<> TaskCalendarEventDetailsModel::followReply(QPointer<TaskCalendarEventDetailsModel> self, QString operation, std::uint64_t generation)
{
    const auto account = self->m_services.accountScope ? self->m_services.accountScope() : std::nullopt;
    // Checked again after every wait: the model must still exist, no newer poll or disappear() may
    // have raised the generation, and the account scope must be the one the poll began with.
    const auto current = [&] {
        return self && self->m_replyGeneration == generation
            && (self->m_services.accountScope ? self->m_services.accountScope() : std::nullopt) == account;
    };
    // A copy, so the functions being awaited outlive the model if it is deleted during a read or a
    // sleep.
    auto services = self->m_services;
    while (current()) {
        std::optional<QString> state;
        try {
            const std::vector<CalendarEventWrite> writes = co_await services.eventWrites();
            for (const CalendarEventWrite &write : writes) {
                if (write.operationID == operation) {
                    state = write.state;
                    break;
                }
            }
        } catch (const std::exception &) {
            // A failed read counts as an unknown state, the same as an operation missing from the
            // list, and the loop tries again after the sleep.
            state.reset();
        }
        if (!current())
            co_return;
        self->m_replyState = state;
        Q_EMIT self->changed();
        if (state == QLatin1String("synced")) {
            if (services.postEventsChanged)
                services.postEventsChanged();
            co_return;
        }
        // These states end the poll without announcing a change to events. Any other state, or
        // none, is read again two seconds later.
        if (state == QLatin1String("conflict") || state == QLatin1String("failed") || state == QLatin1String("paused"))
            co_return;
        co_await services.sleep(std::chrono::seconds(2));
    }
}

void TaskCalendarEventDetailsModel::setEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    Q_EMIT changed();
}

void TaskCalendarEventDetailsModel::setCancelling(bool cancelling)
{
    if (m_cancelling == cancelling)
        return;
    m_cancelling = cancelling;
    Q_EMIT changed();
}

void TaskCalendarEventDetailsModel::setChoosingEditScope(bool choosing)
{
    // Unlike setEditing() and setCancelling(), this emits changed() even when the value stays the
    // same, as do the two setters below.
    m_choosingEditScope = choosing;
    Q_EMIT changed();
}

void TaskCalendarEventDetailsModel::setChoosingCancelScope(bool choosing)
{
    m_choosingCancelScope = choosing;
    Q_EMIT changed();
}

void TaskCalendarEventDetailsModel::setReplying(bool replying)
{
    m_replying = replying;
    Q_EMIT changed();
}

} // namespace ostrel::calendar

#include "moc_TaskCalendarEventDetailsModel.cpp"
