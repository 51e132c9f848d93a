#include "ManualSleeper.h"

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Support/ClientPolicyCenter.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using ostrel::test::ManualSleeper;
using ostrel::test::StandInService;
using ostrel::test::TempFolder;

namespace {

// With linuxMinimum at 0 the platforms object stays empty, so the policy demands no update.
// policy(5, {}, 100) gives linux a minimum build of 100, which build 50 falls short of.
QJsonObject policy(int revision, QJsonArray disabled, int linuxMinimum = 0)
{
    QJsonObject platforms;
    if (linuxMinimum > 0)
        platforms.insert("linux", QJsonObject{{"minimum_build", linuxMinimum}, {"recommended_build", 0},
                                              {"update_url", "https://ostrel.com/download"}, {"message", "Update"}});
    return QJsonObject{{"revision", revision}, {"platforms", platforms}, {"disabled_features", disabled}};
}

// A refusal nests the policy under detail.policy in an error body, while a normal answer from the
// policy endpoint has the policy as its whole body. The two helpers keep these shapes apart.
QJsonObject refusal(int status, const QJsonObject &p)
{
    return QJsonObject{{"status", status}, {"body", QJsonObject{{"detail", QJsonObject{{"policy", p}}}}}};
}

QJsonObject answer(const QJsonObject &p)
{
    return QJsonObject{{"status", 200}, {"body", p}};
}

// Counts over the service's whole request log, so tests compare against an earlier count rather
// than expect an absolute number.
int policyFetches(StandInService &service)
{
    int count = 0;
    for (const QJsonValue &r : service.receivedRequests())
        if (r.toObject().value("target").toString() == QLatin1String("/api/client-policy"))
            ++count;
    return count;
}

// Centres made here hold callbacks into the transfer and the clock, so they must be gone before
// the fixture is. Tests keep them as locals, which end with the test body.
struct PolicyFixture : ::testing::Test {
    StandInService service;
    TempFolder folder;
    HttpTransfer transfer;
    ManualSleeper clock;

    // Each centre of a test gets the same cache file, so a second one starts from what the first
    // one stored, as after a restart.
    std::unique_ptr<ClientPolicyCenter> makeCenter(std::int64_t build)
    {
        const QString base = service.baseUrl().toString();
        return std::make_unique<ClientPolicyCenter>(
            ClientIdentity{"linux", "release", build}, folder.file("client-policy.json"), [base] { return base; },
            [this](TransferRequest r) { return transfer.send(std::move(r)); },
            [this](double s, CancellationToken t) { return clock.sleep(s, t); }, [] { return 1.0; });
    }

    // What the server client does: check first, send, pass a 426/503 answer back to the centre.
    int send(ClientPolicyCenter &center, const QByteArray &method, const QString &path)
    {
        TransferRequest request;
        request.method = method;
        request.url = service.baseUrl().resolved(QUrl(path));
        // The sign tells the two refusals apart: 503 came from the service, -503 means that the
        // centre stopped the request before it was sent.
        if (auto refused = center.checkRequest(request))
            return -refused->status;   // refused locally, nothing sent
        const TransferReply reply = runTask(transfer.send(request));
        if (reply.status == 426 || reply.status == 503)
            center.noteRefusal(reply.body, reply.url);
        return reply.status;
    }

    // Waits for idle twice with a short pause between, to catch a check that starts just after the
    // first one ends. A failed ASSERT leaves only this helper, and the calling test goes on.
    void settle(ClientPolicyCenter &center)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !center.checking(); }, 10000));
        QTest::qWait(20);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !center.checking(); }, 10000));
    }
};

} // namespace

TEST_F(PolicyFixture, FeatureDisabledByA503IsBlockedLocallyAndRecoversOnSchedule)
{
    auto center = makeCenter(50);
    center->start();
    settle(*center);
    ASSERT_TRUE(center->policy().has_value());
    EXPECT_EQ(center->policy()->revision, 0);
    // A policy without an incident plans no recovery poll, so no sleep is pending.
    EXPECT_TRUE(clock.waiting().empty());

    // Revision 2 is above the 0 fetched at start, and it arrives in the refusal itself, without a
    // separate policy fetch.
    service.injectFault("POST", "/api/meetings", refusal(503, policy(2, {"capture"})));
    EXPECT_EQ(send(*center, "POST", "/api/meetings"), 503);
    EXPECT_FALSE(center->allows(IncidentFeature::Capture));
    EXPECT_TRUE(center->allows(IncidentFeature::Editing));

    // Refused before any network use; reads and other writes still go out.
    const int fetchesBefore = policyFetches(service);
    EXPECT_EQ(send(*center, "POST", "/api/meetings"), -503);
    EXPECT_NE(send(*center, "GET", "/api/meetings"), -503);
    EXPECT_NE(send(*center, "POST", "/api/notes"), -503);
    EXPECT_EQ(clock.waiting(), std::vector<double>{300});

    // First poll after 5 minutes: the incident goes on, so the next waits 10.
    service.injectFault("GET", "/api/client-policy", answer(policy(2, {"capture"})));
    // Stops one second short of the 300 second deadline. The real wait gives a poll sent too early
    // the time to show up in the log.
    clock.advance(299);
    QTest::qWait(50);
    EXPECT_EQ(policyFetches(service), fetchesBefore);
    clock.advance(1);
    // The next sleep is planned after the poll's answer is handled, so seeing 600 here also means
    // that the fetch is complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.waiting() == std::vector<double>{600}; }, 10000));
    EXPECT_EQ(policyFetches(service), fetchesBefore + 1);
    EXPECT_EQ(center->recoveryAttempt(), 1);
    EXPECT_FALSE(center->allows(IncidentFeature::Capture));

    // Then 20 minutes; the service has cleared the incident by then.
    service.injectFault("GET", "/api/client-policy", answer(policy(2, {"capture"})));
    clock.advance(600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.waiting() == std::vector<double>{1200}; }, 10000));
    // The answer has to be queued before the clock moves, because advancing wakes the poll that
    // will fetch it.
    service.injectFault("GET", "/api/client-policy", answer(policy(3, {})));
    clock.advance(1200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return center->allows(IncidentFeature::Capture); }, 10000));
    EXPECT_EQ(center->policy()->revision, 3);
    EXPECT_FALSE(center->hasRecoveryPoll());
    EXPECT_EQ(center->recoveryAttempt(), 0);
    EXPECT_TRUE(clock.waiting().empty());
    // Any positive status will do: it shows that the request was sent and not refused locally.
    EXPECT_GT(send(*center, "POST", "/api/meetings"), 0);   // reaches the service again
}

