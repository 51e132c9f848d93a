/*
 * Reads the reply to a source lookup and tests whether it fits the question that was asked.
 * Decoding does not compare the ids, so answers() has to be called before turnIndex is used.
 */
#include "OstrelKit/Models/MeetingSourceResolution.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

MeetingSourceResolution MeetingSourceResolution::decode(const JsonNode &node)
{
    MeetingSourceResolution r;
    wire::readObject(node,
                     wire::required("valid", r.valid),
                     wire::field("turn_index", r.turnIndex),
                     wire::required("source_id", r.sourceID),
                     wire::required("snapshot_id", r.snapshotID));
    return r;
}

bool MeetingSourceResolution::answers(const QString &askedSnapshotID, const QString &askedSourceID) const
{
    if (sourceID.toLower() != askedSourceID.toLower() || snapshotID.toLower() != askedSnapshotID.toLower())
        return false;
    // An invalid source needs no turn. A valid one with turn 99999 passes, while 100000 or an
    // absent turn fails.
    return !valid || (turnIndex && *turnIndex >= 0 && *turnIndex <= 99999);
}

} // namespace ostrel
