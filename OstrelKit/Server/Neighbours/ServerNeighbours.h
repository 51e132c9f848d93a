#pragma once

// The neighbours the server client reaches: installed once by the application (and by each test
// with fakes). An absent neighbour means "nothing there": no policy loaded, telemetry off, no
// pending operations, no cache, nobody signed in.

#include "OstrelKit/Server/Neighbours/AppIdentity.h"
#include "OstrelKit/Server/Neighbours/AuthClient.h"
#include "OstrelKit/Server/Neighbours/ClientPolicyCenter.h"
#include "OstrelKit/Server/Neighbours/OpHub.h"
#include "OstrelKit/Server/Neighbours/ProductTelemetry.h"
#include "OstrelKit/Server/Neighbours/ReadCache.h"
#include "OstrelKit/Server/Neighbours/SaveHub.h"
#include "OstrelKit/Server/Neighbours/WorkPlanning.h"

#include <memory>

namespace ostrel::server {

struct ServerNeighbours {
    std::shared_ptr<AuthClient> auth;
    std::shared_ptr<AppIdentity> identity;
    std::shared_ptr<ClientPolicyCenter> policy;
    std::shared_ptr<ProductTelemetry> telemetry;
    std::shared_ptr<OpHub> opHub;
    std::shared_ptr<SaveHub> saveHub;
    std::shared_ptr<ReadCache> readCache;
    std::shared_ptr<WorkPlanning> workPlanning;

    // Main thread only.
    static const ServerNeighbours &current();
    static void install(ServerNeighbours neighbours);
};

} // namespace ostrel::server
