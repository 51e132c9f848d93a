#include "tests/OstrelKit/Auth/AuthFakes.h"

#include "OstrelKit/Auth/CalendarRolloutAccount.h"
#include "OstrelKit/Auth/CleanupError.h"
#include "OstrelKit/Auth/Keychain.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Support/CalendarRollout.h"
#include "OstrelKit/Support/FeatureFlags.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "tests/support/FakeServerNeighbours.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

const QString kServer = QStringLiteral("https://api.ostrel.test");

class AuthClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Keychain::setStore(secrets);
        state = std::make_unique<UserDefaults>(temp.file(QStringLiteral("state.json")));
        defaults = std::make_unique<UserDefaults>(temp.file(QStringLiteral("defaults.json")));
        notifications = ScopedObserver(NotificationCenter::defaultCenter(), AuthClient::kAuthChanged,
                                       [this](const Notification &) { ++authChanged; });
        AuthClient::localDataCleanup() = [this]() -> QCoro::Task<void> {
            ++cleanups;
            if (failCleanup)
                throw std::runtime_error("folder busy");
            co_return;
        };
        transport.answer = [this](const TransferRequest &r) {
            const QString path = r.url.path();
            if (path == QLatin1String("/api/auth/login"))
                return json(200, pairJson(QStringLiteral("access-1"), QStringLiteral("refresh-1"), userID));
            if (path == QLatin1String("/api/auth/refresh"))
                return refreshReply;
            if (path == QLatin1String("/api/auth/logout"))
                return json(200, "null");
            if (path == QLatin1String("/api/features"))
                return json(200, R"({"invite_code_required":false,"oauth":true})");
            return json(404, R"({"detail":"Not Found"})");
        };
        client = makeClient();
    }
    void TearDown() override
    {
        client.reset();
        AuthClient::localDataCleanup() = []() -> QCoro::Task<void> { co_return; };
        Keychain::setStore({});
    }

    std::unique_ptr<AuthClient> makeClient(AuthTelemetry *telemetry = nullptr)
    {
        AuthEnvironment env;
        env.serverURL = [] { return kServer; };
        env.webURL = [] { return QStringLiteral("https://web.ostrel.test"); };
        env.platform = QStringLiteral("linux");
        env.channel = QStringLiteral("release");
        env.build = 42;
        env.deviceName = [] { return QStringLiteral("box"); };
        return std::make_unique<AuthClient>(storage, [this] { return now; }, state.get(), *defaults, transport.transport(),
                                            env, telemetry);
    }

    void signIn() { runTask(client->login(QStringLiteral("a@example.com"), QStringLiteral("pw-123456"))); }

    TempFolder temp;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    std::unique_ptr<UserDefaults> state;
    std::unique_ptr<UserDefaults> defaults;
    FakeTransport transport;
    TransferReply refreshReply = json(200, pairJson(QStringLiteral("access-2"), QStringLiteral("refresh-2")));
    QString userID = QStringLiteral("u1");
    Date now{800000000.0};
    int authChanged = 0;
    int cleanups = 0;
    bool failCleanup = false;
    ScopedObserver notifications;
    std::unique_ptr<AuthClient> client;
};

TEST_F(AuthClientTest, TheFirstSignInPurgesAndTheSameAccountLaterKeepsTheData)
{
    signIn();
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(authChanged, 2);   // the local sign-out before the purge, then the new session
    EXPECT_EQ(state->string(QStringLiteral("authLocalDataOwner")), kServer + QStringLiteral("|u1"));
    EXPECT_EQ(state->boolValue(QStringLiteral("authCleanupRequired")), false);
    ASSERT_TRUE(storage->stored);
    EXPECT_EQ(storage->stored->serverURL, kServer);
    EXPECT_FALSE(storage->stored->refreshRequestID);

    authChanged = 0;
    signIn();
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(authChanged, 1);

    // A pair without a user id always purges, and leaves no owner behind.
    userID.clear();
    signIn();
    EXPECT_EQ(cleanups, 2);
    EXPECT_FALSE(state->string(QStringLiteral("authLocalDataOwner")));
    EXPECT_FALSE(client->accountUserID());
}

