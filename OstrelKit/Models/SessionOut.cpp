#include "OstrelKit/Models/SessionOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

SessionOut SessionOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    SessionOut r;
    readField(node["created_at"], r.createdAt);
    readField(node["device_name"], r.deviceName);
    readField(node["id"], r.id);
    readField(node["last_used_at"], r.lastUsedAt);
    return r;
}

} // namespace ostrel
