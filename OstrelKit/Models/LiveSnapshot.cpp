#include "OstrelKit/Models/LiveSnapshot.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

LiveRange LiveRange::decode(const JsonNode &node)
{
    wire::requireObject(node);
    LiveRange r;
    readField(node["end_sample"], r.endSample);
    readField(node["first_sample"], r.firstSample);
    return r;
}

LiveGap LiveGap::decode(const JsonNode &node)
{
    wire::requireObject(node);
    LiveGap r;
    readField(node["end_sample"], r.endSample);
    readField(node["first_sample"], r.firstSample);
    readField(node["reason"], r.reason);
    return r;
}

LiveWord LiveWord::decode(const JsonNode &node)
{
    wire::requireObject(node);
    LiveWord r;
    readField(node["channel"], r.channel);
    readField(node["end_sample"], r.endSample);
    readField(node["epoch_id"], r.epochID);
    readField(node["first_sample"], r.firstSample);
    readField(node["id"], r.id);
    readField(node["revision"], r.revision);
    readField(node["speaker"], r.speaker);
    readField(node["text"], r.text);
    return r;
}

LiveReceipt LiveReceipt::decode(const JsonNode &node)
{
    wire::requireObject(node);
    LiveReceipt r;
    readField(node["coverage"], r.coverage);
    readField(node["generation"], r.generation);
    readField(node["reserved_through"], r.reservedThrough);
    readField(node["revision"], r.revision);
    readField(node["terminal"], r.terminal);
    readField(node["version"], r.version);
    return r;
}

LiveSnapshot LiveSnapshot::decode(const JsonNode &node)
{
    wire::requireObject(node);
    LiveSnapshot r;
    readField(node["capture_id"], r.captureID);
    readField(node["captured_through"], r.capturedThrough);
    readField(node["coverage"], r.coverage);
    readField(node["finishing_deadline"], r.finishingDeadline);
    readField(node["gaps"], r.gaps);
    readField(node["generation"], r.generation);
    readField(node["has_more"], r.hasMore);
    readField(node["lease_expires_at"], r.leaseExpiresAt);
    readField(node["maximum_samples"], r.maximumSamples);
    readField(node["meeting_id"], r.meetingID);
    readField(node["next_cursor"], r.nextCursor);
    readField(node["replaces_all"], r.replacesAll);
    readField(node["revision"], r.revision);
    readField(node["session_id"], r.sessionID);
    readField(node["state"], r.state);
    readField(node["turns"], r.turns);
    readField(node["version"], r.version);
    return r;
}

} // namespace ostrel
