/*
 * Runs a sign-in test from a clean start to a final check that no recorded secret was logged.
 * SetUp starts the log capture before it builds the client, so the client's first lines are caught
 * too. The helpers drive the client or the service, and several of them put passwords, codes and
 * tokens into one shared list. TearDown drops the client, stops the capture and looks for the
 * list's entries in the captured lines. The client reads its clock through the fixture, so a test
 * moves time by assigning one field.
 */
#pragma once

// One signed-out client against a fresh stand-in, with the real Secret Service (a private
// gnome-keyring), real HTTP, a clock the test moves, and every log line captured.

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Auth/Keychain.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "Platform/Keychain/SecretServiceStore.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace ostrel::test {

// Every message of every category, from every thread, while a test runs.
class LogCapture {
public:
    static LogCapture &instance()
    {
        static LogCapture capture;
        return capture;
    }
    void start()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    // Puts the earlier handler back before taking the lock, so later messages go there; the lock
    // then waits for a handler call that is still writing.
    QStringList stop()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    // Runs on whichever thread logs. The mutex is not recursive, so code that holds it must not
    // log, or this handler would block on its own thread.
    static void handler(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        auto &self = instance();
        std::lock_guard lock(self.m_mutex);
        // A null category counts as empty: category "auth" with message "x" is kept as "auth: x",
        // and no category gives ": x".
        self.m_lines << QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") + message;
    }
    std::mutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

class AuthE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        SecretServiceSession::shared();
        Keychain::setStore(std::make_shared<SecretServiceStore>());
        LogCapture::instance().start();
        stateStore = std::make_unique<UserDefaults>(temp.file(QStringLiteral("state.json")));
        accountDefaults = std::make_unique<UserDefaults>(temp.file(QStringLiteral("defaults.json")));
        // makeClient uses both defaults objects, so they must exist before the client is built.
        client = makeClient();
    }

    void TearDown() override
    {
        client.reset();
        // Let unawaited revocations finish before the service goes.
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
        const QStringList lines = LogCapture::instance().stop();
        for (const QString &secret : secrets) {
            // An empty string is contained in every line, and one to three characters match by
            // chance, so such entries would fail tests that leaked nothing.
            if (secret.size() < 4)
                continue;
            for (const QString &line : lines)
                EXPECT_FALSE(line.contains(secret)) << "a secret reached the log: " << line.toStdString();
        }
        Keychain::setStore({});
    }

    // Strips trailing slashes, so that callers can append a path that starts with one without
    // doubling it.
    QString serverURL() const
    {
        QString url = service.baseUrl().toString();
        while (url.endsWith(QLatin1Char('/')))
            url.chop(1);
        return url;
    }

    AuthEnvironment environment() const
    {
        AuthEnvironment env;
        const QString server = serverURL();
        env.serverURL = [server] { return server; };
        env.webURL = [] { return QStringLiteral("https://web.ostrel.test"); };
        env.platform = QStringLiteral("linux");
        env.channel = QStringLiteral("release");
        env.build = 7;
        env.deviceName = [] { return QStringLiteral("test-machine"); };
        return env;
    }

    // Null arguments select the fixture's own defaults objects. The token file has the same path
    // for each client made here, so a second client finds the first one's session.
    std::unique_ptr<AuthClient> makeClient(UserDefaults *state = nullptr, UserDefaults *defaults = nullptr)
    {
        auto transfer = transferHandle;
        AuthClient::Transport transport = [transfer](TransferRequest request, CancellationToken cancellation) {
            return transfer->send(std::move(request), std::move(cancellation));
        };
        return std::make_unique<AuthClient>(std::make_shared<TokenStore::FileStorage>(temp.file(QStringLiteral("support/auth.json"))),
                                            [this] { return now; }, state ? state : stateStore.get(),
                                            defaults ? *defaults : *accountDefaults, transport, environment());
    }

    QString newInvite()
    {
        const auto reply = service.request("POST", QStringLiteral("/__test__/auth/invites"));
        const QString code = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("code")).toString();
        secrets << code;
        return code;
    }

    // The newest mail of a kind to an address.
    QJsonObject lastMail(const QString &to, const QString &kind)
    {
        // A match does not end the loop, so the last one listed wins. With none, the result is an
        // empty object and a link read from it is an empty string.
        QJsonObject found;
        for (const auto &value : service.mail(to))
            if (value.toObject().value(QStringLiteral("kind")).toString() == kind)
                found = value.toObject();
        return found;
    }

    static QString queryValue(const QString &link, const QString &name)
    {
        // Percent-escapes are decoded: a%2Fb gives a/b. A missing name gives an empty string.
        return QUrlQuery(QUrl(link)).queryItemValue(name, QUrl::FullyDecoded);
    }

    // Signs up, follows the mailed verification link and signs in.
    void signUpAndIn(const QString &email, const QString &password)
    {
        secrets << password;
        runTask(client->signup(email, password, newInvite(), QStringLiteral("Ada Lovelace"), QStringLiteral("beta-2026-10-14")));
        const QString link = lastMail(email, QStringLiteral("verify")).value(QStringLiteral("link")).toString();
        secrets << queryValue(link, QStringLiteral("token"));
        ASSERT_EQ(service.request("GET", QUrl(link).path() + QStringLiteral("?") + QUrl(link).query()).status, 200);
        runTask(client->login(email, password));
        rememberSessionSecrets();
    }

    // Records the values as they stand now; a later renewal brings new tokens that need recording
    // in turn.
    void rememberSessionSecrets()
    {
        QFile file(temp.file(QStringLiteral("support/auth.json")));
        if (file.open(QIODevice::ReadOnly))
            secrets << TokenStore::Stored::decode(file.readAll()).refreshToken;
        if (client && client->isSignedIn())
            secrets << runTask(client->validAccessToken());
        if (auto id = Keychain::read(Keychain::installationService(), QString::fromLatin1(Keychain::kInstallationAccount)))
            secrets << *id;
    }

    // GET /api/auth/account with the client's bearer token: the status.
    int accountStatus()
    {
        TransferRequest request;
        request.url = QUrl(serverURL() + QStringLiteral("/api/auth/account"));
        request.setHeader("Authorization", "Bearer " + runTask(client->validAccessToken()).toUtf8());
        return runTask(transferHandle->send(request)).status;
    }

    int requestsTo(const QString &target)
    {
        int count = 0;
        for (const auto &r : service.receivedRequests())
            if (r.toObject().value(QStringLiteral("target")).toString() == target)
                ++count;
        return count;
    }

    // Members are destroyed in reverse order, so the client, declared after the stores, transfer,
    // service and folder it uses, goes before them.
    TempFolder temp;
    StandInService service;
    Date now = Date::now();
    std::shared_ptr<HttpTransfer> transferHandle = std::make_shared<HttpTransfer>();
    std::unique_ptr<UserDefaults> stateStore;
    std::unique_ptr<UserDefaults> accountDefaults;
    std::unique_ptr<AuthClient> client;
    QStringList secrets;
};

} // namespace ostrel::test
