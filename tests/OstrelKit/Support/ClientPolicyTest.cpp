/*
 * Follows a client policy from JSON text to its effect: decoding, validation, accepted update
 * addresses, whether a build must update, and which features a request touches. Bad input surfaces
 * as PolicyError, both from validated() and from fromJson(). The accepted update hosts are read
 * from InfoDictionary, so tests that override them must clear the overrides again. The feature
 * table at the end depends only on method and path.
 */
#include "OstrelKit/Support/ClientPolicy.h"

#include "OstrelKit/Base/InfoDictionary.h"

#include <QtCore/QUrl>
#include <gtest/gtest.h>

using namespace ostrel;

namespace {

const QString kDownload = QStringLiteral("https://ostrel.com/download");

// Entries are written by position: minimum build, recommended build, update address, message.
ClientPolicy policyWith(const QString &key, ClientPolicy::Platform entry)
{
    ClientPolicy p;
    p.revision = 1;
    p.platforms[key] = std::move(entry);
    return p;
}

// Only PolicyError counts as a refusal; another exception type escapes and fails the test.
bool passes(const ClientPolicy &p)
{
    try {
        (void)p.validated();
        return true;
    } catch (const ClientPolicy::PolicyError &) {
        return false;
    }
}

} // namespace

TEST(ClientPolicyValidation, Rules)
{
    // A policy without platforms is valid; a negative revision is not.
    ClientPolicy empty;
    EXPECT_TRUE(passes(empty));
    empty.revision = -1;
    EXPECT_FALSE(passes(empty));

    EXPECT_FALSE(passes(policyWith("windows", {})));
    EXPECT_TRUE(passes(policyWith("linux", {})));
    EXPECT_FALSE(passes(policyWith("linux", {-1, 0, {}, {}})));
    // A recommended build of 5 lies below the minimum of 10 and is refused. The 0 on the next line
    // passes, so it reads as no recommendation rather than as a low number.
    EXPECT_FALSE(passes(policyWith("linux", {10, 5, kDownload, {}})));
    EXPECT_TRUE(passes(policyWith("linux", {10, 0, kDownload, {}})));
    EXPECT_TRUE(passes(policyWith("linux", {10, 10, kDownload, {}})));
    EXPECT_FALSE(passes(policyWith("linux", {0, -1, {}, {}})));

    // The message limit is 1000 bytes of UTF-8, not 1000 characters. "é" takes two bytes, so 500
    // of them just fit and 501 make 1002.
    EXPECT_TRUE(passes(policyWith("linux", {0, 0, {}, QString(1000, u'a')})));
    EXPECT_TRUE(passes(policyWith("linux", {0, 0, {}, QString(500, QChar(0x00E9))})));
    EXPECT_FALSE(passes(policyWith("linux", {0, 0, {}, QString(501, QChar(0x00E9))})));

    // The address may be empty only while no build is required: a minimum of 1 without one is
    // refused. An address that is given must be acceptable even when both builds are 0.
    EXPECT_TRUE(passes(policyWith("linux", {0, 0, {}, {}})));
    EXPECT_FALSE(passes(policyWith("linux", {1, 0, {}, {}})));
    EXPECT_FALSE(passes(policyWith("linux", {0, 0, "https://elsewhere.test/download", {}})));
}

