/*
 * Decodes four separate replies about live transcription, each into its own record. They share key
 * names such as generation, revision, version and session_id, but no state passes between the
 * decode functions. Comparing a grant or a revision with the session it belongs to is therefore
 * left to the caller.
 */
#include "OstrelKit/Models/LiveSession.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

// The two deadlines and the state stay as the text that was sent, so an unfamiliar state is kept
// here and not turned into an enum value.
LiveSession LiveSession::decode(const JsonNode &node)
{
    LiveSession r;
    wire::readObject(node,
                     wire::field("capture_id", r.captureID),
                     wire::field("captured_through", r.capturedThrough),
                     wire::field("finishing_deadline", r.finishingDeadline),
                     wire::field("generation", r.generation),
                     wire::field("lease_expires_at", r.leaseExpiresAt),
                     wire::field("maximum_samples", r.maximumSamples),
                     wire::field("meeting_id", r.meetingID),
                     wire::field("revision", r.revision),
                     wire::field("session_id", r.sessionID),
                     wire::field("state", r.state),
                     wire::field("version", r.version));
    return r;
}

// expires_at is read as an integer here, while the session's lease_expires_at is text, so the two
// cannot be compared directly.
LiveEpochGrant LiveEpochGrant::decode(const JsonNode &node)
{
    LiveEpochGrant r;
    wire::readObject(node,
                     wire::field("epoch_id", r.epochID),
                     wire::field("expires_at", r.expiresAt),
                     wire::field("generation", r.generation),
                     wire::field("grant", r.grant),
                     wire::field("relay_origin", r.relayOrigin),
                     wire::field("reserved_through", r.reservedThrough),
                     wire::field("session_id", r.sessionID),
                     wire::field("version", r.version));
    return r;
}

LiveRevision LiveRevision::decode(const JsonNode &node)
{
    LiveRevision r;
    wire::readObject(node,
                     wire::field("revision", r.revision),
                     wire::field("version", r.version));
    return r;
}

// valid and turn_index are read independently; a caller should test turnIndex for presence and not
// infer it from valid.
LiveSourceResolution LiveSourceResolution::decode(const JsonNode &node)
{
    LiveSourceResolution r;
    wire::readObject(node,
                     wire::field("snapshot_id", r.snapshotID),
                     wire::field("source_id", r.sourceID),
                     wire::field("turn_index", r.turnIndex),
                     wire::field("valid", r.valid));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(LiveSession)
OSTREL_WIRE_RECORD_DEFINE(LiveEpochGrant)
OSTREL_WIRE_RECORD_DEFINE(LiveRevision)
OSTREL_WIRE_RECORD_DEFINE(LiveSourceResolution)

} // namespace ostrel
