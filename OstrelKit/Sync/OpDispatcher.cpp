/*
 * Runs the passes that empty the outbox. drain() copies the head, lets heldBack() decide whether
 * it must wait, sends it through deliver() and hands the outcome to settleDelivered() or
 * settleRefused(), which remove the head, defer it or stop the pass. The outbox itself lives in
 * the host; a Pass remembers what was held during one run, so later changes to the same thing wait
 * too, and m_blocked carries the back-off from one pass to the next. After each wait the code
 * checks that the dispatcher still exists and the generation still matches before it touches
 * either.
 */
#include "OstrelKit/Sync/OpDispatcher.h"

#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Server/ServerLog.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Sync/OutboxChange.h"
#include "OstrelKit/Sync/WorkSessionRecords.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>

#include <algorithm>
#include <iterator>

namespace ostrel {

using Json = nlohmann::ordered_json;

namespace OpNotifications {
QString opsDrained()
{
    static const QString name = QStringLiteral("ostrel.opsDrained");
    return name;
}
QString taskListRemapped()
{
    static const QString name = QStringLiteral("ostrel.taskListRemapped");
    return name;
}
} // namespace OpNotifications

namespace {

const QString kCouldNotSync = QStringLiteral("A change couldn't sync");

// Text for the user. A null error, or one that is not a std::exception, gets the translation of an
// empty string.
QString friendlyText(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return FriendlyError::translate(FriendlyError::localizedDescription(e));
    } catch (...) {
        // not a std::exception: the generic sync text below
    }
    return FriendlyError::translate(QString());
}

// Untranslated counterpart of friendlyText(), used for the log.
QString describe(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return FriendlyError::localizedDescription(e);
    } catch (...) {
        // not a std::exception: described as unknown below
    }
    return QStringLiteral("unknown error");
}

} // namespace