TEST_F(AuthClientTest, AReplyThatDoesNotDecodeIsReportedWithItsRouteAndPlace)
{
    test::FakeServerNeighbours neighbours;
    transport.answer = [](const TransferRequest &) {
        return json(200, R"({"access_token":"a","refresh_token":"r","email":"a@example.com"})");
    };
    EXPECT_ANY_THROW(signIn());   // no "display_name"
    ASSERT_EQ(neighbours.telemetry->reports.size(), 1u);
    const auto &report = neighbours.telemetry->reports.front();
    EXPECT_EQ(report.operation, server::FailureOperation::responseDecode);
    EXPECT_EQ(report.route, std::optional<QString>(APIRoutes::authLogin));
    EXPECT_EQ(report.file, QStringLiteral("AuthClientAccount.cpp"));
    EXPECT_GT(report.line, 0u);
}

TEST_F(AuthClientTest, AFailedPurgeSignsOutWithANoticeAndStaysOwed)
{
    failCleanup = true;
    EXPECT_THROW(signIn(), std::runtime_error);
    EXPECT_FALSE(client->isSignedIn());
    EXPECT_TRUE(client->cleanupRequired());
    EXPECT_EQ(client->sessionNotice(), QStringLiteral("Some account data could not be removed from this device. Try "
                                                      "again before signing in. If this continues, restart Ostrel."));
    EXPECT_THROW(runTask(client->validAccessToken()), AuthError);
    failCleanup = false;
    signIn();
    EXPECT_FALSE(client->cleanupRequired());
    EXPECT_EQ(runTask(client->validAccessToken()), QStringLiteral("access-1"));
}

TEST_F(AuthClientTest, RenewsAtSixtySecondsLeftOnceForAllWaiters)
{
    signIn();
    now = now.addingSeconds(779);   // 61 s left
    EXPECT_EQ(runTask(client->validAccessToken()), QStringLiteral("access-1"));
    EXPECT_EQ(transport.count(QStringLiteral("/api/auth/refresh")), 0);

    now = now.addingSeconds(1);   // 60 s left
    transport.delay = std::chrono::milliseconds(30);
    auto three = [](AuthClient *c) -> QCoro::Task<QStringList> {
        auto a = c->validAccessToken();
        auto b = c->validAccessToken();
        auto d = c->validAccessToken();
        QStringList out;
        out << co_await a;
        out << co_await b;
        out << co_await d;
        co_return out;
    };
    EXPECT_EQ(runTask(three(client.get())),
              (QStringList{QStringLiteral("access-2"), QStringLiteral("access-2"), QStringLiteral("access-2")}));
    EXPECT_EQ(transport.count(QStringLiteral("/api/auth/refresh")), 1);
    EXPECT_EQ(authChanged, 2);   // a renewal posts nothing
    EXPECT_EQ(storage->stored->refreshToken, QStringLiteral("refresh-2"));
}

// The window asks the rollout at once, every minute and on every activation: each check must
// see the signed-in account, or the calendar leaves the rail at the first re-check.
TEST_F(AuthClientTest, TheCalendarRolloutSeesTheSignedInAccountAtEveryCheck)
{
    const QString user = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    int asked = 0;
    bool flagsReachable = true;
    double clock = 1000000;
    CalendarRollout rollout(
        CalendarRollout::Configuration{QStringLiteral("otk_abc"), QStringLiteral("https://flags.ostrel.test"), false},
        CalendarRolloutAccount::account(client.get()), CalendarRolloutAccount::refresh(client.get()),
        [&](TransferRequest request) -> QCoro::Task<TransferReply> {
            ++asked;
            if (!flagsReachable)
                throw std::runtime_error("offline");
            co_return TransferReply{200, {}, R"({"flags":{"ostrel-calendar-app":{"enabled":true}}})", request.url};
        },
        defaults.get(), [&] { return clock; });
    EXPECT_FALSE(runTask(rollout.isEnabled()));   // signed out
    EXPECT_EQ(asked, 0);

    // A session whose user id is not known yet: the check renews the token, which names it.
    userID.clear();
    signIn();
    ASSERT_FALSE(client->accountUserID());
    now = now.addingSeconds(800);
    refreshReply = json(200, pairJson(QStringLiteral("access-2"), QStringLiteral("refresh-2"), user));
    EXPECT_TRUE(runTask(rollout.isEnabled()));
    EXPECT_EQ(client->accountUserID(), user);

    for (int minute = 1; minute <= 3; ++minute) {
        clock += 60;
        EXPECT_TRUE(runTask(rollout.isEnabled())) << "check of minute " << minute;
    }
    // The flag service out of reach: the answer of a minute ago holds.
    flagsReachable = false;
    clock += 60;
    EXPECT_TRUE(runTask(rollout.isEnabled()));
    EXPECT_EQ(asked, 5);

    client->signOutLocally(std::nullopt);
    EXPECT_FALSE(runTask(rollout.isEnabled()));
}

