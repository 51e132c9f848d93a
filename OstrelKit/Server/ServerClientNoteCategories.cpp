#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"
#include "OstrelKit/Server/ResponseDecoding.h"

namespace ostrel {

using server::ReadCacheKind;
using server::ServerNeighbours;

QCoro::Task<std::vector<NoteCategoryOut>> ServerClient::listNoteCategories() const
{
    const ServerClient self = *this;
    const auto &auth = ServerNeighbours::current().auth;
    std::optional<Uuid> generation;
    if (auth)
        generation = auth->sessionGeneration();

    const ServerRequest request = co_await self.authedRequest(APIRoutes::noteCategories);
    const TransferReply reply = co_await self.perform(request);
    check(reply);

    QByteArray json = reply.body;
    const auto &n = ServerNeighbours::current();
    if (n.opHub)
        json = n.opHub->overlay(json, ReadCacheKind::noteCategories, QStringLiteral("all"));

    // Decoded before the cache write: an answer that does not decode never replaces a good copy.
    auto categories = decodeResponse<std::vector<NoteCategoryOut>>(json, reply);

    self.m_cancellation.throwIfCancelled();
    const auto &authNow = ServerNeighbours::current().auth;
    if (!authNow || !generation || authNow->sessionGeneration() != *generation)
        throw CancelledError();
    if (const auto &cache = ServerNeighbours::current().readCache)
        cache->store(json, ReadCacheKind::noteCategories, QStringLiteral("all"));
    co_return categories;
}

QCoro::Task<NoteCategoryOut> ServerClient::sendNoteCategoryRequest(QString path, QByteArray method,
                                                                   nlohmann::ordered_json body) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(std::move(path));
    request.setMethod(method);
    request.setHeader("Content-Type", "application/json");
    request.setBody(QByteArray::fromStdString(body.dump()));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<NoteCategoryOut>(reply.body, reply);
}

QCoro::Task<NoteCategoryOut> ServerClient::createNoteCategory(QString id, QString name) const
{
    const ServerClient self = *this;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["id"] = id.toStdString();
    body["name"] = name.toStdString();
    co_return co_await self.sendNoteCategoryRequest(APIRoutes::noteCategories, "POST", std::move(body));
}

QCoro::Task<NoteCategoryOut> ServerClient::renameNoteCategory(QString id, QString name) const
{
    const ServerClient self = *this;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["name"] = name.toStdString();
    co_return co_await self.sendNoteCategoryRequest(APIRoutes::noteCategory(pathSegment(id)), "PATCH",
                                                    std::move(body));
}

QCoro::Task<NoteCategoryOut> ServerClient::restoreNoteCategory(QString id) const
{
    const ServerClient self = *this;
    co_return co_await self.sendNoteCategoryRequest(
        APIRoutes::noteCategoryRestore(pathSegment(id)), "POST",
        nlohmann::ordered_json::object());
}

QCoro::Task<> ServerClient::deleteNoteCategory(QString id) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::noteCategory(pathSegment(id)));
    request.setMethod("DELETE");
    co_await self.sendExpectingNoBody(std::move(request));
}

QCoro::Task<NoteOut> ServerClient::setNoteCategory(QString noteID, QString categoryID, bool included) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::noteCategoryLink(pathSegment(noteID), pathSegment(categoryID)));
    request.setMethod(included ? "PUT" : "DELETE");
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<NoteOut>(reply.body, reply);
}

} // namespace ostrel
