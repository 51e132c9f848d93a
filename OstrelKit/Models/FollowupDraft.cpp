#include "OstrelKit/Models/FollowupDraft.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

FollowupPerAttendee FollowupPerAttendee::decode(const JsonNode &node)
{
    wire::requireObject(node);
    FollowupPerAttendee r;
    readField(node["items"], r.items);
    readField(node["name"], r.name);
    return r;
}

FollowupRecipient FollowupRecipient::decode(const JsonNode &node)
{
    wire::requireObject(node);
    FollowupRecipient r;
    readField(node["email"], r.email);
    readField(node["name"], r.name);
    return r;
}

FollowupDraft FollowupDraft::decode(const JsonNode &node)
{
    wire::requireObject(node);
    FollowupDraft r;
    readField(node["body_md"], r.bodyMD);
    readField(node["can_send"], r.canSend);
    readField(node["per_attendee"], r.perAttendee);
    readField(node["recipients"], r.recipients);
    readField(node["subject"], r.subject);
    return r;
}

} // namespace ostrel
