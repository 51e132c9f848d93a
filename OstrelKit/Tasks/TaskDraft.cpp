#include "OstrelKit/Tasks/TaskDraft.h"

#include "OstrelKit/Models/WireRead.h"
#include "OstrelKit/Navigation/ListPages.h"

#include <QtCore/QHash>

#include <nlohmann/json.hpp>

namespace ostrel {

namespace TaskDraft {

QString internetTimestamp(Date date)
{
    return date.toQDateTime().toUTC().toString(Qt::ISODate);
}

namespace {

// The cache form of a newly created task, built from its creation fields (wire keys).
nlohmann::ordered_json optimisticTask(const nlohmann::ordered_json &fields, const QString &id, Date now)
{
    const auto integer = [&](const char *key) {
        const auto it = fields.find(key);
        return it != fields.end() && it->is_number_integer() ? it->get<std::int64_t>() : std::int64_t(0);
    };
    const auto text = [&](const char *key, const std::string &fallback) {
        const auto it = fields.find(key);
        return it != fields.end() && it->is_string() ? it->get<std::string>() : fallback;
    };
    const std::string stamp = internetTimestamp(now).toStdString();
    nlohmann::ordered_json task;
    task["id"] = id.toStdString();
    task["list_id"] = integer("list_id");
    task["title"] = text("title", "");
    task["detail_md"] = "";
    task["done"] = false;
    task["priority"] = integer("priority");
    task["tags"] = nlohmann::ordered_json::array();
    if (const auto it = fields.find("tags"); it != fields.end() && it->is_array()) {
        for (const auto &tag : *it) {
            if (tag.is_string())
                task["tags"].push_back(tag);
        }
    }
    task["sort_order"] = 0;
    task["today_sort_order"] = 0;
    task["created_at"] = text("created_at", stamp);
    task["updated_at"] = text("updated_at", stamp);
    for (const char *key : {"due_at", "defer_until", "parent_id"}) {
        if (const auto it = fields.find(key); it != fields.end() && !it->is_null())
            task[key] = *it;
    }
    return task;
}

} // namespace

TaskOut placeholder(const QString &id, const TaskOut &after, std::optional<Date> dueAt, std::optional<Date> deferUntil, Date now)
{
    nlohmann::ordered_json fields;
    fields["title"] = "";
    fields["list_id"] = after.listID;
    if (after.parentID)
        fields["parent_id"] = after.parentID->toStdString();
    if (dueAt)
        fields["due_at"] = internetTimestamp(*dueAt).toStdString();
    if (deferUntil)
        fields["defer_until"] = internetTimestamp(*deferUntil).toStdString();
    const std::string json = optimisticTask(fields, id, now).dump();
    return decodeWire<TaskOut>(QByteArray::fromStdString(json));
}

std::vector<TaskOut> mergingPending(std::vector<TaskOut> read, const std::vector<TaskOut> &previous, const QSet<QString> &pendingIDs)
{
    if (pendingIDs.isEmpty())
        return read;
    // Pending tasks land in runs before the first read task or after one of them; a run is
    // filled at its own insertion point, which a later sight of its read task resets to the run's front.
    QHash<QString, std::size_t> readIndex;
    for (std::size_t i = read.size(); i-- > 0;)
        readIndex[read[i].id] = i;  // the first occurrence wins
    std::vector<std::vector<TaskOut>> runs(read.size() + 1);
    std::size_t run = 0, point = 0;
    bool inserted = false;
    for (const TaskOut &t : previous) {
        if (const auto it = readIndex.constFind(t.id); it != readIndex.cend()) {
            run = *it + 1;
            point = 0;
        } else if (pendingIDs.contains(t.id)) {
            auto &r = runs[run];
            r.insert(r.begin() + std::ptrdiff_t(std::min(point, r.size())), t);
            ++point;
            inserted = true;
        }
    }
    if (!inserted)
        return read;
    std::vector<TaskOut> result;
    result.reserve(read.size() + previous.size());
    for (std::size_t i = 0; i <= read.size(); ++i) {
        for (TaskOut &t : runs[i])
            result.push_back(std::move(t));
        if (i < read.size())
            result.push_back(std::move(read[i]));
    }
    return result;
}

} // namespace TaskDraft

namespace TaskDetailDisplay {

std::vector<TaskOut> applyingDetail(const QString &detail, const QString &taskID, std::vector<TaskOut> tasks)
{
    const auto it = std::find_if(tasks.begin(), tasks.end(), [&](const TaskOut &t) { return t.id == taskID; });
    if (it != tasks.end())
        it->detailMD = detail;
    return tasks;
}

} // namespace TaskDetailDisplay

namespace DoneLogbook {

namespace {
bool isDone(const TaskOut &t) { return t.done; }
QString doneKey(const TaskOut &t) { return t.doneAtRaw; }
QString taskID(const TaskOut &t) { return t.id; }
} // namespace

std::optional<std::pair<QString, QString>> nextCursor(const std::vector<TaskOut> &tasks)
{
    return ListPages::cursor(tasks, isDone, doneKey, taskID);
}

bool hasMore(const std::vector<TaskOut> &page)
{
    return ListPages::isFull(page, isDone, pageSize);
}

std::vector<TaskOut> appendingPage(const std::vector<TaskOut> &page, std::vector<TaskOut> loaded)
{
    return ListPages::merge(page, std::move(loaded), taskID);
}

std::vector<TaskOut> completedTasks(const std::vector<TaskOut> &tasks, const QSet<QString> &excluding)
{
    return ListPages::unseen(tasks, isDone, taskID, excluding);
}

} // namespace DoneLogbook

} // namespace ostrel
