/*
 * Decodes the signed-in user along with the references nested in the reply. OrgRef and TeamRef
 * have their own key lists, and Me gathers them with the account connections. Nothing is looked up
 * elsewhere, so the result reflects just this one reply.
 */
#include "OstrelKit/Models/Me.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

// kind stays free text while role has a type of its own, so the two react differently to a change
// in their values.
OrgRef OrgRef::decode(const JsonNode &node)
{
    OrgRef r;
    wire::readObject(node,
                     wire::field("id", r.id),
                     wire::field("kind", r.kind),
                     wire::field("name", r.name),
                     wire::field("role", r.role),
                     wire::field("slug", r.slug));
    return r;
}

TeamRef TeamRef::decode(const JsonNode &node)
{
    TeamRef r;
    wire::readObject(node,
                     wire::field("id", r.id),
                     wire::field("name", r.name));
    return r;
}

// org fills an optional and teams a list, so a user without an organisation differs from one whose
// organisation has empty fields.
Me Me::decode(const JsonNode &node)
{
    Me r;
    wire::readObject(node,
                     wire::field("connections", r.connections),
                     wire::field("created_at", r.createdAt),
                     wire::field("display_name", r.displayName),
                     wire::field("email", r.email),
                     wire::field("has_password", r.hasPassword),
                     wire::field("id", r.id),
                     wire::field("org", r.org),
                     wire::field("plan", r.plan),
                     wire::field("teams", r.teams));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(OrgRef)
OSTREL_WIRE_RECORD_DEFINE(TeamRef)
OSTREL_WIRE_RECORD_DEFINE(Me)

} // namespace ostrel