TEST_F(PolicyFixture, UpdateRequiredByA426SurvivesARestartAndClearsOnANewPolicy)
{
    {
        auto center = makeCenter(50);
        // Build 50 is below the minimum of 100, so this one answer puts the whole client into the
        // update-required state.
        service.injectFault("GET", "/api/notes", refusal(426, policy(5, {}, 100)));
        EXPECT_EQ(send(*center, "GET", "/api/notes"), 426);
        EXPECT_TRUE(center->requiredUpdate());
        EXPECT_TRUE(center->blocksEditing());
        ASSERT_TRUE(center->updateURL().has_value());
        EXPECT_EQ(center->updateURL()->toString(), QStringLiteral("https://ostrel.com/download"));
        EXPECT_EQ(send(*center, "GET", "/api/tasks"), -426);
        // Under a required update these three still go out: the account lookup, OPTIONS requests
        // and the policy endpoint itself. Without the last one the client could never learn that
        // the block was lifted.
        EXPECT_NE(send(*center, "GET", "/api/auth/me"), -426);
        EXPECT_NE(send(*center, "OPTIONS", "/api/tasks"), -426);
        EXPECT_NE(send(*center, "GET", "/api/client-policy"), -426);
    }

    // The next launch blocks from the cache before any answer, and plans a poll at 5 minutes.
    auto center = makeCenter(50);
    EXPECT_TRUE(center->requiredUpdate());
    EXPECT_EQ(send(*center, "GET", "/api/tasks"), -426);
    // Revision 4 is below the cached 5, so the block stays. The check still counts as a success,
    // which is why checkFailed is false below.
    service.injectFault("GET", "/api/client-policy", answer(policy(4, {})));   // older: ignored
    center->start();
    settle(*center);
    EXPECT_TRUE(center->requiredUpdate());
    EXPECT_FALSE(center->checkFailed());
    EXPECT_EQ(clock.waiting(), std::vector<double>{300});

    // Revision 6 is newer than 5 and its minimum of 40 is met by build 50, so the block is lifted
    // and no further poll is planned.
    service.injectFault("GET", "/api/client-policy", answer(policy(6, {}, 40)));
    clock.advance(300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !center->requiredUpdate(); }, 10000));
    EXPECT_GT(send(*center, "GET", "/api/tasks"), 0);   // reaches the service again
    EXPECT_TRUE(clock.waiting().empty());

    QFile cache(folder.file("client-policy.json"));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    const QJsonObject cached = QJsonDocument::fromJson(cache.readAll()).object();
    // The cache entry is tied to the server's origin and the platform.
    EXPECT_EQ(cached.value("scope").toString(), ClientPolicyCenter::origin(service.baseUrl().toString()) + "|linux");
    EXPECT_EQ(cached.value("policy").toObject().value("revision").toInt(), 6);
    // The mask keeps just the group and other read bits; an empty result means that neither may
    // read the file.
    EXPECT_EQ(cache.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

TEST_F(PolicyFixture, FailedChecksAndOrdinaryErrorBodiesChangeNothing)
{
    auto center = makeCenter(50);
    // A 204 has a success status but carries no policy, so it counts as a failed check and leaves
    // the policy unset.
    service.injectFault("GET", "/api/client-policy", QJsonObject{{"status", 204}});
    runTask(center->refresh());
    EXPECT_TRUE(center->checkFailed());
    EXPECT_FALSE(center->policy().has_value());

    // This body is 70000 characters of plain text, and it too must count as a failed check.
    service.injectFault("GET", "/api/client-policy", QJsonObject{{"status", 200}, {"body", QString(70000, 'x')}});
    runTask(center->refresh());
    EXPECT_TRUE(center->checkFailed());

    // A good answer clears the failure mark left by the two checks before it.
    service.injectFault("GET", "/api/client-policy", answer(policy(1, {"ai"})));
    runTask(center->refresh());
    EXPECT_FALSE(center->checkFailed());
    EXPECT_FALSE(center->allows(IncidentFeature::AI));

    service.injectFault("POST", "/api/ai/transform", QJsonObject{{"status", 503}, {"body", QJsonObject{{"detail", "busy"}}}});
    // Here detail is a string and not an object holding a policy, so there is nothing to adopt and
    // revision 1 stays.
    center->noteRefusal(R"({"detail":"busy"})", service.baseUrl());
    EXPECT_EQ(center->policy()->revision, 1);

    // A refusal from another origin is not believed.
    center->noteRefusal(QJsonDocument(QJsonObject{{"detail", QJsonObject{{"policy", policy(9, {})}}}}).toJson(),
                        QUrl("https://elsewhere.test/api/notes"));
    // Revision 9 is higher than 1 and the body has the right shape, so only the foreign origin can
    // have kept it out.
    EXPECT_EQ(center->policy()->revision, 1);
}
