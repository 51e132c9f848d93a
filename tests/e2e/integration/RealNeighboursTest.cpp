// The server client with the program's own neighbours: the signed-in authentication client, the
// build's identity, the client-policy centre and product telemetry.

#include "tests/e2e/auth/AuthFixture.h"

#include "OstrelKit/Auth/LiveAvatarService.h"
#include "OstrelKit/Auth/ServerAuthBridge.h"
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Server/Bridges/SupportIdentityBridge.h"
#include "OstrelKit/Server/Bridges/SupportPolicyBridge.h"
#include "OstrelKit/Server/Bridges/SupportTelemetryBridge.h"
#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/ClientPolicyCenter.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/AnalyticsClient.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/ProductTelemetry.h"

#include <QtTest/QTest>

namespace ostrel::test {
namespace {

// ServerClient takes no arguments in these tests; it works through the neighbours that SetUp
// installs for the whole process. Since two of the bridges are built on *client and *policy,
// neither object may be replaced while they are installed.
class RealNeighbours : public AuthE2E {
protected:
    void SetUp() override
    {
        AuthE2E::SetUp();
        // The added slash puts the joining of paths to the test: requests are looked up by exact
        // target, and one with a doubled slash would not be found.
        InfoDictionary::setOverride(QString::fromLatin1(InfoDictionary::kServerURL), serverURL() + QStringLiteral("/"));
        // 4242 differs from the build 7 in environment(), so a header with 4242 shows that the
        // number came from here and not from the sign-in client's settings.
        InfoDictionary::setOverride(QString::fromLatin1(InfoDictionary::kBuildVersion), QStringLiteral("4242"));
        AppIdentity::resetForTesting();
        const QString base = serverURL();
        // The coroutine callback finishes at once and the last callback always returns 1.0, so
        // neither brings waiting or chance into the test.
        policy = std::make_unique<ClientPolicyCenter>(
            ClientIdentity::current(), temp.file(QStringLiteral("client-policy.json")), [base] { return base; },
            [this](TransferRequest r) { return transferHandle->send(std::move(r)); },
            [](double, CancellationToken) -> QCoro::Task<> { co_return; }, [] { return 1.0; });
        server::ServerNeighbours n;
        n.auth = std::make_shared<ServerAuthBridge>(*client);
        n.identity = std::make_shared<SupportIdentityBridge>();
        n.policy = std::make_shared<SupportPolicyBridge>(*policy);
        n.telemetry = std::make_shared<SupportTelemetryBridge>();
        server::ServerNeighbours::install(std::move(n));
    }

    void TearDown() override
    {
        // Undoes SetUp from the end: the bridges go before the policy centre and the client they
        // were built on, and the overrides are cleared before the identity is reset, so that 4242
        // does not carry over into a later test. The base TearDown comes last, because it destroys
        // the client.
        server::ServerNeighbours::install({});
        policy.reset();
        InfoDictionary::clearOverrides();
        AppIdentity::resetForTesting();
        AuthE2E::TearDown();
    }

    // Later matches overwrite earlier ones. No match gives an empty object, in which every header
    // reads as an empty string.
    QJsonObject lastRequestTo(const QByteArray &method, const QString &target)
    {
        QJsonObject found;
        for (const auto &r : service.receivedRequests()) {
            const QJsonObject o = r.toObject();
            if (o.value(QStringLiteral("method")).toString() == QLatin1String(method)
                && o.value(QStringLiteral("target")).toString() == target)
                found = o;
        }
        return found;
    }

    // HTTP header names ignore case, so the keys are compared without it; a direct lookup would
    // depend on how the service spelled the name.
    static QString header(const QJsonObject &request, const QString &name)
    {
        const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value().toString();
        return {};
    }

