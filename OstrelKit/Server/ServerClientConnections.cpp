#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Models/ConnectionOut.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"
#include "OstrelKit/Server/ResponseDecoding.h"

namespace ostrel {

QCoro::Task<std::vector<ConnectionOut>> ServerClient::listConnections() const
{
    const ServerClient self = *this;
    const ServerRequest request = co_await self.authedRequest(APIRoutes::connections);
    const TransferReply reply = co_await self.perform(request);
    check(reply);
    co_return decodeResponse<std::vector<ConnectionOut>>(reply.body, reply);
}

QCoro::Task<std::pair<QString, QString>> ServerClient::beginConnect(QString provider, QStringList capabilities,
                                                                    std::optional<std::int64_t> connectionID,
                                                                    bool signInOnly) const
{
    const ServerClient self = *this;
    const auto &identity = server::ServerNeighbours::current().identity;
    QString device;
    if (identity)
        device = identity->deviceName();
    if (device.isEmpty())
        device = QStringLiteral("Linux");

    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["mode"] = "connect";
    body["device_name"] = device.toStdString();
    body["return_scheme"] = "ostrel";
    body["capabilities"] = nlohmann::ordered_json::array();
    for (const QString &capability : capabilities)
        body["capabilities"].push_back(capability.toStdString());
    if (signInOnly)
        body["sign_in_only"] = true;
    if (connectionID)
        body["connection_id"] = *connectionID;

    ServerRequest request = co_await self.authedRequest(APIRoutes::authOAuthStart(pathSegment(provider)));
    request.setMethod("POST");
    request.setHeader("Content-Type", "application/json");
    request.setBody(QByteArray::fromStdString(body.dump()));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    const Start start = decodeResponse<Start>(reply.body, reply);
    co_return std::pair(start.authorizeURL, start.state);
}

QCoro::Task<> ServerClient::refreshConnectionCalendars(std::int64_t connectionID) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::connectionCalendarsRefresh(connectionID));
    request.setMethod("POST");
    co_await self.sendExpectingNoBody(std::move(request));
}

QCoro::Task<> ServerClient::disableEventAccess(std::int64_t connectionID) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::connectionEventAccess(connectionID));
    request.setMethod("DELETE");
    co_await self.sendExpectingNoBody(std::move(request));
}

QCoro::Task<> ServerClient::disconnect(std::int64_t connectionID) const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::connection(connectionID));
    request.setMethod("DELETE");
    co_await self.sendExpectingNoBody(std::move(request));
}

} // namespace ostrel