TEST_F(AuthClientTest, ATransientRenewalKeepsItsKeyAndARejectedOneSignsOut)
{
    signIn();
    now = now.addingSeconds(900);
    refreshReply = json(503, {});
    try {
        runTask(client->validAccessToken());
        FAIL();
    } catch (const AuthError &e) {
        EXPECT_EQ(e.kind(), AuthError::Kind::Transient);
        EXPECT_EQ(e.message(), QStringLiteral("server 503"));
    }
    ASSERT_TRUE(storage->stored->refreshRequestID);
    const QString key = *storage->stored->refreshRequestID;
    EXPECT_EQ(key.size(), 36);
    EXPECT_EQ(key, key.toUpper());

    refreshReply = json(401, R"({"detail":"expired"})");
    try {
        runTask(client->validAccessToken());
        FAIL();
    } catch (const AuthError &e) {
        EXPECT_EQ(e.kind(), AuthError::Kind::NotSignedIn);
    }
    int withKey = 0;
    for (const auto &r : transport.seen)
        for (const auto &[name, value] : r.headers)
            withKey += name == "Idempotency-Key" && value == key.toUtf8();
    EXPECT_EQ(withKey, 2);
    EXPECT_FALSE(storage->stored);
    EXPECT_EQ(client->sessionNotice(), QStringLiteral("You're signed out. Sign in again to continue."));
    EXPECT_FALSE(client->isSignedIn());
    client = makeClient();   // and after a restart
    EXPECT_FALSE(client->isSignedIn());
}

TEST_F(AuthClientTest, NeverRenewsASessionOfAnotherServer)
{
    storage->stored = TokenStore::Stored{QStringLiteral("r"), std::nullopt, QStringLiteral("u1"), QStringLiteral("https://old.test")};
    client = makeClient();
    EXPECT_TRUE(client->isSignedIn());
    try {
        runTask(client->validAccessToken());
        FAIL();
    } catch (const AuthError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("saved session belongs to another server"));
    }
    EXPECT_EQ(transport.count(QStringLiteral("/api/auth/refresh")), 0);
    EXPECT_TRUE(storage->stored);
    // The window says whose session it is.
    EXPECT_EQ(client->sessionOfAnotherServer(), std::optional<QString>(QStringLiteral("https://old.test")));

    // Without a recorded server the session renews, and belongs to this one.
    storage->stored->serverURL.reset();
    EXPECT_EQ(runTask(client->validAccessToken()), QStringLiteral("access-2"));
    EXPECT_EQ(client->sessionOfAnotherServer(), std::nullopt);
}

