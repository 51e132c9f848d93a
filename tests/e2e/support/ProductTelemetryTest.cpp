#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/AnalyticsClient.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/ProductTelemetry.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using ostrel::test::StandInService;
using ostrel::test::TempFolder;

namespace {

const QString kToken = QStringLiteral("otk_e2eProjectToken");
// Upper case on purpose: the tests compare against toLower() to see that the identifier is
// normalised before use.
const QString kUser = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// Holds the service, the defaults and the sign-in state that the static telemetry code is pointed
// at during one test.
struct TelemetryFixture : ::testing::Test {
    StandInService service;
    TempFolder folder;
    UserDefaults defaults{folder.file("defaults.json")};
    bool signedIn = false;

    void SetUp() override
    {
        InfoDictionary::clearOverrides();
        AppIdentity::resetForTesting();
        // The token and host have to be in place before a test calls configure, which would
        // otherwise find no local intake to send to.
        InfoDictionary::setOverride(InfoDictionary::kAnalyticsProjectToken, kToken);
        InfoDictionary::setOverride(InfoDictionary::kAnalyticsHost, service.baseUrl().toString());
        ProductTelemetry::resetForTesting();
        // The empty first hook leaves the clock alone; the second makes telemetry read the consent
        // from this test's own defaults file.
        ProductTelemetry::setTestHooks({{}, &defaults});
        // The person chose to share usage data.
        defaults.set(QString::fromLatin1(ProductTelemetry::kOptOutKey), false);
        // The callbacks read signedIn at the time of the call, so a test can change it after
        // SetUp.
        ProductTelemetry::setAccountSource({[this] { return signedIn; },
                                            [this] { return signedIn ? std::optional<QString>(kUser) : std::nullopt; }});
        service.request("DELETE", "/__test__/analytics/events");
    }

    // The hooks and the account source point into this fixture. They must be cleared here, before
    // its members are destroyed, or the statics would keep dangling pointers into the next test.
    void TearDown() override
    {
        ProductTelemetry::resetForTesting();
        ProductTelemetry::setTestHooks({});
        ProductTelemetry::setAccountSource({});
        InfoDictionary::clearOverrides();
        AppIdentity::resetForTesting();
    }

    // Asks the service anew on each call, so it shows what has arrived and not what is still
    // queued in the client.
    QJsonArray events() { return QJsonDocument::fromJson(service.request("GET", "/__test__/analytics/events").body).array(); }

    QStringList eventNames()
    {
        QStringList names;
        for (const QJsonValue &e : events())
            names << e.toObject().value("event").toString();
        return names;
    }

    // Returns once the flush task has finished, so a test can look at the service right after it.
    // The flush may still have failed, in which case the events stay queued.
    void flushAndWait()
    {
        ASSERT_NE(ProductTelemetry::client(), nullptr);
        ostrel::runTask(ProductTelemetry::client()->flushNow());
    }
};

} // namespace

TEST_F(TelemetryFixture, BatchesReachTheIntakeFilteredAndFreeOfSecrets)
{
    // Set before configure, so that configuring identifies the account and queues $identify along
    // with app_opened.
    signedIn = true;
    ProductTelemetry::configure();
    ASSERT_TRUE(ProductTelemetry::isConfigured());
    EXPECT_EQ(ProductTelemetry::identifiedUserID(), kUser.toLower());

    // 19 sections plus app_opened and $identify: the 20th queued event sends the batch by itself.
    const QString secret = QStringLiteral("hunter2-password");
    // 18 events plus app_opened and $identify make 20. One fewer would leave the batch in the
    // queue and the wait below would time out, since nothing here calls flush.
    for (int i = 0; i < 18; ++i)
        ProductTelemetry::track(ProductEvent::sectionViewed,
                                {{"section", "notes"}, {"password", secret}, {"title", "Private note"},
                                 {"request_id", "not-a-uuid"}, {"environment", "tampered"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return events().size() >= 20; }, 10000)) << events().size();

    // Searches the raw body as well as the parsed fields, so a secret would be found wherever in
    // an event it ended up.
    const QByteArray raw = service.request("GET", "/__test__/analytics/events").body;
    EXPECT_FALSE(raw.contains(secret.toUtf8()));
    EXPECT_FALSE(raw.contains("Private note"));
    EXPECT_FALSE(raw.contains(kToken.toUtf8()));
    EXPECT_FALSE(raw.contains("not-a-uuid"));

    const QJsonArray all = events();
    QStringList names;
    for (const QJsonValue &v : all) {
        const QJsonObject e = v.toObject();
        names << e.value("event").toString();
        const QJsonObject p = e.value("properties").toObject();
        EXPECT_EQ(p.value("$geoip_disable"), QJsonValue(true));
        // The caller passed "tampered" for this property, so the value "dev" shows that callers
        // cannot override it.
        EXPECT_EQ(p.value("environment").toString(), QStringLiteral("dev"));
        EXPECT_EQ(p.value("platform").toString(), QStringLiteral("linux"));
        EXPECT_FALSE(p.contains("password"));
        EXPECT_FALSE(p.contains("title"));
    }
    EXPECT_EQ(names.count("app_opened"), 1);
    EXPECT_EQ(names.count("$identify"), 1);
    EXPECT_EQ(names.count("section_viewed"), 18);
    // The signed-in account is named by its lower-case identifier only.
    EXPECT_EQ(all.last().toObject().value("distinct_id").toString(), kUser.toLower());
}

