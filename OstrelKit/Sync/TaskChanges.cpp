// The hub's task entry points, the task lists with the unsent changes in them, and the work
// sessions that task answers carry.

#include "OstrelKit/Sync/TaskChanges.h"

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Server/SyncTransport.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Sync/OpFold.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubSupport.h"
#include "OstrelKit/Sync/WorkSessionRecords.h"

#include <QtCore/QDateTime>

namespace ostrel {

using namespace opHubSupport;

namespace {

// ISO-8601 in UTC without fractional seconds.
std::string dateText(const Date &date)
{
    return QDateTime::fromMSecsSinceEpoch(date.unixMilliseconds(), Qt::UTC)
        .toString(QString::fromUtf8("yyyy-MM-dd'T'HH:mm:ss'Z'"))
        .toStdString();
}

// A missing date is written as an explicit null, so the key is in the fields either way.
OpFields dateOrNull(const std::optional<Date> &date)
{
    return date ? OpFields(dateText(*date)) : OpFields(nullptr);
}

// The fields are decoded from the op again and laid out by OpFold, so the row shows what the op
// really holds and not what the caller passed in. It carries the op's own id.
TaskOut optimisticTask(const SyncOp::TaskCreate &create)
{
    return decodeRow<TaskOut>(OpFold::applyTaskFields(OpFold::fieldsObject(create.fields), create.id));
}

// Only the order that was changed is named: position 3 gives {"today_sort_order": 3} for today and
// {"sort_order": 3} otherwise, leaving the other order out of the patch.
OpFields sortFields(bool today, qsizetype position)
{
    OpFields fields = OpFields::object();
    fields[today ? "today_sort_order" : "sort_order"] = std::int64_t(position);
    return fields;
}

// The cast gives null for any exception that is not a ServerError, so a failure of another type,
// or one of another kind or status, counts as "not gone".
bool isGone(const std::exception &error)
{
    const auto *server = dynamic_cast<const ServerError *>(&error);
    return server && server->kind() == ServerError::Kind::http && server->status() == 404;
}

// The live send of a task change and its follow-ups.
QCoro::Task<TaskOut> sendTaskPatch(OpHub &hub, QString id, OpFields fields)
{
    SaveHub *saves = hub.saveHub();
    // Read before the send, because it must be the version this edit was based on. Without a save
    // hub or a known version the patch goes out with no base.
    const auto base = saves ? saves->baseVersion(server::SaveKind::taskDetail, id) : std::nullopt;
    // Scope and generation are both taken before the coroutine suspends. Comparing them after the
    // answer shows whether the hub moved on in the meantime.
    const auto scope = hub.sessionScope();
    const std::int64_t generation = hub.generation();
    // A stale base is not retried without it: the conflict reaches the caller.
    const TaskOut task = co_await requireTransport(hub).patchTask(id, fields, base);
    // The service has stored the change: a late answer (reset, another account) is not a
    // failure, it only must not reach this account's caches.
    if (hub.generation() != generation || hub.sessionScope() != scope)
        co_return task;
    // The patch has already succeeded by now. A failed cache write is reported and logged, but
    // must not escape, or the caller would take a stored change for a failed one.
    try {
        hub.taskChanges().storeWorkSessionChanges(task, scope);
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::cacheWrite, error);
        qCWarning(Log::app()).noquote() << "OpHub could not store the work sessions of task" << id;
    }
    // Fetched again, since the pointer from before the suspension need not be the hub's any more.
    if (SaveHub *after = hub.saveHub()) {
        // If a base was sent, the answer's version takes its place. If none was sent, the version
        // is only offered for adoption, and the bases are persisted only when the hub took it.
        if (base)
            after->replaceBaseVersion(task.updatedAtRaw, server::SaveKind::taskDetail, id);
        else if (after->adoptBaseVersion(task.updatedAtRaw, server::SaveKind::taskDetail, id))
            after->persistBases();
    }
    co_return task;
}

const QString kTaskListAll = QStringLiteral("all");

// A whole list of tasks, or none when the bytes are not one.
std::optional<std::vector<TaskOut>> decodeTaskList(const QByteArray &bytes)
{
    // A JsonError from a single row refuses the whole list. An empty array is still a valid list,
    // so callers can tell "no tasks" from "unreadable".
    try {
        const JsonDocument document(bytes);
        if (!document.root().isArray())
            return std::nullopt;
        return document.root().list<TaskOut>([](const JsonNode &row) { return TaskOut::decode(row); });
    } catch (const JsonError &) {
        return std::nullopt;
    }
}

} // namespace