TEST(ClientPolicyUpdateAddress, AcceptanceTable)
{
    struct Case { QString url; QString key; bool accepted; };
    // Scheme and host ignore letter case, port 443 equals no port, and a query is allowed. A
    // fragment or user part is refused even when empty, as in "download#" and ":@". The path is
    // compared as written, so "%64ownload" fails although it decodes to "download". A TestFlight
    // address needs a code after "/join/", and an App Store address needs the "/app/" segment.
    const Case cases[] = {
        {"https://ostrel.com/download", "linux", true},
        {"https://ostrel.com:443/download", "linux", true},
        {"https://OSTREL.COM/download", "linux", true},
        {"https://ostrel.com/download?from=app", "mac", true},
        {"HTTPS://ostrel.com/download", "linux", true},
        {"http://ostrel.com/download", "linux", false},
        {"https://ostrel.com:8443/download", "linux", false},
        {"https://ostrel.com/download#top", "linux", false},
        {"https://ostrel.com/download#", "linux", false},
        {"https://user@ostrel.com/download", "linux", false},
        {"https://:@ostrel.com/download", "linux", false},
        {"https://ostrel.com/download/", "linux", false},
        {"https://www.ostrel.com/download", "linux", false},
        {"https://ostrel.com/%64ownload", "linux", false},
        {"/download", "linux", false},
        {"https://testflight.apple.com/join/", "ios_testflight", false},
        {"https://testflight.apple.com/join/AbC123", "ios_testflight", true},
        {"https://apps.apple.com/us/app/name/id123", "ios_app_store", true},
        {"https://apps.apple.com/us/name/id123", "ios_app_store", false},
        {"https://ostrel.com/download", "windows", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClientPolicy::acceptedUpdateURL(c.url, c.key).has_value(), c.accepted) << c.url.toStdString() << " " << c.key.toStdString();
    // The accepted address keeps its query.
    EXPECT_EQ(ClientPolicy::acceptedUpdateURL("https://ostrel.com/download?x=1", "linux")->query(), QStringLiteral("x=1"));
}

TEST(ClientPolicyUpdateAddress, HostsAreSettings)
{
    struct Case { const char *key; QString url; QString platform; };
    const Case cases[] = {
        {InfoDictionary::kWebsiteHost, "https://downloads.example/download", "linux"},
        {InfoDictionary::kTestFlightHost, "https://beta.example/join/AbC123", "ios_testflight"},
        {InfoDictionary::kAppStoreHost, "https://store.example/us/app/name/id123", "ios_app_store"},
    };
    // Each host goes through three states: refused by default, accepted once it is the configured
    // host, refused again when the setting is absent.
    for (const Case &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_FALSE(ClientPolicy::acceptedUpdateURL(c.url, c.platform)) << c.key;
        // Only the host is configured; the scheme and path rules still apply to the address.
        InfoDictionary::setOverride(key, QUrl(c.url).host());
        EXPECT_TRUE(ClientPolicy::acceptedUpdateURL(c.url, c.platform)) << c.key;
        InfoDictionary::setAbsent(key);
        EXPECT_FALSE(ClientPolicy::acceptedUpdateURL(c.url, c.platform)) << c.key;
        // Overrides are shared by the whole process, so they must not reach the next case or a
        // later test.
        InfoDictionary::clearOverrides();
    }
}

TEST(ClientPolicyUpdateRequirement, ByIdentity)
{
    const ClientIdentity me{"linux", "release", 99};
    // An update is required only below the minimum: build 99 fails 100 but meets 99.
    EXPECT_TRUE(policyWith("linux", {100, 0, kDownload, {}}).requiresUpdate(me));
    EXPECT_FALSE(policyWith("linux", {99, 0, kDownload, {}}).requiresUpdate(me));
    EXPECT_FALSE(policyWith("linux", {0, 0, {}, {}}).requiresUpdate(me));
    EXPECT_FALSE(policyWith("mac", {100, 0, kDownload, {}}).requiresUpdate(me));   // no entry for us

    // This identity is judged by other platforms' entries too. The policy has only an App Store
    // entry, yet its minimum of 1 forces an update although the build is 99. With a minimum of 0
    // or no entries at all, nothing is required. The release identity above, by contrast, ignores
    // an entry for another platform.
    const ClientIdentity beta{"linux", "beta", 99};
    EXPECT_TRUE(policyWith("ios_app_store", {1, 0, "https://apps.apple.com/app/x", {}}).requiresUpdate(beta));
    EXPECT_FALSE(policyWith("ios_app_store", {0, 0, {}, {}}).requiresUpdate(beta));
    EXPECT_FALSE(ClientPolicy().requiresUpdate(beta));
}

TEST(ClientPolicyJson, DecodesStrictlyAndRoundTrips)
{
    // The unknown key "extra" is ignored, and the disabled features keep the order of the text.
    const QByteArray body = R"({"revision":5,"platforms":{"linux":{"minimum_build":3,"recommended_build":4,
        "update_url":"https://ostrel.com/download","message":"Update please"}},"disabled_features":["capture","ai"],"extra":1})";
    const ClientPolicy p = ClientPolicy::fromJson(body);
    EXPECT_EQ(p.revision, 5);
    ASSERT_EQ(p.platforms.count("linux"), 1u);
    EXPECT_EQ(p.platforms.at("linux").recommendedBuild, 4);
    EXPECT_EQ(p.disabledFeatures, (std::vector<IncidentFeature>{IncidentFeature::Capture, IncidentFeature::AI}));
    const std::string encoded = p.toJson().dump();
    EXPECT_EQ(ClientPolicy::fromJson(QByteArray::fromStdString(encoded)), p);

    // An unknown feature name refuses the whole policy instead of being skipped. The same goes for
    // a missing top-level field, a number given as text, a non-text feature, an array at the top
    // and text that is not JSON. The entry with address "x" is refused during decoding, without a
    // separate call to validated().
    const QByteArray broken[] = {
        R"({"revision":1,"platforms":{},"disabled_features":["telepathy"]})",
        R"({"platforms":{},"disabled_features":[]})",
        R"({"revision":1,"disabled_features":[]})",
        R"({"revision":1,"platforms":{}})",
        R"({"revision":"1","platforms":{},"disabled_features":[]})",
        R"({"revision":1,"platforms":{"linux":{"minimum_build":1,"recommended_build":0,"update_url":"x"}},"disabled_features":[]})",
        R"({"revision":1,"platforms":{},"disabled_features":[1]})",
        R"([1])",
        "not json",
    };
    for (const QByteArray &b : broken)
        EXPECT_THROW(ClientPolicy::fromJson(b), ClientPolicy::PolicyError) << b.constData();
}