// A caller that started a renewal and went away (a cancelled start) must not leave its renewal
// behind: a later request renews afresh instead of getting the old answer or waiting for good.
TEST_F(AuthClientTest, ARenewalWhoseStarterWentAwayDoesNotAnswerLaterRequests)
{
    struct Case {
        const char *name;
        TransferReply firstReply;
    };
    const std::vector<Case> cases{
        {"the dropped renewal failed", json(503, {})},
        {"the dropped renewal succeeded", json(200, pairJson(QStringLiteral("access-2"), QStringLiteral("refresh-2")))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        transport.seen.clear();
        transport.delay = {};
        signIn();
        now = now.addingSeconds(900);
        refreshReply = c.firstReply;
        transport.delay = std::chrono::milliseconds(40);
        {
            auto starter = [](AuthClient *a) -> QCoro::Task<QString> { co_return co_await a->validAccessToken(); };
            auto dropped = starter(client.get());
            ASSERT_EQ(transport.inFlight, 1);
        }   // the starter's task is destroyed mid-renewal
        ASSERT_TRUE(QTest::qWaitFor([&] { return transport.inFlight == 0; }, 5000));
        // The renewal's end reaches its waiters through posted events: let them be delivered.
        QCoreApplication::sendPostedEvents();

        // Past the lifetime of whatever the dropped renewal got.
        now = now.addingSeconds(900);
        refreshReply = json(200, pairJson(QStringLiteral("access-3"), QStringLiteral("refresh-3")));
        std::optional<QString> token;
        bool failed = false;
        auto later = [&]() -> QCoro::Task<> {
            try {
                token = co_await client->validAccessToken();
            } catch (...) {
                failed = true;
            }
        };
        auto running = later();
        EXPECT_TRUE(QTest::qWaitFor([&] { return token || failed; }, 5000)) << "the later request never ended";
        EXPECT_FALSE(failed);
        EXPECT_EQ(token, std::optional<QString>(QStringLiteral("access-3")));
        EXPECT_EQ(transport.count(QStringLiteral("/api/auth/refresh")), 2);
    }
}

TEST_F(AuthClientTest, ARenewalOvertakenBySignOutStoresNothing)
{
    signIn();
    now = now.addingSeconds(900);
    transport.delay = std::chrono::milliseconds(50);
    auto renewal = client->validAccessToken();
    client->signOutLocally(std::nullopt);
    EXPECT_THROW(runTask(std::move(renewal)), CancelledError);
    EXPECT_FALSE(storage->stored);
    EXPECT_FALSE(client->isSignedIn());
    // Signed out explicitly: no token, and no request is made for one.
    const auto before = transport.seen.size();
    EXPECT_THROW(runTask(client->validAccessToken()), AuthError);
    EXPECT_EQ(transport.seen.size(), before);
    // The revocation sent at sign-out is never awaited; let it end before the fixture goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return transport.inFlight == 0; }, 5000));
}

TEST_F(AuthClientTest, MapsUnsuccessfulRepliesOntoErrors)
{
    struct Case {
        int status;
        QByteArray body;
        AuthError::Kind kind;
        QString message;
    };
    const std::vector<Case> cases{
        {401, R"({"detail":"Incorrect email or password."})", AuthError::Kind::Rejected, QStringLiteral("Incorrect email or password.")},
        {401, "", AuthError::Kind::Rejected, QStringLiteral("request failed (401)")},
        {503, "", AuthError::Kind::Transient, QStringLiteral("server 503")},
        {408, R"({"detail":{"message":"slow"}})", AuthError::Kind::Transient, QStringLiteral("slow")},
        {500, R"({"detail":{"code":"email_unverified","message":"x"}})", AuthError::Kind::EmailUnverified, {}},
        {403, R"({"detail":{"code":"password_setup_requires_verification"}})",
         AuthError::Kind::PasswordSetupRequiresVerification, {}},
        {400, R"({"detail":{"message":"Bad code"}})", AuthError::Kind::Rejected, QStringLiteral("Bad code")},
        {0, "not json", AuthError::Kind::Rejected, QStringLiteral("request failed (0)")},
    };
    for (const auto &c : cases) {
        try {
            AuthClient::checkAuthResponse(TransferReply{c.status, {}, c.body, {}});
            ADD_FAILURE() << c.status;
        } catch (const AuthError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.status << " " << c.body.constData();
            if (!c.message.isEmpty()) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
    }
    EXPECT_NO_THROW(AuthClient::checkAuthResponse(TransferReply{204, {}, {}, {}}));
    EXPECT_EQ(AuthError::transient(QStringLiteral("x")).errorDescription(), QStringLiteral("Temporary problem. Try again in a moment."));
    EXPECT_EQ(AuthError::rejected(QString()).errorDescription(), QString());
    // The friendly texts show a refusal's own words and the fixed text of the other cases.
    EXPECT_EQ(FriendlyError::message(AuthError::rejected(QStringLiteral("Wrong code."))), QStringLiteral("Wrong code."));
    EXPECT_EQ(FriendlyError::message(AuthError::sessionRejected()), QStringLiteral("You're signed out. Sign in to continue."));
}

// Wrong passwords past the service's limit lock the address: its 429 says for how long, and the
// person reads that, not a passing fault. A renewal's 429 stays a passing fault.
TEST_F(AuthClientTest, ASignInLockedByTheServiceSaysForHowLong)
{
    const struct {
        QByteArray retryAfter;
        QString shown;
    } cases[] = {
        {"300", QStringLiteral("This email is locked after too many attempts. Try again in 5 minutes.")},
        {"61", QStringLiteral("This email is locked after too many attempts. Try again in 2 minutes.")},
        {"60", QStringLiteral("This email is locked after too many attempts. Try again in 1 minute.")},
        {"45", QStringLiteral("This email is locked after too many attempts. Try again in 45 seconds.")},
        {"", QStringLiteral("This email is locked after too many attempts. Try again in a few minutes.")},
        {"Fri, 01 Jan 2027 20:00:00 GMT", QStringLiteral("This email is locked after too many attempts. Try again in a few minutes.")},
    };
    for (const auto &c : cases) {
        transport.answer = [&c](const TransferRequest &r) {
            TransferReply reply = json(429, R"({"detail":"Too many attempts. Try again in a few minutes."})");
            if (r.url.path() == QLatin1String("/api/auth/login") && !c.retryAfter.isEmpty())
                reply.headers.append({"Retry-After", c.retryAfter});
            return reply;
        };
        try {
            signIn();
            ADD_FAILURE() << c.retryAfter.constData();
        } catch (const AuthError &e) {
            EXPECT_EQ(e.kind(), AuthError::Kind::TooManyAttempts) << c.retryAfter.constData();
            EXPECT_EQ(FriendlyError::message(e), c.shown) << c.retryAfter.constData();
            EXPECT_FALSE(FriendlyError::isConnectivityFailure(e));
        }
    }
    try {
        AuthClient::checkAuthResponse(TransferReply{429, {{"Retry-After", "300"}}, {}, {}});
        ADD_FAILURE();
    } catch (const AuthError &e) {
        EXPECT_EQ(e.kind(), AuthError::Kind::Transient);
    }
}

// A coded refusal wins over the sign-in's 429 as over every other status: an unverified address
// is told so, not that it is locked.
TEST_F(AuthClientTest, ASignInsCodedRefusalWinsOverItsLockout)
{
    const struct {
        const char *code;
        AuthError::Kind kind;
    } cases[] = {
        {"email_unverified", AuthError::Kind::EmailUnverified},
        {"password_setup_requires_verification", AuthError::Kind::PasswordSetupRequiresVerification},
        {"something_else", AuthError::Kind::TooManyAttempts},
    };
    for (const auto &c : cases) {
        transport.answer = [&c](const TransferRequest &) {
            TransferReply reply = json(429, QByteArray(R"({"detail":{"code":")") + c.code + R"(","message":"Locked."}})");
            reply.headers.append({QByteArray("Retry-After"), QByteArray("300")});
            return reply;
        };
        try {
            signIn();
            ADD_FAILURE() << c.code;
        } catch (const AuthError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.code;
        }
    }
}

TEST_F(AuthClientTest, ReportsOnlyThrottledServerAndTransportFailures)
{
    RecordingTelemetry telemetry;
    client = makeClient(&telemetry);
    auto status = std::make_shared<int>(0);
    transport.answer = [status](const TransferRequest &) { return json(*status, "{}"); };
    auto send = [&](int code, const QString &path) {
        *status = code;
        TransferRequest r;
        r.url = QUrl(kServer + path);
        runTask(client->send(r));
    };
    send(404, QStringLiteral("/api/auth/me"));
    send(408, QStringLiteral("/api/auth/me"));
    EXPECT_TRUE(telemetry.events.empty());
    send(404, QStringLiteral("/api/calendar/events"));
    send(429, QStringLiteral("/api/auth/login"));
    send(200, QStringLiteral("/api/auth/login"));
    send(500, QStringLiteral("/elsewhere"));   // no route template: nothing at all
    ASSERT_EQ(telemetry.names(), (QStringList{QStringLiteral("request_failed"), QStringLiteral("request_failed"),
                                              QStringLiteral("login_request")}));
    EXPECT_EQ(telemetry.events[1].second.value(QStringLiteral("failure_code")), QStringLiteral("http_throttled"));
    EXPECT_EQ(telemetry.events[2].second.value(QStringLiteral("response_format")), QStringLiteral("json"));
    EXPECT_EQ(telemetry.exceptions, (std::vector<std::int64_t>{404, 429}));

    telemetry.events.clear();
    transport.answer = [](const TransferRequest &) -> TransferReply {
        throw TransferError(TransferError::Kind::ConnectionFailed, QNetworkReply::ConnectionRefusedError, QStringLiteral("refused"));
    };
    TransferRequest r;
    r.url = QUrl(kServer + QStringLiteral("/api/auth/login"));
    EXPECT_THROW(runTask(client->send(r)), TransferError);
    ASSERT_EQ(telemetry.events.size(), 1u);
    EXPECT_EQ(telemetry.events[0].second.value(QStringLiteral("status_code")), 0);
    EXPECT_EQ(telemetry.events[0].second.value(QStringLiteral("native_error_code")), -1004);
    transport.answer = [](const TransferRequest &) -> TransferReply { throw CancelledError(); };
    EXPECT_THROW(runTask(client->send(r)), CancelledError);
    EXPECT_EQ(telemetry.events.size(), 1u);
}

TEST_F(AuthClientTest, KeepsOneInstallationIdentifierAndGoesWithoutWhenItCannotBeStored)
{
    const auto first = client->authRequest(APIRoutes::authLogin);
    const auto second = client->authRequest(APIRoutes::authLogin);
    const QByteArray id = first.headers.end() != std::find_if(first.headers.begin(), first.headers.end(),
                                                              [](auto &h) { return h.first == "X-Ostrel-Installation"; })
                              ? std::find_if(first.headers.begin(), first.headers.end(),
                                             [](auto &h) { return h.first == "X-Ostrel-Installation"; })->second
                              : QByteArray();
    EXPECT_EQ(id.size(), 64);
    EXPECT_EQ(id, id.toLower());
    EXPECT_TRUE(std::any_of(second.headers.begin(), second.headers.end(),
                            [&](auto &h) { return h.first == "X-Ostrel-Installation" && h.second == id; }));

    secrets->items.clear();
    secrets->refuseWrites = true;
    secrets->writes = 0;
    for (int i = 0; i < 2; ++i) {
        const auto r = client->authRequest(APIRoutes::authLogin);
        EXPECT_FALSE(std::any_of(r.headers.begin(), r.headers.end(), [](auto &h) { return h.first == "X-Ostrel-Installation"; }));
    }
    EXPECT_EQ(secrets->writes, 2);
}

// Whether the keyring can be used is asked once, without holding anyone up; a locked one is
// then left alone: nothing is read from it or written to it (each would put up a prompt).
TEST(KeychainState, AskedOnceAndALockedStoreIsLeftAlone)
{
    auto store = std::make_shared<MemorySecretStore>();
    store->holdCheck = true;
    Keychain::setStore(store);
    // Not asked yet: the store is used as it is.
    ASSERT_TRUE(Keychain::save(QStringLiteral("v"), QStringLiteral("svc"), QStringLiteral("acc")));
    std::vector<Keychain::State> answers;
    const auto wait = [&]() -> QCoro::Task<> { answers.push_back(co_await Keychain::checked()); };
    auto first = wait();
    auto second = wait();
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(store->checks, 1);
    store->answerCheck(Keychain::State::locked, QStringLiteral("Collection is locked"));
    EXPECT_EQ(answers, (std::vector<Keychain::State>{Keychain::State::locked, Keychain::State::locked}));
    EXPECT_EQ(runTask(Keychain::checked()), Keychain::State::locked);
    EXPECT_EQ(store->checks, 1);

    const int reads = store->reads;
    const int writes = store->writes;
    EXPECT_EQ(Keychain::read(QStringLiteral("svc"), QStringLiteral("acc")), std::nullopt);
    EXPECT_FALSE(Keychain::save(QStringLiteral("w"), QStringLiteral("svc"), QStringLiteral("acc")));
    EXPECT_THROW(Keychain::deleteAll(QStringLiteral("svc")), PurgeExecutor::CleanupError);
    EXPECT_EQ(store->reads, reads);
    EXPECT_EQ(store->writes, writes);
    // A store installed anew is asked anew.
    Keychain::setStore(std::make_shared<MemorySecretStore>());
    EXPECT_EQ(runTask(Keychain::checked()), Keychain::State::ready);
    Keychain::setStore({});
}

// A Secret Service without a default keyring (a new user's first desktop session) does not stop
// the sign-in's purge: the service's items are still removed from the keyrings that are
// unlocked. A locked keyring does stop it, since its items could not be removed.
TEST_F(AuthClientTest, TheSignInPurgeWorksWithoutADefaultKeyringButNotWithALockedOne)
{
    AuthClient::localDataCleanup() = []() -> QCoro::Task<void> {
        Keychain::deleteAll(Keychain::appService());
        co_return;
    };
    struct Case {
        Keychain::State state;
        bool signsIn;
    };
    for (const Case c : {Case{Keychain::State::missing, true}, Case{Keychain::State::locked, false}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        auto keyring = std::make_shared<MemorySecretStore>();
        keyring->answer = c.state;
        keyring->items[{Keychain::appService(), QStringLiteral("note-1")}] = "body";
        keyring->items[{Keychain::appService(), QStringLiteral("note-2")}] = "body";
        keyring->items[{QStringLiteral("other.app"), QStringLiteral("x")}] = "kept";
        Keychain::setStore(keyring);
        storage->clear();
        state->remove(QStringLiteral("authLocalDataOwner"));
        client = makeClient();
        if (c.signsIn) {
            ASSERT_NO_THROW(signIn());
            EXPECT_TRUE(client->isSignedIn());
            EXPECT_EQ(keyring->items.size(), 1u);
            EXPECT_EQ(keyring->items.count({QStringLiteral("other.app"), QStringLiteral("x")}), 1u);
        } else {
            EXPECT_THROW(signIn(), PurgeExecutor::CleanupError);
            EXPECT_FALSE(client->isSignedIn());
            EXPECT_EQ(keyring->items.size(), 3u);
        }
    }
}

TEST_F(AuthClientTest, FinishesAProviderSignInOnlyForItsOwnCallback)
{
    transport.answer = [](const TransferRequest &r) {
        if (r.url.path().endsWith(QLatin1String("/start")))
            return json(200, R"({"authorize_url":"https://p.test/a","state":"S1"})");
        return json(200, pairJson(QStringLiteral("access-9"), QStringLiteral("refresh-9")));
    };
    using Params = QMap<QString, QString>;
    auto start = [&] { runTask(client->startOAuth(QStringLiteral("google"), QString())); };
    start();
    EXPECT_FALSE(transport.body(transport.seen.back()).contains(QStringLiteral("invite_code")));
    EXPECT_THROW(runTask(client->completeOAuth(Params{{"state", "S1"}, {"status", "ok"}}, QStringLiteral("microsoft"))),
                 OAuthSessionCancelled);
    EXPECT_THROW(runTask(client->completeOAuth(Params{{"state", "S2"}, {"status", "ok"}}, QStringLiteral("google"))),
                 OAuthSessionCancelled);
    ASSERT_TRUE(client->pendingProvider());

    struct Case {
        Params callback;
        AuthError::Kind kind;
        QString message;
    };
    const QString fallback = QStringLiteral("Couldn't finish signing in with google. Try again.");
    const std::vector<Case> cases{
        {{{"state", "S1"}, {"status", "ok"}, {"message", "m"}}, AuthError::Kind::Rejected, fallback},
        {{{"state", "S1"}}, AuthError::Kind::Rejected, fallback},
        {{{"state", "S1"}, {"status", "already_linked"}, {"message", "Linked elsewhere"}}, AuthError::Kind::Rejected,
         QStringLiteral("Linked elsewhere")},
        {{{"state", "S1"}, {"status", "verify_required"}}, AuthError::Kind::VerifyBeforeLinking, {}},
        {{{"state", "S1"}, {"status", "invite_required"}, {"email", "e@x"}}, AuthError::Kind::InviteRequired, {}},
    };
    for (const auto &c : cases) {
        start();
        try {
            runTask(client->completeOAuth(c.callback, QStringLiteral("google")));
            ADD_FAILURE();
        } catch (const AuthError &e) {
            EXPECT_EQ(e.kind(), c.kind);
            if (!c.message.isEmpty()) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
        EXPECT_FALSE(client->pendingProvider());   // consumed
    }
    start();
    EXPECT_THROW(runTask(client->completeOAuth(Params{{"state", "S1"}, {"status", "denied"}}, QStringLiteral("google"))),
                 OAuthSessionCancelled);
    start();
    // A password sign-in meanwhile drops the pending provider sign-in.
    signIn();
    EXPECT_THROW(runTask(client->completeOAuth(Params{{"state", "S1"}, {"status", "ok"}, {"handoff", "h"}}, QStringLiteral("google"))),
                 OAuthSessionCancelled);
}

TEST_F(AuthClientTest, SendsTheProviderAsOneEncodedSegmentAndRefusesOneThatNamesAnotherPath)
{
    transport.answer = [](const TransferRequest &) {
        return json(200, R"({"authorize_url":"https://p.test/a","state":"S1"})");
    };
    runTask(client->startOAuth(QStringLiteral("a/b?c"), std::nullopt));
    ASSERT_EQ(transport.seen.size(), 1u);
    EXPECT_EQ(transport.seen.back().url.toString(QUrl::FullyEncoded),
              kServer + QStringLiteral("/api/auth/oauth/a%2Fb%3Fc/start"));
    ASSERT_TRUE(client->pendingProvider());

    for (const QString &provider : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        // The same refusal as any id the server client will not put in a path.
        try {
            runTask(client->startOAuth(provider, std::nullopt));
            ADD_FAILURE() << "accepted " << provider.toStdString();
        } catch (const URLError &e) {
            EXPECT_EQ(e.code(), URLError::badURL) << provider.toStdString();
        }
        EXPECT_TRUE(client->pendingProvider());   // nothing changed, nothing sent
    }
    EXPECT_EQ(transport.seen.size(), 1u);
}

TEST_F(AuthClientTest, LoadsFeatureFlagsOncePerSessionAndNeverKeepsALateAnswer)
{
    signIn();
    EXPECT_EQ(client->currentFeatureFlags(), FeatureFlags::defaults);
    const FeatureFlags loaded = runTask(client->loadFeatureFlags(false));
    EXPECT_FALSE(loaded.inviteCodeRequired);
    EXPECT_TRUE(loaded.oauth);
    runTask(client->loadFeatureFlags(false));
    EXPECT_EQ(transport.count(QStringLiteral("/api/features")), 1);

    transport.delay = std::chrono::milliseconds(30);
    auto late = client->loadFeatureFlags(true);
    client->signOutLocally(std::nullopt);
    EXPECT_EQ(runTask(std::move(late)), FeatureFlags::defaults);
    EXPECT_EQ(client->currentFeatureFlags(), FeatureFlags::defaults);
    // Signed out, the request carries no token.
    runTask(client->loadFeatureFlags(true));
    const auto &last = transport.seen.back();
    EXPECT_FALSE(std::any_of(last.headers.begin(), last.headers.end(), [](auto &h) { return h.first == "Authorization"; }));
}

} // namespace
} // namespace ostrel::test

#include "OstrelKit/Auth/ServerAuthBridge.h"

namespace ostrel::test {
namespace {

TEST_F(AuthClientTest, TheServerClientSeesTheSameSessionAndToken)
{
    signIn();
    ServerAuthBridge bridge(*client);
    server::AuthClient &seen = bridge;
    EXPECT_EQ(seen.sessionGeneration(), client->sessionGeneration());
    EXPECT_EQ(runTask(seen.validAccessToken()), QStringLiteral("access-1"));
    QSignalSpy generations(client.get(), &AuthClient::sessionGenerationChanged);
    client->signOutLocally(std::nullopt);
    EXPECT_EQ(generations.count(), 1);   // what views loaded for the old session is looked at again
    EXPECT_EQ(seen.sessionGeneration(), client->sessionGeneration());
    EXPECT_THROW(runTask(seen.validAccessToken()), AuthError);
}

} // namespace
} // namespace ostrel::test

namespace ostrel::test {
namespace {

// Once the service took the new password the old one is gone: a failed sign-in afterwards asks
// for a sign-in with the new password instead of showing a failure to retry with the old one.
TEST_F(AuthClientTest, APasswordChangedButNotSignedInAgainAsksForASignIn)
{
    signIn();
    bool loginRefused = false;
    const auto answer = transport.answer;
    transport.answer = [&, answer](const TransferRequest &r) {
        if (r.url.path() == QLatin1String("/api/auth/me"))
            return json(200, "{}");
        if (r.url.path() == QLatin1String("/api/auth/login") && loginRefused)
            return json(401, R"({"detail":"Invalid credentials"})");
        return answer(r);
    };
    EXPECT_NO_THROW(runTask(client->changePassword(QStringLiteral("pw-123456"), QStringLiteral("pw-new-7890"))));

    loginRefused = true;
    try {
        runTask(client->changePassword(QStringLiteral("pw-new-7890"), QStringLiteral("pw-newer-123")));
        ADD_FAILURE() << "the failed sign-in was not reported";
    } catch (const PasswordChangedSignInNeeded &error) {
        EXPECT_EQ(FriendlyError::message(error), QStringLiteral("Your password was changed. Sign in again with your new password."));
        EXPECT_TRUE(error.signInFailure());
    }

    // A refused change is still the service's own error.
    transport.answer = [answer](const TransferRequest &r) {
        if (r.url.path() == QLatin1String("/api/auth/me"))
            return json(400, R"({"detail":"Current password is incorrect"})");
        return answer(r);
    };
    EXPECT_THROW(runTask(client->changePassword(QStringLiteral("wrong"), QStringLiteral("pw-newest-12"))), AuthError);
}

} // namespace
} // namespace ostrel::test
