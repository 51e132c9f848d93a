// Entry points for tasks, task lists, vocabulary terms, reordering and note promotion, and the
// clean-ups that follow task deletions and promotions.

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Notes/PromotionLedger.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/TaskReplies.h"
#include "OstrelKit/Models/VocabTermOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Server/SyncTransport.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Sync/OpFold.h"
#include "OstrelKit/Sync/OutboxChange.h"
#include "OstrelKit/Sync/WorkSessionRecords.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubSupport.h"

#include <QtCore/QDateTime>
#include <QtCore/QUuid>

namespace ostrel {

using namespace opHubSupport;

namespace {

// ISO-8601 in UTC without fractional seconds.
std::string dateText(const Date &date)
{
    // The quoted T and Z are literal characters, so the Z is right only because the time is built
    // in UTC. For example, 1500 milliseconds after the epoch gives 1970-01-01T00:00:01Z, with the
    // half second dropped.
    return QDateTime::fromMSecsSinceEpoch(date.unixMilliseconds(), Qt::UTC)
        .toString(QString::fromUtf8("yyyy-MM-dd'T'HH:mm:ss'Z'"))
        .toStdString();
}

// A missing date becomes an explicit JSON null, so the key stays in the fields instead of being
// left out.
OpFields dateOrNull(const std::optional<Date> &date)
{
    return date ? OpFields(dateText(*date)) : OpFields(nullptr);
}

// Builds the task from the encoded fields of the operation itself, so what the caller shows
// matches what was queued.
TaskOut optimisticTask(const SyncOp::TaskCreate &create)
{
    return decodeRow<TaskOut>(OpFold::applyTaskFields(OpFold::fieldsObject(create.fields), create.id));
}

OpFields vocabFields(const QString &term, const QString &kind, const QString &source)
{
    OpFields fields = OpFields::object();
    fields["term"] = term.toStdString();
    fields["kind"] = kind.toStdString();
    fields["source"] = source.toStdString();
    return fields;
}

// Picks the key by view and writes one position. For example, today with position 3 gives
// today_sort_order 3, and the other key is not sent, so that order stays as it is.
OpFields sortFields(bool today, qsizetype position)
{
    OpFields fields = OpFields::object();
    fields[today ? "today_sort_order" : "sort_order"] = std::int64_t(position);
    return fields;
}

// True only for an HTTP answer with status 404. Connection failures, other statuses and other
// exception types are not taken as proof that the item is gone.
bool isGone(const std::exception &error)
{
    const auto *server = dynamic_cast<const ServerError *>(&error);
    return server && server->kind() == ServerError::Kind::http && server->status() == 404;
}


// The live send of a task change and its follow-ups.
QCoro::Task<TaskOut> sendTaskPatch(OpHub &hub, QString id, OpFields fields)
{
    // The base, scope and generation are all taken before the send is awaited. The last two are
    // compared afterwards to tell whether the hub still serves the same account and state.
    SaveHub *saves = hub.saveHub();
    const auto base = saves ? saves->baseVersion(server::SaveKind::taskDetail, id) : std::nullopt;
    const auto scope = hub.sessionScope();
    const std::int64_t generation = hub.generation();
    // A stale base is not retried without it: the conflict reaches the caller.
    const TaskOut task = co_await requireTransport(hub).patchTask(id, fields, base);
    // The service has stored the change: a late answer (reset, another account) is not a
    // failure, it only must not reach this account's caches.
    if (hub.generation() != generation || hub.sessionScope() != scope)
        co_return task;
    // A failure here is reported and logged but not rethrown: the patch itself has succeeded, and
    // an exception would make the delivered change look failed.
    try {
        hub.storeWorkSessionChanges(task, scope);
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::cacheWrite, error);
        qCWarning(Log::app()).noquote() << "OpHub could not store the work sessions of task" << id;
    }
    // The hub is fetched again after the wait. A base that was sent is replaced by the answer's
    // version; otherwise the version is offered for adoption and persisted if taken.
    if (SaveHub *after = hub.saveHub()) {
        if (base)
            after->replaceBaseVersion(task.updatedAtRaw, server::SaveKind::taskDetail, id);
        else if (after->adoptBaseVersion(task.updatedAtRaw, server::SaveKind::taskDetail, id))
            after->persistBases();
    }
    co_return task;
}
} // namespace

