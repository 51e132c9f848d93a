#include "OstrelKit/Models/PreparationOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

PreparationOut PreparationOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    PreparationOut r;
    readField(node["body_md"], r.bodyMD);
    readField(node["created_at"], r.createdAt);
    readField(node["has_content"], r.hasContent);
    readField(node["id"], r.id);
    readField(node["initial_version"], r.initialVersion);
    readField(node["occurrence_id"], r.occurrenceID);
    readField(node["title"], r.title);
    readField(node["updated_at"], r.updatedAt, r.updatedAtRaw);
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
    wire::put(o, "updated_at", updatedAtRaw);
    return o;
}

QByteArray PreparationOut::jsonData() const
{
    return QByteArray::fromStdString(toJson().dump());
}

} // namespace ostrel
