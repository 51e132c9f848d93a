#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"
#include "OstrelKit/Server/CachedRead.h"
#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"
#include "OstrelKit/Server/ResponseDecoding.h"

#include <QtCore/QDateTime>

#include <cmath>

namespace ostrel {

namespace {

QString taskPath(const QString &id)
{
    return QStringLiteral("/api/tasks/") + ServerClient::pathSegment(id);
}

// The create body writes whole seconds in UTC ("2025-03-01T14:00:00Z"), unlike other writes.
nlohmann::ordered_json wholeSecondDate(const std::optional<Date> &date)
{
    if (!date)
        return nullptr;
    const qint64 seconds = qint64(std::floor(date->unixSeconds()));
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate).toStdString();
}

} // namespace

TaskOut ServerClient::decodeTask(const QByteArray &body, std::source_location where)
{
    TaskOut task = decodeResponse<TaskOut>(body, nullptr, where);
    const JsonDocument document(body);
    const JsonNode root = document.root();
    if (!root.isObject())
        return task;
    const JsonNode changes = root["work_session_changes"];
    if (!changes.isArray())
        return task;
    bool allObjects = true;
    changes.forEach([&](const JsonNode &element) { allObjects = allObjects && element.isObject(); });
    if (!allObjects)
        return task;
    // The sessions are read with the work-session decoder, which reads their dates its own way.
    const nlohmann::ordered_json whole = nlohmann::ordered_json::parse(body.constData(), body.constData() + body.size());
    task.workSessionChanges = decodeWorkSessions(QByteArray::fromStdString(whole.at("work_session_changes").dump()));
    return task;
}

void ServerClient::ensureTaskReadCurrent(const std::optional<QString> &scope, std::int64_t generation,
                                         std::int64_t revision)
{
    const auto &neighbours = server::ServerNeighbours::current();
    const std::optional<QString> now = neighbours.workPlanning ? neighbours.workPlanning->currentScope() : std::nullopt;
    if (now != scope)
        throw CancelledError();
    const std::int64_t generationNow = neighbours.opHub ? neighbours.opHub->generation() : 0;
    const std::int64_t revisionNow = neighbours.opHub ? neighbours.opHub->mutationRevision() : 0;
    if (generationNow != generation || revisionNow != revision)
        throw CancelledError();
}

QCoro::Task<TaskOut> ServerClient::createTask(QString title, std::int64_t listID, std::optional<Date> dueAt,
                                              std::optional<Date> deferUntil, std::optional<QString> parentID,
                                              std::optional<std::int64_t> priority, std::optional<QString> recurrence,
                                              std::optional<QStringList> tags, std::optional<QString> id,
                                              std::optional<QString> insertAfter, std::optional<QString> meetingID) const
{
    const ServerClient self = *this;
    nlohmann::ordered_json body;
    body["title"] = title.toStdString();
    body["list_id"] = listID;
    body["due_at"] = wholeSecondDate(dueAt);
    body["defer_until"] = wholeSecondDate(deferUntil);
    body["parent_id"] = parentID ? nlohmann::ordered_json(parentID->toStdString()) : nlohmann::ordered_json();
    if (priority)
        body["priority"] = *priority;
    if (recurrence)
        body["recurrence"] = recurrence->toStdString();
    if (tags && !tags->isEmpty()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QString &tag : *tags)
            list.push_back(tag.toStdString());
        body["tags"] = std::move(list);
    }
    if (id)
        body["id"] = id->toStdString();
    if (meetingID)
        body["meeting_id"] = meetingID->toStdString();
    if (insertAfter)
        body["insert_after"] = insertAfter->toStdString();
    ServerRequest request = co_await self.jsonRequest(QStringLiteral("/api/tasks"), "POST", std::move(body));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeTask(reply.body);
}

QCoro::Task<TaskOut> ServerClient::patchTask(QString id, nlohmann::ordered_json fields,
                                             std::optional<QString> baseVersion) const
{
    const ServerClient self = *this;
    if (baseVersion)
        fields["base_updated_at"] = baseVersion->toStdString();
    ServerRequest request = co_await self.jsonRequest(taskPath(id), "PATCH", std::move(fields));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeTask(reply.body);
}

QCoro::Task<> ServerClient::deleteTask(QString id) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(taskPath(id));
    request.setMethod("DELETE");
    co_await self.sendExpectingNoBody(std::move(request));
}

QCoro::Task<> ServerClient::reorderTasks(QStringList ids, bool today) const
{
    const ServerClient self = *this;
    if (ids.isEmpty())
        co_return;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString &id : ids)
        list.push_back(id.toStdString());
    nlohmann::ordered_json body;
    body["ids"] = std::move(list);
    body["scope"] = today ? "today" : "list";
    ServerRequest request = co_await self.jsonRequest(QStringLiteral("/api/tasks/reorder"), "POST", std::move(body));
    co_await self.sendExpectingNoBody(std::move(request));
}

QCoro::Task<> ServerClient::changeTaskTag(QString from, std::optional<QString> to) const
{
    const ServerClient self = *this;
    nlohmann::ordered_json body;
    body["from"] = from.toStdString();
    body["to"] = to ? nlohmann::ordered_json(to->toStdString()) : nlohmann::ordered_json();
    ServerRequest request = co_await self.jsonRequest(QStringLiteral("/api/task-tags/change"), "POST", std::move(body));
    co_await self.sendExpectingNoBody(std::move(request));
}

} // namespace ostrel