// --- task creation ---

TaskOut OpHub::createMeetingTask(const QString &title, std::int64_t listID, const QString &meetingID,
                                 const QString &meetingTitle, std::optional<Date> due, std::int64_t priority,
                                 const std::optional<QString> &insertAfter, const QString &id)
{
    // Queues the task without a live attempt and returns it at once, under the id the caller
    // supplied. One timestamp serves both dates, so a new task does not look edited.
    const std::string now = dateText(Date::now());
    OpFields fields = OpFields::object();
    fields["title"] = title.toStdString();
    fields["list_id"] = listID;
    fields["meeting_id"] = meetingID.toStdString();
    fields["meeting_title"] = meetingTitle.toStdString();
    fields["priority"] = priority;
    fields["due_at"] = dateOrNull(due);
    // Here a missing neighbour is written as null, while the general creation below leaves the key
    // out.
    fields["insert_after"] = insertAfter ? OpFields(insertAfter->toStdString()) : OpFields(nullptr);
    fields["created_at"] = now;
    fields["updated_at"] = now;
    fields["_retain_on_sync_error"] = true;
    const SyncOp::TaskCreate create{id, encodeFields(fields)};
    // Queued before the task is built for the caller: if queueing throws, no task is returned that
    // the outbox does not hold.
    queueOpStrictly(create);
    return optimisticTask(create);
}

TaskOut OpHub::createQuickTask(const QString &title, std::int64_t listID, std::optional<Date> due,
                               std::optional<Date> deferUntil, std::optional<std::int64_t> priority,
                               const std::optional<QString> &recurrence, const QStringList &tags)
{
    // Like the meeting variant this only queues, but it makes its own id. Optional values are
    // written out in full: a missing priority becomes 0, missing dates and recurrence become null,
    // and no tags gives an empty array.
    const std::string now = dateText(Date::now());
    OpFields fields = OpFields::object();
    fields["title"] = title.toStdString();
    fields["list_id"] = listID;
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
    const SyncOp::TaskCreate create{newID(), encodeFields(fields)};
    queueOpStrictly(create);
    return optimisticTask(create);
}

QCoro::Task<TaskOut> OpHub::createTask(QString title, std::int64_t listID, std::optional<Date> due,
                                       std::optional<Date> deferUntil, std::optional<QString> parentID,
                                       std::optional<std::int64_t> priority, std::optional<QString> recurrence,
                                       std::optional<QStringList> tags, std::optional<QString> insertAfter, QString id,
                                       std::optional<QString> meetingID)
{
    // Tries a live send first, unless the list is still local. Dates and the parent are written
    // even when absent, as null; priority, recurrence, tags, meeting and neighbour appear only
    // when given, and an empty tag list counts as not given.
    OpFields fields = OpFields::object();
    fields["title"] = title.toStdString();
    fields["list_id"] = listID;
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
    // Lists made offline have negative temporary ids that the service does not know, so a live
    // send could not name the list. The task waits in the outbox instead.
    if (listID <= 0) {
        queueOpStrictly(create);
        co_return optimisticTask(create);
    }
    // Everything is captured by value because the step is a coroutine that may still be suspended
    // after the values it was made from have changed.
    const SendStep<TaskOut> send = [=, this]() -> QCoro::Task<TaskOut> {
        co_return co_await requireTransport(*this).createTask(title, listID, due, deferUntil, parentID, priority, recurrence,
                                                              tags, id, insertAfter, meetingID);
    };
    auto outcome = co_await deliverLiveOrQueue<TaskOut>(create, send);
    if (outcome.delivered()) {
        // The created task's version becomes the base for later saves of its details, if the hub
        // accepts it.
        if (SaveHub *saves = saveHub(); saves && saves->adoptBaseVersion(outcome.result->updatedAtRaw, server::SaveKind::taskDetail, id))
            saves->persistBases();
        co_return *outcome.result;
    }
    co_return optimisticTask(create);
}