TEST_F(TelemetryFixture, OptOutSendsNothing)
{
    // Never asked: no client, nothing sent.
    defaults.remove(QString::fromLatin1(ProductTelemetry::kOptOutKey));
    ProductTelemetry::configure();
    EXPECT_FALSE(ProductTelemetry::isConfigured());
    EXPECT_FALSE(ProductTelemetry::isEnabledByUser());

    defaults.set(QString::fromLatin1(ProductTelemetry::kOptOutKey), true);
    ProductTelemetry::configure();
    EXPECT_FALSE(ProductTelemetry::isConfigured());
    // Without a client there are no fetched flags, so the fallback passed as the second argument
    // comes back.
    EXPECT_TRUE(ProductTelemetry::isFeatureFlagEnabled("ostrel-client-error-reporting", true));
    // Tracked without a client, so it is dropped and not kept for later: the list below holds one
    // note_viewed, not two.
    ProductTelemetry::track(ProductEvent::noteViewed);

    ProductTelemetry::setEnabled(true);
    ASSERT_TRUE(ProductTelemetry::isConfigured());
    ProductTelemetry::track(ProductEvent::noteViewed);
    flushAndWait();
    EXPECT_EQ(eventNames(), (QStringList{"app_opened", "note_viewed"}));

    // A client that still exists sends nothing once the user has opted out.
    ProductTelemetry::track(ProductEvent::meetingViewed);
    // Writes the stored choice directly and leaves the client alive with meeting_viewed queued.
    // This tests the check made at sending time, apart from the teardown that setEnabled(false)
    // does.
    defaults.set(QString::fromLatin1(ProductTelemetry::kOptOutKey), true);
    flushAndWait();
    ProductTelemetry::setEnabled(false);
    EXPECT_FALSE(ProductTelemetry::isConfigured());
    ProductTelemetry::track(ProductEvent::taskCreated);
    QTest::qWait(100);
    EXPECT_EQ(eventNames(), (QStringList{"app_opened", "note_viewed"}));

    // Switching back on records no second app_opened in this process.
    ProductTelemetry::setEnabled(true);
    ProductTelemetry::track(ProductEvent::noteViewed);
    flushAndWait();
    // The events tracked while opted out, meeting_viewed and task_created, do not turn up later
    // either.
    EXPECT_EQ(eventNames(), (QStringList{"app_opened", "note_viewed", "note_viewed"}));
}

