/*
 * Builds a session record from a JSON object by pairing four keys with four members of a
 * default-made record, which is then returned by value.
 */
#include "OstrelKit/Models/SessionOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

SessionOut SessionOut::decode(const JsonNode &node)
{
    SessionOut r;
    wire::readObject(node,
                     wire::field("created_at", r.createdAt),
                     wire::field("device_name", r.deviceName),
                     wire::field("id", r.id),
                     wire::field("last_used_at", r.lastUsedAt));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(SessionOut)

} // namespace ostrel