// --- task changes ---

QCoro::Task<std::optional<TaskOut>> OpHub::patchTask(QString id, OpFields fields)
{
    // Completing a task stamps the moment of completion now, before the operation is built, so a
    // patch that leaves the outbox hours later still carries the right time. A time set by the
    // caller is kept, and a done value that is false or not a boolean adds nothing.
    const auto done = fields.find("done");
    if (done != fields.end() && done->is_boolean() && done->get<bool>() && !fields.contains("completion_at"))
        fields["completion_at"] = microsecondTimestamp(Date::now()).toStdString();
    const SyncOp op = SyncOp::TaskPatch{id, encodeFields(fields)};
    // The step is a named local and its send a coroutine of its own: GCC 12 destroyed a closure
    // made inside the co_await expression twice (use after free under the sanitizer).
    const SendStep<TaskOut> send = [this, id, fields] { return sendTaskPatch(*this, id, fields); };
    auto outcome = co_await deliverLive<TaskOut>(op, send);
    if (outcome.delivered())
        co_return *outcome.result;
    // Only a send that was never attempted is queued here; one already in the journal must not be
    // queued twice. Errors from the live send, including version conflicts, pass through to the
    // caller.
    if (outcome.kind == LiveOutcome<TaskOut>::Kind::notAttempted)
        queueOpStrictly(SyncOp::TaskPatch{id, encodeFields(fields)});
    // With no answer from the service, the best available result is the cached task, or nothing if
    // no cached list has it.
    co_return cachedTask(id);
}

// Reports whether the deletion reached the service or waits in the outbox. Whichever it is, the
// task's work sessions are forgotten before the result is returned.
QCoro::Task<OpHub::TaskDeleteAcceptance> OpHub::deleteTask(QString id)
{
    const SyncOp op = SyncOp::TaskDelete{id};
    try {
        const SendStep<Nothing> send = [this, id]() -> QCoro::Task<Nothing> {
            co_await requireTransport(*this).deleteTask(id);
            co_return Nothing{};
        };
        auto outcome = co_await deliverLive<Nothing>(op, send);
        switch (outcome.kind) {
        case LiveOutcome<Nothing>::Kind::delivered:
            forgetWorkSessions(id);
            co_return TaskDeleteAcceptance::delivered;
        case LiveOutcome<Nothing>::Kind::queuedByJournal:
            forgetWorkSessions(id);
            co_return TaskDeleteAcceptance::queued;
        // Leaves the switch and the try block so that the queueing below runs outside the catch.
        // An error while storing the operation is then never mistaken for an answer about the
        // task.
        case LiveOutcome<Nothing>::Kind::notAttempted:
            break;
        }
    } catch (const std::exception &error) {
        // A task the service no longer has is already in the wanted state, so a 404 counts as
        // delivered. Other errors are rethrown, and the work sessions are then kept.
        if (!isGone(error))
            throw;
        forgetWorkSessions(id);
        co_return TaskDeleteAcceptance::delivered;
    }
    // Stored first, then applied: if the operation cannot be stored, the task and its sessions
    // stay visible. The drain starts after the local clean-up.
    enqueueDurably(op);
    applyLocally(op);
    forgetWorkSessions(id);
    startDrain();
    co_return TaskDeleteAcceptance::queued;
}

