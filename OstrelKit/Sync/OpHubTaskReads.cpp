// The cached task lists with the unsent changes in them: what the tasks page and the meeting pages
// read instead of the outbox.

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Sync/OpHub.h"

namespace ostrel {

namespace {

const QString kTaskListAll = QStringLiteral("all");

// A whole list of tasks, or none when the bytes are not one.
std::optional<std::vector<TaskOut>> decodeTaskList(const QByteArray &bytes)
{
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

std::vector<TaskOut> OpHub::allTasks()
{
    ReadCache *cache = readCache();
    if (!cache)
        return {};
    if (m_deferred.empty() && m_queue.empty())
        return cache->readList<TaskOut>(ReadCache::Kind::tasks, kTaskListAll).value_or(std::vector<TaskOut>{});
    // The memo holds the list as the service sent it; the fold needs the file's own bytes.
    const QByteArray bytes = cache->data(ReadCache::Kind::tasks, kTaskListAll).value_or(QByteArrayLiteral("[]"));
    return decodeTaskList(foldPending(bytes, ReadCache::Kind::tasks, kTaskListAll)).value_or(std::vector<TaskOut>{});
}

std::vector<TaskOut> OpHub::todayTasks()
{
    ReadCache *cache = readCache();
    if (!cache)
        return {};
    const QString today = QStringLiteral("today");
    const QByteArray bytes = cache->data(ReadCache::Kind::tasks, today).value_or(QByteArrayLiteral("[]"));
    return decodeTaskList(foldPending(bytes, ReadCache::Kind::tasks, today)).value_or(std::vector<TaskOut>{});
}

std::vector<TaskOut> OpHub::meetingTasks(const QString &meetingID)
{
    ReadCache *cache = readCache();
    if (!cache)
        return {};
    const QString id = QStringLiteral("meeting-") + meetingID;
    QByteArray bytes = cache->data(ReadCache::Kind::tasks, id).value_or(QByteArrayLiteral("[]"));
    // A damaged file would make the fold start from garbage; start from nothing instead.
    if (!decodeTaskList(bytes))
        bytes = QByteArrayLiteral("[]");
    return decodeTaskList(foldPending(bytes, ReadCache::Kind::tasks, id)).value_or(std::vector<TaskOut>{});
}

std::vector<TaskOut> OpHub::tasks(const QSet<QString> &forMeeting)
{
    const QSet<QString> unsent = pendingTaskCreateIDs();
    std::vector<TaskOut> result;
    if (unsent.isEmpty())
        return result;
    for (const QString &meetingID : forMeeting) {
        for (TaskOut &task : meetingTasks(meetingID)) {
            if (unsent.contains(task.id))
                result.push_back(std::move(task));
        }
    }
    return result;
}

} // namespace ostrel