TEST_F(TelemetryFixture, FailureReportsAreAnonymousOncePerMinuteAndHonourTheRemoteSwitch)
{
    std::int64_t now = 1000;
    // Puts a clock under the test's control, by reference, so that changing now moves telemetry's
    // time. It is set before configure, and the defaults are passed again because the call
    // replaces both hooks.
    ProductTelemetry::setTestHooks({[&] { return now; }, &defaults});
    signedIn = true;
    ProductTelemetry::configure();
    ASSERT_TRUE(FailureScope::shared().isEnabled());

    // Both reports of a pair carry the same clock value, so the second falls within the same
    // minute and is dropped.
    auto reportTwice = [] {
        for (int i = 0; i < 2; ++i)
            FailureScope::shared().report(FailureOperation::cacheWrite, std::make_exception_ptr(std::runtime_error("disk /home/alice/secret full")));
    };
    reportTwice();
    QTest::qWait(50);
    // The clock counts milliseconds, so 60000 is exactly one minute, and that is enough for the
    // same failure to be reported again. Four reports in two pairs give the two exceptions counted
    // below.
    now += 60000;
    reportTwice();
    QTest::qWait(50);
    flushAndWait();

    int exceptions = 0;
    for (const QJsonValue &v : events()) {
        const QJsonObject e = v.toObject();
        if (e.value("event").toString() != QLatin1String("$exception"))
            continue;
        ++exceptions;
        const QJsonObject p = e.value("properties").toObject();
        // The user is signed in, yet a failure report goes out under a fixed shared identifier,
        // with no session and marked as not identified.
        EXPECT_EQ(e.value("distinct_id").toString(), QStringLiteral("ostrel-native"));
        EXPECT_EQ(p.value("failure_operation").toString(), QStringLiteral("cacheWrite"));
        EXPECT_EQ(p.value("failure_code").toString(), QStringLiteral("operation_failed"));
        EXPECT_FALSE(p.contains("source_file"));   // a test file is not one of the program's sources
        EXPECT_TRUE(p.value("$exception_fingerprint").toString().startsWith("operation:cacheWrite:operation_failed::"));
        EXPECT_EQ(p.value("$is_identified"), QJsonValue(false));
        EXPECT_FALSE(p.contains("$session_id"));
    }
    EXPECT_EQ(exceptions, 2);
    // The exception text held a path with a user name. Only the operation and a general code may
    // be sent, never the message.
    EXPECT_FALSE(service.request("GET", "/__test__/analytics/events").body.contains("alice"));

    // The service switches exception reporting off: reports stop, product events go on.
    service.request("PUT", "/__test__/analytics/flags/ostrel-client-error-reporting", R"({"enabled":false})");
    // The client works from flags it has already fetched, so the change on the service takes
    // effect with this reload.
    ostrel::runTask(ProductTelemetry::client()->reloadFeatureFlags());
    // The fallback is true, so false can only have come from the service.
    EXPECT_FALSE(ProductTelemetry::isFeatureFlagEnabled("ostrel-client-error-reporting", true));
    service.request("DELETE", "/__test__/analytics/events");
    // Two more minutes rule out the once-per-minute limit as the reason that no report arrives.
    now += 120000;
    FailureScope::shared().report(FailureOperation::cacheWrite);
    ProductTelemetry::reportCalendarSyncTimeout();
    ProductTelemetry::track(ProductEvent::captureStarted);
    QTest::qWait(50);
    flushAndWait();
    EXPECT_EQ(eventNames(), QStringList{"capture_started"});
}

TEST_F(TelemetryFixture, HostAndTokenRules)
{
    // An accepted host is a bare https origin on a known domain, where a trailing slash is fine.
    // The refused rows each break one thing: a path, a port, a query, plain http, a user name, an
    // unknown domain.
    const std::pair<QString, bool> hosts[] = {
        {"https://analytics.ostrel.com", true}, {"https://us.ingest.ostrel-analytics.com/", true},
        {"https://analytics.ostrel.com/capture", false}, {"https://analytics.ostrel.com:8443", false},
        {"https://analytics.ostrel.com?x=1", false}, {"http://analytics.ostrel.com", false},
        {"https://user@analytics.ostrel.com", false}, {"https://evil.example", false},
        {"http://127.0.0.1:8080", true},   // a development build's local stand-in
    };
    for (const auto &[host, ok] : hosts)
        EXPECT_EQ(ProductTelemetry::acceptedHost(QVariant(host)).has_value(), ok) << host.toStdString();
    // Three refusals: a build placeholder that was never filled in, a token without the otk_
    // prefix, and a value that is not a string.
    EXPECT_FALSE(ProductTelemetry::acceptedProjectToken(QVariant(QStringLiteral("otk_$(TOKEN)"))).has_value());
    EXPECT_FALSE(ProductTelemetry::acceptedProjectToken(QVariant(QStringLiteral("abc_123"))).has_value());
    EXPECT_FALSE(ProductTelemetry::acceptedProjectToken(QVariant(7)).has_value());
    EXPECT_EQ(ProductTelemetry::environmentFor("com.corvinta.ostrel"), QStringLiteral("production"));
    EXPECT_EQ(ProductTelemetry::environmentFor("com.corvinta.ostrel.dev"), QStringLiteral("dev"));
    // An unknown suffix gives no environment at all instead of falling back to dev, and a .dev
    // suffix under another vendor's prefix does not count.
    EXPECT_EQ(ProductTelemetry::environmentFor("com.corvinta.ostrel.demo"), std::nullopt);
    EXPECT_EQ(ProductTelemetry::environmentFor("com.example.tool.dev"), std::nullopt);

    InfoDictionary::setOverride(InfoDictionary::kBundleIdentifier, QStringLiteral("com.corvinta.ostrel.demo"));
    AppIdentity::resetForTesting();
    ProductTelemetry::configure();
    // Token and host are still valid from SetUp, so the bundle identifier alone keeps telemetry
    // unconfigured.
    EXPECT_FALSE(ProductTelemetry::isConfigured());
}

