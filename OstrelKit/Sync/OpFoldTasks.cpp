// The fold of task and task-list ops over cached task lists and the list of task lists.

#include "OstrelKit/Sync/OpFold.h"

#include "OstrelKit/Models/TaskTagRenaming.h"
#include "OstrelKit/Sync/OpFoldMembers.h"

#include <algorithm>
#include <limits>
#include <map>

namespace ostrel::OpFold {

namespace {

// Nothing for a missing member, a null, a string or a fraction such as 2.0, so callers choose
// their own fallback and a wrongly typed member never throws.
std::optional<std::int64_t> integerMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<std::int64_t>();
}

std::optional<bool> boolMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

// An empty array passes, since all_of holds over no elements; one number or null among the strings
// fails the whole array.
bool isStringArray(const Json &value)
{
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json &v) { return v.is_string(); });
}

// Tells numeric task-list keys from named ones: "12" gives 12, while "today", "all" and
// "meeting-4" give nothing.
std::optional<std::int64_t> keyAsInteger(const QString &key)
{
    bool ok = false;
    const qlonglong n = key.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace

// Hands over the members of a new task's row one at a time, so a caller can build the row in its
// own form; applyTaskFields collects them into a Json object. Members up to updated_at are put in
// every case, with a default where the fields lack a usable value. The optional ones are left out
// when missing or null, so the row never carries them as null.
void forEachCreatedTaskMember(const Json &fields, const QString &id,
                              const std::function<void(const char *key, const Json &value)> &put)
{
    put("id", str(id));
    put("list_id", integerMember(fields, "list_id").value_or(0));
    put("title", stringMember(fields, "title").value_or(std::string()));
    put("detail_md", "");
    put("done", false);
    put("priority", integerMember(fields, "priority").value_or(0));
    const auto tags = fields.find("tags");
    // Tags are taken whole or not at all: a list with one element that is no string becomes an
    // empty array.
    put("tags", tags != fields.end() && isStringArray(*tags) ? *tags : Json::array());
    put("sort_order", 0);
    put("today_sort_order", 0);
    put("created_at", stringMember(fields, "created_at").value_or(nowStamp()));
    put("updated_at", stringMember(fields, "updated_at").value_or(nowStamp()));
    for (const char *key : {"due_at", "defer_until", "parent_id", "recurrence", "meeting_id", "meeting_title"}) {
        const auto it = fields.find(key);
        if (it != fields.end() && !it->is_null())
            put(key, *it);
    }
}

Json applyTaskFields(const Json &fields, const QString &id)
{
    Json row = Json::object();
    forEachCreatedTaskMember(fields, id, [&](const char *key, const Json &value) { row[key] = value; });
    return row;
}

// A defer date that parses decides alone, and the due date is not looked at. A task due yesterday
// but deferred to next week is therefore not for today, while one deferred until this morning is,
// whatever its due date. With no readable date of either sort the answer is false.
bool isDueByToday(const Json &fields)
{
    // The bound is exclusive: a date at the very start of tomorrow is no longer today's.
    const QDateTime tomorrow = startOfTomorrow();
    const auto deferIt = fields.find("defer_until");
    if (deferIt != fields.end()) {
        if (const auto defer = parseDate(*deferIt))
            return *defer < tomorrow;
    }
    const auto dueIt = fields.find("due_at");
    if (dueIt != fields.end()) {
        if (const auto due = parseDate(*dueIt))
            return *due < tomorrow;
    }
    return false;
}

Json taskListRow(std::int64_t id, const QString &name, const QString &icon, const std::optional<QString> &color)
{
    Json row = Json::object();
    row["id"] = id;
    row["name"] = str(name);
    row["icon"] = str(icon);
    // The color is written as an explicit null when there is none, so the member is present in
    // every new row.
    row["color"] = color ? Json(str(*color)) : Json(nullptr);
    // The largest integer keeps the new list behind the others when rows are ordered by this
    // member.
    row["sort_order"] = std::numeric_limits<std::int64_t>::max();
    row["system_key"] = nullptr;
    row["open_count"] = 0;
    return row;
}

// Changes the open count of one list's row in the cached list of task lists. It returns true once
// the row is found, even if the clamp leaves the number as it was, and false when there is no list
// id, no matching row or the value is not a list of objects.
bool adjustOpenCount(std::optional<std::int64_t> listID, std::int64_t delta, Json &value)
{
    if (!listID || !isListOfObjects(value))
        return false;
    for (Json &row : value) {
        const auto id = integerMember(row, "id");
        if (id && *id == *listID) {
            const std::int64_t sum = integerMember(row, "open_count").value_or(0) + delta;
            // A count never goes below zero: 0 with a delta of -1 stays 0, and a missing count
            // with a delta of 1 becomes 1.
            row["open_count"] = sum < 1 ? 0 : sum;
            return true;
        }
    }
    return false;
}

// Searches the cached task lists in the order the store gives their keys and returns a copy of the
// first row with this id. A task can sit in several lists, such as "all" and its own, and later
// copies are not compared. Each call may read and parse every cached list.
std::optional<Json> cachedTask(const QString &id, const OpFoldStore &store)
{
    const QString tasks = QString::fromLatin1(kTasks);
    for (const QString &key : store.entryIDs(tasks)) {
        const auto bytes = store.entryData(tasks, key);
        if (!bytes)
            continue;
        // With exceptions turned off, broken JSON gives a discarded value instead of a throw, so
        // one damaged entry does not end the search.
        const Json rows = Json::parse(bytes->constData(), bytes->constData() + bytes->size(), nullptr, false);
        if (!isListOfObjects(rows))
            continue;
        if (const auto index = rowIndex(id, rows))
            return rows[*index];
    }
    return std::nullopt;
}

// Works out which lists gain or lose an open task by comparing the change with the task's cached
// row. The store must still hold the row from before the change: if it already says done, marking
// the task done looks like no change and the count stays too high. A task found in no cached list,
// or one without a list id, changes nothing.
bool adjustOpenCounts(const QString &taskID, const Json &change, Json &value, const OpFoldStore &store)
{
    const auto task = cachedTask(taskID, store);
    if (!task)
        return false;
    const auto oldList = integerMember(*task, "list_id");
    if (!oldList)
        return false;
    const bool wasDone = boolMember(*task, "done").value_or(false);
    // Comparing the optional with true treats a missing "deleted" as false. Deleting a finished
    // task leaves the counts alone, as it was not counted as open.
    if (boolMember(change, "deleted") == true)
        return !wasDone && adjustOpenCount(oldList, -1, value);
    const auto doneChange = boolMember(change, "done");
    // A patch that does not mention "done" keeps the cached state, so a plain move carries the
    // task's open or done state along.
    const bool doneAfter = doneChange ? *doneChange : wasDone;
    const std::int64_t listAfter = integerMember(change, "list_id").value_or(*oldList);
    bool changed = false;
    if (listAfter == *oldList) {
        if (doneAfter != wasDone)
            changed = adjustOpenCount(oldList, doneAfter ? -1 : 1, value);
    } else {
        // The two lists are settled separately. An open task moved from list 3 to list 5 takes one
        // from 3 and adds one to 5; if the same patch also marks it done, only 3 changes. The call
        // stands before "|| changed" so that it runs even when changed is already true.
        if (!wasDone)
            changed = adjustOpenCount(oldList, -1, value) || changed;
        if (!doneAfter)
            changed = adjustOpenCount(listAfter, 1, value) || changed;
    }
    return changed;
}

// Decides whether a new task shows in the cached list under this key. One task can belong to
// several: list_id 7 with meeting_id "m1" matches "all", "7" and "meeting-m1", and also "today" if
// its dates say so.
bool createdTaskBelongs(const Json &fields, const QString &key)
{
    const auto list = integerMember(fields, "list_id");
    const auto meeting = stringMember(fields, "meeting_id");
    return key == QLatin1String("all") || (list && QString::number(*list) == key)
           || (meeting && QStringLiteral("meeting-") + QString::fromStdString(*meeting) == key)
           || (key == QLatin1String("today") && isDueByToday(fields));
}

// Without an insert_after member the new task goes to the front.
Placement createdTaskPlacement(const Json &fields)
{
    const auto after = stringMember(fields, "insert_after");
    return after ? Placement::after(QString::fromStdString(*after)) : Placement::front();
}

// True only when the patch names a list and the key is another list's number: list_id 5 leaves "3"
// but not "5". Named keys such as "all" do not parse as numbers, so moving a task between lists
// does not drop it from them.
bool patchedTaskLeavesList(const Json &fields, const QString &key)
{
    const auto list = integerMember(fields, "list_id");
    const auto keyList = keyAsInteger(key);
    return list && keyList && *list != *keyList;
}

namespace detail {

// Applies one op to one cached value in place and returns whether it changed. The kind decides
// what value holds: rows of tasks under the key id, or the rows of the task lists, where task ops
// touch only the open counts. Other kinds and ops are left alone with false.
bool foldTasks(const SyncOp &op, const QString &kind, const QString &id, Json &value, bool local, const OpFoldStore &store)
{
    const bool isTasks = kind == QLatin1String(kTasks);
    const bool isTaskLists = kind == QLatin1String(kTaskLists);
    if (!isTasks && !isTaskLists)
        return false;

    if (const auto *c = op.as<SyncOp::TaskCreate>()) {
        const Json fields = fieldsObject(c->fields);
        if (isTaskLists)
            return adjustOpenCount(integerMember(fields, "list_id"), 1, value);
        if (!createdTaskBelongs(fields, id))
            return false;
        return insertRow(applyTaskFields(fields, c->id), value, createdTaskPlacement(fields));
    }
    if (const auto *c = op.as<SyncOp::TaskPatch>()) {
        const Json fields = fieldsObject(c->fields);
        if (isTaskLists)
            return adjustOpenCounts(c->id, fields, value, store);
        const Json taskID = str(c->id);
        // The row is patched first and then removed if it no longer belongs under this key; either
        // step alone counts as a change.
        bool changed = patchRow(taskID, value, fields, local);
        if (patchedTaskLeavesList(fields, id))
            changed = removeRows(taskID, value, false) || changed;
        if (id == QLatin1String("today")) {
            const auto defer = fields.find("defer_until");
            if (defer != fields.end()) {
                // Only a new defer date of tomorrow or later takes the row out of "today". A patch
                // without a readable defer date leaves it there.
                if (const auto when = parseDate(*defer); when && *when >= startOfTomorrow())
                    changed = removeRows(taskID, value, true) || changed;
            }
        }
        return changed;
    }
    if (const auto *c = op.as<SyncOp::TaskDelete>()) {
        if (isTaskLists)
            return adjustOpenCounts(c->id, Json{{"deleted", true}}, value, store);
        return removeRows(Json(str(c->id)), value, true);
    }
    if (const auto *c = op.as<SyncOp::TaskTagChange>()) {
        if (!isTasks || !isListOfObjects(value))
            return false;
        const std::string from = str(c->from);
        const std::optional<std::string> to = c->to ? std::optional(str(*c->to)) : std::nullopt;
        bool changed = false;
        for (Json &row : value) {
            const auto tags = row.find("tags");
            if (tags == row.end() || !isStringArray(*tags))
                continue;
            // Rows without the old tag are skipped, so changed stays false when no row carries it.
            if (std::find(tags->begin(), tags->end(), Json(from)) == tags->end())
                continue;
            *tags = renamedTags(from, to, tags->get<std::vector<std::string>>());
            changed = true;
        }
        return changed;
    }
    // Reorders only the rows the op names, within the slots they already occupy. For ids [C, A]
    // over rows [A, B, C], C gets position 1 and A gets 2, slots 0 and 2 are refilled in that
    // order, and the result is [C, B, A] with B untouched.
    if (const auto *c = op.as<SyncOp::TaskReorder>()) {
        if (!isTasks || !isListOfObjects(value))
            return false;
        const char *member = c->today ? "today_sort_order" : "sort_order";
        std::map<std::string, std::int64_t> positions;
        // Positions start at 1, and an id listed twice keeps its last one.
        for (qsizetype i = 0; i < c->ids.size(); ++i)
            positions[str(c->ids[i])] = i + 1;
        auto positionOf = [&](const Json &row) -> std::optional<std::int64_t> {
            const auto rid = stringMember(row, "id");
            if (!rid)
                return std::nullopt;
            const auto it = positions.find(*rid);
            return it == positions.end() ? std::nullopt : std::optional(it->second);
        };
        bool changed = false;
        std::vector<std::size_t> rowSlots;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const auto position = positionOf(value[i]);
            if (!position)
                continue;
            rowSlots.push_back(i);
            // A missing or non-integer member compares unequal to any position, so it is filled in
            // and counts as a change.
            if (integerMember(value[i], member) != position) {
                value[i][member] = *position;
                changed = true;
            }
        }
        std::vector<Json> rows;
        // The rows are copied out before any slot is refilled; writing straight into value would
        // overwrite rows still to be moved.
        for (std::size_t rowSlot : rowSlots)
            rows.push_back(value[rowSlot]);
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const Json &a, const Json &b) { return positionOf(a).value_or(0) < positionOf(b).value_or(0); });
        for (std::size_t i = 0; i < rowSlots.size(); ++i) {
            // The ids must be compared before the move below empties rows[i]. This catches rows
            // that trade places although their stored positions were already right.
            if (stringMember(value[rowSlots[i]], "id") != stringMember(rows[i], "id"))
                changed = true;
            value[rowSlots[i]] = std::move(rows[i]);
        }
        return changed;
    }
    if (const auto *c = op.as<SyncOp::TaskListCreate>()) {
        if (!isTaskLists)
            return false;
        // The row carries the op's temporary id until something replaces it.
        return insertRow(taskListRow(c->tempID, c->name, c->icon, c->color), value, Placement::end());
    }
    if (const auto *c = op.as<SyncOp::TaskListPatch>()) {
        if (!isTaskLists)
            return false;
        return patchRow(Json(c->id), value, fieldsObject(c->fields), false);
    }
    if (const auto *c = op.as<SyncOp::TaskListDelete>()) {
        if (isTaskLists)
            return removeRows(Json(c->id), value, false);
        // For cached tasks, deleting a list takes out the rows that belong to it, whichever key
        // they are cached under.
        return removeRowsInList(c->id, value);
    }
    return false;
}

} // namespace detail
} // namespace ostrel::OpFold