OpDispatcher::OpDispatcher(OpDispatchHost &host, QObject *parent)
    : QObject(parent), m_host(host), m_nowMs([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

// A suspended drain() holds its own share of this flag and reads it on waking, before it touches
// any member.
OpDispatcher::~OpDispatcher()
{
    *m_alive = false;
}

// Doubles once per refusal after the first: attempt 1 waits 30 s, attempt 2 60 s, attempt 6 16
// minutes. Attempt 7 would reach 32 minutes and is cut to 30. The loop ends at the cap, so a large
// count cannot overflow; zero or less gives 30 s.
std::chrono::milliseconds OpDispatcher::backoff(int attempts)
{
    using namespace std::chrono;
    const milliseconds cap = minutes(30);
    milliseconds delay = seconds(30);
    for (int i = 1; i < attempts && delay < cap; ++i)
        delay *= 2;
    return std::min(delay, cap);
}

void OpDispatcher::retryNow()
{
    // Has to go first: a pass that still finds a retry time in the future stops without sending.
    clearBlocked();
    m_host.startDrain();
}

bool OpDispatcher::discardBlockedHead()
{
    if (!m_blocked || m_host.inFlightHead() || m_host.draining() || m_host.queue().empty())
        return false;
    // The queue may have changed since the refusal, so only a head with the same log text is
    // removed.
    if (DispatchRules::logText(m_host.queue().front()) != m_blocked->operation)
        return false;
    // Copied, because the outbox is replaced before followUps() needs the operation.
    const SyncOp discarded = m_host.queue().front();
    std::vector<SyncOp> after(m_host.queue().begin() + 1, m_host.queue().end());
    if (!replaceOutboxDurably(m_host, std::move(after), m_host.deferred()))
        return false;
    // Logged before clearBlocked(), which destroys the text.
    qCWarning(ostrelAppLog, "OpHub discarded a refused change: %s", qUtf8Printable(m_blocked->operation));
    followUps(discarded);
    clearBlocked();
    m_host.startDrain();
    return true;
}

void OpDispatcher::reset()
{
    // drain() hands this cause to noteRefusal() when an operation parks, so one from before the
    // reset must not linger.
    m_parkCause = nullptr;
    clearBlocked();
}

// A running pass sees the flag at the top of its loop, so an operation already being sent is still
// settled first. Resuming goes through retryNow() and therefore also drops any back-off.
void OpDispatcher::setSuspended(bool suspended)
{
    if (m_suspended == suspended)
        return;
    m_suspended = suspended;
    if (!suspended)
        retryNow();
}

void OpDispatcher::clearBlocked()
{
    if (!m_blocked)
        return;
    m_blocked.reset();
    Q_EMIT blockedChanged();
}

// Does nothing when the head is no longer this operation. Appending keeps the deferred operations
// in the order they were set aside.
void OpDispatcher::deferHead(const SyncOp &op)
{
    const auto &queue = m_host.queue();
    if (queue.empty() || !(queue.front() == op))
        return;
    // Both new lists are built before the first setter runs, since `queue` refers to the host's
    // own list.
    std::vector<SyncOp> rest(queue.begin() + 1, queue.end());
    std::vector<SyncOp> deferred = m_host.deferred();
    deferred.push_back(op);
    m_host.setQueue(std::move(rest));
    m_host.setDeferred(std::move(deferred));
    m_host.persist();
}

QCoro::Task<> OpDispatcher::drain(std::int64_t generation)
{
    // Taken before the first suspension; afterwards `this` may be gone and only this local copy
    // can be read.
    const std::shared_ptr<bool> alive = m_alive;
    // The pass runs as a task of its own, after the command that started it has returned.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!*alive)
        co_return;
    Pass pass;
    // Only a pass of the current generation may park here; an outdated one goes on to the loop and
    // its own check.
    if (m_blocked && m_nowMs() < m_blocked->retryAtMs && m_host.generation() == generation) {
        stopPass();
        co_return;
    }
    for (;;) {
        if (m_suspended) {
            // Nothing is parked or dropped: the queue waits as it is for the next sign-in.
            m_host.setInFlightHead(false);
            m_host.setDraining(false);
            co_return;
        }
        if (m_host.queue().empty()) {
            endPass(pass);
            co_return;
        }
        // A copy, since the queue can change while the operation is being sent.
        const SyncOp head = m_host.queue().front();
        // The flags are left alone here, as they now belong to the newer generation.
        if (m_host.generation() != generation)
            co_return;
        // Each deferral shortens the queue, so a run of held operations still comes to an end.
        if (heldBack(head, pass)) {
            deferHead(head);
            continue;
        }
        m_host.setInFlightHead(true);
        std::exception_ptr failure;
        try {
            co_await deliver(head);
        } catch (...) {
            // Only stored here, so that the check below comes before any settling.
            failure = std::current_exception();
        }
        if (!*alive || m_host.generation() != generation)
            co_return;
        Settle settle = Settle::next;
        if (!failure) {
            settle = settleDelivered(head, pass);
        } else {
            bool parkedHere = false;
            try {
                std::rethrow_exception(failure);
            } catch (const OpPark &) {
                parkedHere = true;
            } catch (...) {
                // any other failure is settled by the rules below
            }
            if (parkedHere) {
                // A parked head stays at the front of the queue, not in the deferred list, and the
                // next attempt begins with it. Only a service refusal starts a back-off; only an
                // outage marks the changes as held offline.
                noteRefusal(m_parkCause, head);
                if (DispatchRules::isOutage(m_parkCause))
                    m_host.setHeldOffline(true);
                stopPass();
                co_return;
            }
            settle = settleRefused(head, failure, pass);
        }
        if (settle == Settle::stop) {
            stopPass();
            co_return;
        }
    }
}

// Decides whether the head must wait, and notes held items in the pass so that later changes to
// them cannot overtake. Imports, events and sessions wait when nobody is signed in, when another
// scope is, or while a failure is on record.
bool OpDispatcher::heldBack(const SyncOp &head, Pass &pass)
{
    const std::optional<QString> scope = m_host.sessionScope();
    if (const auto *import = head.importMutation()) {
        if (!scope || *scope != import->scope)
            return true;
        const auto record = m_host.cacheData(CacheKind::importFailure, import->scope + import->operationID);
        // The round trip rejects bytes that are not UTF-8: a lone 0xFF decodes to U+FFFD, which
        // encodes as three other bytes. Such a record does not hold the import back.
        return record && QString::fromUtf8(*record).toUtf8() == *record;
    }
    if (const auto *event = head.eventMutation()) {
        bool held = pass.heldOperationIDs.count(event->operationID) > 0 || !scope || *scope != event->scope;
        if (!held) {
            const auto record = m_host.cacheData(CacheKind::calendarEventFailure, event->scope + event->operationID);
            held = record.has_value();
        }
        if (held)
            pass.heldOperationIDs.insert(event->operationID);
        return held;
    }
    if (const auto *session = head.sessionMutation()) {
        // A session waits for its task as well: when the task's creation was held in this pass,
        // the session is held too.
        const QString key = session->scope + session->id;
        const bool held = pass.heldTaskIDs.count(session->taskID) > 0 || pass.heldSessionKeys.count(key) > 0
                          || WorkSessionRecords::failure(m_host, *session).has_value() || !scope
                          || *scope != session->scope;
        if (held)
            pass.heldSessionKeys.insert(key);
        return held;
    }
    if (DispatchRules::touchesTasks(head, pass.heldTaskIDs)) {
        // A held creation adds its own id, so operations that touch the new task are held in turn.
        if (const auto *create = head.as<SyncOp::TaskCreate>())
            pass.heldTaskIDs.insert(create->id);
        return true;
    }
    return false;
}

// An empty queue is left alone, which also avoids a needless revision advance.
void OpDispatcher::removeHead()
{
    auto queue = m_host.queue();
    if (!queue.empty()) {
        queue.erase(queue.begin());
        m_host.setQueue(std::move(queue));
    }
}

// The shortened outbox is written before the follow-ups, which may start saves for the item just
// created. Success also ends any back-off.
OpDispatcher::Settle OpDispatcher::settleDelivered(const SyncOp &head, Pass &pass)
{
    m_host.setInFlightHead(false);
    removeHead();
    m_host.persist();
    followUps(head);
    pass.delivered = true;
    clearBlocked();
    return Settle::next;
}

// Chooses by kind: sessions, imports and events get a failure record and are deferred,
// preparations and flagged task creations are kept with a notice, and the rest is dropped. When a
// record cannot be written the pass stops with the head still queued, so the refusal is not lost.
OpDispatcher::Settle OpDispatcher::settleRefused(const SyncOp &head, const std::exception_ptr &error, Pass &pass)
{
    const std::optional<QString> scope = m_host.sessionScope();
    if (const auto *session = head.sessionMutation()) {
        // The account changed during the send, so the error is not recorded against the session;
        // the change is only set aside.
        if (!scope || *scope != session->scope) {
            m_host.setInFlightHead(false);
            deferHead(head);
            return Settle::next;
        }
        pass.heldSessionKeys.insert(session->scope + session->id);
        if (!WorkSessionRecords::recordFailure(m_host, *session, error))
            return Settle::stop;
        m_host.setInFlightHead(false);
        deferHead(head);
        return Settle::next;
    }
    if (const auto *import = head.importMutation()) {
        try {
            // heldBack() reads this same key, so the import stays aside in later passes while the
            // record exists.
            m_host.cacheReplace(friendlyText(error).toUtf8(), CacheKind::importFailure, import->scope + import->operationID);
        } catch (...) {
            return Settle::stop;
        }
        m_host.advanceImportRevision();
        m_host.setInFlightHead(false);
        deferHead(head);
        return Settle::next;
    }
    if (const auto *event = head.eventMutation()) {
        pass.heldOperationIDs.insert(event->operationID);
        // The stored word depends on the error: a conflict gives "conflict", HTTP 422 gives
        // "rejected", and anything else, such as HTTP 500, stays "unavailable".
        QString word = QStringLiteral("unavailable");
        if (const auto server = DispatchRules::serverError(error)) {
            if (server->kind() == ServerError::Kind::conflict)
                word = QStringLiteral("conflict");
            else if (server->kind() == ServerError::Kind::http && server->status() == 422)
                word = QStringLiteral("rejected");
        }
        try {
            m_host.cacheReplace(word.toUtf8(), CacheKind::calendarEventFailure, event->scope + event->operationID);
        } catch (...) {
            return Settle::stop;
        }
        m_host.advanceCalendarEventRevision();
        m_host.setInFlightHead(false);
        deferHead(head);
        return Settle::next;
    }
    if (const auto *preparation = head.as<SyncOp::PreparationCreate>()) {
        keep(head, preparation->occurrenceID, error);
        return Settle::next;
    }
    if (const auto *create = head.as<SyncOp::TaskCreate>()) {
        // Only a JSON true counts. A missing flag reads as null and the creation is dropped below.
        if (DispatchRules::jsonObject(create->fields).value("_retain_on_sync_error", Json()) == Json(true)) {
            pass.heldTaskIDs.insert(create->id);
            keep(head, create->id, error);
            return Settle::next;
        }
    }
    drop(head, error);
    return Settle::next;
}

// Keeps the change for a later pass. The key limits the notice to one per item until followUps()
// erases it, after which a new refusal is announced again.
void OpDispatcher::keep(const SyncOp &head, const QString &key, const std::exception_ptr &error)
{
    m_host.setInFlightHead(false);
    deferHead(head);
    if (m_host.insertReportedLocalFailure(key))
        m_host.notify(kCouldNotSync, friendlyText(error));
}

void OpDispatcher::drop(const SyncOp &head, const std::exception_ptr &error)
{
    // Fixed details: the refusal itself is the server client's to report.
    struct OperationFailed : std::exception {
        const char *what() const noexcept override { return "operation_failed"; }
    };
    FailureScope::shared().report(FailureOperation::operationQueueWrite, OperationFailed());
    qCCritical(ostrelAppLog, "OpHub dropping unservable op: %s — %s", qUtf8Printable(DispatchRules::logText(head)),
               qUtf8Printable(describe(error)));
    // The promotion will not be delivered, so its pending mark is cleared along with it.
    if (const auto *promote = head.as<SyncOp::NotePromote>())
        m_host.clearPendingPromotion(promote->noteID, promote->titles);
    m_host.notify(kCouldNotSync, friendlyText(error));
    m_host.setInFlightHead(false);
    removeHead();
    m_host.persist();
    if (const auto *note = head.as<SyncOp::NoteCreate>()) {
        // The service will never hold this note: its typed text must not follow it into a
        // request that is bound to fail. The saves keep it as a local copy the user can see.
        m_host.preserveUnsentDocument(server::SaveKind::note, note->id);
        return;
    }
    followUps(head);
}

// Runs once an operation has left the outbox, whether delivered, dropped or discarded. Saves
// queued for the created item are sent now.
void OpDispatcher::followUps(const SyncOp &op)
{
    if (const auto *preparation = op.as<SyncOp::PreparationCreate>()) {
        m_host.eraseReportedLocalFailure(preparation->occurrenceID);
        if (m_host.saveQueued(server::SaveKind::preparation, preparation->occurrenceID))
            m_host.flushSave(server::SaveKind::preparation, preparation->occurrenceID);
    } else if (const auto *note = op.as<SyncOp::NoteCreate>()) {
        m_host.eraseReportedLocalFailure(note->id);
        if (m_host.saveQueued(server::SaveKind::note, note->id))
            m_host.flushSave(server::SaveKind::note, note->id);
    } else if (const auto *create = op.as<SyncOp::TaskCreate>()) {
        m_host.eraseReportedLocalFailure(create->id);
        if (m_host.saveQueued(server::SaveKind::taskDetail, create->id))
            m_host.flushSave(server::SaveKind::taskDetail, create->id);
    } else if (const auto *patch = op.as<SyncOp::TaskPatch>()) {
        // A patch without "done" yields null, which is not a boolean, so the work sessions are
        // left alone.
        if (DispatchRules::jsonObject(patch->fields).value("done", Json()).is_boolean())
            m_host.workSessionsChanged({patch->id});
    }
}

// Counts refusals in a row of the same operation, recognised by its log text. A third one sets
// attempts to 3 and the retry 2 minutes ahead; a different operation starts again at 1.
void OpDispatcher::noteRefusal(const std::exception_ptr &error, const SyncOp &head)
{
    if (!error || !DispatchRules::isServiceRefusal(error))
        return;
    Blocked blocked;
    blocked.operation = DispatchRules::logText(head);
    blocked.reason = friendlyText(error);
    blocked.attempts = (m_blocked && m_blocked->operation == blocked.operation) ? m_blocked->attempts + 1 : 1;
    blocked.retryAtMs = m_nowMs() + backoff(blocked.attempts).count();
    m_blocked = blocked;
    Q_EMIT blockedChanged();
}

// Ends a pass early with the rest of the queue untouched; being parked tells endPass() later that
// changes had been waiting.
void OpDispatcher::stopPass()
{
    m_host.setInFlightHead(false);
    m_host.setParked(true);
    m_host.setDraining(false);
}

// Reached only with an empty queue. The parked state is lifted when nothing is deferred and set
// again when something is.
void OpDispatcher::endPass(const Pass &pass)
{
    m_host.setDraining(false);
    if (m_host.parked() && m_host.deferred().empty()) {
        m_host.setParked(false);
        // Changes parked only for a sign-in, a token renewal or a change held back were never offline.
        if (pass.delivered && m_host.savesDeferredEmpty() && m_host.heldOffline())
            m_host.notify(QStringLiteral("Back online"), QStringLiteral("Offline changes saved."));
        // Cleared even when no notice was shown, so an old outage cannot trigger one after a later
        // pause.
        m_host.setHeldOffline(false);
    }
    if (!m_host.deferred().empty())
        m_host.setParked(true);
    m_host.flushAllSaves();
    if (pass.delivered)
        NotificationCenter::defaultCenter().post(OpNotifications::opsDrained());
}

void OpDispatcher::forgetWorkSessions(const QString &taskID)
{
    const std::optional<QString> scope = m_host.sessionScope();
    if (!scope)
        return;
    // Without a result nothing was dropped, and the cached records stay as well.
    const auto dropped = dropWorkSessionChanges(m_host, *scope, taskID);
    if (!dropped)
        return;
    for (const auto &mutation : *dropped)
        m_host.cacheRemove(CacheKind::workSessionFailure, WorkSessionRecords::failureID(*scope, mutation.operationID));
    // The dash ends the scope: with scope "a1" the prefix "a1-" does not match an id that starts
    // with "a12-".
    const QString prefix = *scope + QLatin1Char('-');
    for (const QString &id : m_host.cacheIDs(CacheKind::workSession)) {
        if (!id.startsWith(prefix))
            continue;
        const auto bytes = m_host.cacheData(CacheKind::workSession, id);
        if (!bytes)
            continue;
        try {
            if (ServerClient::decodeWorkSession(*bytes).taskID == taskID)
                m_host.cacheRemove(CacheKind::workSession, id);
        } catch (...) {
            // an undecodable session cannot belong to this task; it is left as it was
        }
    }
    m_host.workSessionsChanged({});
}

} // namespace ostrel

#include "moc_OpDispatcher.cpp"
