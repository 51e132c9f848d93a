#include "OstrelKit/Models/OrgOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

TeamOut TeamOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    TeamOut r;
    readField(node["archived"], r.archived);
    readField(node["description"], r.description);
    readField(node["id"], r.id);
    readField(node["name"], r.name);
    readField(node["org_id"], r.orgID);
    readField(node["slug"], r.slug);
    return r;
}

OrgOut OrgOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    OrgOut r;
    readField(node["id"], r.id);
    readField(node["kind"], r.kind);
    readField(node["name"], r.name);
    readField(node["plan"], r.plan);
    readField(node["role"], r.role);
    readField(node["slug"], r.slug);
    readField(node["teams"], r.teams);
    return r;
}

OrgMemberOut OrgMemberOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    OrgMemberOut r;
    readField(node["display_name"], r.displayName);
    readField(node["email"], r.email);
    readField(node["joined_at"], r.joinedAt);
    readField(node["role"], r.role);
    readField(node["status"], r.status);
    readField(node["user_id"], r.userID);
    return r;
}

TeamMemberOut TeamMemberOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    TeamMemberOut r;
    readField(node["display_name"], r.displayName);
    readField(node["email"], r.email);
    readField(node["role"], r.role);
    readField(node["user_id"], r.userID);
    return r;
}

MemberRole MemberRole::decode(const JsonNode &node)
{
    wire::requireObject(node);
    MemberRole r;
    readField(node["role"], r.role);
    readField(node["user_id"], r.userID);
    return r;
}

TeamMemberAdded TeamMemberAdded::decode(const JsonNode &node)
{
    wire::requireObject(node);
    TeamMemberAdded r;
    readField(node["role"], r.role);
    readField(node["team_id"], r.teamID);
    readField(node["user_id"], r.userID);
    return r;
}

} // namespace ostrel
