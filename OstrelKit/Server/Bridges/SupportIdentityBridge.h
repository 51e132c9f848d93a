#pragma once

#include "OstrelKit/Server/Neighbours/AppIdentity.h"

namespace ostrel {

// The build's identity as the server client sees it: the configured server, the three identity
// headers of this build and the computer's name.
class SupportIdentityBridge final : public server::AppIdentity {
public:
    QString serverURL() const override;
    server::ClientIdentity clientIdentity() const override;
    QString deviceName() const override;
};

} // namespace ostrel
