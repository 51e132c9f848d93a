/*
 * Filters the today list by planned sessions and by defer and due dates, and queues new tasks, day
 * reviews and their undo as outbox operations. The list side takes a snapshot of planned and
 * reconsidered task ids, then runs each row through one keep rule shared by the full rebuild and
 * the removal-only pruning. The command side checks first and gathers its operations in a batch,
 * which commitBatch stores whole or not at all. Only after that are task changes applied locally,
 * the session change announced and the drain started. An undo works from the record that
 * applyDayReview returned.
 */
#include "OstrelKit/Calendar/TaskPlanningCommands.h"

#include "OstrelKit/Calendar/WorkPlanning.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Sync/OpFold.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubSupport.h"

#include <QtCore/QDateTime>
#include <simdjson.h>

#include <algorithm>
#include <set>

namespace ostrel {

using Json = nlohmann::ordered_json;
using Failure = WorkSessionStoreFailure;

namespace {

bool isPlannedState(const WorkSessionOut &session)
{
    return session.state.rawValue() == QLatin1String("planned");
}

// End times are exclusive: touching sessions do not overlap.
bool sessionsOverlap(const WorkSessionOut &a, const WorkSessionOut &b)
{
    // With 9:00-10:00 and 10:00-11:00 the second test asks 10:00 < 10:00 and fails, so the two can
    // stand side by side.
    return a.startsAt < b.endsAt && b.startsAt < a.endsAt;
}

// A missing key, a null, a value that is not text and text that does not parse all give no date,
// so callers cannot tell them apart.
std::optional<Date> jsonDate(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return APIDate::parse(std::string_view(it->get_ref<const std::string &>()));
}

// A missing date becomes an explicit null, which lets a patch clear the defer date; leaving the
// key out would say nothing about it.
Json wireStampOrNull(const std::optional<Date> &date)
{
    return date ? Json(microsecondTimestamp(*date).toStdString()) : Json(nullptr);
}

// A task's due date as a create sends it: UTC, whole seconds.
Json wholeSecondStampOrNull(const std::optional<Date> &date)
{
    if (!date)
        return Json(nullptr);
    // The quoted T and Z are literal text, so the Z is right only because the time is converted to
    // UTC first. Milliseconds are cut, not rounded: 12:00:00.900 is sent as 12:00:00Z.
    return QDateTime::fromMSecsSinceEpoch(date->unixMilliseconds(), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"))
        .toStdString();
}

// The fields of a state change that keeps the session's accepted overrides.
QByteArray stateChangeFields(bool cancelled, std::set<QString> overrides)
{
    WorkSessionEdit edit;
    edit.cancelled = cancelled;
    Json fields = edit.fields();
    // Set after the edit has written its fields, so the overrides passed in are the ones sent.
    fields["conflict_overrides"] = overridesObject(overrides);
    return QByteArray::fromStdString(fields.dump());
}

// Version and both times must match, so a session that was moved or saved anew since it was
// recorded counts as a different one. State and overrides are not compared; callers check those
// themselves.
bool sameSession(const WorkSessionOut &a, const WorkSessionOut &b)
{
    return a.id == b.id && a.version == b.version && a.startsAt == b.startsAt && a.endsAt == b.endsAt;
}

// The keep rule for one row. Rows without a text id, rows not under reconsideration, planned tasks
// and done tasks stay untouched. For the rest the defer date decides, then the due date, and a
// task with neither goes. If the day ends at midnight before the 5th, a task deferred to the 4th
// at 15:00 stays, while one deferred to the 5th at 00:00 goes even when it was due on the 3rd.
bool keepsTaskOnDay(const Json &task, const QSet<QString> &reconsidered, const QSet<QString> &planned,
                    const std::optional<DateInterval> &day)
{
    if (!task.is_object() || !task.contains("id") || !task["id"].is_string())
        return true;
    const QString id = QString::fromStdString(task["id"].get<std::string>());
    if (!reconsidered.contains(id) || planned.contains(id) || task.value("done", Json()) == Json(true))
        return true;
    // Reached only through keepsTaskInToday; the rebuild and the pruning both stop earlier when
    // the day is unknown.
    if (!day)
        return false;
    // A defer date that does not parse counts as absent, so the due date decides.
    if (const auto deferUntil = jsonDate(task, "defer_until"))
        return *deferUntil < day->end;
    if (const auto dueAt = jsonDate(task, "due_at"))
        return *dueAt < day->end;
    return false;
}

} // namespace

TaskPlanningCommands::TaskPlanningCommands(OpHub &hub, OpDispatchHost &host) : m_hub(hub), m_host(host), m_sessions(host) {}

void TaskPlanningCommands::installTodayRebuild()
{
    m_hub.setTodayRebuilder([this](const Json &rows, const QSet<QString> &changed) { return rebuildTodayList(rows, changed); });
    m_hub.setTodayPruner([this](const QSet<QString> &changed) { return todayPruning(changed); });
}

void TaskPlanningCommands::setNow(std::function<Date()> now)
{
    // Copied here before the move below; in the other order m_now would be left with a moved-from
    // function.
    m_now = now;
    m_sessions.setNow(std::move(now));
}

std::optional<DateInterval> TaskPlanningCommands::today() const
{
    if (!m_calendar)
        m_calendar = GregorianCalendar::current();
    // The clock is read on each call while the calendar is kept, so the day moves on at midnight
    // without any reset.
    return WorkPlanning::dayInterval(m_now(), *m_calendar);
}

// --- the today list ---

TaskPlanningCommands::TodayKeep TaskPlanningCommands::todayKeep(const QString &scope, const DateInterval &day,
                                                                const QSet<QString> &reconsidering) const
{
    TodayKeep keep;
    for (const QString &id : m_sessions.workSessionIDs(scope)) {
        // A session plans its task for the day when it has a positive length and touches the day
        // at all. One from 23:00 to 00:30 counts for both days; one that ends exactly at the day's
        // start does not count for that day.
        const auto session = m_sessions.workSession(scope, id, true);
        if (session && isPlannedState(*session) && session->endsAt > session->startsAt && session->startsAt < day.end
            && session->endsAt > day.start)
            keep.planned.insert(session->taskID);
    }
    keep.reconsidered = reconsidering;
    // A queued session change may have cancelled or moved the very session that held its task in
    // the list, so those tasks are judged again even when the caller did not name them.
    for (const auto &mutation : m_sessions.pendingSessionMutations(scope))
        keep.reconsidered.insert(mutation.taskID);
    return keep;
}

// Kept rows hold their order and nothing is added; a planned task that is missing from the rows is
// brought in only by rebuildTodayList.
std::function<Json(const Json &)> TaskPlanningCommands::todayPruning(const QSet<QString> &reconsidering) const
{
    const std::optional<QString> scope = m_host.sessionScope();
    const std::optional<DateInterval> day = today();
    if (!scope || !day)
        return {};
    return [keep = todayKeep(*scope, *day, reconsidering), day](const Json &rows) {
        if (!rows.is_array())
            return rows;
        Json result = Json::array();
        for (const Json &task : rows) {
            if (keepsTaskOnDay(task, keep.reconsidered, keep.planned, day))
                result.push_back(task);
        }
        return result;
    };
}

// Kept rows come first in their old order, followed by planned open tasks in the order of the list
// of all tasks. Without a scope, a day or an array of rows, the input comes back unchanged.
Json TaskPlanningCommands::rebuildTodayList(const Json &rows, const QSet<QString> &reconsidering) const
{
    const std::optional<QString> scope = m_host.sessionScope();
    const std::optional<DateInterval> day = today();
    if (!scope || !day || !rows.is_array())
        return rows;

    const auto [planned, reconsidered] = todayKeep(*scope, *day, reconsidering);
    Json result = Json::array();
    QSet<QString> listed;
    for (const Json &task : rows) {
        if (!keepsTaskOnDay(task, reconsidered, planned, day))
            continue;
        result.push_back(task);
        // Remembers the rows already shown, so that a planned task is not added a second time
        // below.
        if (task.is_object() && task.contains("id") && task["id"].is_string())
            listed.insert(QString::fromStdString(task["id"].get<std::string>()));
    }

    // Only planned tasks not listed yet come from the list of all tasks: at ten thousand tasks a
    // full conversion of that list held up every read of the today list on the GUI thread. It is
    // skipped when every planned task is listed; otherwise only each row's id and done flag are
    // read, and only the rows taken are converted.
    ReadCache *cache = m_hub.readCache();
    // An empty planned set passes this test as well, so a day without planned sessions ends here.
    if (!cache || std::all_of(planned.begin(), planned.end(), [&](const QString &id) { return listed.contains(id); }))
        return result;
    const QString all = QStringLiteral("all");
    // With nothing cached the fold starts from an empty array, so pending changes are still taken
    // into account.
    const QByteArray folded = m_hub.foldPending(cache->data(ReadCache::Kind::tasks, all).value_or(QByteArrayLiteral("[]")),
                                                ReadCache::Kind::tasks, all);
    // simdjson reads a little past the end of its input and needs this padded copy. The copy, the
    // parser and the document must outlive the loop, because the id and raw row views point into
    // them.
    const simdjson::padded_string padded(folded.constData(), std::size_t(folded.size()));
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document;
    simdjson::ondemand::array allTasks;
    if (parser.iterate(padded).get(document) || document.get_array().get(allTasks))
        return result;
    const std::vector<SyncOp> pending = m_hub.allPending();
    // Rows wait here until the whole list has been walked. On-demand parsing meets broken JSON
    // only when it gets there, and a late error must return the list without part of the
    // additions.
    std::vector<Json> taken;
    for (auto item : allTasks) {
        simdjson::ondemand::object task;
        if (const auto error = item.get_object().get(task)) {
            if (error == simdjson::INCORRECT_TYPE)
                continue;
            return result;  // not JSON after all: nothing is added
        }
        std::string_view idText;
        const auto idError = task.find_field_unordered("id").get_string().get(idText);
        // A row with no id or an id that is not text is merely skipped; other errors mean the JSON
        // itself is broken and end the search.
        if (idError == simdjson::NO_SUCH_FIELD || idError == simdjson::INCORRECT_TYPE)
            continue;
        if (idError)
            return result;
        const QString id = QString::fromUtf8(idText.data(), qsizetype(idText.size()));
        // Ids taken below also go into `listed`, so a task that appears twice in the list of all
        // tasks is added once.
        if (!planned.contains(id) || listed.contains(id) || OpHub::containsTaskDelete(id, pending))
            continue;
        bool done = false;
        const auto doneError = task.find_field_unordered("done").get_bool().get(done);
        if (doneError && doneError != simdjson::NO_SUCH_FIELD && doneError != simdjson::INCORRECT_TYPE)
            return result;
        // A done flag that is missing or not a boolean counts as not done.
        if (!doneError && done)
            continue;
        std::string_view raw;
        // Reading the id and the flag has moved the object's cursor, so it is rewound before the
        // raw text of the whole row is taken.
        if (task.reset().error() || task.raw_json().get(raw))
            return result;
        Json row = Json::parse(raw.begin(), raw.end(), nullptr, false);
        if (row.is_discarded())
            return result;
        listed.insert(id);
        taken.push_back(std::move(row));
    }
    for (Json &row : taken)
        result.push_back(std::move(row));
    return result;
}

bool TaskPlanningCommands::keepsTaskInToday(const Json &task, const QSet<QString> &reconsidered,
                                            const QSet<QString> &planned) const
{
    return keepsTaskOnDay(task, reconsidered, planned, today());
}

// --- committing ---

void TaskPlanningCommands::commitBatch(const std::vector<SyncOp> &ops)
{
    // The old queue is kept whole for putting back. Callers apply local changes only after this
    // returns, so a failed write leaves nothing half done. An empty batch is still written out.
    const std::vector<SyncOp> before = m_host.queue();
    std::vector<SyncOp> queue = before;
    queue.insert(queue.end(), ops.begin(), ops.end());
    m_host.setQueue(std::move(queue));
    if (!m_host.persist()) {
        m_host.setQueue(before);
        throw Failure(Failure::Kind::persistence);
    }
}

// --- a task with its first work session ---

TaskOut TaskPlanningCommands::createTask(const QString &title, std::int64_t listID, std::optional<Date> dueAt,
                                         const std::optional<WorkSessionDraft> &session,
                                         std::optional<std::int64_t> priority, const QStringList &tags,
                                         const std::optional<QString> &recurrence)
{
    const std::optional<QString> scope = m_host.sessionScope();
    if (!scope)
        throw Failure(Failure::Kind::signedOut);
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty() || listID == 0)
        throw Failure(Failure::Kind::invalidSession);
    // Runs before anything is queued, so a refused draft does not leave its task behind without
    // the session.
    if (session)
        session->validate();