// --- task creation ---

TaskOut TaskChanges::createMeetingTask(const QString &title, std::int64_t listID, const QString &meetingID,
                                       const QString &meetingTitle, std::optional<Date> due, std::int64_t priority,
                                       const std::optional<QString> &insertAfter, const QString &id)
{
    // One clock reading serves both timestamps, so a new task has equal creation and update times.
    const std::string now = dateText(Date::now());
    OpFields fields = OpFields::object();
    fields["title"] = title.toStdString();
    fields["list_id"] = listID;
    fields["meeting_id"] = meetingID.toStdString();
    fields["meeting_title"] = meetingTitle.toStdString();
    fields["priority"] = priority;
    fields["due_at"] = dateOrNull(due);
    fields["insert_after"] = insertAfter ? OpFields(insertAfter->toStdString()) : OpFields(nullptr);
    fields["created_at"] = now;
    fields["updated_at"] = now;
    // Of the three task creates here, the two that go straight to the queue set this key;
    // createTask does not.
    fields["_retain_on_sync_error"] = true;
    const SyncOp::TaskCreate create{id, encodeFields(fields)};
    // Queued before the row is built: if this throws, the caller gets no row for a task that was
    // never queued.
    m_hub.queueOpStrictly(create);
    return optimisticTask(create);
}

TaskOut TaskChanges::createQuickTask(const QString &title, std::int64_t listID, std::optional<Date> due,
                                     std::optional<Date> deferUntil, std::optional<std::int64_t> priority,
                                     const std::optional<QString> &recurrence, const QStringList &tags)
{
    const std::string now = dateText(Date::now());
    OpFields fields = OpFields::object();
    fields["title"] = title.toStdString();
    fields["list_id"] = listID;
    // Here a missing priority is stored as 0, while createTask leaves the key out altogether.
    fields["priority"] = priority.value_or(0);
    fields["due_at"] = dateOrNull(due);
    fields["defer_until"] = dateOrNull(deferUntil);
    fields["recurrence"] = recurrence ? OpFields(recurrence->toStdString()) : OpFields(nullptr);
    OpFields tagList = OpFields::array();
    for (const QString &tag : tags)
        tagList.push_back(tag.toStdString());
    fields["tags"] = tagList;
    fields["created_at"] = now;
    fields["updated_at"] = now;
    fields["_retain_on_sync_error"] = true;
    // The id is made once and kept in the op, so the queued change and the returned row name the
    // same task.
    const SyncOp::TaskCreate create{newID(), encodeFields(fields)};
    // The row is drawn from this at once; the outbox is written after, off the window thread.
    m_hub.queueOpSoon(create);
    return optimisticTask(create);
}

// Ends in one of three ways: queued at once for a list that is still temporary, delivered live
// with the service's row as the result, or queued after all with a row built from the op. The
// parameters are taken by value because the coroutine goes on using them after it suspends, when a
// caller's own objects may be gone.
QCoro::Task<TaskOut> TaskChanges::createTask(QString title, std::int64_t listID, std::optional<Date> due,
                                             std::optional<Date> deferUntil, std::optional<QString> parentID,
                                             std::optional<std::int64_t> priority, std::optional<QString> recurrence,
                                             std::optional<QStringList> tags, std::optional<QString> insertAfter, QString id,
                                             std::optional<QString> meetingID)
{
    OpFields fields = OpFields::object();
    fields["title"] = title.toStdString();
    fields["list_id"] = listID;
    // These three are always present, null when not given. The optional values below are left out
    // of the op instead when they have no value.
    fields["due_at"] = dateOrNull(due);
    fields["defer_until"] = dateOrNull(deferUntil);
    fields["parent_id"] = parentID ? OpFields(parentID->toStdString()) : OpFields(nullptr);
    if (priority)
        fields["priority"] = *priority;
    if (recurrence)
        fields["recurrence"] = recurrence->toStdString();
    if (tags && !tags->isEmpty()) {
        OpFields tagList = OpFields::array();
        for (const QString &tag : *tags)
            tagList.push_back(tag.toStdString());
        fields["tags"] = tagList;
    }
    if (meetingID)
        fields["meeting_id"] = meetingID->toStdString();
    if (insertAfter)
        fields["insert_after"] = insertAfter->toStdString();
    const SyncOp::TaskCreate create{id, encodeFields(fields)};
    // Ids of zero or below stand for lists made here. createTaskList never sends its temporary id
    // to the service, so a live request could not name such a list and the task has to wait in the
    // queue.
    if (listID <= 0) {
        m_hub.queueOpStrictly(create);
        co_return optimisticTask(create);
    }
    // The live request takes the plain arguments while the op carries the encoded fields. A field
    // added to one must be added to the other, or a task would differ depending on which way it
    // went.
    const OpHub::SendStep<TaskOut> send = [=, this]() -> QCoro::Task<TaskOut> {
        co_return co_await requireTransport(m_hub).createTask(title, listID, due, deferUntil, parentID, priority, recurrence,
                                                              tags, id, insertAfter, meetingID);
    };
    auto outcome = co_await m_hub.deliverLiveOrQueue<TaskOut>(create, send);
    if (outcome.delivered()) {
        // As for a patch: no outbox entry holds it, so the cached lists take the new row themselves.
        m_hub.applyLocally(create);
        // The service's update time becomes the task's base version, which a later patch reads in
        // sendTaskPatch and sends along.
        if (SaveHub *saves = m_hub.saveHub(); saves && saves->adoptBaseVersion(outcome.result->updatedAtRaw, server::SaveKind::taskDetail, id))
            saves->persistBases();
        co_return *outcome.result;
    }
    co_return optimisticTask(create);
}