QCoro::Task<> OpHub::changeTaskTag(QString from, std::optional<QString> to)
{
    // An empty target is passed on as it is, both in the operation and in the live call.
    const SyncOp op = SyncOp::TaskTagChange{from, to};
    const SendStep<Nothing> send = [this, from, to]() -> QCoro::Task<Nothing> {
        co_await requireTransport(*this).changeTaskTag(from, to);
        co_return Nothing{};
    };
    auto outcome = co_await deliverLiveOrQueue<Nothing>(op, send);
    // The answer carries no tasks to show, so after a live delivery the tag change is applied to
    // the local state here.
    if (outcome.delivered())
        applyLocally(op);
}

// Goes through the cached task lists and returns the first copy with this id. A list that cannot
// be read is skipped rather than ending the search.
std::optional<TaskOut> OpHub::cachedTask(const QString &id) const
{
    ReadCache *cache = readCache();
    if (!cache)
        return std::nullopt;
    for (const QString &key : cache->ids(ReadCache::Kind::tasks)) {
        const auto tasks = cache->readList<TaskOut>(ReadCache::Kind::tasks, key);
        if (!tasks)
            continue;
        for (const TaskOut &task : *tasks) {
            if (task.id == id)
                return task;
        }
    }
    return std::nullopt;
}

// --- task lists and vocabulary ---

std::int64_t OpHub::newTemporaryListID()
{
    // Minus the clock's milliseconds, but never one already handed out or still pending: two
    // lists made in the same millisecond must not share an id.
    std::int64_t id = -QDateTime::currentMSecsSinceEpoch();
    // Ids only ever go down. If the clock gives -1000 twice, the second list gets -1001. One
    // millisecond later the clock gives -1001, which is not below the last id, so that list gets
    // -1002. A clock set back is caught the same way.
    if (m_lastTemporaryListID != 0 && id >= m_lastTemporaryListID)
        id = m_lastTemporaryListID - 1;
    // The last id starts at zero in a fresh hub, so lists still pending from before are checked
    // separately, stepping down until the id is free.
    while (m_pending.lists.count(id))
        --id;
    m_lastTemporaryListID = id;
    return id;
}

QCoro::Task<TaskListOut> OpHub::createTaskList(QString name, QString icon, std::optional<QString> color)
{
    // Two identities are made: the client key goes out with both the live send and the operation,
    // while the temporary id stays on this side and is not passed to the live call.
    const QString clientKey = newID();
    const std::int64_t tempID = newTemporaryListID();
    const SyncOp op = SyncOp::TaskListCreate{tempID, clientKey, name, icon, color};
    const SendStep<TaskListOut> send = [=, this]() -> QCoro::Task<TaskListOut> {
        co_return co_await requireTransport(*this).createTaskList(name, icon, color, clientKey);
    };
    auto outcome = co_await deliverLiveOrQueue<TaskListOut>(op, send);
    if (outcome.delivered())
        co_return *outcome.result;
    // The returned list carries the negative temporary id. Passing it to the patch, delete or task
    // creation methods makes them queue their change instead of sending it.
    co_return decodeRow<TaskListOut>(OpFold::taskListRow(tempID, name, icon, color));
}

QCoro::Task<> OpHub::patchTaskList(std::int64_t id, OpFields fields)
{
    const SyncOp op = SyncOp::TaskListPatch{id, encodeFields(fields)};
    // A temporary id means that the list's creation is itself unsent, so the patch joins the
    // outbox behind it rather than going to a service that does not know the id.
    if (id <= 0) {
        queueOpStrictly(op);
        co_return;
    }
    const SendStep<Nothing> send = [this, id, fields]() -> QCoro::Task<Nothing> {
        co_await requireTransport(*this).patchTaskList(id, fields);
        co_return Nothing{};
    };
    co_await deliverLiveOrQueue<Nothing>(op, send);
}

