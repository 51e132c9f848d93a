/*
 * Checks the decoding of audio capabilities, capture contexts, follow-up drafts, invites, health
 * and several small service results. One test compares a shared fixture file with complete
 * expected records; the other uses short inline documents for the edges: which keys may be
 * missing, which are required, and which path a failure reports. The difference between an absent
 * object and an empty one runs through the second test, because the two decode to different
 * values.
 */
#include "ModelFixture.h"
#include "OstrelKit/Models/AudioCapabilities.h"
#include "OstrelKit/Models/CaptureContext.h"
#include "OstrelKit/Models/FollowupDraft.h"
#include "OstrelKit/Models/Health.h"
#include "OstrelKit/Models/InviteOut.h"
#include "OstrelKit/Models/ServiceResults.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::testing;

TEST(CaptureAndServiceResultsTest, FixtureDecodesToTheExpectedValues)
{
    const ModelFixture f("capture-followup-results.json");

    const AudioCapabilities caps = AudioCapabilities::decode(f["audio_capabilities"]);
    // The comparison covers every field, so a zero version has to arrive as 0, and the check on
    // the next line then depends on meetingTitleVersion being 1.
    EXPECT_EQ(caps, (AudioCapabilities{.accountEmail = "ana@example.com", .captureContextVersion = 2,
                                       .liveTranscriptionVersion = 0, .meetingTitleVersion = 1, .version = 3}));
    EXPECT_TRUE(caps.meetingRetitleSupported());

    // The preparation version stays text, which keeps its microseconds (".000001Z") exactly as
    // sent; a date with millisecond precision would lose them.
    EXPECT_EQ(CaptureContext::decode(f["capture_context"]),
              (CaptureContext{.attendees = {"Ana", "Bo"},
                              .calendarEventID = QString("ev-1"),
                              .occurrenceID = std::nullopt,
                              .preparation = CapturePreparationSnapshot{.bodyMD = "# Agenda\n- item", .id = "prep-1",
                                                                        .version = QString("2024-05-01T09:00:00.000001Z")},
                              .scheduledEndAt = QString("2024-05-01T11:00:00Z"),
                              .selection = "calendar_event",
                              .title = QString("Planning"),
                              .version = 1}));

    // The second attendee names no items and so expects the default list, which the comparison
    // checks together with the rest of the draft.
    EXPECT_EQ(FollowupDraft::decode(f["followup"]),
              (FollowupDraft{.bodyMD = "Thanks all.",
                             .canSend = true,
                             .perAttendee = {{.items = {"Send deck", "Book room"}, .name = "Bo"}, {.name = "Cy"}},
                             .recipients = {{.email = "bo@example.com", .name = "Bo"}},
                             .subject = "Follow-up: Planning"}));
    EXPECT_EQ(TransformResult::decode(f["transform"]), (TransformResult{.action = "concise", .result = "Short text."}));
    EXPECT_EQ(Elaboration::decode(f["elaboration"]), (Elaboration{.grounded = true, .result = "Longer text."}));
    EXPECT_EQ(LinkPreviewOut::decode(f["link_preview"]),
              (LinkPreviewOut{.description = "A page", .faviconURL = "https://example.com/f.ico",
                              .imageURL = "https://example.com/i.png", .ok = true, .siteName = "Example",
                              .title = "Example page", .url = "https://example.com/"}));
    // The second invite expects Date::distantPast() as its creation time, because that field is a
    // plain date, while the expiry is optional and can be empty. Its unset emailStatus and
    // recipientEmail are compared with the member defaults.
    EXPECT_EQ(wire::readValue<std::vector<InviteOut>>(f["invites"]),
              (std::vector<InviteOut>{{.code = "ABC123", .createdAt = at("2024-05-01T10:00:00Z"),
                                       .emailStatus = QString("reconciling"), .expiresAt = at("2024-06-01T10:00:00Z"),
                                       .recipientEmail = QString("x@example.com"), .used = false, .usedBy = std::nullopt},
                                      {.code = "ZZZ999", .createdAt = Date::distantPast(), .expiresAt = std::nullopt,
                                       .used = true, .usedBy = QString("u-7")}}));
    EXPECT_EQ(EmailDeliveryOut::decode(f["email_delivery"]), EmailDeliveryOut{.status = "queued"});

    const Health health = Health::decode(f["health"]);
    EXPECT_EQ(health, (Health{.calendarSync = {{"pending", 3}, {"failed", 9007199254740993LL}},
                              .db = true,
                              .features = {{"ai", true}, {"import", false}},
                              .featuresUnmet = {{"relay", "missing key"}},
                              .oauth = "configured",
                              .oauthProviders = {.google = true, .microsoft = true},
                              .ok = true,
                              .s3 = "ok",
                              .s3Configured = true}));
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; a detour through
    // floating point would give 9007199254740992. The at() call also throws if the key is missing,
    // where operator[] could not be used on a const map.
    EXPECT_EQ(health.calendarSync.at("failed"), 9007199254740993LL);
}

