/*
 * Decodes account overviews and sessions from JSON and compares whole records, so one misread
 * field is enough to fail. A fixture supplies the full records, while inline JSON covers the
 * smallest accepted overview and values of the wrong kind. failurePath yields the path of the
 * value that stopped decoding, and decodeWire yields the decoded record. Profile and usage must be
 * present as objects; the rest may be missing.
 */
#include "ModelFixture.h"
#include "OstrelKit/Models/AccountOverview.h"
#include "OstrelKit/Models/SessionOut.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::testing;

TEST(AccountRecordsTest, FixtureDecodesToTheExpectedValues)
{
    const ModelFixture fixture("account.json");
    const AccountOverview overview = AccountOverview::decode(fixture["overview"]);

    // Designated initializers have to follow the order in which the members are declared. Members
    // left out keep their defaults, as in the third session, which has nothing but an id.
    const AccountOverview expected{
        .methods = {{.email = "ana@example.com", .provider = "google"},
                    {.email = "ana@example.com", .provider = "password"}},
        .profile = {.avatarKey = QString("avatars/u-1.png"),
                    .avatarSource = "upload",
                    .displayName = QString::fromUtf8("Ana Müller"),
                    .email = "ana@example.com",
                    .firstName = QString("Ana"),
                    .googleAvatarAvailable = true,
                    .hasPassword = true,
                    .id = "6f1c2d4e-0000-4000-8000-000000000001",
                    .lastName = std::nullopt},
        .sessions = {{.deviceName = "Linux laptop", .id = "s-1", .isCurrent = true,
                      .lastUsedAt = at("2024-05-01T10:00:00.123456Z")},
                     {.deviceName = "Phone", .id = "s-2", .isCurrent = false, .lastUsedAt = Date::distantPast()},
                     {.id = "s-3"}},
        .usage = {.aiLimit = 0,
                  .aiRequests = std::nullopt,
                  .attachmentBytes = 9007199254740993LL,
                  .attachmentLimit = 9223372036854775807LL,
                  .available = true,
                  .month = "2024-05-01",
                  .resetsAt = QString("2024-06-01T00:00:00Z"),
                  .transcriptionLimit = 36000,
                  .transcriptionSeconds = 1234},
    };
    EXPECT_EQ(overview, expected);
    // This is 2^53 + 1; a detour through double would give 9007199254740992.
    EXPECT_EQ(*overview.usage.attachmentBytes, 9007199254740993LL);  // above 2^53, exact
    EXPECT_EQ(overview.sessions[0].lastUsedAt.unixMicroseconds(), 1714557600123456LL);
    EXPECT_EQ(overview.profile.identity(), overview.profile.id);

    const SessionOut session = SessionOut::decode(fixture["session"]);
    EXPECT_EQ(session, (SessionOut{.createdAt = at("2024-04-30T06:15:00Z"), .deviceName = "Desk",
                                   .id = "sess-9", .lastUsedAt = at("2024-05-01T10:00:00Z")}));
}

TEST(AccountRecordsTest, ProfileAndUsageAreRequired)
{
    // Both objects are missing here, and profile is the one reported.
    EXPECT_EQ(failurePath<AccountOverview>("{}"), "profile");
    // A null counts as no object, and so does the array below; both are reported at "usage"
    // itself.
    EXPECT_EQ(failurePath<AccountOverview>(R"({"profile":{},"usage":null})"), "usage");
    EXPECT_EQ(failurePath<AccountOverview>(R"({"profile":{},"usage":[]})"), "usage");

    const AccountOverview minimal = decodeWire<AccountOverview>(R"({"profile":{},"usage":{}})");
    EXPECT_EQ(minimal, AccountOverview{});
    // An absent limit stays unset. It must not turn into 0, which the fixture above has as a real
    // value for the same field.
    EXPECT_FALSE(minimal.usage.aiLimit);
    EXPECT_FALSE(minimal.profile.firstName);
}

TEST(AccountRecordsTest, WrongKindsFailTheWholeOverview)
{
    // Indexes in a path start at 0. The empty first session decodes, so the number in the second
    // is what fails, and it fails the entire overview.
    EXPECT_EQ(failurePath<AccountOverview>(R"({"profile":{},"usage":{},"sessions":[{},{"last_used_at":5}]})"),
              "sessions[1].last_used_at");
    // Kinds are not converted: the text "true" and the number 1 are no booleans, and 2.5 is no
    // whole number.
    EXPECT_EQ(failurePath<AccountOverview>(R"({"profile":{},"usage":{},"sessions":[{"is_current":"true"}]})"),
              "sessions[0].is_current");
    EXPECT_EQ(failurePath<AccountOverview>(R"({"profile":{"has_password":1},"usage":{}})"), "profile.has_password");
    EXPECT_EQ(failurePath<AccountOverview>(R"({"profile":{},"usage":{"ai_limit":2.5}})"), "usage.ai_limit");
    EXPECT_EQ(failurePath<AccountOverview>(R"({"profile":{},"usage":{},"methods":{}})"), "methods");
}
