/*
 * Decodes one invitation, whose optional members stay apart from empty texts and placeholder
 * dates.
 */
#include "OstrelKit/Models/InviteOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

InviteOut InviteOut::decode(const JsonNode &node)
{
    InviteOut r;
    wire::readObject(node,
                     wire::field("code", r.code),
                     wire::field("created_at", r.createdAt),
                     wire::field("email_status", r.emailStatus),
                     wire::field("expires_at", r.expiresAt),
                     wire::field("recipient_email", r.recipientEmail),
                     wire::field("used", r.used),
                     wire::field("used_by", r.usedBy));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(InviteOut)

} // namespace ostrel
