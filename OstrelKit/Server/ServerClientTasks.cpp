#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/CachedRead.h"
#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"
#include "OstrelKit/Server/ResponseDecoding.h"
#include "OstrelKit/Server/TaskReadCoalescer.h"

#include <QtCore/QDateTime>

#include <cmath>

namespace ostrel {

namespace {

// The create body writes whole seconds in UTC ("2025-03-01T14:00:00Z"), unlike other writes.
nlohmann::ordered_json wholeSecondDate(const std::optional<Date> &date)
{
    if (!date)
        return nullptr;
    const qint64 seconds = qint64(std::floor(date->unixSeconds()));
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate).toStdString();
}

} // namespace

TaskOut ServerClient::decodeTask(const QByteArray &body, ostrel::SourceLocation where)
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

QCoro::Task<std::vector<TaskOut>> ServerClient::listTasks(std::optional<QString> listID, std::optional<QString> meetingID,
                                                          std::optional<QString> query,
                                                          std::optional<TaskCursor> doneBefore,
                                                          bool backgroundRefresh) const
{
    const ServerClient self = *this;
    const auto &neighbours = server::ServerNeighbours::current();
    const std::optional<QString> scope = neighbours.workPlanning ? neighbours.workPlanning->currentScope() : std::nullopt;
    const std::int64_t generation = neighbours.opHub ? neighbours.opHub->generation() : 0;
    const std::int64_t revision = neighbours.opHub ? neighbours.opHub->mutationRevision() : 0;

    const bool searching = query && !query->isEmpty();
    QueryItems items;
    if (listID)
        items.append({QStringLiteral("list_id"), *listID});
    if (meetingID)
        items.append({QStringLiteral("meeting_id"), *meetingID});
    if (searching)
        items.append({QStringLiteral("q"), *query});
    if (doneBefore) {
        items.append({QStringLiteral("done_before"), doneBefore->at});
        items.append({QStringLiteral("done_before_id"), doneBefore->id});
    }
    ServerRequest request = co_await self.authedRequest(APIRoutes::tasks, std::move(items));
    if (!request.url().isValid())
        throw ServerError::badURL().logged();
    const bool cached = !doneBefore && !searching;
    // A meeting wins over a list.
    const QString cacheID = meetingID ? QStringLiteral("meeting-") + *meetingID : listID ? *listID : QStringLiteral("all");
    const Session session = backgroundRefresh ? Session::waiting : Session::standard;

    // Sent under the token it is handed: a joined read must not be cancelled by its first reader.
    auto fetch = [request, scope, generation, revision, cached, cacheID, session, backgroundRefresh](
                     CancellationToken cancellation) -> QCoro::Task<std::vector<TaskOut>> {
        const ServerClient sender(std::move(cancellation));
        const TransferReply reply = co_await sender.perform(request, std::nullopt, session, backgroundRefresh);
        check(reply);
        // The answer must still fit the local state it was asked under.
        ensureTaskReadCurrent(scope, generation, revision);
        QByteArray answer = server::overlayUnsavedDocuments(reply.body, server::SaveKind::taskDetail);
        if (!cached)
            co_return co_await decodeResponseOffThread<std::vector<TaskOut>>(answer, reply);
        answer = server::foldPendingOperations(answer, server::ReadCacheKind::tasks, cacheID);
        // Decoded before it is cached: an answer that does not decode must not replace a good copy.
        auto tasks = co_await decodeResponseOffThread<std::vector<TaskOut>>(answer, reply);
        // A change queued while it decoded is not folded into these bytes.
        ensureTaskReadCurrent(scope, generation, revision);
        server::storeInReadCache(answer, server::ReadCacheKind::tasks, cacheID);
        co_return tasks;
    };

    std::vector<TaskOut> tasks;
    if (backgroundRefresh) {
        tasks = co_await fetch(self.cancellation());
    } else {
        TaskReadCoalescer::Key key{scope, generation, revision, request.url().toString(QUrl::FullyEncoded)};
        tasks = co_await TaskReadCoalescer::shared().read(std::move(key), fetch, self.cancellation());
    }
    ensureTaskReadCurrent(scope, generation, revision);
    co_return tasks;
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
    ServerRequest request = co_await self.jsonRequest(APIRoutes::tasks, "POST", std::move(body));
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
    ServerRequest request = co_await self.jsonRequest(APIRoutes::task(pathSegment(id)), "PATCH", std::move(fields));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeTask(reply.body);
}

QCoro::Task<> ServerClient::deleteTask(QString id) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::task(pathSegment(id)));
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
    ServerRequest request = co_await self.jsonRequest(APIRoutes::tasksReorder, "POST", std::move(body));
    co_await self.sendExpectingNoBody(std::move(request));
}

QCoro::Task<> ServerClient::changeTaskTag(QString from, std::optional<QString> to) const
{
    const ServerClient self = *this;
    nlohmann::ordered_json body;
    body["from"] = from.toStdString();
    body["to"] = to ? nlohmann::ordered_json(to->toStdString()) : nlohmann::ordered_json();
    ServerRequest request = co_await self.jsonRequest(APIRoutes::taskTagsChange, "POST", std::move(body));
    co_await self.sendExpectingNoBody(std::move(request));
}

} // namespace ostrel
