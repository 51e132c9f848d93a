/*
 * Checks the records of a live session: the session itself, epoch grants, receipts, revisions,
 * source resolutions and snapshots. Complete expected values are compared with one fixture file
 * first, and short inline documents then cover defaults, nulls and wrong kinds. Sample positions,
 * nested coverage lists and optional values get the closest attention, since a small decoding slip
 * there would still give a plausible record.
 */
#include "ModelFixture.h"
#include "OstrelKit/Models/LiveSession.h"
#include "OstrelKit/Models/LiveSnapshot.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::testing;

TEST(LiveSessionRecordsTest, FixtureDecodesToTheExpectedValues)
{
    const ModelFixture f("live-session.json");
    // capturedThrough is 2^53 + 1, which a double would round to an even neighbour, so the
    // comparison fails if sample counts pass through floating point.
    EXPECT_EQ(LiveSession::decode(f["session"]),
              (LiveSession{.captureID = "cap-1", .capturedThrough = 9007199254740993LL,
                           .finishingDeadline = QString("2024-05-01T11:00:00Z"), .generation = 2,
                           .leaseExpiresAt = "2024-05-01T10:01:00Z", .maximumSamples = 230400000, .meetingID = "m-1",
                           .revision = 17, .sessionID = "ls-1", .state = "streaming", .version = 4}));
    // expiresAt is a number here, while the session keeps leaseExpiresAt as text; the two are not
    // interchangeable, and a date string in the grant is refused further down.
    EXPECT_EQ(LiveEpochGrant::decode(f["grant"]),
              (LiveEpochGrant{.epochID = "ep-3", .expiresAt = 1714557660, .generation = 2, .grant = "g-secret",
                              .relayOrigin = "wss://relay.example", .reservedThrough = 480000, .sessionID = "ls-1",
                              .version = 4}));
    // Coverage is a list of lists. The second inner list is empty and must be kept, since dropping
    // it would shift the position of any list after it.
    EXPECT_EQ(LiveReceipt::decode(f["receipt"]),
              (LiveReceipt{.coverage = {{{.endSample = 16000, .firstSample = 0}, {.endSample = 48000, .firstSample = 32000}},
                                        {}},
                           .generation = 2, .reservedThrough = 480000, .revision = 18, .terminal = false,
                           .version = 4}));
    EXPECT_EQ(LiveRevision::decode(f["revision"]), (LiveRevision{.revision = 19, .version = 5}));
    EXPECT_EQ(LiveSourceResolution::decode(f["source_resolution"]),
              (LiveSourceResolution{.snapshotID = "snap-1", .sourceID = "src-1", .turnIndex = 0, .valid = true}));

    // finishingDeadline is present but empty, which differs from an absent one. The first turn
    // ends at sample 8000 and the second starts there, so an end position reads as exclusive.
    const LiveSnapshot expected{
        .captureID = "cap-1",
        .capturedThrough = 64000,
        .coverage = {{{.endSample = 64000, .firstSample = 0}}},
        .finishingDeadline = QString(""),
        .gaps = {{.endSample = 40000, .firstSample = 32000, .reason = "network"}},
        .generation = 2,
        .hasMore = true,
        .leaseExpiresAt = "2024-05-01T10:01:00Z",
        .maximumSamples = 230400000,
        .meetingID = "m-1",
        .nextCursor = "c-2",
        .replacesAll = false,
        .revision = 18,
        .sessionID = "ls-1",
        .state = "finishing",
        .turns = {{.channel = 0, .endSample = 8000, .epochID = "ep-3", .firstSample = 0, .id = "w-1", .revision = 18,
                   .speaker = "S1", .text = "Hallo"},
                  {.channel = 1, .endSample = 16000, .epochID = "ep-3", .firstSample = 8000, .id = "w-2",
                   .revision = 18, .speaker = "S2", .text = QString::fromUtf8("Grüße")}},
        .version = 4,
    };
    const LiveSnapshot snapshot = LiveSnapshot::decode(f["snapshot"]);
    EXPECT_EQ(snapshot, expected);
    // For a word with an id, identity() gives back that id; for one decoded from {} it gives an
    // empty string.
    EXPECT_EQ(snapshot.turns[1].identity(), "w-2");
}

TEST(LiveSessionRecordsTest, EmptyNullAndWrongKinds)
{
    EXPECT_EQ(decodeWire<LiveSession>("{}"), LiveSession{});
    // A missing key and a null both leave the deadline unset, but "" sets it to an empty string.
    // Code that tests only whether the optional holds a value will treat "" as a deadline.
    EXPECT_FALSE(decodeWire<LiveSession>("{}").finishingDeadline);
    EXPECT_FALSE(decodeWire<LiveSession>(R"({"finishing_deadline":null})").finishingDeadline);
    EXPECT_EQ(decodeWire<LiveSession>(R"({"finishing_deadline":""})").finishingDeadline, QString(""));
    EXPECT_EQ(decodeWire<LiveSnapshot>("{}"), LiveSnapshot{});
    // An absent index must stay empty and not become 0, because 0 is a real turn, as in the
    // fixture's source resolution.
    EXPECT_FALSE(decodeWire<LiveSourceResolution>("{}").turnIndex);
    EXPECT_EQ(decodeWire<LiveWord>("{}").identity(), QString());

    // One empty inner list and no list at all are different results: [[]] gives a coverage of size
    // 1, null a coverage of size 0.
    EXPECT_EQ(decodeWire<LiveReceipt>(R"({"coverage":[[]]})").coverage, std::vector<std::vector<LiveRange>>{{}});
    EXPECT_TRUE(decodeWire<LiveReceipt>(R"({"coverage":null})").coverage.empty());

    // Paths follow the nesting, so coverage[0][0] is the first range of the first list. An object
    // in place of an inner list is reported at coverage[0], and the number 1 is not taken for
    // true.
    EXPECT_EQ(failurePath<LiveSnapshot>(R"({"turns":[{"id":"a"},{"channel":"1"}]})"), "turns[1].channel");
    EXPECT_EQ(failurePath<LiveSnapshot>(R"({"coverage":[[{"first_sample":0.5}]]})"), "coverage[0][0].first_sample");
    EXPECT_EQ(failurePath<LiveReceipt>(R"({"coverage":[{}]})"), "coverage[0]");
    EXPECT_EQ(failurePath<LiveEpochGrant>(R"({"expires_at":"2024-05-01T10:00:00Z"})"), "expires_at");
    EXPECT_EQ(failurePath<LiveSourceResolution>(R"({"valid":1})"), "valid");
}
