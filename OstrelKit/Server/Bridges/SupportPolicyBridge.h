#pragma once

#include "OstrelKit/Server/Neighbours/ClientPolicyCenter.h"

namespace ostrel {

class ClientPolicyCenter;

// The client-policy centre as the server client sees it: a refusal of the loaded policy becomes
// the server client's own http error, and every 426/503 answer is handed back to the centre.
class SupportPolicyBridge final : public server::ClientPolicyCenter {
public:
    explicit SupportPolicyBridge(ostrel::ClientPolicyCenter &center) : m_center(center) {}
    void guardRequest(const TransferRequest &request) override;
    void consume(const QByteArray &body, const TransferReply &response) override;

private:
    ostrel::ClientPolicyCenter &m_center;
};

} // namespace ostrel
