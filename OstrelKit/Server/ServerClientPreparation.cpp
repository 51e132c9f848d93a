#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/ResponseDecoding.h"

namespace ostrel {

QCoro::Task<QByteArray> ServerClient::preparationData(QString occurrenceID, double timeoutSeconds) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::calendarOccurrencePreparation(pathSegment(occurrenceID)));
    request.setTimeout(std::chrono::milliseconds(qint64(timeoutSeconds * 1000.0)));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return reply.body;
}

QCoro::Task<PreparationOut> ServerClient::createPreparation(QString id, QString occurrenceID, QString body) const
{
    const ServerClient self = *this;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = id.toStdString();
    json["body_md"] = body.toStdString();
    ServerRequest request = co_await self.authedRequest(APIRoutes::calendarOccurrencePreparation(pathSegment(occurrenceID)));
    request.setMethod("POST");
    request.setHeader("Content-Type", "application/json");
    request.setBody(QByteArray::fromStdString(json.dump()));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<PreparationOut>(reply.body, reply);
}

QCoro::Task<PreparationOut> ServerClient::patchPreparation(QString occurrenceID, QString body, QString baseVersion) const
{
    const ServerClient self = *this;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["body_md"] = body.toStdString();
    json["base_updated_at"] = baseVersion.toStdString();
    ServerRequest request = co_await self.authedRequest(APIRoutes::calendarOccurrencePreparation(pathSegment(occurrenceID)));
    request.setMethod("PATCH");
    request.setHeader("Content-Type", "application/json");
    request.setBody(QByteArray::fromStdString(json.dump()));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<PreparationOut>(reply.body, reply);
}

QByteArray ServerClient::preparationCacheData(const PreparationOut &preparation)
{
    return preparation.jsonData();
}

} // namespace ostrel