QCoro::Task<> OpHub::deleteTaskList(std::int64_t id)
{
    const SyncOp op = SyncOp::TaskListDelete{id};
    // The same rule as for patches: deleting a list with a temporary id is only queued, since a
    // live call would name an unknown list.
    if (id <= 0) {
        queueOpStrictly(op);
        co_return;
    }
    const SendStep<Nothing> send = [this, id]() -> QCoro::Task<Nothing> {
        co_await requireTransport(*this).deleteTaskList(id);
        co_return Nothing{};
    };
    co_await deliverLiveOrQueue<Nothing>(op, send);
}

QCoro::Task<VocabTermOut> OpHub::createVocabTerm(QString term, QString kind, QString source)
{
    // The term's id is made here and used by the live call, the queued creation and the local row,
    // so later patches can name the term before the service has seen it.
    const QString id = newID();
    const SyncOp::VocabTermCreate create{id, encodeFields(vocabFields(term, kind, source))};
    const SendStep<VocabTermOut> send = [=, this]() -> QCoro::Task<VocabTermOut> {
        co_return co_await requireTransport(*this).createVocabTerm(id, term, kind, source);
    };
    auto outcome = co_await deliverLiveOrQueue<VocabTermOut>(create, send);
    if (outcome.delivered())
        co_return *outcome.result;
    // The row is built from the operation's encoded fields, so the caller sees the values that are
    // waiting to be sent.
    co_return decodeRow<VocabTermOut>(OpFold::vocabRow(id, OpFold::fieldsObject(create.fields)));
}

QCoro::Task<> OpHub::patchVocabTerm(QString id, OpFields fields)
{
    const SyncOp op = SyncOp::VocabTermPatch{id, encodeFields(fields)};
    const SendStep<VocabTermOut> send = [this, id, fields]() -> QCoro::Task<VocabTermOut> {
        co_return co_await requireTransport(*this).patchVocabTerm(id, fields);
    };
    // The step returns the updated term, but the answer is not used; the caller learns only of
    // success, queueing or an exception.
    co_await deliverLiveOrQueue<VocabTermOut>(op, send);
}

QCoro::Task<> OpHub::deleteVocabTerm(QString id)
{
    const SyncOp op = SyncOp::VocabTermDelete{id};
    const SendStep<Nothing> send = [this, id]() -> QCoro::Task<Nothing> {
        co_await requireTransport(*this).deleteVocabTerm(id);
        co_return Nothing{};
    };
    co_await deliverLiveOrQueue<Nothing>(op, send);
}

// --- reordering and promotion ---

QCoro::Task<> OpHub::reorderTasks(QStringList ids, bool today)
{
    // An empty order changes nothing, so it neither sends nor queues anything.
    if (ids.isEmpty())
        co_return;
    const SyncOp op = SyncOp::TaskReorder{ids, today};
    const SendStep<Nothing> send = [this, ids, today]() -> QCoro::Task<Nothing> {
        // The fallback is noted in a flag because C++ does not allow co_await inside a catch
        // block. The task-by-task calls run after the handler has ended.
        bool fallBack = false;
        try {
            co_await requireTransport(*this).reorderTasks(ids, today);
        } catch (const ServerError &error) {
            // Statuses 404 and 405 are taken to mean that the bulk call is not offered. Other
            // failures, such as a lost connection, are rethrown so that the delivery handles them.
            if (!(error.kind() == ServerError::Kind::http && (error.status() == 404 || error.status() == 405)))
                throw;
            fallBack = true;
        }
        if (fallBack)
            co_await sendReorder(ids, today);
        co_return Nothing{};
    };
    co_await deliverLiveOrQueue<Nothing>(op, send);
}

QCoro::Task<> OpHub::sendReorder(QStringList ids, bool today)
{
    // Positions start at 1: three ids get 1, 2 and 3. The patches go one after another without a
    // base version, and an exception stops the loop, leaving the patches before it in effect.
    // Repeating the whole run sets the same positions again.
    for (qsizetype i = 0; i < ids.size(); ++i)
        co_await requireTransport(*this).patchTask(ids[i], sortFields(today, i + 1), std::nullopt);
}

