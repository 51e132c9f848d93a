/*
 * Turns session commands into queued operations, and answers reads by laying the pending
 * operations over the cached records, so a change shows before the service has confirmed it.
 * Creating and editing go through queueSessionMutation; settling a conflict rewrites the outbox
 * itself. Both save the outbox before they announce the change and start the drain, and put the
 * old contents back when saving fails. Reads go through workSession, which replays the deferred
 * operations and then the queue. The host holds the outbox, the cache and the current scope, and
 * the commands throw signedOut when there is no scope.
 */
#include "OstrelKit/Calendar/WorkSessionCommands.h"

#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/DispatchRules.h"

#include <algorithm>

namespace ostrel {

using Json = nlohmann::ordered_json;
using Failure = WorkSessionStoreFailure;

namespace {

// Fills created_at and updated_at of a session that so far exists only as a queued create.
const char *const kUnconfirmedStamp = "1970-01-01T00:00:00Z";

std::optional<Date> dateAt(const Json &record, const char *key)
{
    // value() returns the default for a missing key but throws when the record is not an object,
    // so callers must have checked that first.
    const Json value = record.value(key, Json());
    if (!value.is_string())
        return std::nullopt;
    return ServerClient::parseServerDate(QString::fromStdString(value.get<std::string>()));
}

std::int64_t versionOf(const Json &record)
{
    // A missing or non-integer version counts as 1, the number a queued create also starts with.
    const Json value = record.value("version", Json());
    return value.is_number_integer() ? value.get<std::int64_t>() : 1;
}

QString textOf(const Json &record, const char *key)
{
    const Json value = record.value(key, Json());
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Converts overrides from the object a mutation carries to the array a record holds, keeping only
// codes set to true: b true, a true, c false becomes [a, b]. The sort makes the result independent
// of insertion order, which ordered_json would otherwise keep.
Json overridesArray(const Json &fields)
{
    std::vector<std::string> codes;
    const Json overrides = fields.value("conflict_overrides", Json());
    if (overrides.is_object()) {
        for (const auto &[code, accepted] : overrides.items()) {
            if (accepted == Json(true))
                codes.push_back(code);
        }
    }
    std::sort(codes.begin(), codes.end());
    return Json(codes);
}

QByteArray bytesOf(const Json &object)
{
    return QByteArray::fromStdString(object.dump());
}

} // namespace

std::vector<SyncOp> WorkSessionCommands::pendingOps() const
{
    // Deferred operations come before the queue. workSession replays them in this order, so the
    // later of two edits to the same field wins.
    std::vector<SyncOp> ops = m_host.deferred();
    const auto &queue = m_host.queue();
    ops.insert(ops.end(), queue.begin(), queue.end());
    return ops;
}

bool WorkSessionCommands::isOutboxEmpty() const
{
    return m_host.deferred().empty() && m_host.queue().empty();
}

std::vector<SyncOp::SessionMutation> WorkSessionCommands::pendingSessionMutations(const QString &scope) const
{
    std::vector<SyncOp::SessionMutation> mutations;
    for (const SyncOp &op : pendingOps()) {
        if (const auto *session = op.sessionMutation(); session && session->scope == scope)
            mutations.push_back(*session);
    }
    return mutations;
}

bool WorkSessionCommands::hasPendingCompletionChange(const QString &taskID) const
{
    for (const SyncOp &op : pendingOps()) {
        const auto *patch = op.as<SyncOp::TaskPatch>();
        // Both true and false count, since either one changes the completion; a patch that leaves
        // "done" out does not.
        if (patch && patch->id == taskID && DispatchRules::jsonObject(patch->fields).value("done", Json()).is_boolean())
            return true;
    }
    return false;
}

std::set<QString> WorkSessionCommands::workSessionIDs(const QString &scope) const
{
    std::set<QString> ids;
    // Cache ids have the scope in front, so for scope "s" the id "s-42" yields "42" and records of
    // other scopes are passed over.
    const QString prefix = scope + QLatin1Char('-');
    for (const QString &id : m_host.cacheIDs(CacheKind::workSession)) {
        if (id.startsWith(prefix))
            ids.insert(id.mid(prefix.size()));
    }
    // Adds sessions that are queued but not cached yet; the set absorbs those found in both
    // places.
    for (const auto &mutation : pendingSessionMutations(scope))
        ids.insert(mutation.id);
    return ids;
}

bool WorkSessionCommands::overlapsPlannedSession(const QString &otherID, const QString &sessionID, const QString &scope,
                                                 Date startsAt, Date endsAt) const
{
    if (otherID == sessionID)
        return false;
    // Passing false ends the recursion: with overlap checks on, two released sessions could each
    // ask for the other's state without end.
    const auto other = workSession(scope, otherID, false);
    // Spans that only touch do not overlap: 9:00 to 10:00 and 10:00 to 11:00 can both stay
    // planned.
    return other && other->state.rawValue() == QLatin1String("planned")
           && other->startsAt.timeIntervalSinceReferenceDate() < endsAt.timeIntervalSinceReferenceDate()
           && other->endsAt.timeIntervalSinceReferenceDate() > startsAt.timeIntervalSinceReferenceDate();
}

// Projects one session from its cached record and the pending operations. The result is empty for
// a scope other than the current one, when neither the cache nor a queued create supplies a
// record, when the task has a pending deletion, or when decoding gives nothing. checkOverlaps
// matters only where undoing a completion would plan the session again.
std::optional<WorkSessionOut> WorkSessionCommands::workSession(const QString &scope, const QString &id,
                                                               bool checkOverlaps) const
{
    const std::optional<QString> current = m_host.sessionScope();
    if (!current || *current != scope)
        return std::nullopt;
    const QString recordID = WorkSessionRecords::recordID(scope, id);
    const auto stored = m_host.cacheData(CacheKind::workSession, recordID);
    const std::vector<SyncOp> ops = pendingOps();
    if (ops.empty())
        return stored ? WorkSessionRecords::decodeValid(*stored, id, std::nullopt) : std::nullopt;

    Json record;
    if (stored) {
        // Parsing with exceptions off turns broken bytes into a discarded value, which is no
        // object, so the record stays null as if nothing were cached.
        Json parsed = Json::parse(stored->constData(), stored->constData() + stored->size(), nullptr, false);
        if (parsed.is_object())
            record = std::move(parsed);
    }
    for (const SyncOp &op : ops) {
        if (const auto *mutation = op.sessionMutation(); mutation && mutation->scope == scope && mutation->id == id) {
            const Json fields = DispatchRules::jsonObject(mutation->fields);
            // A mutation without a base version is a create. It is skipped when a record already
            // exists, because replaying it would put the original values back over newer ones; an
            // edit is skipped when there is no record to change.
            if (!mutation->baseVersion) {
                if (record.is_object())
                    continue;
                record = Json::object();
                record["id"] = id.toStdString();
                record["task_id"] = mutation->taskID.toStdString();
                record["state"] = "planned";
                record["version"] = 1;
                record["created_at"] = kUnconfirmedStamp;
                record["updated_at"] = kUnconfirmedStamp;
            } else if (!record.is_object()) {
                continue;
            }
            // Read before the merge below, which replaces the whole block with the mutation's
            // possibly partial one.
            const Json oldBlock = record.value("calendar_block", Json());
            for (const auto &[key, value] : fields.items())
                record[key] = value;
            const Json newBlock = fields.value("calendar_block", Json());
            if (newBlock.is_object()) {
                // Keys the mutation leaves out keep their old values, and the state is then set
                // here whatever the merge brought in.
                Json block = oldBlock.is_object() ? oldBlock : Json::object();
                for (const auto &[key, value] : newBlock.items())
                    block[key] = value;
                block["state"] = newBlock.value("keep_external", Json()) == Json(true) ? "detached" : "pending";
                record["calendar_block"] = block;
            } else if (oldBlock.is_object() && oldBlock.value("enabled", Json()) == Json(true)) {
                const QString state = textOf(oldBlock, "state");
                Json block = oldBlock;
                // Changing a session sets its enabled block back to pending, but these three
                // states survive an edit that says nothing about the block.
                if (state != QLatin1String("conflict") && state != QLatin1String("detached")
                    && state != QLatin1String("abandoned"))
                    block["state"] = "pending";
                record["calendar_block"] = block;
            }
            record["released_by_completion_at"] = Json();
            // The list is rebuilt from this mutation alone, so one that carries no overrides
            // projects an empty list. editWorkSession therefore restates the accepted ones.
            record["conflict_overrides"] = overridesArray(fields);
            // Predicts the version after the edit without ever going backwards: base 3 over a
            // record at 3 gives 4, while base 3 over a record at 6 stays at 6.
            if (mutation->baseVersion)
                record["version"] = std::max(versionOf(record), *mutation->baseVersion + 1);
            continue;
        }
        const auto *patch = op.as<SyncOp::TaskPatch>();
        // A task patch affects a session only through its completion, and only when the record
        // built so far belongs to that task.
        if (!patch || !record.is_object() || record.empty() || !record.value("task_id", Json()).is_string()
            || patch->id != textOf(record, "task_id"))
            continue;
        const Json fields = DispatchRules::jsonObject(patch->fields);
        const Json done = fields.value("done", Json());
        if (done == Json(true)) {
            const auto completion = dateAt(fields, "completion_at");
            const auto start = dateAt(record, "starts_at");
            if (!completion || !start)
                continue;
            // Sessions starting at or after the cutoff are released. With completion at 10:00 and
            // the clock at 10:05 the cutoff is 10:00, so a 10:02 session is released and one begun
            // at 9:30 stays planned. A completion stamped in the future is cut back to now.
            const double cutoff = std::min(m_now().timeIntervalSinceReferenceDate(), completion->timeIntervalSinceReferenceDate());
            if (textOf(record, "state") == QLatin1String("planned") && start->timeIntervalSinceReferenceDate() >= cutoff) {
                record["state"] = "released";
                // Indexing a const object requires the key to exist, which the parsed completion
                // date above has proved. The stamp is kept so that an undo can recognise the
                // sessions this completion released.
                record["released_by_completion_at"] = fields["completion_at"];
                record["version"] = versionOf(record) + 1;
            }
        } else if (done == Json(false)) {
            const Json undo = fields.value("undo_completion_at", Json());
            if (!undo.is_string())
                continue;
            const auto undoAt = dateAt(fields, "undo_completion_at");
            const auto releasedAt = dateAt(record, "released_by_completion_at");
            // An undo brings back only what the same completion released, so a session released by
            // another one, with a different stamp, stays released.
            const bool same = (!undoAt && !releasedAt)
                              || (undoAt && releasedAt
                                  && undoAt->timeIntervalSinceReferenceDate() == releasedAt->timeIntervalSinceReferenceDate());
            // A session whose start has passed is not planned again: released for 14:00, it
            // returns on an undo at 11:00 but not at 15:00.
            const auto start = dateAt(record, "starts_at");
            const auto end = dateAt(record, "ends_at");
            if (!same || textOf(record, "state") != QLatin1String("released") || !start || !end
                || start->timeIntervalSinceReferenceDate() < m_now().timeIntervalSinceReferenceDate())
                continue;
            bool overlaps = false;
            if (checkOverlaps) {
                // Another planned session may have taken the time since the release; then this one
                // stays released.
                for (const QString &other : workSessionIDs(scope))
                    overlaps = overlaps || overlapsPlannedSession(other, id, scope, *start, *end);
            }
            if (!overlaps) {
                record["state"] = "planned";
                record["version"] = versionOf(record) + 1;
            }
        }
    }
    if (!record.is_object())
        return std::nullopt;
    const QString taskID = textOf(record, "task_id");
    // Checked over all operations, not in replay order, so a pending task deletion hides the
    // session wherever it stands in the outbox.
    for (const SyncOp &op : ops) {
        if (const auto *deletion = op.as<SyncOp::TaskDelete>(); deletion && deletion->id == taskID)
            return std::nullopt;
    }
    return WorkSessionRecords::decodeValid(bytesOf(record), id, std::nullopt);
}

std::set<QString> WorkSessionCommands::schedulingConflicts(const QString &sessionID) const
{
    const std::optional<QString> scope = m_host.sessionScope();
    if (!scope)
        return {};
    for (const auto &mutation : pendingSessionMutations(*scope)) {
        // Only a refused create is of interest here. The first one with recorded scheduling
        // conflicts decides, and an empty set means there are none to override.
        if (mutation.id != sessionID || mutation.baseVersion)
            continue;
        const auto failure = WorkSessionRecords::failure(m_host, mutation);
        if (failure && failure->schedulingConflicts)
            return *failure->schedulingConflicts;
    }
    return {};
}

void WorkSessionCommands::queueSessionMutation(const SyncOp::SessionMutation &mutation)
{
    // The copy allows a full rollback: if saving fails the caller gets an exception and the queue
    // is as before. Listeners and the drain come after the save, so neither acts on a change that
    // was not kept.
    const auto before = m_host.queue();
    auto queue = before;
    queue.push_back(SyncOp::WorkSession{mutation});
    m_host.setQueue(std::move(queue));
    if (!m_host.persist()) {
        m_host.setQueue(before);
        throw Failure(Failure::Kind::persistence);
    }
    m_host.workSessionsChanged({});
    m_host.startDrain();
}

WorkSessionOut WorkSessionCommands::createWorkSession(const QString &taskID, const WorkSessionDraft &draft,
                                                      const QString &sessionID)
{
    const std::optional<QString> scope = m_host.sessionScope();
    if (!scope)
        throw Failure(Failure::Kind::signedOut);
    const auto session = Uuid::parse(sessionID);
    const auto task = Uuid::parse(taskID);
    if (!session || !task)
        throw Failure(Failure::Kind::invalidSession);
    // Ids are compared as text throughout, so both are brought to lower case before any lookup or
    // queueing.
    const QString id = session->lowercaseString();
    const QString taskText = task->lowercaseString();
    if (workSession(*scope, id))
        throw Failure(Failure::Kind::invalidSession);
    for (const SyncOp &op : pendingOps()) {
        if (const auto *deletion = op.as<SyncOp::TaskDelete>(); deletion && deletion->id == taskText)
            throw Failure(Failure::Kind::invalidSession);
    }
    draft.validate();
    // The session id doubles as the operation id, and the missing base version marks this as a
    // create.
    queueSessionMutation({*scope, id, taskText, id, std::nullopt, bytesOf(draft.fields())});
    if (auto created = workSession(*scope, id))
        return *created;
    throw Failure(Failure::Kind::missingSession);
}

WorkSessionOut WorkSessionCommands::editWorkSession(const QString &id, const WorkSessionEdit &edit)
{
    const std::optional<QString> scope = m_host.sessionScope();
    if (!scope)
        throw Failure(Failure::Kind::signedOut);
    const auto current = workSession(*scope, id);
    if (!current)
        throw Failure(Failure::Kind::missingSession);
    if (edit.timing)
        edit.timing->validate();
    if (edit.calendarBlock)
        edit.calendarBlock->validate();
    Json fields = edit.fields();
    // An edit that changes nothing queues nothing, and so does not raise the version.
    if (fields.empty())
        return *current;
    // A move that states no overrides keeps the ones the user accepted before.
    if (!fields.contains("conflict_overrides") || (edit.timing && edit.timing->conflictOverrides.empty()))
        fields["conflict_overrides"] = overridesObject({current->conflictOverrides.begin(), current->conflictOverrides.end()});
    // The base is the projected version, so edits chain: with version 4 cached and one edit
    // queued, the projection is at 5 and the next edit is based on 5.
    queueSessionMutation({*scope, id, current->taskID, Uuid::random().lowercaseString(), current->version, bytesOf(fields)});
    if (auto edited = workSession(*scope, id))
        return *edited;
    throw Failure(Failure::Kind::missingSession);
}

void WorkSessionCommands::clearFailureRecords(const QString &scope, const std::vector<SyncOp::SessionMutation> &mutations)
{
    for (const auto &mutation : mutations)
        m_host.cacheRemove(CacheKind::workSessionFailure, WorkSessionRecords::failureID(scope, mutation.operationID));
}

void WorkSessionCommands::retryWorkSession(const QString &id)
{
    const std::optional<QString> scope = m_host.sessionScope();
    if (!scope)
        throw Failure(Failure::Kind::signedOut);
    std::vector<SyncOp::SessionMutation> matching;
    for (const auto &mutation : pendingSessionMutations(*scope)) {
        if (mutation.id == id)
            matching.push_back(mutation);
    }
    // The operations stay queued as they are; only their recorded failures go before the drain is
    // started again.
    clearFailureRecords(*scope, matching);
    m_host.startDrain();
}

void WorkSessionCommands::resolveWorkSessionConflict(const QString &id, bool keepLocal)
{
    const std::optional<QString> scope = m_host.sessionScope();
    if (!scope)
        throw Failure(Failure::Kind::signedOut);
    // The head may already be on its way to the service, so it must not be taken out of the queue
    // or replaced until that ends.
    if (m_host.inFlightHead() && !m_host.queue().empty()) {
        const auto *head = m_host.queue().front().sessionMutation();
        if (head && head->id == id)
            throw Failure(Failure::Kind::busy);
    }
    std::vector<SyncOp::SessionMutation> matching;
    for (const auto &mutation : pendingSessionMutations(*scope)) {
        if (mutation.id == id)
            matching.push_back(mutation);
    }
    if (matching.empty())
        return;

    // The projection, cached record and conflicts are all read before the outbox changes, since
    // the first and last depend on the operations removed below.
    const auto projected = workSession(*scope, id);
    std::optional<WorkSessionOut> cached;
    if (const auto bytes = m_host.cacheData(CacheKind::workSession, WorkSessionRecords::recordID(*scope, id)))
        cached = WorkSessionRecords::decodeValid(*bytes, std::nullopt, std::nullopt);
    const std::set<QString> conflicts = schedulingConflicts(id);

    auto timingFields = [](const WorkSessionOut &session, std::set<QString> overrides) {
        WorkSessionDraft draft{session.startsAt, session.endsAt, session.timeZone, std::move(overrides)};
        return draft.fields();
    };
    std::optional<SyncOp::SessionMutation> replacement;
    // The service refused the create over scheduling conflicts, so keeping it means creating it
    // again under the same id with those conflicts accepted: overrides {a} and conflicts {b}
    // become {a, b}.
    if (!cached && !conflicts.empty()) {
        if (keepLocal) {
            if (!projected || projected->state.rawValue() != QLatin1String("planned"))
                throw Failure(Failure::Kind::missingSession);
            std::set<QString> overrides(projected->conflictOverrides.begin(), projected->conflictOverrides.end());
            overrides.insert(conflicts.begin(), conflicts.end());
            replacement = SyncOp::SessionMutation{*scope, id, projected->taskID, id, std::nullopt,
                                                  bytesOf(timingFields(*projected, overrides))};
        }
    } else if (keepLocal) {
        if (!projected || !cached)
            throw Failure(Failure::Kind::missingSession);
        bool conflicted = false;
        for (const auto &mutation : matching) {
            const auto failure = WorkSessionRecords::failure(m_host, mutation);
            if (failure) {
                // The search ends at the first conflict, so one conflicted mutation is enough even
                // if others failed for different reasons.
                conflicted = failure->reason == WorkSessionFailure::Reason::conflict;
                if (conflicted)
                    break;
            }
        }
        if (!conflicted)
            throw Failure(Failure::Kind::missingSession);
        // Folds the pending edits into one that carries the projected times, overrides and state.
        // It is based on the cached version, not the projected one: with version 7 cached and two
        // edits queued, the replacement has base 7.
        Json fields = timingFields(*projected, {projected->conflictOverrides.begin(), projected->conflictOverrides.end()});
        fields["state"] = projected->state.rawValue().toStdString();
        replacement = SyncOp::SessionMutation{*scope, id, cached->taskID, Uuid::random().lowercaseString(),
                                              cached->version, bytesOf(fields)};
    }
    // Giving up a session the service never stored simply drops its pending changes: queueing a
    // cancellation behind a create the service keeps refusing would bring the same choice back.

    const auto queueBefore = m_host.queue();
    const auto deferredBefore = m_host.deferred();
    // Drops this session's mutations in this scope and keeps everything else in its order, task
    // patches included.
    auto without = [&](const std::vector<SyncOp> &ops) {
        std::vector<SyncOp> kept;
        for (const SyncOp &op : ops) {
            const auto *mutation = op.sessionMutation();
            if (!(mutation && mutation->scope == *scope && mutation->id == id))
                kept.push_back(op);
        }
        return kept;
    };
    auto queue = without(queueBefore);
    m_host.setQueue(queue);
    m_host.setDeferred(without(deferredBefore));
    if (replacement) {
        // The replacement joins the end of the queue, behind operations for other records.
        queue.push_back(SyncOp::WorkSession{*replacement});
        m_host.setQueue(std::move(queue));
    }
    // Both lists go back together, because a mutation may have been removed from either.
    if (!m_host.persist()) {
        m_host.setQueue(queueBefore);
        m_host.setDeferred(deferredBefore);
        throw Failure(Failure::Kind::persistence);
    }
    if (!keepLocal) {
        for (const auto &mutation : matching) {
            const auto failure = WorkSessionRecords::failure(m_host, mutation);
            // When the service reported the session deleted, dropping the edits alone would leave
            // the cached copy showing, so that goes too. The failures must be read before they are
            // cleared below.
            if (failure && failure->reason == WorkSessionFailure::Reason::deleted) {
                m_host.cacheRemove(CacheKind::workSession, WorkSessionRecords::recordID(*scope, id));
                break;
            }
        }
    }
    clearFailureRecords(*scope, matching);
    // The task ids come from the removed mutations, since after a discard there may be no session
    // left to read them from.
    std::set<QString> taskIDs;
    for (const auto &mutation : matching)
        taskIDs.insert(mutation.taskID);
    m_host.workSessionsChanged(taskIDs);
    m_host.startDrain();
}

} // namespace ostrel
