/*
 * Decodes the replies for sign-in, the signed-in user, organizations, teams and their members. One
 * fixture supplies a sample of each record and is compared field for field, with roles, providers
 * and states outside the known sets kept as text. Inline JSON then separates absent from empty
 * lists, shows how dates that can't be read fall back, and checks the key path reported for wrong
 * kinds.
 */
#include "ModelFixture.h"
#include "OstrelKit/Models/AuthReplies.h"
#include "OstrelKit/Models/Me.h"
#include "OstrelKit/Models/OrgOut.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::testing;

TEST(SignInOrgTeamRecordsTest, FixtureDecodesToTheExpectedValues)
{
    const ModelFixture f("signin-org-team.json");

    const Me me = Me::decode(f["me"]);
    // The second connection has a provider and a status that aren't built from named constants,
    // and the organization role is "billing_admin". Such values must come through as raw text
    // instead of failing the whole record, since the user could not be loaded otherwise.
    const Me expectedMe{
        .connections = {{.email = "ana@work.example", .id = 9007199254740993LL,
                         .provider = OAuthProvider::msgraph, .status = ConnectionState::active},
                        {.email = "ana@other.example", .id = 2, .provider = OAuthProvider(QString("zoho")),
                         .status = ConnectionState(QString("paused"))}},
        .createdAt = at("2023-11-02T09:30:00.500Z"),
        .displayName = "Ana",
        .email = "ana@example.com",
        .hasPassword = false,
        .id = "u-1",
        .org = OrgRef{.id = "o-1", .kind = "company", .name = "Acme", .role = OrgRole(QString("billing_admin")),
                      .slug = "acme"},
        .plan = "team",
        .teams = {{.id = "t-1", .name = "Platform"}, {.id = "t-2", .name = ""}},
    };
    EXPECT_EQ(me, expectedMe);
    // 2^53 + 1 again: read through a double, this id would become 9007199254740992 and name a
    // different connection.
    EXPECT_EQ(me.connections[0].id, 9007199254740993LL);
    EXPECT_EQ(me.org->role.rawValue(), "billing_admin");
    EXPECT_FALSE(me.org->role.isKnown());

    EXPECT_EQ(OrgOut::decode(f["org"]),
              (OrgOut{.id = "o-1", .kind = "company", .name = "Acme", .plan = "team", .role = OrgRole::owner,
                      .slug = "acme",
                      .teams = std::vector<TeamOut>{{.archived = true, .description = "Old team", .id = "t-0",
                                                     .name = "Legacy", .orgID = "o-1", .slug = "legacy"}}}));
    EXPECT_EQ(OrgMemberOut::decode(f["org_member"]),
              (OrgMemberOut{.displayName = "Bo", .email = "bo@example.com", .joinedAt = at("2024-02-03T04:05:06Z"),
                            .role = OrgRole::member, .status = OrgMemberState::invited, .userID = "u-2"}));
    EXPECT_EQ(TeamMemberOut::decode(f["team_member"]),
              (TeamMemberOut{.displayName = "Cy", .email = "cy@example.com", .role = TeamRole::lead, .userID = "u-3"}));
    EXPECT_EQ(MemberRole::decode(f["member_role"]), (MemberRole{.role = OrgRole::admin, .userID = "u-2"}));
    EXPECT_EQ(TeamMemberAdded::decode(f["team_member_added"]),
              (TeamMemberAdded{.role = TeamRole(QString("observer")), .teamID = "t-1", .userID = "u-4"}));
    EXPECT_EQ(AuthorizeStart::decode(f["authorize_start"]),
              (AuthorizeStart{.authorizeURL = "https://accounts.example/authorize?x=1", .expiresIn = 600, .state = "st-1"}));
    EXPECT_EQ(TokenPair::decode(f["token_pair"]),
              (TokenPair{.accessToken = "at", .displayName = "Ana", .email = "ana@example.com", .refreshToken = "rt",
                         .userID = "u-1"}));
    EXPECT_EQ(SignupAccepted::decode(f["signup_accepted"]),
              (SignupAccepted{.email = "new@example.com", .emailed = true, .status = "pending_verification"}));
    EXPECT_EQ(OAuthProviders::decode(f["oauth_providers"]), (OAuthProviders{.google = true, .microsoft = false}));
    // The same fixture object is read as two record types, so a change to oauth_providers in the
    // fixture affects both checks.
    EXPECT_EQ(ProviderButtons::decode(f["oauth_providers"]), (ProviderButtons{.google = true}));
    // No extra parentheses are needed here, because a single initializer contains no comma for the
    // macro to split on.
    EXPECT_EQ(Ok::decode(f["ok"]), Ok{.ok = true});
}

TEST(SignInOrgTeamRecordsTest, EmptyObjectsAndAbsentLists)
{
    const Me me = decodeWire<Me>("{}");
    EXPECT_EQ(me.createdAt, Date::distantPast());
    EXPECT_FALSE(me.org);
    EXPECT_TRUE(me.teams.empty());
    EXPECT_EQ(decodeWire<OrgMemberOut>("{}"), OrgMemberOut{});
    // An absent role is empty text. It does not default to an ordinary role, so nobody gains one
    // through an incomplete reply.
    EXPECT_EQ(decodeWire<TeamMemberAdded>("{}").role.rawValue(), QString());

    // Absent and null teams both leave the list unset, while [] gives a list that is present and
    // empty. Equality tells them apart, so a reply that carries no team list is not mistaken for
    // an organization without teams.
    EXPECT_FALSE(decodeWire<OrgOut>("{}").teams);
    EXPECT_FALSE(decodeWire<OrgOut>(R"({"teams":null})").teams);
    const OrgOut withEmpty = decodeWire<OrgOut>(R"({"teams":[]})");
    // An ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(withEmpty.teams);
    EXPECT_TRUE(withEmpty.teams->empty());
    EXPECT_NE(withEmpty, decodeWire<OrgOut>("{}"));

    // The same unreadable text has two outcomes. joinedAt is optional and stays unset; a user's
    // createdAt must hold a date and becomes the distant past.
    EXPECT_FALSE(decodeWire<OrgMemberOut>(R"({"joined_at":"last week"})").joinedAt);
    EXPECT_EQ(decodeWire<Me>(R"({"created_at":"last week"})").createdAt, Date::distantPast());
}

TEST(SignInOrgTeamRecordsTest, WrongKindsFailWithThePath)
{
    // The path names the innermost value at fault: the first team is entered by index, then its
    // name.
    EXPECT_EQ(failurePath<Me>(R"({"teams":[{"id":"t","name":4}]})"), "teams[0].name");
    EXPECT_EQ(failurePath<Me>(R"({"org":{"role":true}})"), "org.role");
    // When an object is expected and text arrives, the path stops at the key itself, as there is
    // nothing inside to name.
    EXPECT_EQ(failurePath<Me>(R"({"org":"acme"})"), "org");
    // Text made of digits is not converted to a number.
    EXPECT_EQ(failurePath<Me>(R"({"connections":[{"id":"12"}]})"), "connections[0].id");
    EXPECT_EQ(failurePath<OrgOut>(R"({"teams":[{"archived":"no"}]})"), "teams[0].archived");
    EXPECT_EQ(failurePath<AuthorizeStart>(R"({"expires_in":1.5})"), "expires_in");
    EXPECT_EQ(failurePath<TokenPair>(R"({"access_token":{}})"), "access_token");
}
