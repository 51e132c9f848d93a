#include "OstrelKit/Models/LiveSession.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

LiveSession LiveSession::decode(const JsonNode &node)
{
    wire::requireObject(node);
    LiveSession r;
    readField(node["capture_id"], r.captureID);
    readField(node["captured_through"], r.capturedThrough);
    readField(node["finishing_deadline"], r.finishingDeadline);
    readField(node["generation"], r.generation);
    readField(node["lease_expires_at"], r.leaseExpiresAt);
    readField(node["maximum_samples"], r.maximumSamples);
    readField(node["meeting_id"], r.meetingID);
    readField(node["revision"], r.revision);
    readField(node["session_id"], r.sessionID);
    readField(node["state"], r.state);
    readField(node["version"], r.version);
    return r;
}

LiveEpochGrant LiveEpochGrant::decode(const JsonNode &node)
{
    wire::requireObject(node);
    LiveEpochGrant r;
    readField(node["epoch_id"], r.epochID);
    readField(node["expires_at"], r.expiresAt);
    readField(node["generation"], r.generation);
    readField(node["grant"], r.grant);
    readField(node["relay_origin"], r.relayOrigin);
    readField(node["reserved_through"], r.reservedThrough);
    readField(node["session_id"], r.sessionID);
    readField(node["version"], r.version);
    return r;
}

LiveRevision LiveRevision::decode(const JsonNode &node)
{
    wire::requireObject(node);
    LiveRevision r;
    readField(node["revision"], r.revision);
    readField(node["version"], r.version);
    return r;
}

LiveSourceResolution LiveSourceResolution::decode(const JsonNode &node)
{
    wire::requireObject(node);
    LiveSourceResolution r;
    readField(node["snapshot_id"], r.snapshotID);
    readField(node["source_id"], r.sourceID);
    readField(node["turn_index"], r.turnIndex);
    readField(node["valid"], r.valid);
    return r;
}

} // namespace ostrel