    std::unique_ptr<ClientPolicyCenter> policy;
};

TEST_F(RealNeighbours, SignedInRequestCarriesIdentityAndTokenAndPolicyBlocks)
{
    signUpAndIn(QStringLiteral("ada@example.com"), QStringLiteral("correct horse battery"));
    ASSERT_TRUE(client->isSignedIn());
    const QString token = runTask(client->validAccessToken());

    // The temporary ServerClient lives to the end of this full expression, and runTask finishes
    // the call within it. Keeping the task for a later statement would let it outlast its client.
    const auto created = runTask(ServerClient().createNoteCategory(Uuid::random().lowercaseString(), QStringLiteral("Work")));
    EXPECT_EQ(created.name, QStringLiteral("Work"));
    const QJsonObject sent = lastRequestTo("POST", QStringLiteral("/api/note-categories"));
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(header(sent, QStringLiteral("Authorization")), QStringLiteral("Bearer ") + token);
    EXPECT_EQ(header(sent, QStringLiteral("X-Ostrel-Platform")), QStringLiteral("linux"));
    EXPECT_EQ(header(sent, QStringLiteral("X-Ostrel-Channel")), QStringLiteral("release"));
    EXPECT_EQ(header(sent, QStringLiteral("X-Ostrel-Build")), QStringLiteral("4242"));

    // A 503 carrying a policy that switches editing off: the answer fails the write, the centre
    // adopts the policy, and the next write is refused before it leaves the machine.
    const QJsonObject blocking{{"revision", 3}, {"platforms", QJsonObject{}}, {"disabled_features", QJsonArray{"editing"}}};
    service.injectFault("POST", "/api/note-categories",
                        QJsonObject{{"status", 503}, {"body", QJsonObject{{"detail", QJsonObject{{"policy", blocking}}}}}});
    // Gives the status of the thrown error, or 0 for a write that went through, which no HTTP
    // answer has. Both returns must have the same type, or the lambda's return type cannot be
    // deduced.
    const auto writeFails = [&] {
        try {
            runTask(ServerClient().createNoteCategory(Uuid::random().lowercaseString(), QStringLiteral("Home")));
        } catch (const ServerError &e) {
            return e.status();
        }
        return 0;
    };
    EXPECT_EQ(writeFails(), 503);
    ASSERT_TRUE(policy->policy().has_value());
    EXPECT_TRUE(policy->blocksEditing());

    const auto before = service.receivedRequests().size();
    try {
        runTask(ServerClient().createNoteCategory(Uuid::random().lowercaseString(), QStringLiteral("Home")));
        ADD_FAILURE() << "the blocked write went through";
    } catch (const ServerError &e) {
        // The local refusal carries 503 just as the service's answer did, so the status cannot
        // tell them apart; the body and the count of requests sent since can.
        EXPECT_EQ(e.status(), 503);
        EXPECT_EQ(e.body(), QStringLiteral("feature_disabled"));
        // The shared error helpers read the server client's error through the kit's error base.
        EXPECT_EQ(FriendlyError::localizedDescription(e), e.errorDescription());
        EXPECT_FALSE(FailureDetails::classify(&e).has_value());
    }
    int sentSince = 0;
    const auto all = service.receivedRequests();
    // Matching by prefix also catches a category path with an id appended, while requests to other
    // routes do not disturb the count.
    for (auto i = before; i < all.size(); ++i)
        if (all[i].toObject().value(QStringLiteral("target")).toString().startsWith(QLatin1String("/api/note-categories")))
            ++sentSince;
    EXPECT_EQ(sentSince, 0);
    // Reads stay allowed.
    EXPECT_FALSE(runTask(ServerClient().listNoteCategories()).empty());
}

// A refused request becomes a request report in the program's own telemetry, filtered there and
// sent to the analytics intake.
TEST_F(RealNeighbours, FailedRequestReachesProductTelemetry)
{
    signUpAndIn(QStringLiteral("grace@example.com"), QStringLiteral("another long password"));
    InfoDictionary::setOverride(QString::fromLatin1(InfoDictionary::kAnalyticsProjectToken), QStringLiteral("otk_e2eProjectToken"));
    InfoDictionary::setOverride(QString::fromLatin1(InfoDictionary::kAnalyticsHost), service.baseUrl().toString());
    // Telemetry is state of the whole process, so it is reset first, and its inputs are all set
    // before configure(). The opt-out is written to the same defaults object that the hooks hand
    // over.
    ProductTelemetry::resetForTesting();
    ProductTelemetry::setTestHooks({{}, accountDefaults.get()});
    ProductTelemetry::setAccountSource({[this] { return client && client->isSignedIn(); }, [] { return std::nullopt; }});
    accountDefaults->set(QString::fromLatin1(ProductTelemetry::kOptOutKey), false);
    ProductTelemetry::configure();
    ASSERT_NE(ProductTelemetry::client(), nullptr);

    service.injectFault("GET", "/api/note-categories", QJsonObject{{"status", 500}, {"body", QJsonObject{{"detail", "boom"}}}});
    try {
        runTask(ServerClient().listNoteCategories());
        ADD_FAILURE() << "the refused read succeeded";
    } catch (const ServerError &e) {
        EXPECT_EQ(e.status(), 500);
    }
    // Sends what is queued now; the intake is read right after, and events still waiting would be
    // missing from it.
    runTask(ProductTelemetry::client()->flushNow());
    QJsonObject failed;
    QStringList names;
    for (const auto &v : QJsonDocument::fromJson(service.request("GET", "/__test__/analytics/events").body).array()) {
        const QJsonObject e = v.toObject();
        names << e.value(QStringLiteral("event")).toString();
        if (e.value(QStringLiteral("event")).toString() == QLatin1String("request_failed"))
            failed = e.value(QStringLiteral("properties")).toObject();
    }
    // An empty object means that no request_failed event arrived; the message then lists the names
    // that did.
    ASSERT_FALSE(failed.isEmpty()) << names.join(u',').toStdString();
    EXPECT_EQ(failed.value(QStringLiteral("route")).toString(), QStringLiteral("/api/note-categories"));
    EXPECT_EQ(failed.value(QStringLiteral("status_code")).toInt(), 500);
    EXPECT_EQ(failed.value(QStringLiteral("failure_code")).toString(), QStringLiteral("http_server"));
    // The one refused read yields an exception event beside the request report.
    EXPECT_TRUE(names.contains(QStringLiteral("$exception")));

    // The account source captures this fixture and the hooks point at its defaults, so both are
    // cleared before the fixture is destroyed.
    ProductTelemetry::resetForTesting();
    ProductTelemetry::setTestHooks({});
    ProductTelemetry::setAccountSource({});
}

TEST_F(RealNeighbours, PhotoUploadAndRemovalThroughTheModelReachTheAccount)
{
    signUpAndIn(QStringLiteral("grace@example.com"), QStringLiteral("correct horse battery"));
    ASSERT_TRUE(client->isSignedIn());
    // The closure asks the client for its generation whenever it is called, not once at
    // construction.
    AvatarSettingsModel model(std::make_shared<LiveAvatarService>([this] { return client->sessionGeneration(); }),
                              [] { return QStringLiteral("scope"); });
    const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffd9");

    runTask(model.upload([jpeg]() -> QCoro::Task<QByteArray> { co_return jpeg; }));
    EXPECT_EQ(model.failure(), std::nullopt);
    const std::optional<QString> key = runTask(ServerClient().accountOverview()).profile.avatarKey;
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(model.currentProfile().has_value());
    // The key is read from the server and from the model, so an upload that changed only one side
    // fails here.
    EXPECT_EQ(model.currentProfile()->avatarKey, key);
    // The upload closure hands over bytes alone, so the content type has to be set on the way to
    // the service.
    EXPECT_EQ(header(lastRequestTo("PUT", QStringLiteral("/api/auth/avatar")), QStringLiteral("Content-Type")),
              QStringLiteral("image/jpeg"));

    runTask(model.remove());
    EXPECT_EQ(model.failure(), std::nullopt);
    EXPECT_EQ(runTask(ServerClient().accountOverview()).profile.avatarKey, std::nullopt);
    // Removal clears the key but keeps the profile; this check also guards the dereference that
    // follows.
    ASSERT_TRUE(model.currentProfile().has_value());
    EXPECT_EQ(model.currentProfile()->avatarKey, std::nullopt);

    // A generation that is no longer the session's sends nothing.
    const qsizetype before = service.receivedRequests().size();
    // A random identifier plays the part of a session that has ended. The count was taken after
    // the last overview call, so an equal count shows that the removal was dropped before any
    // request went out.
    EXPECT_THROW(runTask(LiveAvatarService([] { return Uuid::random(); }).removePhoto()), CancelledError);
    EXPECT_EQ(service.receivedRequests().size(), before);
}

} // namespace
} // namespace ostrel::test
