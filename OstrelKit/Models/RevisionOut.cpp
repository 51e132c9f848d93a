#include "OstrelKit/Models/RevisionOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

RevisionOut RevisionOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    RevisionOut r;
    readField(node["body_md"], r.bodyMD);
    readField(node["chars"], r.chars);
    readField(node["created_at"], r.createdAt);
    readField(node["id"], r.id);
    readField(node["note_locked"], r.noteLocked);
    readField(node["title"], r.title);
    return r;
}

} // namespace ostrel
