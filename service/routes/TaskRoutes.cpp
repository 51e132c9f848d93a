#include "routes/TaskTables.h"
#include "ServiceClock.h"

#include "routes/MeetingTables.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <set>

namespace ostrel::service {

const DocumentTable taskTable_{QStringLiteral("tasks")};
const DocumentTable &taskTable() { return taskTable_; }

namespace {

constexpr int kDonePageSize = 50;

QString idOf(const Doc &doc)
{
    return QString::fromStdString(doc["id"].get<std::string>());
}

bool isDateOrNull(const Doc &value)
{
    return value.is_null() || value.is_string();
}

// Checks one field of a create or change; the message names what was wrong.
std::optional<QString> taskFieldProblem(const std::string &key, const Doc &value)
{
    if (key == "title")
        return value.is_string() ? std::nullopt : std::optional<QString>(QStringLiteral("title must be text"));
    if (key == "detail_md" || key == "recurrence" || key == "parent_id" || key == "meeting_id" || key == "note_id")
        return value.is_null() || value.is_string() ? std::nullopt : std::optional<QString>(QString::fromStdString(key + " must be text"));
    if (key == "due_at" || key == "defer_until" || key == "completion_at" || key == "undo_completion_at")
        return isDateOrNull(value) ? std::nullopt : std::optional<QString>(QString::fromStdString(key + " must be a date text"));
    if (key == "done")
        return value.is_boolean() ? std::nullopt : std::optional<QString>(QStringLiteral("done must be true or false"));
    if (key == "priority" || key == "sort_order" || key == "today_sort_order" || key == "list_id")
        return value.is_number_integer() ? std::nullopt : std::optional<QString>(QString::fromStdString(key + " must be an integer"));
    if (key == "effort_estimate_minutes")
        return value.is_null() || value.is_number_integer() ? std::nullopt : std::optional<QString>(QStringLiteral("effort_estimate_minutes must be an integer"));
    if (key == "tags")
        return isTextList(value) ? std::nullopt : std::optional<QString>(QStringLiteral("tags must be a list of texts"));
    return std::nullopt;
}

Doc newTask(const QString &id, const std::string &now = nextStampText())
{
    Doc task;
    task["id"] = text(id);
    task["title"] = "";
    task["detail_md"] = "";
    task["done"] = false;
    task["done_at"] = nullptr;
    task["due_at"] = nullptr;
    task["defer_until"] = nullptr;
    task["list_id"] = 0;
    task["meeting_id"] = nullptr;
    task["note_id"] = nullptr;
    task["parent_id"] = nullptr;
    task["priority"] = 0;
    task["recurrence"] = nullptr;
    task["sort_order"] = 0;
    task["today_sort_order"] = 0;
    task["tags"] = Doc::array();
    task["effort_estimate_minutes"] = nullptr;
    task["created_at"] = now;
    task["updated_at"] = now;
    return task;
}

// A task as an answer to a create or a change: the stored fields plus the work sessions the
// change touched (the stand-in plans no work sessions, so none).
Doc changeReply(const Doc &task)
{
    Doc out = task;
    out["work_session_changes"] = Doc::array();
    return out;
}

// A title or detail that is not text (a cleared detail is null) holds no query.
bool matchesSearch(const QString &title, const QString &detail, const QString &q)
{
    return title.contains(q, Qt::CaseInsensitive) || detail.contains(q, Qt::CaseInsensitive);
}

// Every task of the account in list order as stored, when each stored task already has every
// field of an answer: the documents are passed through without being parsed and written again.
// With a query, only those whose title or detail holds it: SQLite reads the two texts out of each
// document first, and only the hits are read whole. Without a value when one lacks a field
// (records other families stored), for the full path.
std::optional<QByteArray> storedTaskList(Store &store, const QString &owner, const QString &q = QString())
{
    static const QString complete = [] {
        QStringList all{QStringLiteral("json_type(doc) = 'object'"), QStringLiteral("json_type(doc, '$.sort_order') = 'integer'")};
        const Doc fields = newTask(QString(), kNoVersion);
        for (const auto &[key, value] : fields.items())
            all << QStringLiteral("json_type(doc, '$.%1') IS NOT NULL").arg(QString::fromStdString(key));
        return all.join(QLatin1String(" AND "));
    }();
    static const QString order = QStringLiteral(" ORDER BY json_extract(doc, '$.sort_order'), seq");
    static const QString listed = QStringLiteral("SELECT doc, %1 FROM tasks WHERE owner = ?").arg(complete) + order;
    // A title or detail that is not text reads as none.
    static const QString texts = QStringLiteral("SELECT seq, CASE json_type(doc, '$.title') WHEN 'text' THEN json_extract(doc, '$.title') END,"
                                                " CASE json_type(doc, '$.detail_md') WHEN 'text' THEN json_extract(doc, '$.detail_md') END"
                                                " FROM tasks WHERE owner = ?");
    static const QString hits = QStringLiteral("SELECT doc, %1 FROM tasks WHERE owner = ? AND seq IN (SELECT value FROM json_each(?))").arg(complete)
        + order;
    QSqlQuery rows;
    if (q.isEmpty()) {
        rows = store.exec(listed, {owner});
    } else {
        QSqlQuery found = store.exec(texts, {owner});
        QStringList seqs;
        while (found.next()) {
            if (matchesSearch(found.value(1).toString(), found.value(2).toString(), q))
                seqs << found.value(0).toString();
        }
        rows = store.exec(hits, {owner, QLatin1Char('[') + seqs.join(QLatin1Char(',')) + QLatin1Char(']')});
    }
    QByteArray out("[");
    while (rows.next()) {
        if (!rows.value(1).toBool())
            return std::nullopt;
        if (out.size() > 1)
            out += ',';
        out += rows.value(0).toString().toUtf8();
    }
    out += ']';
    return out;
}

// The day ends in the time zone the client saved; with none saved, at the end of the day at
// UTC+14, as before any zone was known.
QDateTime endOfToday(Store &store, const QString &owner)
{
    const Doc prefs = Doc::parse(text(preferencesOf(store, owner)), nullptr, false);
    const Doc zoneName = prefs.is_object() ? prefs.value("tasks_tz", Doc()) : Doc();
    const QTimeZone zone = zoneName.is_string() ? QTimeZone(QByteArray::fromStdString(zoneName.get<std::string>())) : QTimeZone();
    const QDateTime now = ServiceClock::now();
    if (zone.isValid())
        return now.toTimeZone(zone).date().addDays(1).startOfDay(zone).toUTC();
    return now.addSecs(14 * 3600).date().addDays(1).startOfDay(Qt::UTC).addSecs(-14 * 3600);
}

HttpResponse listTasks(RouteContext &ctx, const QString &owner)
{
    const QUrlQuery &query = ctx.request.query;
    const QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    // The whole list, or a search with nothing else asked (quick open's), straight from the store.
    const bool onlySearch = query.queryItems().size() == 1 && query.hasQueryItem(QStringLiteral("q"));
    if (query.isEmpty() || onlySearch) {
        if (auto stored = storedTaskList(ctx.store, owner, q))
            return HttpResponse::json(200, *stored);
    }
    const QString listId = query.queryItemValue(QStringLiteral("list_id"), QUrl::FullyDecoded);
    const QString meetingId = query.queryItemValue(QStringLiteral("meeting_id"), QUrl::FullyDecoded);
    const bool paging = query.hasQueryItem(QStringLiteral("done_before"));
    const std::string doneBefore = text(query.queryItemValue(QStringLiteral("done_before"), QUrl::FullyDecoded));
    const std::string doneBeforeId = text(query.queryItemValue(QStringLiteral("done_before_id"), QUrl::FullyDecoded));
    if (paging != query.hasQueryItem(QStringLiteral("done_before_id")))
        return errorResponse(422, QStringLiteral("done_before and done_before_id go together"));
    // "today": the open tasks deferred, or else due, before the end of the person's day.
    const bool today = listId == QLatin1String("today");
    const QString todayEnd = today ? endOfToday(ctx.store, owner).toString(Qt::ISODateWithMs) : QString();
    bool listOk = true;
    const long long list = listId.isEmpty() || today ? 0 : listId.toLongLong(&listOk);
    if (!listOk)
        return errorResponse(422, QStringLiteral("list_id must be an integer"));

    // A series' tasks: those of the series' meetings, a page after the task named by after_id.
    const QString seriesId = query.queryItemValue(QStringLiteral("series_id"), QUrl::FullyDecoded);
    const std::string afterId = text(query.queryItemValue(QStringLiteral("after_id"), QUrl::FullyDecoded));
    std::set<std::string> seriesMeetings;
    if (!seriesId.isEmpty()) {
        for (const Doc &meeting : meetingTable().all(ctx.store, owner)) {
            // Series ids are UUIDs: the client writes them upper-case, the service lower-case.
            const Doc &series = meeting.value("series_id", Doc());
            if (series.is_string() && qtext(series).compare(seriesId, Qt::CaseInsensitive) == 0 && meeting.contains("id"))
                seriesMeetings.insert(meeting["id"].get<std::string>());
        }
    }
    bool afterSeen = afterId.empty();

    std::vector<Doc> tasks;
    for (Doc &task : allTasks(ctx.store, owner)) {
        if (!seriesId.isEmpty()) {
            const Doc &meeting = task["meeting_id"];
            if (!meeting.is_string() || !seriesMeetings.count(meeting.get<std::string>()))
                continue;
            if (!afterSeen) {
                afterSeen = task["id"] == Doc(afterId);
                continue;
            }
        }
        if (today) {
            const Doc &when = task["defer_until"].is_string() ? task["defer_until"] : task["due_at"];
            if (task.value("done", false) || !when.is_string()
                || QDateTime::fromString(qtext(when), Qt::ISODateWithMs) >= QDateTime::fromString(todayEnd, Qt::ISODateWithMs))
                continue;
        } else if (!listId.isEmpty() && task.value("list_id", 0LL) != list) {
            continue;
        }
        if (!meetingId.isEmpty() && task.value("meeting_id", Doc()) != text(meetingId))
            continue;
        if (!q.isEmpty() && !matchesSearch(qtext(task["title"]), qtext(task["detail_md"]), q))
            continue;
        if (paging) {
            // Older completed tasks, newest first, strictly before the cursor (done_at, id).
            if (!task.value("done", false) || !task["done_at"].is_string())
                continue;
            const std::string at = task["done_at"].get<std::string>();
            const std::string id = task["id"].get<std::string>();
            if (!(at < doneBefore || (at == doneBefore && id < doneBeforeId)))
                continue;
        }
        tasks.push_back(std::move(task));
    }
    if (paging) {
        std::sort(tasks.begin(), tasks.end(), [](const Doc &a, const Doc &b) {
            return std::tie(a["done_at"].get_ref<const std::string &>(), a["id"].get_ref<const std::string &>())
                 > std::tie(b["done_at"].get_ref<const std::string &>(), b["id"].get_ref<const std::string &>());
        });
        if (tasks.size() > kDonePageSize)
            tasks.resize(kDonePageSize);
    } else if (seriesId.isEmpty()) {
        std::stable_sort(tasks.begin(), tasks.end(), [](const Doc &a, const Doc &b) {
            return a["sort_order"].get<long long>() < b["sort_order"].get<long long>();
        });
    }
    Doc out = Doc::array();
    for (Doc &task : tasks)
        out.push_back(std::move(task));
    return jsonReply(200, out);
}

HttpResponse createTask(RouteContext &ctx, const QString &owner)
{
    const auto body = jsonObjectBody(ctx);
    if (!body)
        return objectRequired();
    if (!isText(*body, "title") || !body->contains("list_id"))
        return errorResponse(422, QStringLiteral("title and list_id are required"));
    for (const auto &[key, value] : body->items()) {
        if (auto problem = taskFieldProblem(key, value))
            return errorResponse(422, *problem);
    }
    if (!isTextOrNull(*body, "id") || !isTextOrNull(*body, "insert_after"))
        return errorResponse(422, QStringLiteral("id and insert_after must be text"));
    const long long listId = (*body)["list_id"].get<long long>();
    if (!taskListExists(ctx.store, owner, listId))
        return errorResponse(422, QStringLiteral("unknown_list"));

    QString id = newLowerUuid();
    if (body->contains("id") && (*body)["id"].is_string()) {
        id = qtext((*body)["id"].get<std::string>());
        if (id.isEmpty())
            return errorResponse(422, QStringLiteral("id must not be empty"));
        // A create that is sent again (its answer was lost) returns the task it made.
        if (auto existing = findTask(ctx.store, owner, id))
            return jsonReply(200, changeReply(*existing));
    }
    Doc task = newTask(id);
    for (const char *key : {"title", "list_id", "due_at", "defer_until", "parent_id", "priority", "recurrence", "tags",
                            "meeting_id"}) {
        if (body->contains(key))
            task[key] = (*body)[key];
    }
    // A new task goes first: the client draws it at the top of its lists before this answer
    // lands, so the next read must hold it there too (also when insert_after names no task).
    long long sortOrder = 0;
    std::optional<long long> after;
    std::vector<Doc> all;
    if (isText(*body, "insert_after")) {
        all = allTasks(ctx.store, owner);
        for (const Doc &other : all) {
            if ((*body)["insert_after"] == other["id"] && other.value("list_id", 0LL) == listId)
                after = other["sort_order"].get<long long>();
        }
    }
    if (after) {
        // Make room right after the named task.
        for (Doc other : all) {
            if (other.value("list_id", 0LL) == listId && other["sort_order"].get<long long>() > *after) {
                other["sort_order"] = other["sort_order"].get<long long>() + 1;
                taskTable().put(ctx.store, owner, idOf(other), other);
            }
        }
        sortOrder = *after + 1;
    } else {
        // Before every task of the account, so that it leads the list of all tasks as well; asked
        // of the database: a plain create does not parse every task.
        QSqlQuery first = ctx.store.exec(QStringLiteral("SELECT MIN(IFNULL(json_extract(doc, '$.sort_order'), 0)) FROM %1"
                                                        " WHERE owner = ?")
                                             .arg(taskTable().name()),
                                         {owner});
        if (first.next() && !first.value(0).isNull())
            sortOrder = std::min(0LL, first.value(0).toLongLong() - 1);
    }
    task["sort_order"] = sortOrder;
    taskTable().put(ctx.store, owner, id, task);
    return jsonReply(201, changeReply(task));
}

// Two ways of handling a repeating task's completion, as the hosted service has had both: by
// default the next occurrence is made and named, and undoing the completion leaves it to the
// client; with OSTREL_SERVICE_COMPLETION_LIFECYCLE set the service takes it back itself.
bool completionLifecycle()
{
    return qEnvironmentVariableIsSet("OSTREL_SERVICE_COMPLETION_LIFECYCLE");
}

// A date text moved on by one step of a rule's FREQ and INTERVAL; unchanged for other rules.
Doc advanced(const Doc &date, const QString &rule)
{
    if (!date.is_string())
        return date;
    QDateTime at = QDateTime::fromString(QString::fromStdString(date.get<std::string>()), Qt::ISODateWithMs);
    if (!at.isValid())
        return date;
    int interval = 1;
    QString freq;
    for (const QString &part : rule.split(QLatin1Char(';'))) {
        if (part.startsWith(QStringLiteral("FREQ=")))
            freq = part.mid(5);
        else if (part.startsWith(QStringLiteral("INTERVAL=")))
            interval = std::max(1, part.mid(9).toInt());
    }
    if (freq == QStringLiteral("DAILY"))
        at = at.addDays(interval);
    else if (freq == QStringLiteral("WEEKLY"))
        at = at.addDays(7 * interval);
    else if (freq == QStringLiteral("MONTHLY"))
        at = at.addMonths(interval);
    else if (freq == QStringLiteral("YEARLY"))
        at = at.addYears(interval);
    else
        return date;
    return text(at.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
}

// The next occurrence of a repeating task that was just completed.
Doc nextOccurrence(const Doc &task, const QString &id)
{
    Doc next = newTask(id);
    for (const char *key : {"title", "detail_md", "list_id", "parent_id", "priority", "recurrence", "tags", "sort_order",
                            "today_sort_order", "meeting_id", "note_id", "effort_estimate_minutes"})
        next[key] = task[key];
    const QString rule = QString::fromStdString(task["recurrence"].get<std::string>());
    next["due_at"] = advanced(task["due_at"], rule);
    next["defer_until"] = advanced(task["defer_until"], rule);
    return next;
}

// A task moved to another list takes its subtasks along, and a subtask that leaves its parent's
// list leaves its parent (unless the change names a parent itself): subtasks share their top
// task's list.
void moveToList(Store &store, const QString &owner, Doc &task, bool leaveParent)
{
    const Doc &list = task["list_id"];
    const std::vector<Doc> tasks = allTasks(store, owner);
    if (leaveParent && task["parent_id"].is_string()) {
        const auto parent = std::find_if(tasks.begin(), tasks.end(), [&](const Doc &t) { return t["id"] == task["parent_id"]; });
        if (parent == tasks.end() || (*parent)["list_id"] != list)
            task["parent_id"] = nullptr;
    }
    std::set<std::string> moving{task["id"].get<std::string>()};
    for (bool grew = true; grew;) {
        grew = false;
        for (const Doc &t : tasks) {
            const Doc &parent = t["parent_id"];
            if (parent.is_string() && moving.count(parent.get<std::string>()) && moving.insert(t["id"].get<std::string>()).second)
                grew = true;
        }
    }
    for (Doc t : tasks) {
        if (t["id"] == task["id"] || !moving.count(t["id"].get<std::string>()) || t["list_id"] == list)
            continue;
        t["list_id"] = list;
        t["updated_at"] = nextStampText();
        taskTable().put(store, owner, idOf(t), t);
    }
}

HttpResponse patchTask(RouteContext &ctx, const QString &owner)
{
    const QString id = ctx.param(QStringLiteral("id"));
    auto stored = findTask(ctx.store, owner, id);
    if (!stored)
        return errorResponse(404, QStringLiteral("task_not_found"));
    const auto body = jsonObjectBody(ctx);
    if (!body)
        return objectRequired();
    if (auto conflict = baseConflict(*body, *stored, *stored))
        return *conflict;
    Doc task = *stored;
    for (const auto &[key, value] : body->items()) {
        if (auto problem = taskFieldProblem(key, value))
            return errorResponse(422, *problem);
    }
    if (body->contains("list_id") && !taskListExists(ctx.store, owner, (*body)["list_id"].get<long long>()))
        return errorResponse(422, QStringLiteral("unknown_list"));
    for (const char *key : {"title", "detail_md", "due_at", "defer_until", "recurrence", "priority", "list_id",
                            "parent_id", "sort_order", "today_sort_order", "tags", "effort_estimate_minutes"}) {
        if (body->contains(key))
            task[key] = (*body)[key];
    }
    if (task["list_id"] != (*stored)["list_id"])
        moveToList(ctx.store, owner, task, !body->contains("parent_id"));
    const bool wasDone = task["done"].is_boolean() && task["done"].get<bool>();
    std::optional<QString> spawned;
    if (body->contains("done")) {
        const bool done = (*body)["done"].get<bool>();
        if (done && !wasDone && task["recurrence"].is_string() && !task["recurrence"].get<std::string>().empty()) {
            spawned = newLowerUuid();
            taskTable().put(ctx.store, owner, *spawned, nextOccurrence(task, *spawned));
            task["spawned_task_id"] = text(*spawned);
        }
        task["done"] = done;
        if (!done)
            task["done_at"] = nullptr;
        else if (!task["done_at"].is_string() || body->contains("completion_at"))
            task["done_at"] = body->contains("completion_at") && (*body)["completion_at"].is_string()
                                  ? (*body)["completion_at"] : Doc(nextStampText());
    }
    if (body->contains("undo_completion_at") && (*body)["undo_completion_at"].is_string()) {
        task["done"] = false;
        task["done_at"] = nullptr;
        if (completionLifecycle() && task.contains("spawned_task_id") && task["spawned_task_id"].is_string())
            taskTable().remove(ctx.store, owner, qtext(task["spawned_task_id"].get<std::string>()));
        task.erase("spawned_task_id");
    }
    task["updated_at"] = nextStampText();
    taskTable().put(ctx.store, owner, id, task);
    Doc reply = changeReply(task);
    reply["spawned_task_id"] = spawned ? Doc(text(*spawned)) : Doc(nullptr);
    reply["completion_lifecycle_supported"] = completionLifecycle();
    return jsonReply(200, reply);
}

HttpResponse reorder(RouteContext &ctx, const QString &owner)
{
    const auto body = jsonObjectBody(ctx);
    if (!body || !body->contains("ids") || !isTextList((*body)["ids"]) || !isText(*body, "scope"))
        return errorResponse(422, QStringLiteral("ids (texts) and scope are required"));
    const std::string scope = (*body)["scope"].get<std::string>();
    if (scope != "today" && scope != "list")
        return errorResponse(422, QStringLiteral("scope must be today or list"));
    const char *field = scope == "today" ? "today_sort_order" : "sort_order";
    std::vector<Doc> tasks;
    for (const Doc &id : (*body)["ids"]) {
        auto task = findTask(ctx.store, owner, qtext(id.get<std::string>()));
        if (!task)
            return errorResponse(404, QStringLiteral("task_not_found"));
        tasks.push_back(std::move(*task));
    }
    long long position = 1;
    for (Doc &task : tasks) {
        task[field] = position++;
        task["updated_at"] = nextStampText();
        taskTable().put(ctx.store, owner, idOf(task), task);
    }
    return jsonReply(200, Doc{{"updated", static_cast<long long>(tasks.size())}});
}

HttpResponse changeTag(RouteContext &ctx, const QString &owner)
{
    const auto body = jsonObjectBody(ctx);
    if (!body || !isText(*body, "from") || !body->contains("to") || !isTextOrNull(*body, "to"))
        return errorResponse(422, QStringLiteral("from (text) and to (text or null) are required"));
    const std::string from = (*body)["from"].get<std::string>();
    const Doc to = (*body)["to"];
    // A new name that another tag already has is refused; the tag's own name in other letters
    // is not another tag.
    if (to.is_string()) {
        const QString wanted = qtext(to).toLower();
        for (const Doc &task : allTasks(ctx.store, owner)) {
            for (const Doc &tag : task["tags"]) {
                if (tag.is_string() && tag != from && qtext(tag).toLower() == wanted)
                    return errorResponse(409, QStringLiteral("tag_exists"));
            }
        }
    }
    long long changed = 0;
    for (Doc task : allTasks(ctx.store, owner)) {
        Doc tags = Doc::array();
        bool touched = false;
        for (const Doc &tag : task["tags"]) {
            if (tag == from) {
                touched = true;
                if (to.is_string() && std::find(tags.begin(), tags.end(), to) == tags.end())
                    tags.push_back(to);
            } else if (std::find(tags.begin(), tags.end(), tag) == tags.end()) {
                tags.push_back(tag);
            }
        }
        if (!touched)
            continue;
        task["tags"] = tags;
        task["updated_at"] = nextStampText();
        taskTable().put(ctx.store, owner, idOf(task), task);
        ++changed;
    }
    return jsonReply(200, Doc{{"updated", changed}});
}

// A task goes with its subtasks, as the client's own fold of a deletion does.
HttpResponse deleteTask(RouteContext &ctx, const QString &owner)
{
    const QString id = ctx.param(QStringLiteral("id"));
    if (!findTask(ctx.store, owner, id))
        return errorResponse(404, QStringLiteral("task_not_found"));
    std::set<std::string> doomed{text(id)};
    const std::vector<Doc> tasks = allTasks(ctx.store, owner);
    for (bool grew = true; grew;) {
        grew = false;
        for (const Doc &task : tasks) {
            const Doc &parent = task["parent_id"];
            if (parent.is_string() && doomed.count(parent.get<std::string>()) && doomed.insert(task["id"].get<std::string>()).second)
                grew = true;
        }
    }
    for (const std::string &doomedID : doomed)
        taskTable().remove(ctx.store, owner, qtext(doomedID));
    return HttpResponse::empty(204);
}

const RouteRegistrar taskRoutes([](Router &router, Store &store) {
    taskTable().ensure(store);
    router.add("GET", QStringLiteral("/api/tasks"), forAccount<listTasks>());
    router.add("POST", QStringLiteral("/api/tasks"), forAccount<createTask>());
    // Literal paths first: "reorder" is not a task id.
    router.add("POST", QStringLiteral("/api/tasks/reorder"), forAccount<reorder>());
    router.add("PATCH", QStringLiteral("/api/tasks/{id}"), forAccount<patchTask>());
    router.add("DELETE", QStringLiteral("/api/tasks/{id}"), forAccount<deleteTask>());
    router.add("POST", QStringLiteral("/api/task-tags/change"), forAccount<changeTag>());
});

} // namespace

std::vector<Doc> allTasks(Store &store, const QString &owner)
{
    std::vector<Doc> tasks = taskTable().all(store, owner);
    for (Doc &task : tasks) {
        Doc full = newTask(QString::fromStdString(task.value("id", std::string())), kNoVersion);
        full.update(task);
        task = std::move(full);
    }
    return tasks;
}

std::optional<Doc> findTask(Store &store, const QString &owner, const QString &id)
{
    auto task = taskTable().get(store, owner, id);
    if (!task)
        return std::nullopt;
    Doc full = newTask(id, kNoVersion);
    full.update(*task);
    return full;
}

} // namespace ostrel::service
