/*
 * Checks how ClientPolicyCenter obtains and drops the policy that can switch features off.
 * Identity, cache path, server address, transport and sleep are passed in, so no test needs a
 * network. A policy may come from a cache file bound to one server and platform, or from a fetch
 * started by refresh(). The server address is looked up again during use, so changing it
 * invalidates the policy held. Delay, origin and sleep are static helpers tested on their own.
 */
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Support/ClientPolicyCenter.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <gtest/gtest.h>
#include <limits>

using namespace ostrel;

namespace {

const QString kServer = QStringLiteral("https://api.example.test");

// Builds a center that cannot fetch, so a policy it holds can only come from the cache file.
std::unique_ptr<ClientPolicyCenter> makeCenter(const QString &cache, std::function<QString()> server = [] { return kServer; })
{
    // The co_return after each throw makes the lambda a coroutine, so the exception reaches
    // whoever awaits the task instead of leaving the call itself.
    return std::make_unique<ClientPolicyCenter>(
        ClientIdentity{"linux", "release", 10}, cache, std::move(server),
        [](TransferRequest) -> QCoro::Task<TransferReply> { throw std::runtime_error("offline"); co_return {}; },
        [](double, CancellationToken) -> QCoro::Task<> { throw CancelledError(); co_return; }, [] { return 1.0; });
}

// Returns void because ASSERT_TRUE needs that; a failure leaves only this helper. The file is
// flushed and closed on return, so a center built next reads complete content.
void writeCache(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The defaults give a cache that is accepted when the scope fits. Each argument spoils one aspect,
// and "pad" lengthens the message to enlarge the file.
QByteArray cached(const QString &scope, const QString &platformKey = "linux", int pad = 0)
{
    return QStringLiteral(R"({"scope":"%1","policy":{"revision":3,"platforms":{"%2":{"minimum_build":0,"recommended_build":0,"update_url":"","message":"%3"}},"disabled_features":["ai"]}})")
        .arg(scope, platformKey, QString(pad, 'm'))
        .toUtf8();
}

} // namespace

TEST(ClientPolicyRecovery, DelayTable)
{
    // The delay starts at 300 seconds, doubles per attempt and stops at 1800: attempt 3 would give
    // 2400 and is capped.
    const double expected[] = {300, 600, 1200, 1800, 1800, 1800};
    for (int attempt = 0; attempt < 6; ++attempt)
        EXPECT_DOUBLE_EQ(ClientPolicyCenter::recoveryDelay(attempt, 1.0), expected[attempt]);
    // A negative attempt counts as 0. The factor is held between 0.8 and 1.2, so 1.5 gives 300 *
    // 1.2 = 360 and 0.1 gives 240; NaN counts as 1.
    EXPECT_DOUBLE_EQ(ClientPolicyCenter::recoveryDelay(-2, 1.0), 300);
    EXPECT_DOUBLE_EQ(ClientPolicyCenter::recoveryDelay(0, 1.5), 360);
    EXPECT_DOUBLE_EQ(ClientPolicyCenter::recoveryDelay(0, 0.1), 240);
    EXPECT_DOUBLE_EQ(ClientPolicyCenter::recoveryDelay(0, std::numeric_limits<double>::quiet_NaN()), 300);
    // Only scheme, host and port remain. Text that is not an address comes back unchanged, so it
    // can still serve in a comparison.
    EXPECT_EQ(ClientPolicyCenter::origin("https://api.example.test:8443/x?y#z"), QStringLiteral("https://api.example.test:8443"));
    EXPECT_EQ(ClientPolicyCenter::origin("::not a url"), QStringLiteral("::not a url"));
}

TEST(ClientPolicyCache, OnlyAValidCacheOfThisScopeIsUsed)
{
    test::TempFolder folder;
    const QString path = folder.file("client-policy.json");
    const QString scope = kServer + "|linux";
    struct Case { QByteArray bytes; bool used; };
    const QByteArray large = cached(scope, "linux", 65536);
    // Refused are a scope with another server or platform, an entry for an unknown platform, a
    // file valid but for its size, broken JSON and a cache without a scope.
    const Case cases[] = {
        {cached(scope), true},
        {cached("https://other.test|linux"), false},
        {cached(kServer + "|mac"), false},
        {cached(scope, "windows"), false},
        {large, false},
        {"{", false},
        {R"({"policy":{"revision":1,"platforms":{},"disabled_features":[]}})", false},
    };
    for (const Case &c : cases) {
        writeCache(path, c.bytes);
        auto center = makeCenter(path);
        // No refresh has run, so a policy here was read from the file.
        EXPECT_EQ(center->policy().has_value(), c.used) << c.bytes.left(80).constData();
        if (c.used) {
            EXPECT_FALSE(center->allows(IncidentFeature::AI));
        }
    }
}

TEST(ClientPolicyCache, AChangedServerDropsThePolicyAndAFailedCheckIsReported)
{
    test::TempFolder folder;
    const QString path = folder.file("client-policy.json");
    writeCache(path, cached(kServer + "|linux"));
    QString server = kServer;
    auto center = makeCenter(path, [&] { return server; });
    ASSERT_TRUE(center->policy().has_value());
    server = QStringLiteral("https://elsewhere.test");
    // The cached policy turns AI off, which this path needs, yet nothing blocks the request: the
    // policy belongs to the former server and is dropped during the check.
    EXPECT_FALSE(center->checkRequest("POST", QUrl("https://elsewhere.test/api/ai/transform")).has_value());
    EXPECT_FALSE(center->policy().has_value());

    // The transport's exception does not escape refresh(); it ends up as the failed flag, and the
    // checking state is cleared.
    runTask(center->refresh());
    EXPECT_TRUE(center->checkFailed());
    EXPECT_FALSE(center->checking());
    EXPECT_FALSE(center->hasRecoveryPoll());   // never before start()
}

TEST(ClientPolicyRefresh, TwoRefreshesTogetherSendOneRequest)
{
    test::TempFolder folder;
    int fetches = 0;
    ClientPolicyCenter center(
        ClientIdentity{"linux", "release", 10}, folder.file("p.json"), [] { return kServer; },
        [&](TransferRequest r) -> QCoro::Task<TransferReply> {
            ++fetches;
            EXPECT_EQ(r.url.toString(), kServer + "/api/client-policy");
            // Keeps the fetch open long enough for the second refresh to overlap it.
            co_await ClientPolicyCenter::wallClockSleep(0.05, {});
            co_return TransferReply{200, {}, R"({"revision":1,"platforms":{},"disabled_features":[]})", r.url};
        },
        [](double, CancellationToken) -> QCoro::Task<> { co_return; }, [] { return 1.0; });
    // A QCoro task starts running when called, so the fetch is under way before anything awaits
    // it.
    auto first = center.refresh();
    EXPECT_TRUE(center.checking());
    runTask(center.refresh());   // returns at once: the running fetch serves both
    // Still true, so the second call came back before the fetch ended.
    EXPECT_TRUE(center.checking());
    runTask(std::move(first));
    EXPECT_EQ(fetches, 1);
    EXPECT_FALSE(center.checking());
    EXPECT_EQ(center.policy()->revision, 1);
}

TEST(ClientPolicySleep, WallClockSleepEndsOnTimeOrOnCancellation)
{
    runTask(ClientPolicyCenter::wallClockSleep(0.02, {}));
    CancellationSource source;
    // Cancels the hour-long sleep after 20 ms; a sleep that ignored its token would hold the test
    // up for the full hour.
    QTimer::singleShot(20, [&] { source.cancel(); });
    EXPECT_THROW(runTask(ClientPolicyCenter::wallClockSleep(3600, source.token())), CancelledError);
}
