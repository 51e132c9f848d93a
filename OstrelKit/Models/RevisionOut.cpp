/*
 * Builds a RevisionOut from one JSON object, binding each key to a member of a fresh record that
 * is then returned by value.
 */
#include "OstrelKit/Models/RevisionOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

RevisionOut RevisionOut::decode(const JsonNode &node)
{
    RevisionOut r;
    // body_md and chars go into optionals, unlike the other four keys.
    wire::readObject(node,
                     wire::field("body_md", r.bodyMD),
                     wire::field("chars", r.chars),
                     wire::field("created_at", r.createdAt),
                     wire::field("id", r.id),
                     wire::field("note_locked", r.noteLocked),
                     wire::field("title", r.title));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(RevisionOut)

} // namespace ostrel