// --- task changes ---

QCoro::Task<std::optional<TaskOut>> TaskChanges::patchTask(QString id, OpFields fields)
{
    // Completing a task stamps the time unless the caller gave one. The type is checked before the
    // value is read, so {"done": false} or a "done" that is not a boolean adds nothing. This
    // happens before the op and the send are built, so both carry the same moment.
    const auto done = fields.find("done");
    if (done != fields.end() && done->is_boolean() && done->get<bool>() && !fields.contains("completion_at"))
        fields["completion_at"] = microsecondTimestamp(Date::now()).toStdString();
    const SyncOp op = SyncOp::TaskPatch{id, encodeFields(fields)};
    // The step is a named local and its send a coroutine of its own: GCC 12 destroyed a closure
    // made inside the co_await expression twice (use after free under the sanitizer).
    const OpHub::SendStep<TaskOut> send = [this, id, fields] { return sendTaskPatch(m_hub, id, fields); };
    auto outcome = co_await m_hub.deliverLive<TaskOut>(op, send);
    if (outcome.delivered()) {
        // Taken at once, the change waits in no outbox entry the cached lists are read with: they
        // take it themselves, or a row read back from them (Today's planned rows come from the
        // list of all tasks) would show the task as it was before.
        m_hub.applyLocally(op);
        co_return *outcome.result;
    }
    // deliverLive, unlike deliverLiveOrQueue, leaves the queueing to its caller when no send was
    // tried. In the queuedByJournal case the change is already kept, and queueing it here would
    // enter it twice. A failed send arrives as an exception and does not reach this line.
    if (outcome.kind == OpHub::LiveOutcome<TaskOut>::Kind::notAttempted)
        m_hub.queueOpStrictly(SyncOp::TaskPatch{id, encodeFields(fields)});
    co_return cachedTask(id);
}

// Accepts the deletion as delivered or queued; any error other than a 404 is passed on before a
// local row or session is touched. In every accepted case the task's work sessions are forgotten
// too.
QCoro::Task<TaskChanges::DeleteAcceptance> TaskChanges::deleteTask(QString id)
{
    const SyncOp op = SyncOp::TaskDelete{id};
    try {
        const OpHub::SendStep<OpHub::Nothing> send = [this, id]() -> QCoro::Task<OpHub::Nothing> {
            co_await requireTransport(m_hub).deleteTask(id);
            co_return OpHub::Nothing{};
        };
        auto outcome = co_await m_hub.deliverLive<OpHub::Nothing>(op, send);
        switch (outcome.kind) {
        case OpHub::LiveOutcome<OpHub::Nothing>::Kind::delivered:
            // Or the deleted row comes back in anything read from the cached lists.
            m_hub.applyLocally(op);
            forgetWorkSessions(id);
            co_return DeleteAcceptance::delivered;
        // The op is already stored in this case, so it is not enqueued again; only the sessions
        // are left to clear.
        case OpHub::LiveOutcome<OpHub::Nothing>::Kind::queuedByJournal:
            forgetWorkSessions(id);
            co_return DeleteAcceptance::queued;
        case OpHub::LiveOutcome<OpHub::Nothing>::Kind::notAttempted:
            break;
        }
    } catch (const std::exception &error) {
        // A 404 means the task is no longer on the service, which is what the deletion was after.
        // It is cleaned up locally just like a delivered one.
        if (!isGone(error))
            throw;
        m_hub.applyLocally(op);
        forgetWorkSessions(id);
        co_return DeleteAcceptance::delivered;
    }
    // Reached only when no send was attempted. The op is stored first: if that throws, the row and
    // its sessions are still in the cache. The drain starts last, once the local state already
    // shows the deletion.
    m_hub.enqueueDurably(op);
    m_hub.applyLocally(op);
    forgetWorkSessions(id);
    m_hub.startDrain();
    co_return DeleteAcceptance::queued;
}

