#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/CachedRead.h"
#include "OstrelKit/Server/ResponseDecoding.h"

namespace ostrel {

using server::ReadCacheKind;

QCoro::Task<std::vector<TaskListOut>> ServerClient::listTaskLists() const
{
    const ServerClient self = *this;
    const auto generation = server::currentSessionGeneration();
    ServerRequest request = co_await self.authedRequest(APIRoutes::taskLists);
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    const QByteArray folded = server::foldPendingOperations(reply.body, ReadCacheKind::taskLists, QStringLiteral("all"));
    server::ensureSameSession(generation, self.m_cancellation);
    // Decoded before it is cached: an answer that does not decode must not replace a good copy.
    auto lists = decodeResponse<std::vector<TaskListOut>>(folded, reply);
    server::storeInReadCache(folded, ReadCacheKind::taskLists, QStringLiteral("all"));
    co_return lists;
}

QCoro::Task<TaskListOut> ServerClient::createTaskList(QString name, QString icon, std::optional<QString> color,
                                                      std::optional<QString> clientKey) const
{
    const ServerClient self = *this;
    nlohmann::ordered_json body;
    body["name"] = name.toStdString();
    body["icon"] = icon.toStdString();
    body["color"] = color ? nlohmann::ordered_json(color->toStdString()) : nlohmann::ordered_json();
    if (clientKey)
        body["client_key"] = clientKey->toStdString();
    ServerRequest request = co_await self.jsonRequest(APIRoutes::taskLists, "POST", std::move(body));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<TaskListOut>(reply.body, reply);
}

QCoro::Task<> ServerClient::patchTaskList(std::int64_t id, nlohmann::ordered_json fields) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.jsonRequest(APIRoutes::taskList(id), "PATCH",
                                                      std::move(fields));
    co_await self.sendExpectingNoBody(std::move(request));
}

QCoro::Task<> ServerClient::deleteTaskList(std::int64_t id) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::taskList(id));
    request.setMethod("DELETE");
    co_await self.sendExpectingNoBody(std::move(request));
}

} // namespace ostrel
