#pragma once

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Server/Neighbours/AuthClient.h"

namespace ostrel {

// The authentication client as the server client sees it: the session generation it stamps on
// each request, and the bearer token.
class ServerAuthBridge final : public server::AuthClient {
public:
    explicit ServerAuthBridge(ostrel::AuthClient &client) : m_client(client) {}
    Uuid sessionGeneration() const override { return m_client.sessionGeneration(); }
    QCoro::Task<QString> validAccessToken() override { return m_client.validAccessToken(); }

private:
    ostrel::AuthClient &m_client;
};

} // namespace ostrel
