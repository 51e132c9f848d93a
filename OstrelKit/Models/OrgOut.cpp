/*
 * Turns JSON nodes about organisations, teams and members into plain value records. Each decode
 * starts from a default record, hands wire::readObject a list that binds JSON keys to that
 * record's members by reference, and returns the filled record by value. No state is kept between
 * calls, so the records can be decoded in any order.
 */
#include "OstrelKit/Models/OrgOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

// The key is org_id while the member is orgID; the string literal alone ties the two, so renaming
// the member leaves the wire format as it is.
TeamOut TeamOut::decode(const JsonNode &node)
{
    TeamOut r;
    wire::readObject(node,
                     wire::field("archived", r.archived),
                     wire::field("description", r.description),
                     wire::field("id", r.id),
                     wire::field("name", r.name),
                     wire::field("org_id", r.orgID),
                     wire::field("slug", r.slug));
    return r;
}

// The target for teams is an optional list, so a caller has to test it before reading the teams.
OrgOut OrgOut::decode(const JsonNode &node)
{
    OrgOut r;
    wire::readObject(node,
                     wire::field("id", r.id),
                     wire::field("kind", r.kind),
                     wire::field("name", r.name),
                     wire::field("plan", r.plan),
                     wire::field("role", r.role),
                     wire::field("slug", r.slug),
                     wire::field("teams", r.teams));
    return r;
}

OrgMemberOut OrgMemberOut::decode(const JsonNode &node)
{
    OrgMemberOut r;
    wire::readObject(node,
                     wire::field("display_name", r.displayName),
                     wire::field("email", r.email),
                     wire::field("joined_at", r.joinedAt),
                     wire::field("role", r.role),
                     wire::field("status", r.status),
                     wire::field("user_id", r.userID));
    return r;
}

TeamMemberOut TeamMemberOut::decode(const JsonNode &node)
{
    TeamMemberOut r;
    wire::readObject(node,
                     wire::field("display_name", r.displayName),
                     wire::field("email", r.email),
                     wire::field("role", r.role),
                     wire::field("user_id", r.userID));
    return r;
}

MemberRole MemberRole::decode(const JsonNode &node)
{
    MemberRole r;
    wire::readObject(node,
                     wire::field("role", r.role),
                     wire::field("user_id", r.userID));
    return r;
}

TeamMemberAdded TeamMemberAdded::decode(const JsonNode &node)
{
    TeamMemberAdded r;
    wire::readObject(node,
                     wire::field("role", r.role),
                     wire::field("team_id", r.teamID),
                     wire::field("user_id", r.userID));
    return r;
}
// These names match the OSTREL_WIRE_RECORD lines in the header one for one; keep both lists in
// step.
OSTREL_WIRE_RECORD_DEFINE(TeamOut)
OSTREL_WIRE_RECORD_DEFINE(OrgOut)
OSTREL_WIRE_RECORD_DEFINE(OrgMemberOut)
OSTREL_WIRE_RECORD_DEFINE(TeamMemberOut)
OSTREL_WIRE_RECORD_DEFINE(MemberRole)
OSTREL_WIRE_RECORD_DEFINE(TeamMemberAdded)

} // namespace ostrel