QCoro::Task<OpHub::PromotionOutcome> OpHub::promoteNote(QString noteID, QStringList titles, std::optional<std::int64_t> listID)
{
    // The titles are reserved in the ledger before the send, so that the answer can be bound to
    // them. If the operation is only queued, the reservation stays for the later answer.
    if (m_env.defaults)
        PromotionLedger::reservePending(noteID, std::vector<QString>(titles.begin(), titles.end()), listID,
                                        *m_env.defaults);
    const SyncOp op = SyncOp::NotePromote{noteID, titles, listID};
    try {
        const SendStep<PromoteResult> send = [=, this]() -> QCoro::Task<PromoteResult> {
            co_return co_await requireTransport(*this).promoteTasks(noteID, titles, listID);
        };
        auto outcome = co_await deliverLiveOrQueue<PromoteResult>(op, send);
        if (outcome.delivered()) {
            // The bindings and cancellations are settled before the caller gets the result, so the
            // follow-up changes are already queued by then.
            finishPromotion(noteID, *outcome.result);
            co_return PromotionOutcome{true, std::make_shared<PromoteResult>(*outcome.result), {}};
        }
    } catch (...) {
        // The promotion was neither delivered nor queued, so its reservation is taken back. Left
        // in place, it would wait for an answer that is not coming. The exception then continues
        // to the caller.
        if (m_env.defaults)
            PromotionLedger::dropPending(noteID, std::vector<QString>(titles.begin(), titles.end()), *m_env.defaults);
        throw;
    }
    // Queued: there are no tasks yet, so the titles go back to the caller as the part still
    // waiting.
    co_return PromotionOutcome{false, nullptr, titles};
}

void OpHub::cancelPromotions(const QString &noteID, const QStringList &titles)
{
    // Cancels in two ways: titles that can still leave the queue are pruned, and those that remain
    // are remembered so that their tasks are deleted once the service has made them.
    const QSet<QString> cancelled(titles.begin(), titles.end());
    std::vector<SyncOp> pruned = SyncOp::prunePromotions(m_queue, noteID, cancelled, m_inFlightHead);
    QSet<QString> stillPromoted;
    // What counts is what pruning left behind. If A and B are cancelled and only A is still in an
    // operation for this note, A alone is remembered; B was never sent and needs no deletion.
    for (const SyncOp &op : pruned) {
        if (const auto *c = op.as<SyncOp::NotePromote>(); c && c->noteID == noteID) {
            for (const QString &title : c->titles) {
                if (cancelled.contains(title))
                    stillPromoted.insert(title);
            }
        }
    }
    // United with earlier cancellations, so a second call for the same note does not forget the
    // titles of the first.
    if (!stillPromoted.isEmpty())
        m_cancelledPromotions[noteID].unite(stillPromoted);
    // An unchanged queue is neither replaced nor written again.
    if (pruned != m_queue) {
        setQueue(std::move(pruned));
        persist();
    }
}

void OpHub::finishPromotion(const QString &noteID, const PromoteResult &result)
{
    // Binds the created tasks to the note's titles, completes those already ticked, then deletes
    // those cancelled in the meantime. For titles A and B with B cancelled, A's task stays and B's
    // is queued for deletion.
    std::vector<std::pair<QString, QString>> pairs;
    for (const PromotedTask &task : result.tasks)
        pairs.emplace_back(task.title, task.id);
    const auto bindings = m_env.defaults ? PromotionLedger::bind(noteID, pairs, *m_env.defaults)
                                         : std::vector<PromotionLedger::Binding>{};
    // These follow-ups are not answers to a page: an outbox that cannot be written keeps them in
    // memory, and the next successful write stores them.
    for (const auto &binding : bindings) {
        // A title ticked in the note before its task existed could not be sent as done; now that
        // the task has an id, it can.
        if (binding.checked)
            queueOp(SyncOp::TaskPatch{binding.taskID, encodeFields(OpFields{{"done", true}})});
    }
    QSet<QString> removed;
    if (const auto it = m_cancelledPromotions.find(noteID); it != m_cancelledPromotions.end()) {
        // Copied before the entry is erased, since erasing destroys it. The entry is used up here,
        // so a later promotion of the same title from this note is not deleted by an old
        // cancellation.
        removed = it->second;
        m_cancelledPromotions.erase(it);
    }
    if (removed.isEmpty())
        return;
    const QSet<QString> ids(result.taskIds.begin(), result.taskIds.end());
    for (const PromotedTask &task : result.tasks) {
        // A task is deleted only if its title was cancelled and its id is also among the result's
        // task ids. A task that is listed but missing from those ids is left alone.
        if (!removed.contains(task.title) || !ids.contains(task.id))
            continue;
        const SyncOp op = SyncOp::TaskDelete{task.id};
        enqueue(op);
        persist();
        applyLocally(op);
        forgetWorkSessions(task.id);
        startDrain();
    }
}