TEST_F(TelemetryFixture, ABatchTheIntakeRefusesIsKeptAndSentLater)
{
    ProductTelemetry::configure();
    ASSERT_TRUE(ProductTelemetry::isConfigured());
    // The fault answers one request only: the first flush fails and the second one goes through.
    service.injectFault("POST", "/batch*", QJsonObject{{"status", 503}});
    ProductTelemetry::track(ProductEvent::noteViewed);
    flushAndWait();
    EXPECT_TRUE(events().isEmpty());
    EXPECT_EQ(ProductTelemetry::client()->queuedCount(), 2);   // app_opened and note_viewed wait
    flushAndWait();
    // Each event appears once and in its original order, so the failed attempt neither lost nor
    // doubled anything.
    EXPECT_EQ(eventNames(), (QStringList{"app_opened", "note_viewed"}));
    EXPECT_EQ(ProductTelemetry::client()->queuedCount(), 0);
}

TEST_F(TelemetryFixture, SwitchingOffWhileABatchIsInFlightIsSafe)
{
    ProductTelemetry::configure();
    // The delay keeps the reply outstanding while the client is switched off below.
    service.injectFault("POST", "/batch*", QJsonObject{{"delay_ms", 200}});
    // 19 events plus app_opened make 20, which starts a send without a flush.
    for (int i = 0; i < 19; ++i)
        ProductTelemetry::track(ProductEvent::noteViewed);   // the 20th event starts a send
    ProductTelemetry::setEnabled(false);
    // Waits longer than the 200 ms delay, so the late reply comes in after the client was switched
    // off.
    QTest::qWait(400);
    EXPECT_FALSE(ProductTelemetry::isConfigured());
    ProductTelemetry::setEnabled(true);
    EXPECT_TRUE(ProductTelemetry::isConfigured());
}

TEST_F(TelemetryFixture, IdentityAndSignOutLifecycle)
{
    ProductTelemetry::configure();
    ASSERT_TRUE(ProductTelemetry::isConfigured());
    // The scope is compared relative to this value, so the test does not depend on where the
    // counter stands.
    const std::uint64_t start = ProductTelemetry::scope();

    ProductTelemetry::identify("not-a-uuid");
    EXPECT_EQ(ProductTelemetry::identifiedUserID(), std::nullopt);
    EXPECT_EQ(ProductTelemetry::scope(), start);

    ProductTelemetry::identify(kUser);
    EXPECT_EQ(ProductTelemetry::identifiedUserID(), kUser.toLower());
    EXPECT_EQ(ProductTelemetry::client()->distinctId(), kUser.toLower());
    EXPECT_EQ(ProductTelemetry::scope(), start + 1);
    // Identifiers are compared after lower-casing, so the other spelling counts as the same
    // account.
    ProductTelemetry::identify(kUser.toLower());
    EXPECT_EQ(ProductTelemetry::scope(), start + 1);   // the same person: no new scope

    // A failure reported under the old scope is dropped once the user signs out.
    const std::uint64_t before = FailureScope::shared().scope();
    ProductTelemetry::signedOut();
    // Passes the scope read before the sign-out, which is out of date by now. The zero count of
    // $exception at the end shows that the report was dropped.
    ProductTelemetry::recordFailure(FailureOperation::cacheRead, "operation_failed", std::nullopt, "OstrelKit/X.cpp", 1,
                                    before, std::nullopt);
    EXPECT_EQ(ProductTelemetry::identifiedUserID(), std::nullopt);
    EXPECT_NE(ProductTelemetry::client()->distinctId(), kUser.toLower());

    // The purge flow records "signed_out" first; the sign-out after it records none.
    ProductTelemetry::identify(kUser);
    ProductTelemetry::suspendForPurge();
    EXPECT_FALSE(ProductTelemetry::isConfigured());
    EXPECT_FALSE(FailureScope::shared().isEnabled());
    // The suspend above has already recorded the sign-out, so this call must not add another one.
    ProductTelemetry::signedOut();
    ProductTelemetry::reconfigure();
    ASSERT_TRUE(ProductTelemetry::isConfigured());
    flushAndWait();
    // One signed_out comes from the plain sign-out and one from the purge, although the second was
    // recorded just before the client went away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return eventNames().count("signed_out") == 2; }, 5000)) << eventNames().join(",").toStdString();
    // Leaves time for a third signed_out to arrive, which the exact count below would then catch.
    QTest::qWait(100);
    const QStringList names = eventNames();
    EXPECT_EQ(names.count("signed_out"), 2);   // one per sign-out
    // Configuring again after the purge does not count as opening the app a second time.
    EXPECT_EQ(names.count("app_opened"), 1);
    EXPECT_EQ(names.count("$exception"), 0);
}
