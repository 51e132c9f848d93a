#include "OstrelKit/Models/InviteOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

InviteOut InviteOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    InviteOut r;
    readField(node["code"], r.code);
    readField(node["created_at"], r.createdAt);
    readField(node["email_status"], r.emailStatus);
    readField(node["expires_at"], r.expiresAt);
    readField(node["recipient_email"], r.recipientEmail);
    readField(node["used"], r.used);
    readField(node["used_by"], r.usedBy);
    return r;
}

} // namespace ostrel
