/*
 * Decodes a transcript page, the ranges, gaps and words inside it, and the separate receipt.
 * Nested lists hold records whose keys are listed in their own decode functions, so a change to
 * LiveRange reaches the coverage of both the page and the receipt. Paging flags are only stored
 * here; merging pages is up to the caller.
 */
#include "OstrelKit/Models/LiveSnapshot.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

// The bounds are taken as sent: nothing here checks that first_sample comes before end_sample.
LiveRange LiveRange::decode(const JsonNode &node)
{
    LiveRange r;
    wire::readObject(node,
                     wire::field("end_sample", r.endSample),
                     wire::field("first_sample", r.firstSample));
    return r;
}

// Reads the same two bounds as LiveRange but is a separate type, so a change to the range keys
// must be made in both.
LiveGap LiveGap::decode(const JsonNode &node)
{
    LiveGap r;
    wire::readObject(node,
                     wire::field("end_sample", r.endSample),
                     wire::field("first_sample", r.firstSample),
                     wire::field("reason", r.reason));
    return r;
}

// The word carries its own revision and epoch id, apart from the revision of the page that holds
// it.
LiveWord LiveWord::decode(const JsonNode &node)
{
    LiveWord r;
    wire::readObject(node,
                     wire::field("channel", r.channel),
                     wire::field("end_sample", r.endSample),
                     wire::field("epoch_id", r.epochID),
                     wire::field("first_sample", r.firstSample),
                     wire::field("id", r.id),
                     wire::field("revision", r.revision),
                     wire::field("speaker", r.speaker),
                     wire::field("text", r.text));
    return r;
}

// Shares coverage, generation, revision and version with the snapshot but has no session or
// capture id, so the caller must know which session a receipt answers.
LiveReceipt LiveReceipt::decode(const JsonNode &node)
{
    LiveReceipt r;
    wire::readObject(node,
                     wire::field("coverage", r.coverage),
                     wire::field("generation", r.generation),
                     wire::field("reserved_through", r.reservedThrough),
                     wire::field("revision", r.revision),
                     wire::field("terminal", r.terminal),
                     wire::field("version", r.version));
    return r;
}

LiveSnapshot LiveSnapshot::decode(const JsonNode &node)
{
    LiveSnapshot r;
    wire::readObject(node,
                     wire::field("capture_id", r.captureID),
                     wire::field("captured_through", r.capturedThrough),
                     wire::field("coverage", r.coverage),
                     wire::field("finishing_deadline", r.finishingDeadline),
                     wire::field("gaps", r.gaps),
                     wire::field("generation", r.generation),
                     wire::field("has_more", r.hasMore),
                     wire::field("lease_expires_at", r.leaseExpiresAt),
                     wire::field("maximum_samples", r.maximumSamples),
                     wire::field("meeting_id", r.meetingID),
                     wire::field("next_cursor", r.nextCursor),
                     wire::field("replaces_all", r.replacesAll),
                     wire::field("revision", r.revision),
                     wire::field("session_id", r.sessionID),
                     wire::field("state", r.state),
                     wire::field("turns", r.turns),
                     wire::field("version", r.version));
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(LiveRange)
OSTREL_WIRE_RECORD_DEFINE(LiveGap)
OSTREL_WIRE_RECORD_DEFINE(LiveWord)
OSTREL_WIRE_RECORD_DEFINE(LiveReceipt)
OSTREL_WIRE_RECORD_DEFINE(LiveSnapshot)

} // namespace ostrel
