/*
 * Queues the cancellation of an event or a series and then follows it until it reaches an end
 * state. confirmCancellation stores the operation id, and restartFollowing starts a polling
 * coroutine that looks this id up in the server's list of writes and among the local pending
 * mutations. The outcome lands in m_state, from which the status line is derived. Following needs
 * the panel shown, an operation present and the changes view closed, so each method that alters
 * one of these restarts or stops it.
 */
#include "Ostrel/CalendarBoard/Events/CalendarEventCancellationModel.h"

#include "OstrelKit/Base/ContinuousSleep.h"

#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Calendar/CalendarEventCommands.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubDispatch.h"

#include <QtCore/QTimer>

#include <QCoro/QCoroTimer>

namespace ostrel::calendar {

// Fills in just the services left empty, so a caller can replace any one of them and keep the real
// ones for the rest.
CalendarEventCancellationModel::CalendarEventCancellationModel(Inputs inputs, Services services, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_services(std::move(services))
{
    Services &s = m_services;
    if (!s.accountScope)
        s.accountScope = [] { return OpHub::currentAccountScope(); };
    if (!s.queueCancel)
        s.queueCancel = [](const CalendarEventEditContext &context, bool notify) {
            return CalendarEventCommands(OpHubDispatch::shared())
                .writeCalendarEvent(std::nullopt, context.sourceID, context, std::nullopt, true, notify);
        };
    // Awaiting inside this wrapper keeps the temporary ServerClient alive until the read has
    // finished; handing its task straight back would destroy the client first.
    if (!s.eventWrites)
        s.eventWrites = []() -> QCoro::Task<std::vector<CalendarEventWrite>> { co_return co_await ServerClient().calendarEventWrites(); };
    if (!s.pendingMutations)
        s.pendingMutations = [] { return CalendarEventCommands(OpHubDispatch::shared()).pendingCalendarEventWrites(); };
    if (!s.failureOf)
        s.failureOf = [](const SyncOp::EventMutation &m) { return CalendarEventCommands(OpHubDispatch::shared()).calendarEventFailure(m); };
    // The pause between reads counts time the computer spends suspended.
    if (!s.sleep)
        s.sleep = [](double seconds) { return sleepContinuously(std::chrono::milliseconds(qint64(seconds * 1000))); };
    if (!s.postEventsChanged)
        s.postEventsChanged = [] { NotificationCenter::defaultCenter().post(QString::fromLatin1(calendarEventsChangedNotification)); };
}

bool CalendarEventCancellationModel::series() const
{
    return m_inputs.context.scope == QLatin1String("series");
}

// A series counts as having guests to notify even when its draft lists none; a single event does
// so only with at least one guest.
bool CalendarEventCancellationModel::notifyGuests() const
{
    return series() || !m_inputs.context.draft.guests.empty();
}

bool CalendarEventCancellationModel::mayCancel() const
{
    const CalendarEventEditContext &c = m_inputs.context;
    return c.scopesEnabled && c.editingEnabled && c.access.canCancel;
}

QString CalendarEventCancellationModel::title() const
{
    return series() ? Strings::App::cancelSeries() : Strings::App::cancelEvent();
}

QString CalendarEventCancellationModel::explanation() const
{
    return series() ? Strings::App::cancelsEveryOccurrenceInThis()
                    : Strings::App::removesThisEventFromThe();
}

// No state means either that no read has finished yet or that the last pass didn't find the
// operation; both read as waiting to sync.
QString CalendarEventCancellationModel::statusLine() const
{
    if (!m_state)
        return Strings::App::cancellationIsWaitingToSync();
    if (*m_state == QLatin1String("deleted"))
        return Strings::App::cancelledOnCalendar();
    return Strings::App::calendarWriteStatusText(*m_state);
}

// A second call does nothing once an operation exists. With onSubmit set, the caller takes over
// the cancellation: no operation is stored and nothing is followed here.
void CalendarEventCancellationModel::confirmCancellation()
{
    if (!mayCancel() || m_operation)
        return;
    const bool notify = notifyGuests();
    try {
        if (m_inputs.onSubmit) {
            m_inputs.onSubmit(m_inputs.context, notify);
            return;
        }
        m_operation = m_services.queueCancel(m_inputs.context, notify);
    } catch (...) {
        m_failed = true;
        Q_EMIT changed();
        return;
    }
    Q_EMIT changed();
    m_services.postEventsChanged();
    restartFollowing();
}

void CalendarEventCancellationModel::close()
{
    m_following.stop();
    if (m_inputs.onClose)
        m_inputs.onClose();
}

void CalendarEventCancellationModel::setChanges(bool shown)
{
    if (shown == m_changes)
        return;
    // Set before restartFollowing, which starts no polling while this flag is true.
    m_changes = shown;
    // The changes view replaces the following form; coming back polls afresh.
    if (shown)
        m_following.stop();
    else
        restartFollowing();
    Q_EMIT changed();
}

void CalendarEventCancellationModel::appear()
{
    // Must precede the restart, which checks whether the panel is shown.
    m_following.show();
    restartFollowing();
}

void CalendarEventCancellationModel::disappear()
{
    m_following.hide();
}

// Takes a new generation even when there is nothing to follow. The task is not awaited: QCoro
// tasks start at once and run on by themselves, so the coroutine guards its own lifetime.
void CalendarEventCancellationModel::restartFollowing()
{
    const std::uint64_t generation = m_following.restart();
    if (m_following.shown() && m_operation && !m_changes)
        follow(QPointer<CalendarEventCancellationModel>(this), generation);
}

// The model may be destroyed while this coroutine is suspended, and a slot may end the following
// during a signal. So self is reached only through a QPointer, and current() is checked after each
// wait and each signal that the loop continues past.
QCoro::Task<> CalendarEventCancellationModel::follow(QPointer<CalendarEventCancellationModel> self, std::uint64_t generation)
{
    const std::optional<QString> scope = self->m_services.accountScope();
    const QString operation = *self->m_operation;
    auto current = [&] { return self && self->m_following.current(generation); };
    while (current() && self->m_services.accountScope() == scope) {
        ++self->m_passes;
        std::optional<CalendarEventWrite> found;
        try {
            // A local copy keeps the callable alive during the wait even if the model and its
            // services are gone; the sleep below is copied for the same reason.
            auto reader = self->m_services.eventWrites;
            const auto writes = co_await reader();
            for (const CalendarEventWrite &write : writes) {
                if (write.operationID == operation) {
                    found = write;
                    break;
                }
            }
        } catch (...) {
            // an unread list shows no state this pass; the next pass reads it again
        }
        if (!current())
            co_return;
        // Checked before the result is stored, so a list read across an account switch never
        // becomes the state shown; the panel closes instead.
        if (self->m_services.accountScope() != scope) {
            self->close();
            co_return;
        }
        // A failed read or a missing entry clears an earlier state, so the status goes back to
        // waiting until a later pass finds the operation.
        self->m_state = found ? std::optional<QString>(found->state) : std::nullopt;
        Q_EMIT self->changed();
        if (!current())
            co_return;
        if (self->m_state == QLatin1String("deleted")) {
            // Posted a second time: the first post came when the cancellation was queued, this one
            // when it has taken effect.
            self->m_services.postEventsChanged();
            co_return;
        }
        // These states end the polling and stay on display; with any other state, or none, the
        // loop goes on.
        if (self->m_state
            && (*self->m_state == QLatin1String("conflict") || *self->m_state == QLatin1String("failed")
                || *self->m_state == QLatin1String("paused") || *self->m_state == QLatin1String("abandoned")))
            co_return;
        for (const SyncOp::EventMutation &mutation : self->m_services.pendingMutations()) {
            if (mutation.operationID != operation)
                continue;
            // A mutation that failed locally may have no entry in the server's list, so without
            // this check the status could stay at waiting.
            if (self->m_services.failureOf(mutation)) {
                self->m_state = QStringLiteral("failed");
                Q_EMIT self->changed();
                co_return;
            }
            break;
        }
        auto sleep = self->m_services.sleep;
        try {
            // Two seconds between passes; the default sleep turns this into 2000 milliseconds.
            co_await sleep(2);
        } catch (...) {
            // an interrupted wait only polls sooner; the loop re-checks its state
        }
    }
}

} // namespace ostrel::calendar

#include "moc_CalendarEventCancellationModel.cpp"
