#include "tests/e2e/auth/AuthFixture.h"

#include <QtCore/QFileInfo>
#include <sys/stat.h>

namespace ostrel::test {
namespace {

TEST_F(AuthE2E, SignsUpWithAnInviteVerifiesAndSignsInWithAPassword)
{
    const QString email = QStringLiteral("ada@example.com");
    const QString password = QStringLiteral("correct horse battery");
    secrets << password;

    // Without a usable invitation nothing is created.
    try {
        runTask(client->signup(email, password, QStringLiteral("not-a-code"), QString(), std::nullopt));
        FAIL() << "sign-up without an invitation succeeded";
    } catch (const AuthError &error) {
        EXPECT_EQ(error.kind(), AuthError::Kind::Rejected);
    }

    runTask(client->signup(email, password, newInvite(), QStringLiteral("Ada"), std::nullopt));
    try {
        runTask(client->login(email, password));
        FAIL() << "an unverified address signed in";
    } catch (const AuthError &error) {
        EXPECT_EQ(error.kind(), AuthError::Kind::EmailUnverified);
    }
    EXPECT_FALSE(client->isSignedIn());

    const QString link = lastMail(email, QStringLiteral("verify")).value(QStringLiteral("link")).toString();
    secrets << queryValue(link, QStringLiteral("token"));
    ASSERT_EQ(service.request("GET", QUrl(link).path() + QStringLiteral("?") + QUrl(link).query()).status, 200);

    try {
        // Tried only after verification, so the password is the one thing left that can cause the
        // refusal.
        runTask(client->login(email, QStringLiteral("wrong password!")));
        FAIL() << "a wrong password signed in";
    } catch (const AuthError &error) {
        EXPECT_EQ(error.kind(), AuthError::Kind::Rejected);
        EXPECT_EQ(error.message(), QStringLiteral("Incorrect email or password."));
    }

    runTask(client->login(email, password));
    rememberSessionSecrets();
    EXPECT_TRUE(client->isSignedIn());
    EXPECT_EQ(client->accountEmail(), email);
    EXPECT_EQ(client->accountDisplayName(), QStringLiteral("Ada"));
    EXPECT_EQ(client->lastSuccessfulSignInMethod(), AuthClient::SignInMethod::Password);
    ASSERT_TRUE(client->accountUserID());
    // The owner joins server and user, so the same user id on another server is a different owner.
    EXPECT_EQ(client->localOwner(), serverURL() + QStringLiteral("|") + *client->accountUserID());

    // The keyword struct is needed, because the function stat hides the type of that name. The
    // mask below drops the file-type bits: 0100600 & 0777 leaves 0600, read and write for the
    // owner alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(temp.file(QStringLiteral("support/auth.json"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(accountStatus(), 200);   // the access token opens the account
}

TEST_F(AuthE2E, ASecondProcessStartedLaterIsStillSignedIn)
{
    signUpAndIn(QStringLiteral("grace@example.com"), QStringLiteral("cobol-forever-1959"));
    const QString firstToken = runTask(client->validAccessToken());
    client.reset();

    // A new client on the same files, as the next start of the program makes it.
    UserDefaults state(temp.file(QStringLiteral("state.json")));
    UserDefaults defaults(temp.file(QStringLiteral("defaults.json")));
    client = makeClient(&state, &defaults);
    EXPECT_TRUE(client->isSignedIn());
    EXPECT_TRUE(client->accountUserID());
    EXPECT_EQ(client->accountEmail(), QStringLiteral("grace@example.com"));
    const QString renewed = runTask(client->validAccessToken());
    secrets << renewed;
    // The clock has not moved since sign-in, so the first token had its whole lifetime left: the
    // restart, not expiry, causes this one renewal.
    EXPECT_NE(renewed, firstToken);
    EXPECT_EQ(requestsTo(QStringLiteral("/api/auth/refresh")), 1);

    // Both "processes" introduced themselves with the one installation identifier.
    QSet<QString> installations;
    // The invite request is a POST too, but its target starts with /__test__/ and is left out. A
    // request lacking the header would add an empty string, which makes the set two long beside a
    // real identifier.
    for (const auto &r : service.receivedRequests()) {
        const auto headers = r.toObject().value(QStringLiteral("headers")).toObject();
        if (r.toObject().value(QStringLiteral("method")).toString() == QLatin1String("POST")
            && r.toObject().value(QStringLiteral("target")).toString().startsWith(QLatin1String("/api/auth/")))
            installations.insert(headers.value(QStringLiteral("x-ostrel-installation")).toString());
    }
    ASSERT_EQ(installations.size(), 1);
    EXPECT_EQ(installations.begin()->size(), 64);
    EXPECT_EQ(accountStatus(), 200);
    // The client was given the address of a local that is destroyed before TearDown runs, so it
    // has to go first.
    client.reset();
}

TEST_F(AuthE2E, RenewsOnceWithinSixtySecondsOfExpiryHoweverManyWait)
{
    signUpAndIn(QStringLiteral("edsger@example.com"), QStringLiteral("goto considered harmful"));
    const QString first = runTask(client->validAccessToken());

    // No time passes between the calls, so the remainder is exact; 61 s here and 60 s below fix
    // the limit from both sides.
    now = now.addingSeconds(AuthClient::kAccessTokenLifetime - 61);   // 61 s left: still good
    EXPECT_EQ(runTask(client->validAccessToken()), first);
    EXPECT_EQ(requestsTo(QStringLiteral("/api/auth/refresh")), 0);

    now = now.addingSeconds(1);   // 60 s left: renewed, once, for every waiter
    // The pointer is a parameter, not a capture, because a coroutine keeps its parameters in its
    // own frame, while captures stay in the lambda object.
    auto waiter = [](AuthClient *c) -> QCoro::Task<QString> { co_return co_await c->validAccessToken(); };
    auto all = [&]() -> QCoro::Task<QStringList> {
        // QCoro tasks start when called, so all three are under way before the first co_await.
        // Calling and awaiting them one by one would let the first renewal finish early and show
        // nothing about sharing it.
        auto a = waiter(client.get());
        auto b = waiter(client.get());
        auto c = waiter(client.get());
        QStringList out;
        out << co_await a << co_await b << co_await c;
        co_return out;
    };
    const QStringList tokens = runTask(all());
    secrets << tokens;
    ASSERT_EQ(tokens.size(), 3);
    EXPECT_NE(tokens[0], first);
    EXPECT_EQ(tokens[1], tokens[0]);
    EXPECT_EQ(tokens[2], tokens[0]);
    EXPECT_EQ(requestsTo(QStringLiteral("/api/auth/refresh")), 1);
    rememberSessionSecrets();

    // A renewal the service fails keeps the session and its key; the retry carries the same
    // Idempotency-Key.
    now = now.addingSeconds(AuthClient::kAccessTokenLifetime);
    service.injectFault("POST", QStringLiteral("/api/auth/refresh"), QJsonObject{{QStringLiteral("status"), 503}});
    try {
        runTask(client->validAccessToken());
        FAIL() << "a failed renewal produced a token";
    } catch (const AuthError &error) {
        EXPECT_EQ(error.kind(), AuthError::Kind::Transient);
    }
    EXPECT_TRUE(client->isSignedIn());
    const QString again = runTask(client->validAccessToken());
    secrets << again;
    QStringList keys;
    for (const auto &r : service.receivedRequests())
        if (r.toObject().value(QStringLiteral("target")).toString() == QLatin1String("/api/auth/refresh"))
            keys << r.toObject().value(QStringLiteral("headers")).toObject().value(QStringLiteral("idempotency-key")).toString();
    // The three are the shared renewal, the failed attempt and its retry. A new renewal takes a
    // new key, so 0 and 1 differ, while 1 and 2 match.
    ASSERT_EQ(keys.size(), 3);
    EXPECT_NE(keys[1], keys[0]);
    EXPECT_EQ(keys[2], keys[1]);
    EXPECT_EQ(keys[1].size(), 36);
}

TEST_F(AuthE2E, RefreshRotatesReplaysByKeyAndIsRefusedAfterRevocation)
{
    signUpAndIn(QStringLiteral("barbara@example.com"), QStringLiteral("liskov substitution"));
    QFile file(temp.file(QStringLiteral("support/auth.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString refresh = TokenStore::Stored::decode(file.readAll()).refreshToken;

    // Posts without the client, so the test can choose the key and send a token that has already
    // been used.
    auto post = [&](const QString &token, const QByteArray &key) {
        TransferRequest request;
        request.method = "POST";
        request.url = QUrl(serverURL() + QStringLiteral("/api/auth/refresh"));
        request.setHeader("Content-Type", "application/json");
        request.setHeader("Idempotency-Key", key);
        request.body = QJsonDocument(QJsonObject{{QStringLiteral("refresh_token"), token}}).toJson(QJsonDocument::Compact);
        return runTask(transferHandle->send(request));
    };
    // With R0 as the stored token: R0 with K1 yields R1, the same pair again yields the same body,
    // and R0 with K2 yields 401. After the logout with R1, even R0 with K1 yields 401. R0 in the
    // client's file is spent from here on, so the test does not use the client again.
    const TransferReply first = post(refresh, "K1");
    const TransferReply replay = post(refresh, "K1");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(replay.body, first.body);
    EXPECT_EQ(post(refresh, "K2").status, 401);   // the rotated-away token is spent
    const QString rotated = QJsonDocument::fromJson(first.body).object().value(QStringLiteral("refresh_token")).toString();
    secrets << rotated;

    QJsonObject revoke{{QStringLiteral("refresh_token"), rotated}};
    ASSERT_EQ(service.request("POST", QStringLiteral("/api/auth/logout"), QJsonDocument(revoke).toJson()).status, 200);
    EXPECT_EQ(post(refresh, "K1").status, 401);   // no replay for a revoked session
    EXPECT_EQ(post(rotated, "K3").status, 401);
}

} // namespace
} // namespace ostrel::test
