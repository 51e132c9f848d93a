#pragma once

// What the server client needs of the client-policy centre.

#include "OstrelKit/Base/HttpTransfer.h"

#include <QtCore/QByteArray>

namespace ostrel::server {

class ClientPolicyCenter {
public:
    virtual ~ClientPolicyCenter() = default;

    // Throws ServerError http 426 "update_required" or 503 "feature_disabled" when the loaded
    // policy blocks the request; returns normally otherwise (and always without a policy).
    virtual void guardRequest(const TransferRequest &request) = 0;
    // Reads the policy signal of a 426 or 503 answer; never throws.
    virtual void consume(const QByteArray &body, const TransferReply &response) = 0;
};

} // namespace ostrel::server