    Json fields = Json::object();
    fields["title"] = trimmed.toStdString();
    fields["list_id"] = listID;
    fields["due_at"] = wholeSecondStampOrNull(dueAt);
    fields["priority"] = priority.value_or(0);
    Json tagList = Json::array();
    for (const QString &tag : tags)
        tagList.push_back(tag.toStdString());
    fields["tags"] = std::move(tagList);
    fields["recurrence"] = recurrence ? Json(recurrence->toStdString()) : Json(nullptr);
    // Kept in the outbox when refused for good, instead of being dropped with the user's task.
    fields["_retain_on_sync_error"] = true;
    // The id is made here, so the session below can name its task in the same batch, queued right
    // after it.
    const SyncOp::TaskCreate create{opHubSupport::newID(), encodeFields(fields)};

    std::vector<SyncOp> batch{create};
    if (session) {
        const QString sessionID = opHubSupport::newID();
        // A new session reuses its own id where later changes put a fresh one, and carries no
        // version, since there is none yet to build on.
        batch.push_back(SyncOp::WorkSession{
            {*scope, sessionID, create.id, sessionID, std::nullopt, QByteArray::fromStdString(session->fields().dump())}});
    }
    commitBatch(batch);
    m_hub.applyLocally(create);
    m_host.workSessionsChanged({});
    m_host.startDrain();
    // The returned task is built from the very fields that were queued, so the caller gets it
    // without waiting for the drain.
    return opHubSupport::decodeRow<TaskOut>(OpFold::applyTaskFields(OpFold::fieldsObject(create.fields), create.id));
}

// --- the day review ---

std::vector<WorkSessionOut> TaskPlanningCommands::collectSessions(const QString &scope) const
{
    std::vector<WorkSessionOut> sessions;
    for (const QString &id : m_sessions.workSessionIDs(scope)) {
        if (auto session = m_sessions.workSession(scope, id, true))
            sessions.push_back(std::move(*session));
    }
    return sessions;
}

bool TaskPlanningCommands::hasFailedOperation(const QString &scope, const QString &sessionID) const
{
    // One failed change among the session's queued ones is enough. Both the review and its undo
    // refuse such a session, so they do not queue another change behind a failure.
    for (const auto &mutation : m_sessions.pendingSessionMutations(scope)) {
        if (mutation.id == sessionID && WorkSessionRecords::failure(m_host, mutation))
            return true;
    }
    return false;
}

// Cancels the task's remaining planned sessions of the day and sets or clears its defer date in
// one batch. All checks come before the batch is built, so a refusal changes nothing.
CalendarDayReviewUndo TaskPlanningCommands::applyDayReview(const QString &taskID, const DateInterval &day,
                                                           std::optional<Date> nextStart, Date now)
{
    const std::optional<QString> scope = m_host.sessionScope();
    const std::optional<TaskOut> task = m_hub.taskChanges().cachedTask(taskID);
    if (!scope || !task || task->done)
        throw Failure(Failure::Kind::missingSession);
    // Moving on needs a task planned no later than the day and a new start at or after its end.
    if (nextStart && ((task->deferUntil && !(*task->deferUntil < day.end)) || *nextStart < day.end))
        throw Failure(Failure::Kind::busy);

    const std::vector<WorkSessionOut> sessions = collectSessions(*scope);
    // Sessions that have already started are left alone. At 14:00 one from 13:30 to 14:30 stays
    // and one starting at 14:00 is cancelled. For a day already over, `now` lies past its end and
    // no session is selected.
    const Date from = std::max(day.start, now);
    std::vector<WorkSessionOut> selected;
    for (const WorkSessionOut &session : sessions) {
        if (session.taskID == taskID && isPlannedState(session) && !(session.startsAt < from) && session.startsAt < day.end)
            selected.push_back(session);
    }
    // Planned sessions of any task count, including other selected ones. The break lists each at
    // most once, however many it overlaps. The undo tolerates exactly these.
    std::vector<WorkSessionOut> overlaps;
    for (const WorkSessionOut &other : sessions) {
        if (!isPlannedState(other))
            continue;
        for (const WorkSessionOut &session : selected) {
            if (other.id != session.id && sessionsOverlap(other, session)) {
                overlaps.push_back(other);
                break;
            }
        }
    }
    for (const WorkSessionOut &session : selected) {
        if (hasFailedOperation(*scope, session.id))
            throw Failure(Failure::Kind::busy);
    }

    // A given start wins. Without one, a defer date inside the reviewed day is cleared and one
    // outside it is kept: reviewing the 4th clears a defer date of the 4th at 09:00 but leaves one
    // of the 1st, and then no patch is queued.
    std::optional<Date> newStart = nextStart;
    if (!nextStart && !(task->deferUntil && day.contains(*task->deferUntil)))
        newStart = task->deferUntil;

    std::vector<SyncOp> batch;
    std::optional<SyncOp::TaskPatch> patch;
    if (newStart != task->deferUntil) {
        Json fields = Json::object();
        fields["defer_until"] = wireStampOrNull(newStart);
        // The defer date this change was based on travels beside the new one; the undo sends the
        // same pair the other way round.
        fields["day_review_expected_start"] = wireStampOrNull(task->deferUntil);
        patch = SyncOp::TaskPatch{taskID, encodeFields(fields)};
        batch.push_back(*patch);
    }
    for (const WorkSessionOut &session : selected) {
        batch.push_back(SyncOp::WorkSession{{*scope, session.id, taskID, opHubSupport::newID(), session.version,
                                             stateChangeFields(true, {session.conflictOverrides.begin(),
                                                                      session.conflictOverrides.end()})}});
    }
    commitBatch(batch);

    if (patch)
        m_hub.applyLocally(*patch);
    // Read after the commit because the undo compares versions and times with these copies, not
    // with those from before. A session that no longer reads is left out and will not be restored.
    std::vector<WorkSessionOut> cancelled;
    for (const WorkSessionOut &session : selected) {
        if (auto reread = m_sessions.workSession(*scope, session.id, true))
            cancelled.push_back(std::move(*reread));
    }
    m_host.workSessionsChanged({});
    m_host.startDrain();
    return {*scope, taskID, task->deferUntil, newStart, selected, std::move(cancelled), std::move(overlaps)};
}

// Restores the defer date and the cancelled sessions together or not at all: one session that has
// changed, has started or is newly blocked refuses the whole undo.
void TaskPlanningCommands::undoDayReview(const CalendarDayReviewUndo &undo, Date now)
{
    const std::optional<QString> scope = m_host.sessionScope();
    if (!scope || *scope != undo.scope)
        throw Failure(Failure::Kind::busy);
    const std::optional<TaskOut> task = m_hub.taskChanges().cachedTask(undo.taskID);
    if (!task || task->done || task->deferUntil != undo.nextStart)
        throw Failure(Failure::Kind::busy);

    const std::vector<WorkSessionOut> sessions = collectSessions(*scope);
    // Sessions of this review come back together, so they are not held against each other in the
    // overlap test below.
    QSet<QString> reviewed;
    for (const WorkSessionOut &session : undo.sessions)
        reviewed.insert(session.id);

    std::vector<SyncOp> batch;
    // The task patch must go in first, because the local update after the commit looks only at the
    // front of the batch.
    if (undo.previousStart != undo.nextStart) {
        Json fields = Json::object();
        fields["defer_until"] = wireStampOrNull(undo.previousStart);
        fields["day_review_expected_start"] = wireStampOrNull(undo.nextStart);
        batch.push_back(SyncOp::TaskPatch{undo.taskID, encodeFields(fields)});
    }
    for (const WorkSessionOut &recorded : undo.cancelled) {
        const auto current = std::find_if(sessions.begin(), sessions.end(),
                                          [&](const WorkSessionOut &s) { return s.id == recorded.id; });
        // The session must still be cancelled with the version and times recorded after the
        // review. A start exactly at `now` is still accepted.
        if (current == sessions.end() || current->state.rawValue() != QLatin1String("cancelled")
            || !sameSession(*current, recorded) || current->startsAt < now || hasFailedOperation(*scope, recorded.id))
            throw Failure(Failure::Kind::busy);
        // Only what already stood in the way at review time, unchanged, may still overlap.
        for (const WorkSessionOut &other : sessions) {
            if (reviewed.contains(other.id) || !isPlannedState(other) || !sessionsOverlap(other, recorded))
                continue;
            const bool known = std::any_of(undo.overlaps.begin(), undo.overlaps.end(),
                                           [&](const WorkSessionOut &o) { return sameSession(o, other); });
            if (!known)
                throw Failure(Failure::Kind::busy);
        }
        std::set<QString> overrides(recorded.conflictOverrides.begin(), recorded.conflictOverrides.end());
        // The session must fit the task's dates again unless the user's override is already
        // recorded. With a due time of 17:00, one ending at 17:00 passes, while one ending at
        // 17:30 needs `after_task_deadline`.
        if (undo.previousStart && recorded.startsAt < *undo.previousStart
            && !overrides.contains(QStringLiteral("before_task_start")))
            throw Failure(Failure::Kind::busy);
        if (task->dueAt && recorded.endsAt > *task->dueAt && !overrides.contains(QStringLiteral("after_task_deadline")))
            throw Failure(Failure::Kind::busy);
        // Overlaps known from the review are accepted explicitly, so the restored session carries
        // that override even if it had none before.
        for (const WorkSessionOut &overlap : undo.overlaps) {
            if (overlap.id != recorded.id && sessionsOverlap(overlap, recorded))
                overrides.insert(QStringLiteral("session_overlap"));
        }
        batch.push_back(SyncOp::WorkSession{{undo.scope, recorded.id, recorded.taskID, opHubSupport::newID(),
                                             recorded.version, stateChangeFields(false, std::move(overrides))}});
    }
    commitBatch(batch);

    // When the review left the defer date alone, the front is a session change or the batch is
    // empty, and there is no task change to apply.
    if (!batch.empty() && batch.front().is<SyncOp::TaskPatch>())
        m_hub.applyLocally(batch.front());
    m_host.workSessionsChanged({});
    m_host.startDrain();
}

} // namespace ostrel
