/*
 * Builds requests by hand and passes them straight to the app's handler, so a bench can time an
 * answer without a network. signedInAccount starts the app on a temporary folder, signs up with an
 * invite made in its store, follows the mailed link and logs in. It keeps the login's token and
 * user id in the account, and later calls send that token by default. median condenses the timings
 * a bench gathers.
 */
#pragma once

// A signed-up, confirmed and signed-in account on the stand-in, called in process (no socket),
// for the service benches.

#include "ServiceApp.h"
#include "routes/AuthSupport.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace ostrel::service::bench {

struct BenchAccount {
    // Declared before the app, so it is destroyed after it: the directory outlives the app working
    // in it.
    QTemporaryDir folder;
    std::unique_ptr<ServiceApp> app;
    QByteArray token;
    QString userID;

    HttpResponse call(const QByteArray &method, const QByteArray &target, const QByteArray &body = {}, bool signedIn = true)
    {
        HttpRequest request;
        request.method = method;
        request.target = target;
        const qsizetype q = target.indexOf('?');
        // "/api/tasks?q=zqx" gives the path "/api/tasks" and the query "q=zqx"; without a '?' the
        // query stays empty.
        request.rawPath = q < 0 ? target : target.left(q);
        request.path = QString::fromUtf8(request.rawPath);
        if (q >= 0)
            request.query = QUrlQuery(QString::fromUtf8(target.mid(q + 1)));
        request.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json")));
        // The sign-up, link and login calls turn this off, as the token is still empty then.
        if (signedIn)
            request.headers.append(qMakePair(QByteArray("authorization"), "Bearer " + token));
        request.body = body;
        return app->handleNow(request);
    }
};

// A new account of type `Account` (a BenchAccount), with the stand-in's test-control routes when
// `testControl` is set.
template <typename Account = BenchAccount>
std::unique_ptr<Account> signedInAccount(bool testControl = false)
{
    auto account = std::make_unique<Account>();
    account->app = std::make_unique<ServiceApp>(ServiceOptions{account->folder.path(), testControl});
    account->app->setBaseUrl(QStringLiteral("http://127.0.0.1:1"));
    Store &store = account->app->store();
    const QByteArray invite = auth::createInvite(store).toUtf8();
    if (account->call("POST", "/api/auth/signup",
                      R"({"email":"bench@example.com","password":"bench password 1","invite_code":")" + invite + "\"}", false)
            .status != 200)
        throw std::runtime_error("sign-up failed");
    QSqlQuery link = store.exec(QStringLiteral("SELECT link FROM mail WHERE kind = 'verify'"));
    link.next();
    // Only the link's path and query are used, since the call never leaves the process.
    const QUrl verify(link.value(0).toString());
    account->call("GET", (verify.path() + QLatin1Char('?') + verify.query()).toUtf8(), {}, false);
    const HttpResponse login = account->call("POST", "/api/auth/login", R"({"email":"bench@example.com","password":"bench password 1"})", false);
    const auto pair = nlohmann::json::parse(login.body.toStdString());
    account->token = QByteArray::fromStdString(pair["access_token"].get<std::string>());
    account->userID = QString::fromStdString(pair["user_id"].get<std::string>());
    return account;
}

// Sorts its own copy, so the caller's samples keep their order. Needs at least one value; an even
// count gives the upper middle one, so 1, 2, 3, 4 gives 3.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace ostrel::service::bench