TEST(IncidentRequestFeatures, Table)
{
    using F = IncidentFeature;
    struct Case { QString method; QString path; std::set<F> expected; };
    // Features add up. A changing request under "/api/" needs Editing, except below auth, admin
    // and client-policy, and the path may add Capture, Uploads or AI. Capture belongs to the exact
    // path "/api/meetings", not to "/api/meetings/abc". Methods match case-sensitively, so "get"
    // is not taken for a read and "post" gets no Capture. "/other/chat" lies outside "/api/" and
    // gets AI alone, from its ending.
    const Case cases[] = {
        {"GET", "/api/meetings", {}},
        {"HEAD", "/api/uploads/x", {}},
        {"POST", "/api/meetings", {F::Editing, F::Capture}},
        {"POST", "/api/meetings/abc", {F::Editing}},
        {"PUT", "/api/uploads/abc", {F::Editing, F::Uploads}},
        {"POST", "/api/ai/transform", {F::Editing, F::AI}},
        {"POST", "/api/meetings/abc/chat", {F::Editing, F::AI}},
        {"POST", "/api/meetings/abc/stages/x/retry", {F::Editing, F::AI}},
        {"POST", "/api/auth/login", {}},
        {"POST", "/api/admin/users", {}},
        {"POST", "/api/client-policy", {}},
        {"get", "/api/meetings", {F::Editing}},
        {"post", "/api/meetings", {F::Editing}},
        {"POST", "/other/chat", {F::AI}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IncidentRequest::features(c.method, c.path), c.expected) << c.method.toStdString() << " " << c.path.toStdString();
    // Looks at the path alone, whatever the method.
    EXPECT_TRUE(IncidentRequest::isGoverned("/api/notes"));
    EXPECT_FALSE(IncidentRequest::isGoverned("/api/auth/me"));
    EXPECT_FALSE(IncidentRequest::isGoverned("/healthz"));
}
