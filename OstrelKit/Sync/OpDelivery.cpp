// Delivery of one queued operation: the request each kind makes and what its answer changes.

#include "OstrelKit/Sync/OpDispatcher.h"

#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Models/ServiceResults.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/TaskReplies.h"
#include "OstrelKit/Models/VocabTermOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"
#include "OstrelKit/Import/ImportReceipt.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Server/SyncTransport.h"

namespace ostrel {

using Json = nlohmann::ordered_json;

namespace {

// A missing key, a null and a value of another type all give nullopt, while an empty string counts
// as a value. The argument must be a JSON object, because value() throws on anything else;
// DispatchRules::jsonObject provides one even for unreadable bytes.
std::optional<QString> textAt(const Json &object, const char *key)
{
    const Json value = object.value(key, Json());
    return value.is_string() ? std::optional<QString>(QString::fromStdString(value.get<std::string>())) : std::nullopt;
}

// Takes whole JSON numbers: 3 is returned, while 3.0 and "3" give nullopt. As in textAt, the
// argument must be an object.
std::optional<std::int64_t> integerAt(const Json &object, const char *key)
{
    const Json value = object.value(key, Json());
    return value.is_number_integer() ? std::optional<std::int64_t>(value.get<std::int64_t>()) : std::nullopt;
}

} // namespace

// Parks the operation unless the scope it was recorded under is the current one. Having no session
// scope parks it too, so it waits for that scope to return.
void OpDispatcher::checkScope(const QString &scope) const
{
    const auto current = m_host.sessionScope();
    if (!current || *current != scope)
        throw OpPark();
}

// Compares with the number taken when the delivery began. Follow-ups that can simply be left out
// test the generation themselves; this one stops the step and keeps the operation queued.
void OpDispatcher::checkGeneration(std::int64_t generation) const
{
    if (m_host.generation() != generation)
        throw OpPark();
}

// A normal return means the operation is done, OpPark keeps it first in the queue, and any other
// exception means it was refused. The operation is taken by value because the queue can be
// replaced while this coroutine is suspended, as remapTaskList does, and a reference into it would
// dangle.
QCoro::Task<> OpDispatcher::deliver(SyncOp op)
{
    // Read before the first suspension, so later comparisons reveal a change during the request.
    const std::int64_t generation = m_host.generation();
    // Cleared at the start so that a park without a cause does not show the previous operation's
    // failure.
    m_parkCause = nullptr;
    std::exception_ptr failure;
    try {
        co_await send(op, generation);
        co_return;
    } catch (...) {
        // The failure is carried out of the handler because co_await is not allowed inside a catch
        // block, and some follow-ups have to wait. An OpPark thrown by send arrives here as well
        // and is classified like the rest.
        failure = std::current_exception();
    }

    // Follow-ups some kinds run before their failure is judged.
    const auto server = DispatchRules::serverError(failure);
    if (server && server->kind() == ServerError::Kind::http && server->status() == 404) {
        // A 404 here means the task is already gone, so its work sessions are forgotten just as
        // after a successful delete.
        if (const auto *deletion = op.as<SyncOp::TaskDelete>()) {
            if (m_host.generation() == generation)
                forgetWorkSessions(deletion->id);
        } else if (const auto *promote = op.as<SyncOp::NotePromote>()) {
            m_host.clearPendingPromotion(promote->noteID, promote->titles);
        }
    }
    if (const auto *preparation = op.as<SyncOp::PreparationCreate>();
        preparation && server && server->kind() == ServerError::Kind::conflict) {
        if (m_host.generation() != generation)
            co_return;
        // The service already holds other content for this occurrence, so both bodies are handed
        // over. Once the copy is kept the create counts as done; otherwise the operation parks,
        // and the text stays in the queue.
        const bool kept = co_await m_host.keepConflictedCopy(server::SaveKind::preparation, preparation->occurrenceID,
                                                              preparation->initialBody, server->conflictBody());
        if (kept)
            co_return;
        throw OpPark();
    }
    if (const auto *reorder = op.as<SyncOp::TaskReorder>(); reorder && DispatchRules::isEndpointMissing(failure)) {
        // An older service without the reorder endpoint: the same order, one patch per task.
        failure = nullptr;
        try {
            auto transport = m_host.transport();
            for (int i = 0; i < reorder->ids.size(); ++i) {
                Json fields = Json::object();
                // Positions start at 1: ids a, b, c get 1, 2, 3 in the field for the chosen view.
                // No base version goes with these patches.
                fields[reorder->today ? "today_sort_order" : "sort_order"] = i + 1;
                co_await transport->patchTask(reorder->ids.at(i), fields, std::nullopt);
            }
        } catch (...) {
            // This failure takes the place of the missing endpoint and is what gets classified
            // below. Tasks patched before it keep their new position, and a later pass writes the
            // same numbers again.
            failure = std::current_exception();
        }
        if (!failure)
            co_return;
    }

    // A failure can still end as delivered, since classify applies the 404 rules for the
    // operation's kind.
    switch (DispatchRules::classify(failure, op)) {
    case DispatchRules::SendOutcome::delivered:
        co_return;
    case DispatchRules::SendOutcome::parked:
        // OpPark carries no reason of its own, so the real failure is kept beside it before the
        // throw.
        m_parkCause = failure;
        throw OpPark();
    case DispatchRules::SendOutcome::refused:
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> OpDispatcher::send(const SyncOp &op, std::int64_t generation)
{
    // The shared pointer holds the transport through every suspension below, even if the host
    // switches to another one meanwhile.
    const std::shared_ptr<SyncTransport> transport = m_host.transport();
    if (!transport)
        throw OpPark();
    const SyncTransport &t = *transport;

    if (const auto *c = op.as<SyncOp::InvitationEmail>()) {
        checkScope(c->scope);
        co_await t.emailInvite(c->code, c->email, c->requestID);
    } else if (const auto *c = op.as<SyncOp::ContentImport>()) {
        co_await deliverContentImport(c->mutation, generation);
    } else if (const auto *c = op.as<SyncOp::CalendarEvent>()) {
        checkScope(c->mutation.scope);
        co_await deliverCalendarEvent(c->mutation, generation);
    } else if (const auto *c = op.as<SyncOp::WorkSession>()) {
        co_await deliverWorkSession(c->mutation, generation);
    } else if (const auto *c = op.as<SyncOp::NoteCategoryCreate>()) {
        const NoteCategoryOut category = co_await t.createNoteCategory(c->id, c->name);
        // The service may answer with a different id than the one proposed. What refers to the
        // local id must then be moved to the service's category.
        if (category.id != c->id)
            m_host.remapNoteCategory(c->id, category);
    } else if (const auto *c = op.as<SyncOp::NoteCategoryChange>()) {
        const Json fields = DispatchRules::jsonObject(c->fields);
        const Json deleted = fields.value("deleted", Json());
        // A boolean "deleted" decides first: true deletes, false restores. Otherwise a text "name"
        // renames. With neither, no request is made and the operation ends as delivered.
        if (deleted.is_boolean()) {
            if (deleted.get<bool>())
                co_await t.deleteNoteCategory(c->id);
            else
                co_await t.restoreNoteCategory(c->id);
        } else if (const auto name = textAt(fields, "name")) {
            co_await t.renameNoteCategory(c->id, *name);
        }
    } else if (const auto *c = op.as<SyncOp::NoteCategorize>()) {
        // The service gives the note a new version with its categories: without it as the base,
        // this device's next change of the note would be refused as another device's edit.
        const NoteOut note = co_await t.setNoteCategory(c->noteID, c->categoryID, c->included);
        // An answer that arrives after the generation changed belongs to earlier state, so its
        // version is not recorded.
        if (m_host.generation() == generation)
            m_host.recordBaseVersion(note.updatedAtRaw, server::SaveKind::note, c->noteID);
    } else if (const auto *c = op.as<SyncOp::PreparationCreate>()) {
        const PreparationOut preparation = co_await t.createPreparation(c->id, c->occurrenceID, c->initialBody);
        if (m_host.generation() == generation) {
            try {
                m_host.cacheReplace(ServerClient::preparationCacheData(preparation), CacheKind::preparation, c->occurrenceID);
            } catch (...) {
                // The cache is refreshed by the next read; the base below is what saves need.
            }
            // The base is filed under the occurrence id, not the preparation's own id, matching
            // the key used for the cache entry and the conflicted copy.
            m_host.recordBaseVersion(preparation.initialVersion, server::SaveKind::preparation, c->occurrenceID);
        }
    } else if (const auto *c = op.as<SyncOp::MeetingChange>()) {
        co_await t.sendMeetingChange(c->id, c->fields);
    } else if (const auto *c = op.as<SyncOp::NoteCreate>()) {
        const NoteOut note = co_await t.createNote(c->id);
        m_host.recordBaseVersion(note.updatedAtRaw, server::SaveKind::note, c->id);
    } else if (const auto *c = op.as<SyncOp::NotePatch>()) {
        co_await patchDocument(server::SaveKind::note, c->id, c->fields, generation, std::nullopt);
    } else if (const auto *c = op.as<SyncOp::NoteArchive>()) {
        // The note's text must reach the service first, because the archive request changes the
        // version that a waiting save would be based on.
        co_await awaitDocumentSave(server::SaveKind::note, c->id);
        const NoteOut note = co_await t.setNoteArchived(c->id, c->archived);
        if (m_host.adoptBaseVersion(note.updatedAtRaw, server::SaveKind::note, c->id))
            m_host.persistBases();
    } else if (const auto *c = op.as<SyncOp::NoteRestore>()) {
        co_await awaitDocumentSave(server::SaveKind::note, c->id);
        const NoteOut note = co_await t.restoreNote(c->id);
        if (m_host.adoptBaseVersion(note.updatedAtRaw, server::SaveKind::note, c->id))
            m_host.persistBases();
    } else if (const auto *c = op.as<SyncOp::NoteDelete>()) {
        co_await t.deleteNote(c->id, c->permanent);
    } else if (const auto *c = op.as<SyncOp::TaskCreate>()) {
        const Json fields = DispatchRules::jsonObject(c->fields);
        auto dateAt = [&](const char *key) -> std::optional<Date> { return APIDate::parse(textAt(fields, key)); };
        std::optional<QStringList> tags;
        // Tags go as a whole or not at all: ["a", "b"] is sent, while ["a", 5] and an empty list
        // send no tags.
        if (const Json list = fields.value("tags", Json()); list.is_array() && !list.empty()) {
            QStringList texts;
            bool allTexts = true;
            for (const Json &tag : list) {
                allTexts = allTexts && tag.is_string();
                if (tag.is_string())
                    texts << QString::fromStdString(tag.get<std::string>());
            }
            if (allTexts)
                tags = texts;
        }
        // A missing title is sent as an empty string and a missing list_id as 0. The stored id
        // goes along, so later operations on the task can already name it.
        const TaskOut task = co_await t.createTask(textAt(fields, "title").value_or(QString()),
                                                   integerAt(fields, "list_id").value_or(0), dateAt("due_at"),
                                                   dateAt("defer_until"), textAt(fields, "parent_id"),
                                                   integerAt(fields, "priority"), textAt(fields, "recurrence"), tags,
                                                   c->id, textAt(fields, "insert_after"), textAt(fields, "meeting_id"));
        m_host.recordBaseVersion(task.updatedAtRaw, server::SaveKind::taskDetail, c->id);
    } else if (const auto *c = op.as<SyncOp::TaskPatch>()) {
        // The scope is read now, before the request, so that patchDocument can tell whether it
        // changed by the time the answer comes.
        co_await patchDocument(server::SaveKind::taskDetail, c->id, c->fields, generation, m_host.sessionScope());
    } else if (const auto *c = op.as<SyncOp::TaskTagChange>()) {
        co_await t.changeTaskTag(c->from, c->to);
    } else if (const auto *c = op.as<SyncOp::TaskDelete>()) {
        co_await t.deleteTask(c->id);
        if (m_host.generation() == generation)
            forgetWorkSessions(c->id);
    } else if (const auto *c = op.as<SyncOp::TaskReorder>()) {
        // An empty order has nothing to say to the service and ends as delivered without a
        // request.
        if (!c->ids.isEmpty())
            co_await t.reorderTasks(c->ids, c->today);
    } else if (const auto *c = op.as<SyncOp::NotePromote>()) {
        const PromoteResult result = co_await t.promoteTasks(c->noteID, c->titles, c->listID);
        m_host.settlePromotion(c->noteID, result);
    } else if (const auto *c = op.as<SyncOp::TaskListCreate>()) {
        const TaskListOut list = co_await t.createTaskList(c->name, c->icon, c->color, c->clientKey);
        // Operations still waiting may name the list by its temporary id, so they are rewritten
        // before the drain reaches them.
        remapTaskList(c->tempID, list.id);
    } else if (const auto *c = op.as<SyncOp::TaskListPatch>()) {
        // Just positive ids are sent to the service. A patch for 0 or a negative id ends here
        // without a request, and the deletion below follows the same rule.
        if (c->id > 0)
            co_await t.patchTaskList(c->id, DispatchRules::patchFieldValues(c->fields));
    } else if (const auto *c = op.as<SyncOp::TaskListDelete>()) {
        if (c->id > 0)
            co_await t.deleteTaskList(c->id);
    } else if (const auto *c = op.as<SyncOp::VocabTermCreate>()) {
        const Json fields = DispatchRules::jsonObject(c->fields);
        // Missing values get defaults: {"term": "Ostrel"} goes out with kind "term" and source
        // "manual". An empty string that was stored is sent as it is.
        co_await t.createVocabTerm(c->id, textAt(fields, "term").value_or(QString()),
                                   textAt(fields, "kind").value_or(QStringLiteral("term")),
                                   textAt(fields, "source").value_or(QStringLiteral("manual")));
    } else if (const auto *c = op.as<SyncOp::VocabTermPatch>()) {
        co_await t.patchVocabTerm(c->id, DispatchRules::patchFieldValues(c->fields));
    } else if (const auto *c = op.as<SyncOp::VocabTermDelete>()) {
        co_await t.deleteVocabTerm(c->id);
    }
}

// Sends a stored patch for a note or a task against the known base, and once more after a
// conflict. The scope matters for tasks alone; the note path does not read it.
QCoro::Task<> OpDispatcher::patchDocument(server::SaveKind kind, QString id, QByteArray storedFields,
                                          std::int64_t generation, std::optional<QString> scope)
{
    const std::shared_ptr<SyncTransport> transport = m_host.transport();
    const Json fields = DispatchRules::patchFieldValues(storedFields);
    // Looked up at sending time, not stored with the patch, so a version recorded by an earlier
    // operation of the same drain is used.
    const std::optional<QString> base = m_host.baseVersion(kind, id);

    // Capturing by reference works because both calls are awaited in this function, whose frame
    // holds the captured variables until it ends.
    auto sendOnce = [&](std::optional<QString> withBase) -> QCoro::Task<QString> {
        if (kind == server::SaveKind::note) {
            const NoteOut note = co_await transport->patchNote(id, fields, withBase);
            co_return note.updatedAtRaw;
        }
        const TaskOut task = co_await transport->patchTask(id, fields, withBase);
        // The session may have changed during the request. The task must not be adopted into
        // another scope, so the answer is dropped and the operation parks.
        if (m_host.generation() != generation || m_host.sessionScope() != scope)
            throw OpPark();
        m_host.adoptServerTask(task, scope);
        co_return task.updatedAtRaw;
    };

    std::optional<ServerError> conflict;
    try {
        const QString version = co_await sendOnce(base);
        if (base)
            m_host.recordBaseVersion(version, kind, id);
        else if (m_host.adoptBaseVersion(version, kind, id))
            m_host.persistBases();
        co_return;
    } catch (const ServerError &error) {
        if (error.kind() != ServerError::Kind::conflict)
            throw;
        // Copied out of the handler, because the resend has to be awaited and co_await is not
        // allowed in a catch block.
        conflict = error;
    }
    // Someone else changed the item since our base. Our fields go again against the version the
    // service holds now, never against no base at all: a blind resend would also overwrite a
    // change that lands between the two requests.
    std::optional<QString> current;
    if (const auto record = conflict->conflictCurrent())
        current = textAt(*record, "updated_at");
    // Without a text updated_at in the service's record there is no version to send against, so
    // the conflict goes to deliver to be classified.
    if (!current)
        throw *conflict;
    // One resend, no loop. With base v1 and the service at v3, the fields go again against v3; if
    // the item has reached v4 by then, the second conflict leaves this function and is classified
    // in deliver.
    co_await sendOnce(current);
}

// Holds back an operation until the document's own save is through. Returns at once when nothing
// is pending, and parks when content is still pending after the wait.
QCoro::Task<> OpDispatcher::awaitDocumentSave(server::SaveKind kind, QString id)
{
    if (!m_host.pendingSaveContent(kind, id))
        co_return;
    // A save that is still queued has to be pushed out first; one that is no longer queued just
    // needs the wait.
    if (m_host.saveQueued(kind, id))
        m_host.flushSave(kind, id);
    co_await m_host.waitForSave(kind, id, 5000);
    if (m_host.pendingSaveContent(kind, id))
        throw OpPark();
}

// Replaces a temporary list id in everything that waits to be sent, then in the cache. Nothing
// here suspends, so no other coroutine on this thread can alter the queue between reading it and
// setting it.
void OpDispatcher::remapTaskList(std::int64_t from, std::int64_t to)
{
    if (from == to)
        return;
    auto remapFields = [&](const QByteArray &fields) -> std::optional<QByteArray> {
        Json object = DispatchRules::jsonObject(fields);
        const Json list = object.value("list_id", Json());
        // Nullopt means the fields do not point at the old list, and the caller then keeps the
        // operation unchanged. A missing, null or text list_id ends up here too.
        if (!list.is_number_integer() || list.get<std::int64_t>() != from)
            return std::nullopt;
        object["list_id"] = to;
        return QByteArray::fromStdString(object.dump());
    };
    // Each operation yields exactly one in the result, so order and count are kept. With from -4
    // and to 12, a create holding {"list_id": -4} now holds 12, and a list patch or deletion for
    // -4 is aimed at 12.
    auto remap = [&](const std::vector<SyncOp> &ops) {
        std::vector<SyncOp> out;
        for (const SyncOp &op : ops) {
            if (const auto *create = op.as<SyncOp::TaskCreate>(); create && remapFields(create->fields))
                out.push_back(SyncOp::TaskCreate{create->id, *remapFields(create->fields)});
            else if (const auto *patch = op.as<SyncOp::TaskPatch>(); patch && remapFields(patch->fields))
                out.push_back(SyncOp::TaskPatch{patch->id, *remapFields(patch->fields)});
            else if (const auto *listPatch = op.as<SyncOp::TaskListPatch>(); listPatch && listPatch->id == from)
                out.push_back(SyncOp::TaskListPatch{to, listPatch->fields});
            else if (const auto *listDelete = op.as<SyncOp::TaskListDelete>(); listDelete && listDelete->id == from)
                out.push_back(SyncOp::TaskListDelete{to});
            else
                out.push_back(op);
        }
        return out;
    };
    // Queue and deferred operations are both rewritten before persist, so what is stored has the
    // new id in both. The notification comes last, when listeners that look at the queue or the
    // cache find the real id there.
    m_host.setQueue(remap(m_host.queue()));
    m_host.setDeferred(remap(m_host.deferred()));
    m_host.persist();
    m_host.remapTaskListInCache(from, to);
    NotificationCenter::defaultCenter().post(OpNotifications::taskListRemapped(), nullptr,
                                             {{QStringLiteral("temp"), QVariant::fromValue<qint64>(from)},
                                              {QStringLiteral("real"), QVariant::fromValue<qint64>(to)}});
}

} // namespace ostrel
