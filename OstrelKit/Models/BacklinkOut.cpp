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
    BacklinkOut r;
    wire::readObject(node,
                     wire::field("position", r.position),
                     wire::field("snippet", r.snippet),
                     wire::field("source_id", r.sourceID),
                     wire::field("source_kind", r.sourceKind),
                     wire::field("source_locked", r.sourceLocked),
                     wire::field("title", r.title),
                     wire::field("updated_at", r.updatedAt, r.updatedAtRaw));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(BacklinkOut)

} // namespace ostrel
