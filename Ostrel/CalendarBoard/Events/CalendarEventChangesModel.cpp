/*
 * Merges two sources into one list of rows: mutations still in the outbox, asked for anew at each
 * call, and the service's write records, kept in m_writes from the last successful read.
 * loadWrites alone fills m_writes; poll, runRefresh and runRecover all go through it. appear
 * starts a poll that repeats while a record is being sent, and restartPolling gives each poll a
 * new generation that ends the one before. The coroutines hold the model through a QPointer and
 * test it after an await, since the model can be destroyed meanwhile. m_busy counts overlapping
 * reads and requests, so raising and lowering it must stay paired.
 */
#include "Ostrel/CalendarBoard/Events/CalendarEventChangesModel.h"

#include "OstrelKit/Base/TimerSleep.h"

#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Calendar/CalendarEventCommands.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubDispatch.h"

#include <QtCore/QTimer>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <map>
#include <set>

namespace ostrel::calendar {

namespace {

// Parses without exceptions: broken input gives a discarded value, which is not an object, so it
// ends up as {} just as "[1]" does. Callers can rely on getting an object.
nlohmann::json commandObject(const QByteArray &bytes)
{
    nlohmann::json object = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    return object.is_object() ? object : nlohmann::json::object();
}

// A missing key and a value of another type both give nullopt, so a comparison with an expected
// word is simply false for them.
std::optional<QString> textAt(const nlohmann::json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

bool createsEvent(const QByteArray &bytes)
{
    return textAt(commandObject(bytes), "action") == QStringLiteral("create");
}

const QString kFailedLine = QStringLiteral("Couldn\u2019t sync this change. Your draft is kept. Retry when you\u2019re connected.");

} // namespace

// Fills in only the hooks the caller left empty, so a host can replace one of them and keep the
// live defaults for the rest.
CalendarEventChangesModel::CalendarEventChangesModel(Inputs inputs, Services services, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_services(std::move(services))
{
    Services &s = m_services;
    if (!s.accountScope)
        s.accountScope = [] { return OpHub::currentAccountScope(); };
    if (!s.pendingMutations)
        s.pendingMutations = [] { return CalendarEventCommands(OpHubDispatch::shared()).pendingCalendarEventWrites(); };
    if (!s.failureOf)
        s.failureOf = [](const SyncOp::EventMutation &m) { return CalendarEventCommands(OpHubDispatch::shared()).calendarEventFailure(m); };
    if (!s.retryQueued)
        s.retryQueued = [](const QString &id) { CalendarEventCommands(OpHubDispatch::shared()).retryCalendarEventWrite(id); };
    if (!s.stopQueued)
        s.stopQueued = [](const QString &id) { CalendarEventCommands(OpHubDispatch::shared()).discardCalendarEventWrite(id); };
    if (!s.cancelQueuedCreate)
        s.cancelQueuedCreate = [](const QString &id) { CalendarEventCommands(OpHubDispatch::shared()).cancelPendingCalendarEventCreate(id); };
    if (!s.sleep)
        s.sleep = timerSleep;
    if (!s.postEventsChanged)
        s.postEventsChanged = [] { NotificationCenter::defaultCenter().post(QString::fromLatin1(calendarEventsChangedNotification)); };
    // The model is the context of both connections, so Qt drops them when it is destroyed. An
    // outbox change only emits changed; it does not read from the service.
    if (!s.watchOutbox)
        s.watchOutbox = [](QObject *context, std::function<void()> changed) {
            QObject::connect(&OpHub::shared(), &OpHub::queueChanged, context, changed);
            QObject::connect(&OpHub::shared(), &OpHub::failuresChanged, context, changed);
        };
    // The local rows are read from the outbox, so they follow it.
    s.watchOutbox(this, [this] { Q_EMIT changed(); });
    // The temporary client lives until the awaited call has finished, because it belongs to the
    // same full expression as the co_await.
    if (!m_inputs.read)
        m_inputs.read = []() -> QCoro::Task<std::vector<CalendarEventWrite>> { co_return co_await ServerClient().calendarEventWrites(); };
    if (!m_inputs.recoverAction)
        m_inputs.recoverAction = [](CalendarEventWrite write, QString action) -> QCoro::Task<> {
            co_await ServerClient().recoverCalendarEventWrite(std::move(write), std::move(action));
        };
}

// Drops the three final states. They stay in m_writes, because localMutations still needs their
// operation ids.
std::vector<CalendarEventWrite> CalendarEventChangesModel::visibleWrites() const
{
    std::vector<CalendarEventWrite> result;
    for (const CalendarEventWrite &w : m_writes) {
        if (w.state != QLatin1String("synced") && w.state != QLatin1String("deleted") && w.state != QLatin1String("abandoned"))
            result.push_back(w);
    }
    return result;
}

// Leaves out a mutation once the service lists its operation, even in a final state. If operation
// A is still in the outbox while its record is already "synced", A appears neither here nor in
// visibleWrites; checking against the visible records alone would bring it back as waiting.
std::vector<SyncOp::EventMutation> CalendarEventChangesModel::localMutations() const
{
    std::set<QString> listed;
    for (const CalendarEventWrite &w : m_writes)
        listed.insert(w.operationID);
    // An override replaces the outbox completely, even when it is an empty list.
    const std::vector<SyncOp::EventMutation> source = m_inputs.localMutationsOverride ? *m_inputs.localMutationsOverride
                                                                                      : m_services.pendingMutations();
    std::map<QString, SyncOp::EventMutation> latest;   // ordered by operation id; later entries win
    for (const SyncOp::EventMutation &m : source) {
        if (!listed.count(m.operationID))
            latest.insert_or_assign(m.operationID, m);
    }
    std::vector<SyncOp::EventMutation> result;
    for (auto &[id, m] : latest)
        result.push_back(std::move(m));
    return result;
}

// An empty list means "nothing pending" only after a read has succeeded; during a read or after a
// failure it may just be unknown.
bool CalendarEventChangesModel::showsEmptyNotice() const
{
    return !busy() && !m_failed && visibleWrites().empty() && localMutations().empty();
}

// Title for a command without a usable draft title. A cancellation prefers the event's title from
// its display data, then names its scope.
QString CalendarEventChangesModel::fallbackTitle(const QByteArray &command)
{
    const nlohmann::json j = commandObject(command);
    if (textAt(j, "action") != QStringLiteral("cancel"))
        return Strings::App::replyToInvitation();
    // The contains test must come first: operator[] on a const json object has undefined behaviour
    // for a missing key.
    if (j.contains("display") && j["display"].is_object())
        if (const auto title = textAt(j["display"], "title"))
            return *title;
    return textAt(j, "scope") == QStringLiteral("series") ? Strings::App::cancelSeries() : Strings::App::cancelEvent();
}

// Only cancellations get a subtitle. Without a start time or display data, a single event with
// operation id "3f2a9c1e-77" reads "This event · 3f2a9c1e".
std::optional<QString> CalendarEventChangesModel::changeSubtitle(const QByteArray &command) const
{
    const nlohmann::json j = commandObject(command);
    if (textAt(j, "action") != QStringLiteral("cancel"))
        return std::nullopt;
    QStringList parts;
    parts << (textAt(j, "scope") == QStringLiteral("series") ? QStringLiteral("All events in this series") : QStringLiteral("This event"));
    // A throwaway record that carries just the command, so local mutations and service records get
    // their start time from the same formatting.
    CalendarEventWrite probe;
    probe.request = command;
    if (const auto start = probe.displayStart(m_services.timeZone, m_services.locale))
        parts << *start;
    // The shortened operation id stands in only when there is no display object; a display object
    // without a calendar name adds nothing.
    if (j.contains("display") && j["display"].is_object()) {
        if (const auto calendar = textAt(j["display"], "calendar"); calendar && !calendar->isEmpty())
            parts << *calendar;
    } else if (const auto id = textAt(j, "operation_id")) {
        parts << id->left(8);
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Local changes come first, ordered by operation id, then the service's records in the order they
// were read.
std::vector<CalendarEventChangesModel::Row> CalendarEventChangesModel::rows() const
{
    std::vector<Row> rows;
    for (const SyncOp::EventMutation &m : localMutations()) {
        Row row;
        row.key = m.operationID;
        row.local = true;
        const nlohmann::json j = commandObject(m.fields);
        std::optional<QString> title;
        if (j.contains("fields") && j["fields"].is_object())
            title = textAt(j["fields"], "title");
        row.title = title.value_or(fallbackTitle(m.fields));
        row.subtitle = changeSubtitle(m.fields);
        const std::optional<QString> failure = m_services.failureOf(m);
        row.status = failure ? kFailedLine : Strings::App::waitingToSync();
        // Offered until the cancellation of the queued create has been asked for; after that, the
        // mutation carries cancelCreate.
        row.cancelQueuedCreate = textAt(j, "action") == QStringLiteral("create") && !m.cancelCreate;
        row.retry = true;
        // A create that is being cancelled can be retried even where canRetry is off.
        row.retryEnabled = m_inputs.canRetry || m.cancelCreate;
        // The failure text doubles as its kind. Every failure shows the same status line, but only
        // "conflict" and "rejected" can be stopped; other kinds offer just the retry.
        const QString kind = failure.value_or(QString());
        if (kind == QLatin1String("conflict") || kind == QLatin1String("rejected"))
            row.stopTitle = Strings::App::stopRetrying();
        rows.push_back(std::move(row));
    }
    for (const CalendarEventWrite &w : visibleWrites()) {
        Row row;
        row.key = QString::number(w.id);
        const std::optional<CalendarEventDraft> draft = w.requestedDraft();
        row.title = draft ? draft->title : fallbackTitle(w.request);
        row.subtitle = changeSubtitle(w.request);
        row.status = Strings::App::calendarWriteStatusText(w.state);
        const bool failedOrPaused = w.state == QLatin1String("failed") || w.state == QLatin1String("paused");
        row.retry = failedOrPaused;
        row.retryEnabled = m_inputs.canRetry;
        const bool conflict = w.state == QLatin1String("conflict");
        // A conflicting create is not treated as a cancellable one. In state "pending" it offers
        // "Cancel pending event"; in "conflict" it offers "Stop retrying", the link to the
        // calendar and the other footnote.
        const bool cancelsCreate = createsEvent(w.request) && !conflict;
        // "cancel_pending" is not in this list, so such a record shows its status and footnote
        // without any button, though it does keep the poll running.
        if (failedOrPaused || conflict || w.state == QLatin1String("pending"))
            row.stopTitle = cancelsCreate ? Strings::App::cancelPendingEvent() : Strings::App::stopRetrying();
        row.openInCalendar = conflict;
        row.footnote = cancelsCreate ? Strings::App::ifGoogleAlreadyCreatedThis()
                                     : Strings::App::changesAlreadySavedToThe();
        rows.push_back(std::move(row));
    }
    return rows;
}

void CalendarEventChangesModel::appear()
{
    m_polling.show();
    restartPolling();
}

void CalendarEventChangesModel::disappear()
{
    m_polling.hide();
}

// Polling stops before the host is told, since onClose may destroy the panel and this model with
// it.
void CalendarEventChangesModel::close()
{
    disappear();
    if (m_inputs.onClose)
        m_inputs.onClose();
}

// Takes a new generation even when nothing is shown, which ends a running poll without starting
// another.
void CalendarEventChangesModel::restartPolling()
{
    const std::uint64_t generation = m_polling.restart();
    if (m_polling.shown())
        poll(QPointer<CalendarEventChangesModel>(this), generation);
}

// One read of the records; self must be valid on entry. Returns false when the model is gone or
// the account changed, and true otherwise, even after a failed read.
QCoro::Task<bool> CalendarEventChangesModel::loadWrites(QPointer<CalendarEventChangesModel> self)
{
    const std::optional<QString> scope = self->m_services.accountScope();
    ++self->m_busy;
    ++self->m_reads;
    Q_EMIT self->changed();
    // Copied into the coroutine, so the callable outlives the model if that is destroyed during
    // the read.
    auto read = self->m_inputs.read;
    try {
        std::vector<CalendarEventWrite> writes = co_await read();
        if (!self)
            co_return false;
        --self->m_busy;
        // The account is compared with the one noted before the read, because the user may have
        // switched while it ran. The result is then dropped and the panel closed.
        if (self->m_services.accountScope() != scope) {
            // Records of another account are never listed.
            self->close();
            co_return false;
        }
        self->m_writes = std::move(writes);
        // A successful read also clears a failure left by a stop, cancel or recover action.
        self->m_failed = false;
    } catch (...) {
        if (!self)
            co_return false;
        --self->m_busy;
        // m_writes is left alone, so the last known records stay listed beside the failure line.
        self->m_failed = true;
    }
    Q_EMIT self->changed();
    co_return true;
}

// Reads at once, then every 3 seconds while a record is being sent. With states "pending" then
// "synced" it reads twice and ends.
QCoro::Task<> CalendarEventChangesModel::poll(QPointer<CalendarEventChangesModel> self, std::uint64_t generation)
{
    const std::optional<QString> scope = self->m_services.accountScope();
    // Checks self before using it, and must be asked again after each await: the model may be gone
    // or a newer poll may have taken over.
    auto current = [&] { return self && self->m_polling.current(generation); };
    while (current()) {
        co_await loadWrites(self);
        if (!current())
            co_return;
        // After a failed read these are the earlier records, so a record that was still being sent
        // keeps the poll trying.
        const bool sending = std::any_of(self->m_writes.begin(), self->m_writes.end(), [](const CalendarEventWrite &w) {
            return w.state == QLatin1String("pending") || w.state == QLatin1String("cancel_pending");
        });
        if (!sending || self->m_services.accountScope() != scope)
            co_return;
        auto sleep = self->m_services.sleep;
        try {
            co_await sleep(3);
        } catch (...) {
            // an interrupted wait only polls sooner; the loop re-checks its state
        }
    }
}

// The returned task is dropped on purpose; a QCoro task starts at once and runs on without its
// handle.
void CalendarEventChangesModel::refresh()
{
    runRefresh(QPointer<CalendarEventChangesModel>(this));
}

// The first read happens even when the panel is not shown; restartPolling adds a poll only if it
// is.
QCoro::Task<> CalendarEventChangesModel::runRefresh(QPointer<CalendarEventChangesModel> self)
{
    co_await loadWrites(self);
    if (self)
        self->restartPolling();
}

void CalendarEventChangesModel::retryLocal(const QString &operationID)
{
    m_services.retryQueued(operationID);
    Q_EMIT changed();
}

// The hook throws when it cannot stop the change. That becomes the failure flag, and changed is
// emitted either way so that the rows are read again.
void CalendarEventChangesModel::stopLocal(const QString &operationID)
{
    try {
        m_services.stopQueued(operationID);
    } catch (...) {
        m_failed = true;
    }
    Q_EMIT changed();
}

void CalendarEventChangesModel::cancelLocalCreate(const QString &operationID)
{
    try {
        m_services.cancelQueuedCreate(operationID);
    } catch (...) {
        m_failed = true;
    }
    Q_EMIT changed();
}

void CalendarEventChangesModel::recover(const CalendarEventWrite &write, const QString &action)
{
    runRecover(QPointer<CalendarEventChangesModel>(this), write, action);
}

// Sends one action for a record to the service, then reads the records again. A failed request
// sets the failure flag and skips both the notification and the new read.
QCoro::Task<> CalendarEventChangesModel::runRecover(QPointer<CalendarEventChangesModel> self, CalendarEventWrite write, QString action)
{
    ++self->m_busy;
    Q_EMIT self->changed();
    // Both callables are copied before the await because they are needed even if the model is
    // destroyed during the request.
    auto recoverAction = self->m_inputs.recoverAction;
    auto post = self->m_services.postEventsChanged;
    try {
        co_await recoverAction(std::move(write), std::move(action));
    } catch (...) {
        if (self) {
            --self->m_busy;
            self->m_failed = true;
            Q_EMIT self->changed();
        }
        co_return;
    }
    // Posted before the check on self: the service has accepted the action, so other listeners
    // must hear of it even when this panel is gone.
    if (post)
        post();
    if (!self)
        co_return;
    co_await loadWrites(self);
    if (!self)
        co_return;
    self->restartPolling();
    --self->m_busy;
    Q_EMIT self->changed();
}

} // namespace ostrel::calendar

#include "moc_CalendarEventChangesModel.cpp"
