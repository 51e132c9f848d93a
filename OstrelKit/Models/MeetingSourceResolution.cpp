#include "OstrelKit/Models/MeetingSourceResolution.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

MeetingSourceResolution MeetingSourceResolution::decode(const JsonNode &node)
{
    wire::requireObject(node);
    MeetingSourceResolution r;
    readRequired(node["valid"], r.valid);
    readField(node["turn_index"], r.turnIndex);
    readRequired(node["source_id"], r.sourceID);
    readRequired(node["snapshot_id"], r.snapshotID);
    return r;
}

bool MeetingSourceResolution::answers(const QString &askedSnapshotID, const QString &askedSourceID) const
{
    if (sourceID.toLower() != askedSourceID.toLower() || snapshotID.toLower() != askedSnapshotID.toLower())
        return false;
    return !valid || (turnIndex && *turnIndex >= 0 && *turnIndex <= 99999);
}

} // namespace ostrel
