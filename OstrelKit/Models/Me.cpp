#include "OstrelKit/Models/Me.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

OrgRef OrgRef::decode(const JsonNode &node)
{
    wire::requireObject(node);
    OrgRef r;
    readField(node["id"], r.id);
    readField(node["kind"], r.kind);
    readField(node["name"], r.name);
    readField(node["role"], r.role);
    readField(node["slug"], r.slug);
    return r;
}

TeamRef TeamRef::decode(const JsonNode &node)
{
    wire::requireObject(node);
    TeamRef r;
    readField(node["id"], r.id);
    readField(node["name"], r.name);
    return r;
}

Me Me::decode(const JsonNode &node)
{
    wire::requireObject(node);
    Me r;
    readField(node["connections"], r.connections);
    readField(node["created_at"], r.createdAt);
    readField(node["display_name"], r.displayName);
    readField(node["email"], r.email);
    readField(node["has_password"], r.hasPassword);
    readField(node["id"], r.id);
    readField(node["org"], r.org);
    readField(node["plan"], r.plan);
    readField(node["teams"], r.teams);
    return r;
}

} // namespace ostrel