TEST(CaptureAndServiceResultsTest, OptionalCountsAndRequiredProviders)
{
    // Retitling is tied to one exact version and not to a minimum: the fixture's 1 is supported,
    // while 2, null and a missing key are not.
    for (const char *json : {R"({"meeting_title_version":2})", R"({"meeting_title_version":null})", "{}"})
        EXPECT_FALSE(decodeWire<AudioCapabilities>(json).meetingRetitleSupported()) << json;
    EXPECT_EQ(decodeWire<AudioCapabilities>(R"({"live_transcription_version":0})").liveTranscriptionVersion, 0);

    // Null means no preparation at all, whereas {} yields a preparation made of defaults. The
    // ASSERT comes first because dereferencing an empty optional is undefined behaviour.
    EXPECT_FALSE(decodeWire<CaptureContext>(R"({"preparation":null})").preparation);
    const CaptureContext emptyPreparation = decodeWire<CaptureContext>(R"({"preparation":{}})");
    ASSERT_TRUE(emptyPreparation.preparation);
    EXPECT_EQ(*emptyPreparation.preparation, CapturePreparationSnapshot{});
    EXPECT_FALSE(emptyPreparation.preparation->version);

    // Every other key given here is well formed, so the failure comes from the missing
    // oauth_providers alone. Null is refused under the same path, but an empty object is enough,
    // and the remaining keys of Health may then be absent.
    EXPECT_EQ(failurePath<Health>(R"({"db":true,"ok":true,"oauth":"x","s3":"y","s3_configured":true})"),
              "oauth_providers");
    EXPECT_EQ(failurePath<Health>(R"({"oauth_providers":null})"), "oauth_providers");
    EXPECT_EQ(decodeWire<Health>(R"({"oauth_providers":{}})"), Health{});
    // The empty oauth_providers object is there to satisfy the required key, so that the reported
    // path is that of the map under test. Map entries are joined with a dot, as in
    // "calendar_sync.a", while list entries use brackets.
    EXPECT_EQ(failurePath<Health>(R"({"oauth_providers":{},"calendar_sync":{"a":1.5}})"), "calendar_sync.a");
    EXPECT_EQ(failurePath<Health>(R"({"oauth_providers":{},"features":{"a":1}})"), "features.a");
    EXPECT_EQ(failurePath<Health>(R"({"oauth_providers":{},"features_unmet":[]})"), "features_unmet");

    EXPECT_EQ(failurePath<FollowupDraft>(R"({"recipients":[{"name":"a"},"b"]})"), "recipients[1]");
    EXPECT_EQ(failurePath<FollowupDraft>(R"({"per_attendee":[{"items":[1]}]})"), "per_attendee[0].items[0]");
    // A number is the wrong kind for a date and fails the record, unlike a string that cannot be
    // parsed, which a connection's connectedAt turns into an empty value.
    EXPECT_EQ(failurePath<InviteOut>(R"({"created_at":20240501})"), "created_at");
    EXPECT_EQ(failurePath<CaptureContext>(R"({"preparation":{"version":3}})"), "preparation.version");
}