QCoro::Task<> TaskChanges::changeTaskTag(QString from, std::optional<QString> to)
{
    const SyncOp op = SyncOp::TaskTagChange{from, to};
    const OpHub::SendStep<OpHub::Nothing> send = [this, from, to]() -> QCoro::Task<OpHub::Nothing> {
        co_await requireTransport(m_hub).changeTaskTag(from, to);
        co_return OpHub::Nothing{};
    };
    auto outcome = co_await m_hub.deliverLiveOrQueue<OpHub::Nothing>(op, send);
    // A delivered change has no outbox entry to be folded in from, so the cached lists must take
    // it here.
    if (outcome.delivered())
        m_hub.applyLocally(op);
}

// Searches the cached lists in the order the cache names them and returns the first match. No
// pending ops are folded in by this method. Nothing is returned both when there is no cache and
// when no list has the task.
std::optional<TaskOut> TaskChanges::cachedTask(const QString &id) const
{
    ReadCache *cache = m_hub.readCache();
    if (!cache)
        return std::nullopt;
    for (const QString &key : cache->ids(ReadCache::Kind::tasks)) {
        const auto tasks = cache->readList<TaskOut>(ReadCache::Kind::tasks, key);
        // A list that cannot be read is passed over, as the task may still be in another one.
        if (!tasks)
            continue;
        for (const TaskOut &task : *tasks) {
            if (task.id == id)
                return task;
        }
    }
    return std::nullopt;
}

// --- task lists ---

std::int64_t TaskChanges::newTemporaryListID()
{
    // Minus the clock's milliseconds, but never one already handed out or still pending: two
    // lists made in the same millisecond must not share an id.
    std::int64_t id = -QDateTime::currentMSecsSinceEpoch();
    // Zero means none was handed out yet. Ids only go down: if the last was -1000 and the clock
    // gives -1000 again, the result is -1001. A clock set back to give -990 would then yield
    // -1002.
    if (m_lastTemporaryListID != 0 && id >= m_lastTemporaryListID)
        id = m_lastTemporaryListID - 1;
    // Pending lists may hold ids that this object did not hand out, so the last id alone does not
    // rule out a clash.
    while (m_hub.pendingListIDs().count(id))
        --id;
    // Stored after both adjustments, so the next call starts below the id really given out.
    m_lastTemporaryListID = id;
    return id;
}

QCoro::Task<TaskListOut> TaskChanges::createTaskList(QString name, QString icon, std::optional<QString> color)
{
    // The same key goes into the op and into the live request, so both identify one and the same
    // creation. The temporary id stays on this side: it is in the op and in the local row.
    const QString clientKey = newID();
    const std::int64_t tempID = newTemporaryListID();
    const SyncOp op = SyncOp::TaskListCreate{tempID, clientKey, name, icon, color};
    const OpHub::SendStep<TaskListOut> send = [=, this]() -> QCoro::Task<TaskListOut> {
        co_return co_await requireTransport(m_hub).createTaskList(name, icon, color, clientKey);
    };
    auto outcome = co_await m_hub.deliverLiveOrQueue<TaskListOut>(op, send);
    if (outcome.delivered())
        co_return *outcome.result;
    // Not delivered: the caller gets a row under the temporary id, and further changes to it take
    // the `id <= 0` path of the methods below.
    co_return decodeRow<TaskListOut>(OpFold::taskListRow(tempID, name, icon, color));
}

QCoro::Task<> TaskChanges::patchTaskList(std::int64_t id, OpFields fields)
{
    const SyncOp op = SyncOp::TaskListPatch{id, encodeFields(fields)};
    // The service knows no list by a temporary id, so the change can only be queued.
    if (id <= 0) {
        m_hub.queueOpStrictly(op);
        co_return;
    }
    const OpHub::SendStep<OpHub::Nothing> send = [this, id, fields]() -> QCoro::Task<OpHub::Nothing> {
        co_await requireTransport(m_hub).patchTaskList(id, fields);
        co_return OpHub::Nothing{};
    };
    co_await m_hub.deliverLiveOrQueue<OpHub::Nothing>(op, send);
}

