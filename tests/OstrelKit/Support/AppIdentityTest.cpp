/*
 * Pins down how the app derives its identity from info-dictionary values: server and web
 * addresses, build kind, support folder, version text and the identity sent in request headers.
 * The pure rules take their input as arguments and are checked as tables. The other tests put
 * overrides into InfoDictionary and then ask AppIdentity or ClientIdentity. AppIdentity remembers
 * what it has read, so an override has to be in place before the first read or be followed by a
 * reset.
 */
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/ClientIdentity.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// Overrides and remembered values outlive a single test, so they are cleared on both sides:
// before, against leftovers from other tests, and after, so that nothing leaks onward.
struct InfoFixture : ::testing::Test {
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Both calls are needed. Clearing the overrides alone would leave AppIdentity answering from
    // values it had already read.
    static void reset()
    {
        InfoDictionary::clearOverrides();
        AppIdentity::resetForTesting();
    }
};

// Offers the setHeader() that apply() calls and keeps headers in insertion order, so a test can
// compare names, values and order at once.
struct FakeRequest {
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // Replaces the value in place when the name matches in any letter case, so a name occurs once
    // and keeps its first position and spelling; otherwise it appends.
    void setHeader(const QByteArray &name, const QByteArray &value)
    {
        for (auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
                h.second = value;
                return;
            }
        headers.emplace_back(name, value);
    }
};

} // namespace

TEST(AppIdentityRules, ServerAddressTrimsSpacesAndOneSlash)
{
    const QString prod = AppIdentity::productionServerURL();
    // An empty optional means the key is absent, which is a different input from an empty text or
    // a value of the wrong type. All three fall back to the production address.
    struct Case { std::optional<QVariant> value; QString expected; };
    const Case cases[] = {
        {QVariant(QStringLiteral("  https://api.example.test/ \t")), QStringLiteral("https://api.example.test")},
        {QVariant(QStringLiteral("https://api.example.test//")), QStringLiteral("https://api.example.test/")},
        {QVariant(QStringLiteral("https://api.example.test/\n")), QStringLiteral("https://api.example.test/\n")},
        {std::nullopt, prod},
        {QVariant(QString()), prod},
        {QVariant(QStringLiteral("   ")), prod},
        {QVariant(42), prod},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppIdentity::serverURLFrom(c.value), c.expected) << (c.value ? c.value->toString() : QStringLiteral("absent")).toStdString();
}

TEST(AppIdentityRules, WebAddressDropsAllEdgeSlashesAndFallsBackByBuildKind)
{
    // Unlike the server rule, this one trims the newline and then drops all three slashes.
    EXPECT_EQ(AppIdentity::webURLFrom(QVariant(QStringLiteral(" https://web.example.test/// \n")), false, "s"),
              QStringLiteral("https://web.example.test"));
    // Without a configured value the second argument picks the fallback: true gives the server
    // address passed in, false the production web address.
    EXPECT_EQ(AppIdentity::webURLFrom(std::nullopt, true, QStringLiteral("https://server")), QStringLiteral("https://server"));
    EXPECT_EQ(AppIdentity::webURLFrom(std::nullopt, false, QStringLiteral("https://server")), AppIdentity::productionWebURL());
}

TEST(AppIdentityRules, SupportFolderNames)
{
    // The first three identifiers have fixed names. Others are labelled Dev when they end in
    // ".dev" and Isolated if not, followed by the filtered identifier. Filtering drops "_" and "/"
    // but keeps dots and letters such as "ü", so "com/../evil" becomes "com..evil" and cannot add
    // a path level. When nothing remains, as with "__", the name ends in "unidentified".
    const std::pair<QString, QString> cases[] = {
        {"com.corvinta.ostrel", "Ostrel"},
        {"com.corvinta.ostrel.demo", "Ostrel Demo"},
        {"com.corvinta.ostrel.dev", "Ostrel Dev"},
        {"com.corvinta.ostrel.qa.dev", "Ostrel Dev - com.corvinta.ostrel.qa.dev"},
        {"com.corvinta.ostrel.staging", "Ostrel Isolated - com.corvinta.ostrel.staging"},
        {"com.example.tool_x.dev", "Ostrel Dev - com.example.toolx.dev"},
        {"com/../evil", "Ostrel Isolated - com..evil"},
        {"__", "Ostrel Isolated - unidentified"},
        {"", "Ostrel Isolated - unidentified"},
        {QString::fromUtf8("com.bücher.app"), QString::fromUtf8("Ostrel Isolated - com.bücher.app")},
    };
    for (const auto &[identifier, folder] : cases)
        EXPECT_EQ(AppIdentity::supportFolderNameFor(identifier), folder) << identifier.toStdString();
}

TEST_F(InfoFixture, BuildKindsFollowTheIdentifier)
{
    InfoDictionary::setOverride(InfoDictionary::kBundleIdentifier, QStringLiteral("com.corvinta.ostrel.demo"));
    AppIdentity::resetForTesting();
    EXPECT_TRUE(AppIdentity::isDemo());
    EXPECT_FALSE(AppIdentity::isDevelopment());
    EXPECT_EQ(AppIdentity::supportFolderName(), QStringLiteral("Ostrel Demo"));

    InfoDictionary::setAbsent(InfoDictionary::kBundleIdentifier);
    // The demo identifier has been read by now, so without this reset the checks below would still
    // see it.
    AppIdentity::resetForTesting();
    EXPECT_EQ(AppIdentity::bundleIdentifier(), QStringLiteral("com.corvinta.ostrel.isolated.unidentified"));
    EXPECT_FALSE(AppIdentity::isDemo());
    EXPECT_FALSE(AppIdentity::isDevelopment());
    // The folder ends in plain "unidentified", as for an empty identifier, and not in the whole
    // substitute identifier checked above.
    EXPECT_EQ(AppIdentity::supportFolderName(), QStringLiteral("Ostrel Isolated - unidentified"));
}

