#include "OstrelKit/Models/BacklinkOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

QString BacklinkOut::id() const
{
    return sourceKind.rawValue() + QLatin1Char('/') + sourceID + QLatin1Char('#')
        + QString::number(static_cast<qlonglong>(position));
}

BacklinkOut BacklinkOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    BacklinkOut r;
    readField(node["position"], r.position);
    readField(node["snippet"], r.snippet);
    readField(node["source_id"], r.sourceID);
    readField(node["source_kind"], r.sourceKind);
    readField(node["source_locked"], r.sourceLocked);
    readField(node["title"], r.title);
    readField(node["updated_at"], r.updatedAt, r.updatedAtRaw);
    return r;
}

} // namespace ostrel
