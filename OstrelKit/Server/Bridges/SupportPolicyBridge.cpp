/*
 * Carries refusals both ways between the server client and the policy centre; it holds only a
 * reference, so the centre must outlive it.
 */
#include "OstrelKit/Server/Bridges/SupportPolicyBridge.h"

#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Support/ClientPolicyCenter.h"

namespace ostrel {

void SupportPolicyBridge::guardRequest(const TransferRequest &request)
{
    if (const auto refusal = m_center.checkRequest(request))
        throw ServerError::http(refusal->status, QString::fromUtf8(refusal->body));
}

void SupportPolicyBridge::consume(const QByteArray &body, const TransferReply &response)
{
    // Other statuses, such as 500, are not passed on.
    if (response.status == 426 || response.status == 503)
        m_center.noteRefusal(body, response.url);
}

} // namespace ostrel