TEST_F(InfoFixture, ServerAddressIsFixedOnceRead)
{
    InfoDictionary::setOverride(InfoDictionary::kServerURL, QStringLiteral("http://127.0.0.1:1/"));
    EXPECT_EQ(AppIdentity::serverURLString(), QStringLiteral("http://127.0.0.1:1"));
    // The first read fixes the address until resetForTesting(), so this override, set afterwards,
    // has no effect.
    InfoDictionary::setOverride(InfoDictionary::kServerURL, QStringLiteral("http://127.0.0.1:2"));
    EXPECT_EQ(AppIdentity::serverURLString(), QStringLiteral("http://127.0.0.1:1"));
}

TEST(AppVersionText, JoinsBuildOnlyWhenItDiffers)
{
    // The build is left out when it equals the version or is empty; otherwise it follows in
    // brackets.
    EXPECT_EQ(AppVersion::plainText("2.1", "2.1"), QStringLiteral("2.1"));
    EXPECT_EQ(AppVersion::plainText("2.1", "57"), QStringLiteral("2.1 (57)"));
    EXPECT_EQ(AppVersion::plainText("2.1", ""), QStringLiteral("2.1"));
    EXPECT_EQ(AppVersion::displayText("2.1", "2.1"), QStringLiteral("Version 2.1"));
    EXPECT_EQ(AppVersion::displayText("2.1", "57"), QStringLiteral("Version 2.1 (57)"));
    EXPECT_EQ(AppVersion::displayText("2.1", ""), QStringLiteral("Version 2.1"));
}

TEST(ClientIdentityBuild, ParsesSignedDecimalOnly)
{
    // The whole signed 64-bit range is accepted, and one step past either end gives no value
    // instead of wrapping round. A lone sign, a leading space, a trailing letter and digits
    // outside ASCII are refused too.
    const std::pair<QString, std::optional<std::int64_t>> cases[] = {
        {"1234", 1234}, {"+7", 7}, {"-3", -3}, {"42", 42},
        {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt}, {"-9223372036854775809", std::nullopt},
        {"1.2.3", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt}, {" 1", std::nullopt},
        {"42a", std::nullopt}, {"", std::nullopt}, {QString::fromUtf8("٤٢"), std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(ClientIdentity::parseBuild(text), expected) << text.toStdString();
}

TEST_F(InfoFixture, CurrentIdentityAndHeaders)
{
    InfoDictionary::setOverride(InfoDictionary::kBuildVersion, QStringLiteral("42"));
    const ClientIdentity identity = ClientIdentity::current();
    EXPECT_EQ(identity, (ClientIdentity{"linux", "release", 42}));
    EXPECT_EQ(identity.platformKey(), QStringLiteral("linux"));

    FakeRequest request;
    // A value set beforehand must be overwritten by apply(), not joined by a second header of the
    // same name.
    request.setHeader("X-Ostrel-Build", "999");
    identity.apply(request);
    // The build header comes first because it was already there; the other two follow in the order
    // apply() sets them.
    const std::vector<std::pair<QByteArray, QByteArray>> expected = {
        {"X-Ostrel-Build", "42"}, {"X-Ostrel-Platform", "linux"}, {"X-Ostrel-Channel", "release"}};
    EXPECT_EQ(request.headers, expected);

    // No reset is needed between these overrides, since current() picks up the new build value on
    // the next call. Text that does not parse and a value that is not text both give build 0.
    InfoDictionary::setOverride(InfoDictionary::kBuildVersion, QStringLiteral("42a"));
    EXPECT_EQ(ClientIdentity::current().build, 0);
    InfoDictionary::setOverride(InfoDictionary::kBuildVersion, 42);   // not text
    EXPECT_EQ(ClientIdentity::current().build, 0);
}

TEST(ClientIdentityKey, OtherPlatformsUseTheirChannel)
{
    // For "ios" the key is platform and channel joined by an underscore; "mac" stands alone, as
    // "linux" does above.
    EXPECT_EQ((ClientIdentity{"ios", "testflight", 1}.platformKey()), QStringLiteral("ios_testflight"));
    EXPECT_EQ((ClientIdentity{"ios", "app_store", 1}.platformKey()), QStringLiteral("ios_app_store"));
    EXPECT_EQ((ClientIdentity{"mac", "release", 1}.platformKey()), QStringLiteral("mac"));
}

TEST(AppIdentityRules, UnicodeSpacesAreTrimmedToo)
{
    // The no-break space and the em space count as spaces. The em space has to go before the slash
    // check, or the slash would not be last and would stay.
    EXPECT_EQ(AppIdentity::serverURLFrom(QVariant(QStringLiteral("\u00A0https://api.example.test/\u2003"))),
              QStringLiteral("https://api.example.test"));
    EXPECT_EQ(AppIdentity::webURLFrom(QVariant(QStringLiteral("\u2028https://web.example.test/\r\n")), false, {}),
              QStringLiteral("https://web.example.test"));
}
