/*
 * Reads a preparation document from JSON and writes it back as JSON bytes for the cache, with
 * jsonData serialising what toJson builds.
 */
#include "OstrelKit/Models/PreparationOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

PreparationOut PreparationOut::decode(const JsonNode &node)
{
    PreparationOut r;
    // updated_at fills two members: a Date to compute with and the raw text, which toJson later
    // writes out.
    wire::readObject(node,
                     wire::field("body_md", r.bodyMD),
                     wire::field("created_at", r.createdAt),
                     wire::field("has_content", r.hasContent),
                     wire::field("id", r.id),
                     wire::field("initial_version", r.initialVersion),
                     wire::field("occurrence_id", r.occurrenceID),
                     wire::field("title", r.title),
                     wire::field("updated_at", r.updatedAt, r.updatedAtRaw));
    return r;
}

wire::OrderedJson PreparationOut::toJson() const
{
    wire::OrderedJson o = wire::OrderedJson::object();
    wire::put(o, "id", id);
    wire::put(o, "occurrence_id", occurrenceID);
    wire::put(o, "body_md", bodyMD);
    wire::put(o, "has_content", hasContent);
    wire::put(o, "title", title);
    wire::put(o, "created_at", initialVersion);
    wire::put(o, "initial_version", initialVersion);
    // Writes the text kept by decode, not updatedAt; code that changes updatedAt must change
    // updatedAtRaw too, or the cached form keeps the old time.
    wire::put(o, "updated_at", updatedAtRaw);
    return o;
}

QByteArray PreparationOut::jsonData() const
{
    return QByteArray::fromStdString(toJson().dump());
}
OSTREL_WIRE_RECORD_DEFINE(PreparationOut)

} // namespace ostrel