QCoro::Task<> TaskChanges::deleteTaskList(std::int64_t id)
{
    const SyncOp op = SyncOp::TaskListDelete{id};
    // A list that still has its temporary id cannot be named in a live request, so its deletion is
    // queued as well.
    if (id <= 0) {
        m_hub.queueOpStrictly(op);
        co_return;
    }
    const OpHub::SendStep<OpHub::Nothing> send = [this, id]() -> QCoro::Task<OpHub::Nothing> {
        co_await requireTransport(m_hub).deleteTaskList(id);
        co_return OpHub::Nothing{};
    };
    co_await m_hub.deliverLiveOrQueue<OpHub::Nothing>(op, send);
}

// --- reordering ---

QCoro::Task<> TaskChanges::reorderTasks(QStringList ids, bool today)
{
    // An empty order changes nothing and must not leave an op behind.
    if (ids.isEmpty())
        co_return;
    const SyncOp op = SyncOp::TaskReorder{ids, today};
    const OpHub::SendStep<OpHub::Nothing> send = [this, ids, today]() -> QCoro::Task<OpHub::Nothing> {
        // C++ does not allow co_await inside a catch handler, so the handler only sets this flag
        // and the fallback runs after it.
        bool fallBack = false;
        try {
            co_await requireTransport(m_hub).reorderTasks(ids, today);
        } catch (const ServerError &error) {
            // 404 and 405 are taken as the reorder route being absent. Any other error goes on to
            // deliverLiveOrQueue.
            if (!(error.kind() == ServerError::Kind::http && (error.status() == 404 || error.status() == 405)))
                throw;
            fallBack = true;
        }
        // The fallback is part of the same send step, so the reorder counts as delivered only once
        // every single patch has gone through.
        if (fallBack)
            co_await sendReorder(ids, today);
        co_return OpHub::Nothing{};
    };
    const OpHub::LiveOutcome<OpHub::Nothing> outcome = co_await m_hub.deliverLiveOrQueue<OpHub::Nothing>(op, send);
    // Taken at once, the order waits in no outbox entry that the cached lists are read with: they
    // take it themselves, or a list shown from the cache would show the order from before.
    if (outcome.delivered())
        m_hub.applyLocally(op);
}

// Positions count from 1: ids a, b, c get 1, 2, 3. The patches go one after another without a base
// version. If one throws, the earlier ones stay applied and the rest are not sent; running the
// whole list again sets the same positions.
QCoro::Task<> TaskChanges::sendReorder(QStringList ids, bool today)
{
    for (qsizetype i = 0; i < ids.size(); ++i)
        co_await requireTransport(m_hub).patchTask(ids[i], sortFields(today, i + 1), std::nullopt);
}

// --- work sessions ---

void TaskChanges::storeWorkSessionChanges(const TaskOut &task, const std::optional<QString> &scope)
{
    if (!scope)
        return;
    // The cache keys start with the scope, so sessions are written only while the scope they were
    // fetched under is still the current one.
    const auto current = m_hub.sessionScope();
    if (!current || *current != *scope || task.workSessionChanges.empty())
        return;
    ReadCache *cache = m_hub.readCache();
    if (!cache)
        return;
    for (const WorkSessionOut &session : task.workSessionChanges) {
        // Both codec functions are empty until setWorkSessionCodec is called. A missing check is
        // skipped, but a missing encoder throws below, so a session is not dropped unnoticed. An
        // exception from the check ends the loop.
        if (m_workSessionCodec.validate)
            m_workSessionCodec.validate(session, task.id);
        const QString key = *scope + QLatin1Char('-') + session.id;
        const auto cached = cache->read<WorkSessionOut>(ReadCache::Kind::workSession, key);
        // Only a strictly newer cached copy wins: cached 5 against incoming 4 is kept, while 5
        // against 5 or 6 is replaced.
        if (cached && cached->version > session.version)
            continue;
        if (!m_workSessionCodec.encode)
            throw FileWriteError(cache->path(ReadCache::Kind::workSession, key), QString::fromUtf8("no work-session store"));
        cache->replace(m_workSessionCodec.encode(session), ReadCache::Kind::workSession, key);
    }
    m_hub.invalidateTaskPlanning({task.id});
}

