/*
 * Pins how feature flags are read from and written to JSON: a member of the wrong type falls back
 * to its default without spoiling its neighbours, while a body that is not a JSON object throws.
 */
#include "OstrelKit/Support/FeatureFlags.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(FeatureFlagsDecoding, LenientMembersStrictObject)
{
    FeatureFlags allOff = FeatureFlags::defaults;
    allOff.inviteCodeRequired = false;
    FeatureFlags oauthOnly = FeatureFlags::defaults;
    oauthOnly.oauth = true;
    oauthOnly.followupEmail = true;

    // A null, a text or a number in place of a boolean counts as absent. In the mixed row "yes"
    // and 1 are passed over, yet followup_email still becomes true.
    const std::pair<QByteArray, FeatureFlags> cases[] = {
        {"{}", FeatureFlags::defaults},
        {R"({"invite_code_required":false})", allOff},
        {R"({"invite_code_required":null})", FeatureFlags::defaults},
        {R"({"invite_code_required":"no"})", FeatureFlags::defaults},
        {R"({"oauth":"yes","provider_calendar":1,"followup_email":true})", [] {
             FeatureFlags f;
             f.followupEmail = true;
             return f;
         }()},
        {R"({"oauth":true,"followup_email":true,"future_flag":true})", oauthOnly},
    };
    for (const auto &[body, expected] : cases)
        EXPECT_EQ(FeatureFlags::fromJson(body), expected) << body.constData();

    EXPECT_THROW(FeatureFlags::fromJson("[true]"), FeatureFlags::DecodeError);
    EXPECT_THROW(FeatureFlags::fromJson("not json"), FeatureFlags::DecodeError);
}

TEST(FeatureFlagsEncoding, WritesAllSixKeysAndRoundTrips)
{
    const std::string text = FeatureFlags::defaults.toJson().dump();
    // The whole text is compared, so key order is pinned along with names and default values.
    EXPECT_EQ(text, R"({"invite_code_required":true,"orgs":false,"oauth":false,"provider_calendar":false,"calendar_writeback":false,"followup_email":false})");
    FeatureFlags f;
    f.calendarWriteback = true;
    EXPECT_EQ(FeatureFlags::fromJson(QByteArray::fromStdString(f.toJson().dump())), f);
}