// --- work sessions ---

void OpHub::storeWorkSessionChanges(const TaskOut &task, const std::optional<QString> &scope)
{
    // Stores the sessions that came with a task answer, but only if the scope taken before the
    // send is still the current one. Otherwise one account's sessions could land in another's
    // cache.
    if (!scope)
        return;
    const auto current = sessionScope();
    if (!current || *current != *scope || task.workSessionChanges.empty())
        return;
    ReadCache *cache = readCache();
    if (!cache)
        return;
    for (const WorkSessionOut &session : task.workSessionChanges) {
        // Checked before anything is written for this session, and against the task it arrived
        // with. The validator is optional.
        if (m_workSessionCodec.validate)
            m_workSessionCodec.validate(session, task.id);
        const QString key = *scope + QLatin1Char('-') + session.id;
        const auto cached = cache->read<WorkSessionOut>(ReadCache::Kind::workSession, key);
        // A newer cached session wins over a late answer: with version 5 cached, an incoming 4 is
        // skipped, while another 5 is written again.
        if (cached && cached->version > session.version)
            continue;
        // Without an encoder the session cannot be stored, so this throws instead of dropping it
        // silently. The check comes after the version test, so a session that needs no writing
        // does not fail.
        if (!m_workSessionCodec.encode)
            throw FileWriteError(cache->path(ReadCache::Kind::workSession, key), QString::fromUtf8("no work-session store"));
        cache->replace(m_workSessionCodec.encode(session), ReadCache::Kind::workSession, key);
    }
    invalidateTaskPlanning({task.id});
}

void OpHub::forgetWorkSessions(const QString &taskID)
{
    const auto scope = sessionScope();
    if (!scope)
        return;
    // The unsent changes go first. If this call gives no result, the cached sessions and failure
    // records are left as they are.
    const auto dropped = dropWorkSessionChanges(*this, *scope, taskID);
    if (!dropped)
        return;
    ReadCache *cache = readCache();
    if (!cache)
        return;
    // Failure records are kept per operation, so the dropped changes are the only source of their
    // keys. They must be removed from this list while it is at hand.
    for (const auto &mutation : *dropped)
        cache->remove(ReadCache::Kind::workSessionFailure, WorkSessionRecords::failureID(*scope, mutation.operationID));
    // The key holds the scope and the session id but not the task. The prefix narrows the search
    // to this account, and each remaining session has to be read to see whose task it belongs to.
    const QString prefix = *scope + QLatin1Char('-');
    for (const QString &key : cache->ids(ReadCache::Kind::workSession)) {
        if (!key.startsWith(prefix))
            continue;
        const auto session = cache->read<WorkSessionOut>(ReadCache::Kind::workSession, key);
        // A session that cannot be read is kept, because nothing shows that it belongs to this
        // task.
        if (session && session->taskID == taskID)
            cache->remove(ReadCache::Kind::workSession, key);
    }
    invalidateTaskPlanning({});
}

} // namespace ostrel
