#include "OstrelKit/Models/CalendarConnectionRef.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

CalendarConnectionRef CalendarConnectionRef::decode(const JsonNode &node)
{
    CalendarConnectionRef r;
    wire::readObject(node,
                     wire::field("email", r.email),
                     wire::field("id", r.id),
                     wire::field("provider", r.provider),
                     wire::field("status", r.status));
    return r;
}

AccountConnectionRef AccountConnectionRef::decode(const JsonNode &node)
{
    AccountConnectionRef r;
    wire::readObject(node,
                     wire::field("email", r.email),
                     wire::field("id", r.id),
                     wire::field("provider", r.provider),
                     wire::field("status", r.status));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(CalendarConnectionRef)
OSTREL_WIRE_RECORD_DEFINE(AccountConnectionRef)

} // namespace ostrel
