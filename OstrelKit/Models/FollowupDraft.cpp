/*
 * Decodes the draft and the two record types nested in it, each from its own list of JSON keys.
 */
#include "OstrelKit/Models/FollowupDraft.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

// The key strings are the contract with the service, so renaming a member here leaves the JSON key
// as it is.
FollowupPerAttendee FollowupPerAttendee::decode(const JsonNode &node)
{
    FollowupPerAttendee r;
    wire::readObject(node,
                     wire::field("items", r.items),
                     wire::field("name", r.name));
    return r;
}

FollowupRecipient FollowupRecipient::decode(const JsonNode &node)
{
    FollowupRecipient r;
    wire::readObject(node,
                     wire::field("email", r.email),
                     wire::field("name", r.name));
    return r;
}

// per_attendee and recipients fill separate lists, and nothing here matches a name in one against
// the other.
FollowupDraft FollowupDraft::decode(const JsonNode &node)
{
    FollowupDraft r;
    wire::readObject(node,
                     wire::field("body_md", r.bodyMD),
                     wire::field("can_send", r.canSend),
                     wire::field("per_attendee", r.perAttendee),
                     wire::field("recipients", r.recipients),
                     wire::field("subject", r.subject));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(FollowupPerAttendee)
OSTREL_WIRE_RECORD_DEFINE(FollowupRecipient)
OSTREL_WIRE_RECORD_DEFINE(FollowupDraft)

} // namespace ostrel
