/*
 * Fills a NoteCategoryOut from a JSON object, key by key, with no key marked as required.
 */
#include "OstrelKit/Models/NoteCategoryOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

NoteCategoryOut NoteCategoryOut::decode(const JsonNode &node)
{
    NoteCategoryOut r;
    // updated_at has two targets, the Date and updatedAtRaw, while created_at fills only a Date.
    wire::readObject(node,
                     wire::field("created_at", r.createdAt),
                     wire::field("deleted", r.deleted),
                     wire::field("id", r.id),
                     wire::field("key", r.key),
                     wire::field("name", r.name),
                     wire::field("note_count", r.noteCount),
                     wire::field("updated_at", r.updatedAt, r.updatedAtRaw));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(NoteCategoryOut)

} // namespace ostrel
