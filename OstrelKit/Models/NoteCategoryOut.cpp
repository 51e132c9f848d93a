#include "OstrelKit/Models/NoteCategoryOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

NoteCategoryOut NoteCategoryOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    NoteCategoryOut r;
    readField(node["created_at"], r.createdAt);
    readField(node["deleted"], r.deleted);
    readField(node["id"], r.id);
    readField(node["key"], r.key);
    readField(node["name"], r.name);
    readField(node["note_count"], r.noteCount);
    readField(node["updated_at"], r.updatedAt, r.updatedAtRaw);
    return r;
}

} // namespace ostrel
