/*
 * Serves the task lists of an account: reading them with their open-task counts, and creating,
 * changing and deleting them. Each list is a JSON document in the table task_lists, keyed by its
 * number as text. Reads go through taskListsOf, which first makes the system lists the account
 * lacks, then works out the counts and sorts copies of the records. The handlers write the stored
 * documents directly and pass their answers through publicList. The functions after the unnamed
 * namespace give other route families the same lists, so a task can be checked against a list or
 * filed into one by name.
 */
#include "routes/TaskTables.h"

#include <QtCore/QHash>

namespace ostrel::service {

const DocumentTable taskListTable_{QStringLiteral("task_lists")};
const DocumentTable &taskListTable() { return taskListTable_; }

namespace {

long long nextListId(Store &store)
{
    return nextTaskListId(store);
}

// The record of an ordinary list: a null system_key marks it as such, and ensureSystemLists sets
// the key afterwards for its own. The stored open_count stays at 0, since taskListsOf puts the
// real count into its copies.
Doc newList(long long id, const Doc &name, const Doc &icon, const Doc &color, long long sortOrder)
{
    Doc list;
    list["id"] = id;
    list["name"] = name;
    list["icon"] = icon;
    list["color"] = color;
    list["sort_order"] = sortOrder;
    list["system_key"] = nullptr;
    list["open_count"] = 0;
    return list;
}

// The lists the service keeps itself: the Inbox, and the list that collects what meetings hand out.
struct SystemList {
    const char *key;
    const char *name;
    const char *icon;
    long long sortOrder;
};
constexpr SystemList kSystemLists[] = {{"inbox", "Inbox", "tray", 0}, {"from_meetings", "From meetings", "waveform", 1}};

// Reads the table itself and not taskListsOf, which calls ensureSystemLists and would lead back
// here without end.
bool hasSystemList(Store &store, const QString &owner, const char *key)
{
    for (const Doc &list : taskListTable().all(store, owner)) {
        if (list.value("system_key", Doc()) == key)
            return true;
    }
    return false;
}

// A system_key that is missing, null or empty text means an ordinary list.
bool isSystemList(const Doc &list)
{
    const Doc key = list.value("system_key", Doc());
    return key.is_string() && !key.get<std::string>().empty();
}

// Made on first use, each one once: two first reads at once make one of each (the check is
// repeated under the write lock), and an account made before a list existed gets it then.
void ensureSystemLists(Store &store, const QString &owner)
{
    const auto missing = [&] {
        for (const SystemList &system : kSystemLists)
            if (!hasSystemList(store, owner, system.key))
                return true;
        return false;
    };
    // The check outside the transaction spares ordinary reads the write lock once both lists
    // exist.
    if (!missing())
        return;
    store.writeTransaction([&] {
        for (const SystemList &system : kSystemLists) {
            // Each list is checked by itself: an account that has only "inbox" keeps it and gains
            // just "from_meetings".
            if (hasSystemList(store, owner, system.key))
                continue;
            Doc list = newList(nextListId(store), system.name, system.icon, nullptr, system.sortOrder);
            list["system_key"] = system.key;
            taskListTable().put(store, owner, QString::number(list["id"].get<long long>()), list);
        }
    });
}

// What a client sees of a stored list: the client key is the service's own book-keeping.
Doc publicList(Doc list)
{
    list.erase("client_key");
    return list;
}

HttpResponse listLists(RouteContext &ctx, const QString &owner)
{
    Doc out = Doc::array();
    for (Doc &list : taskListsOf(ctx.store, owner))
        out.push_back(std::move(list));
    return jsonReply(200, out);
}

HttpResponse createList(RouteContext &ctx, const QString &owner)
{
    const auto body = jsonObjectBody(ctx);
    // A key left out reads as null, so only the name is required; a blank one gets its own answer
    // below.
    if (!body || !isText(*body, "name") || !isTextOrNull(*body, "icon") || !isTextOrNull(*body, "color")
        || !isTextOrNull(*body, "client_key"))
        return unprocessable(QStringLiteral("invalid_task_list"));
    const std::string name = (*body)["name"].get<std::string>();
    if (qtext(name).trimmed().isEmpty())
        return unprocessable(QStringLiteral("name_required"));
    // This call also makes the system lists, so they are already counted when the new list's place
    // is worked out.
    const std::vector<Doc> existing = taskListsOf(ctx.store, owner);
    // A create that is sent again (the first answer was lost) returns the list it made.
    const Doc &clientKey = (*body)["client_key"];
    if (clientKey.is_string()) {
        // Searches the stored records, because taskListsOf has already dropped client_key from
        // `existing`. Without a client key, a repeated create makes a second list.
        for (const Doc &list : taskListTable().all(ctx.store, owner)) {
            if (list.value("client_key", Doc()) == clientKey)
                return jsonReply(200, publicList(list));
        }
    }
    // One past the highest order in use: with only the system lists at 0 and 1, the first list of
    // the person's own gets 2.
    long long sortOrder = 0;
    for (const Doc &list : existing)
        sortOrder = std::max(sortOrder, list["sort_order"].get<long long>() + 1);
    const Doc &icon = (*body)["icon"];
    Doc list = newList(nextListId(ctx.store), name, icon.is_null() ? Doc("list") : icon, (*body)["color"], sortOrder);
    if (clientKey.is_string())
        list["client_key"] = clientKey;
    taskListTable().put(ctx.store, owner, QString::number(list["id"].get<long long>()), list);
    return jsonReply(201, publicList(list));
}

// The caller's list named by the path, or nullopt (another account's list is not found either).
std::optional<long long> ownList(const RouteContext &ctx, const QString &owner)
{
    const auto id = numberParam(ctx);
    // An id that is not a number and an id the account does not have look the same to the caller:
    // both end as 404.
    if (!id || !taskListExists(ctx.store, owner, *id))
        return std::nullopt;
    return id;
}

HttpResponse listNotFound()
{
    return notFound(QStringLiteral("task_list_not_found"));
}

HttpResponse patchList(RouteContext &ctx, const QString &owner)
{
    const auto id = ownList(ctx, owner);
    if (!id)
        return listNotFound();
    const auto body = jsonObjectBody(ctx);
    if (!body)
        return unprocessable(QStringLiteral("invalid_task_list"));
    // Dereferenced without a check because ownList has just found this record.
    Doc list = *taskListTable().get(ctx.store, owner, QString::number(*id));
    // Fields are checked as they are copied into `list`, and the record is stored only after the
    // loop, so one bad field leaves the stored list as it was. Since system_key is not accepted, a
    // renamed Inbox is still recognised as the Inbox.
    for (const auto &[key, value] : body->items()) {
        if (key == "name") {
            if (!value.is_string() || qtext(value).trimmed().isEmpty())
                return unprocessable(QStringLiteral("name_required"));
        } else if (key == "icon" || key == "color") {
            if (!value.is_string() && !value.is_null())
                return unprocessable(QStringLiteral("invalid_task_list"));
        } else if (key == "sort_order") {
            if (!value.is_number_integer())
                return unprocessable(QStringLiteral("invalid_task_list"));
        } else {
            continue;   // fields the service does not let a client change
        }
        list[key] = value;
    }
    taskListTable().put(ctx.store, owner, QString::number(*id), list);
    return jsonReply(200, publicList(list));
}

HttpResponse deleteList(RouteContext &ctx, const QString &owner)
{
    const auto id = ownList(ctx, owner);
    if (!id)
        return listNotFound();
    // Refused before any task is removed. If a system list were deleted, the next read would make
    // it again, empty and under a new id.
    if (isSystemList(*taskListTable().get(ctx.store, owner, QString::number(*id))))
        return errorResponse(409, QStringLiteral("system_list"));
    // The list's tasks go with it, as the client's confirmation says and its outbox fold shows.
    for (const Doc &task : allTasks(ctx.store, owner)) {
        if (task.value("list_id", 0LL) == *id)
            taskTable().remove(ctx.store, owner, qtext(task["id"]));
    }
    taskListTable().remove(ctx.store, owner, QString::number(*id));
    return HttpResponse::empty(204);
}

const RouteRegistrar taskListRoutes([](Router &router, Store &store) {
    store.ensureSchema(QStringLiteral("CREATE TABLE IF NOT EXISTS task_list_ids (id INTEGER PRIMARY KEY AUTOINCREMENT)"));
    taskListTable().ensure(store);
    // The index below is built on the tasks table, so that table has to exist first, whichever
    // family registers earlier.
    taskTable().ensure(store);
    // Uses the same two constants as the count in taskListsOf; the two must stay alike for the
    // index to serve that query.
    store.ensureSchema(QStringLiteral("CREATE INDEX IF NOT EXISTS tasks_by_list ON tasks (owner, %1, %2)")
                           .arg(QLatin1String(kTaskListKey), QLatin1String(kTaskDoneKey)));
    router.add("GET", QStringLiteral("/api/task-lists"), forAccount<listLists>());
    router.add("POST", QStringLiteral("/api/task-lists"), forAccount<createList>());
    router.add("PATCH", QStringLiteral("/api/task-lists/{id}"), forAccount<patchList>());
    router.add("DELETE", QStringLiteral("/api/task-lists/{id}"), forAccount<deleteList>());
});

} // namespace

// List ids are integers, unique across accounts, handed out by one counter.
long long nextTaskListId(Store &store)
{
    // AUTOINCREMENT does not hand out the number of a deleted row again, so an old id held by a
    // client cannot come to mean a newer list. The id is read back on the connection that inserted
    // it, before any other insert.
    store.exec(QStringLiteral("INSERT INTO task_list_ids DEFAULT VALUES"));
    QSqlQuery q = store.exec(QStringLiteral("SELECT last_insert_rowid()"));
    q.next();
    return q.value(0).toLongLong();
}

std::vector<Doc> taskListsOf(Store &store, const QString &owner)
{
    ensureSystemLists(store, owner);
    std::vector<Doc> lists = taskListTable().all(store, owner);
    // Counted from the index of tasks by list, not from every task's document.
    QHash<long long, long long> openByList;
    // Gives one row for each list that has open tasks; a list without a row falls back to 0 below.
    QSqlQuery open = store.exec(QStringLiteral("SELECT %1, COUNT(*) FROM tasks WHERE owner = ? AND %2 = 0 GROUP BY 1")
                                    .arg(QLatin1String(kTaskListKey), QLatin1String(kTaskDoneKey)),
                                {owner});
    while (open.next())
        openByList.insert(open.value(0).toLongLong(), open.value(1).toLongLong());
    for (Doc &list : lists) {
        list["open_count"] = openByList.value(list["id"].get<long long>(), 0);
        list = publicList(std::move(list));
    }
    // Stable, so lists with the same sort_order stay in creation order.
    std::stable_sort(lists.begin(), lists.end(), [](const Doc &a, const Doc &b) {
        return a["sort_order"].get<long long>() < b["sort_order"].get<long long>();
    });
    return lists;
}

// Not a pure read: for an account without its system lists it creates them.
bool taskListExists(Store &store, const QString &owner, long long listId)
{
    ensureSystemLists(store, owner);
    return taskListTable().get(store, owner, QString::number(listId)).has_value();
}

// Finds a list by name or makes it. Case and outer spaces are ignored, so " errands " finds
// "Errands"; of several matches the first in list order wins. With no match, the trimmed name is
// stored after the last list: orders 0, 1 and 4 give 5.
long long listNamed(Store &store, const QString &owner, const QString &name)
{
    const QString wanted = name.trimmed();
    long long sortOrder = 0;
    for (const Doc &list : taskListsOf(store, owner)) {
        if (qtext(list["name"]).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return list["id"].get<long long>();
        sortOrder = std::max(sortOrder, list["sort_order"].get<long long>() + 1);
    }
    Doc list = newList(nextListId(store), text(wanted), Doc("list"), Doc(), sortOrder);
    taskListTable().put(store, owner, QString::number(list["id"].get<long long>()), list);
    return list["id"].get<long long>();
}

// Goes by system_key and not by name, so renaming the Inbox does not matter.
long long inboxListId(Store &store, const QString &owner)
{
    for (const Doc &list : taskListsOf(store, owner)) {
        if (list.value("system_key", Doc()) == "inbox")
            return list["id"].get<long long>();
    }
    // No list has the id 0, as the counter starts at 1; it is also the list_id a new task record
    // starts with.
    return 0;
}

} // namespace ostrel::service
