#include "OstrelKit/Models/CalendarConnectionRef.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

CalendarConnectionRef CalendarConnectionRef::decode(const JsonNode &node)
{
    wire::requireObject(node);
    CalendarConnectionRef r;
    readField(node["email"], r.email);
    readField(node["id"], r.id);
    readField(node["provider"], r.provider);
    readField(node["status"], r.status);
    return r;
}

AccountConnectionRef AccountConnectionRef::decode(const JsonNode &node)
{
    wire::requireObject(node);
    AccountConnectionRef r;
    readField(node["email"], r.email);
    readField(node["id"], r.id);
    readField(node["provider"], r.provider);
    readField(node["status"], r.status);
    return r;
}

} // namespace ostrel