void TaskChanges::forgetWorkSessions(const QString &taskID)
{
    const auto scope = m_hub.sessionScope();
    if (!scope)
        return;
    // The queued changes go first, and their operation ids are needed below. Without a result here
    // nothing in the cache is removed.
    const auto dropped = dropWorkSessionChanges(m_hub, *scope, taskID);
    if (!dropped)
        return;
    ReadCache *cache = m_hub.readCache();
    if (!cache)
        return;
    // Failure records are keyed by operation and not by task, so the dropped changes are the only
    // way to find them.
    for (const auto &mutation : *dropped)
        cache->remove(ReadCache::Kind::workSessionFailure, WorkSessionRecords::failureID(*scope, mutation.operationID));
    const QString prefix = *scope + QLatin1Char('-');
    // The keys cover other scopes too, hence the prefix test. A key holds the session's id but not
    // its task's, so each session has to be read to see where it belongs. One that cannot be read
    // stays.
    for (const QString &key : cache->ids(ReadCache::Kind::workSession)) {
        if (!key.startsWith(prefix))
            continue;
        const auto session = cache->read<WorkSessionOut>(ReadCache::Kind::workSession, key);
        if (session && session->taskID == taskID)
            cache->remove(ReadCache::Kind::workSession, key);
    }
    m_hub.invalidateTaskPlanning({});
}


// --- the task lists as the pages read them ---

std::vector<TaskOut> TaskChanges::allTasks()
{
    ReadCache *cache = m_hub.readCache();
    if (!cache)
        return {};
    // Both lists of pending ops must be empty before the fold can be skipped.
    if (m_hub.deferred().empty() && m_hub.queue().empty())
        return cache->readList<TaskOut>(ReadCache::Kind::tasks, kTaskListAll).value_or(std::vector<TaskOut>{});
    // The memo holds the list as the service sent it; the fold needs the file's own bytes.
    const QByteArray bytes = cache->data(ReadCache::Kind::tasks, kTaskListAll).value_or(QByteArrayLiteral("[]"));
    // If the folded bytes do not decode, the page gets an empty list and not an error.
    return decodeTaskList(m_hub.foldPending(bytes, ReadCache::Kind::tasks, kTaskListAll)).value_or(std::vector<TaskOut>{});
}

std::vector<TaskOut> TaskChanges::todayTasks()
{
    ReadCache *cache = m_hub.readCache();
    if (!cache)
        return {};
    const QString today = QStringLiteral("today");
    // A list never cached counts as empty, so the fold still has an array to put unsent tasks
    // into.
    const QByteArray bytes = cache->data(ReadCache::Kind::tasks, today).value_or(QByteArrayLiteral("[]"));
    return decodeTaskList(m_hub.foldPending(bytes, ReadCache::Kind::tasks, today)).value_or(std::vector<TaskOut>{});
}

std::vector<TaskOut> TaskChanges::meetingTasks(const QString &meetingID)
{
    ReadCache *cache = m_hub.readCache();
    if (!cache)
        return {};
    // Each meeting has a list of its own under the tasks kind: meeting "42" is read from
    // "meeting-42".
    const QString id = QStringLiteral("meeting-") + meetingID;
    QByteArray bytes = cache->data(ReadCache::Kind::tasks, id).value_or(QByteArrayLiteral("[]"));
    // A damaged file would make the fold start from garbage; start from nothing instead.
    if (!decodeTaskList(bytes))
        bytes = QByteArrayLiteral("[]");
    return decodeTaskList(m_hub.foldPending(bytes, ReadCache::Kind::tasks, id)).value_or(std::vector<TaskOut>{});
}

std::vector<TaskOut> TaskChanges::tasks(const QSet<QString> &forMeeting)
{
    const QSet<QString> unsent = m_hub.pendingTaskCreateIDs();
    std::vector<TaskOut> result;
    // With no unsent creates no meeting's list needs to be read and folded.
    if (unsent.isEmpty())
        return result;
    for (const QString &meetingID : forMeeting) {
        // meetingTasks folds the pending ops in, which is how a task the service has not seen can
        // turn up here. The returned vector is a temporary of this loop, so its rows can be moved
        // out. A QSet has no fixed order, so neither has the result from one meeting to the next.
        for (TaskOut &task : meetingTasks(meetingID)) {
            if (unsent.contains(task.id))
                result.push_back(std::move(task));
        }
    }
    return result;
}

} // namespace ostrel
