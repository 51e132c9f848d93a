/*
 * Builds tasks that are shown ahead of confirmation and merges them with lists read from the
 * service. `placeholder` assembles creation fields as JSON and decodes them like a wire record,
 * and `mergingPending` weaves pending tasks back in beside their old neighbours. The logbook
 * functions hand paging of completed tasks to `ListPages`, supplying the done test, done key and
 * id it works with.
 */
#include "OstrelKit/Tasks/TaskDraft.h"

#include "OstrelKit/Models/WireRead.h"
#include "OstrelKit/Navigation/ListPages.h"
#include "OstrelKit/Sync/OpFold.h"

#include <QtCore/QHash>

#include "OstrelKit/Base/Json.h"

namespace ostrel {

namespace TaskDraft {

QString internetTimestamp(Date date)
{
    // `Qt::ISODate` leaves out milliseconds, and the UTC conversion makes the text end in "Z".
    return date.toQDateTime().toUTC().toString(Qt::ISODate);
}

TaskOut placeholder(const QString &id, const TaskOut &after, std::optional<Date> dueAt, std::optional<Date> deferUntil, Date now)
{
    nlohmann::ordered_json fields;
    fields["title"] = "";
    fields["list_id"] = after.listID;
    // Parent and dates are left out when unset rather than written as null.
    if (after.parentID)
        fields["parent_id"] = after.parentID->toStdString();
    if (dueAt)
        fields["due_at"] = internetTimestamp(*dueAt).toStdString();
    if (deferUntil)
        fields["defer_until"] = internetTimestamp(*deferUntil).toStdString();
    // Stamped with `now` so the record does not depend on when the builder reads the clock.
    fields["created_at"] = fields["updated_at"] = internetTimestamp(now).toStdString();
    const std::string json = OpFold::applyTaskFields(fields, id).dump();
    return decodeWire<TaskOut>(QByteArray::fromStdString(json));
}

std::vector<TaskOut> mergingPending(std::vector<TaskOut> read, const std::vector<TaskOut> &previous, const QSet<QString> &pendingIDs)
{
    if (pendingIDs.isEmpty())
        return read;
    // Pending tasks land in runs before the first read task or after one of them; a run is
    // filled at its own insertion point, which a later sight of its read task resets to the run's front.
    QHash<QString, std::size_t> readIndex;
    // Walked from the end so that an earlier task overwrites a later one of the same id.
    for (std::size_t i = read.size(); i-- > 0;)
        readIndex[read[i].id] = i;  // the first occurrence wins
    // `runs[0]` goes before the first read task and `runs[i + 1]` after `read[i]`. With read A, B,
    // previous P, A, Q, R, B and P, Q, R pending, the runs are [P], [Q, R] and [], giving P, A, Q,
    // R, B.
    std::vector<std::vector<TaskOut>> runs(read.size() + 1);
    std::size_t run = 0, point = 0;
    bool inserted = false;
    // A previous task that is neither read nor pending is dropped and does not move the insertion
    // point, so a pending task behind it follows the last read task seen.
    for (const TaskOut &t : previous) {
        // Tested before the pending set: a pending task the service already returned is taken from
        // `read` and not added twice.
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
    // Runs one step past the last read task, because the final run sits behind it.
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
    // Only the first task with the id is edited; an unknown id returns the list as it came.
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
    // Whether more exist is judged from this page being full against `pageSize`, not from a total.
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
