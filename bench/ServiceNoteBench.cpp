#include "ServiceApp.h"
#include "routes/AuthSupport.h"
#include "routes/NoteTables.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

// One note's PATCH through the stand-in's router (its transaction, ledger and answer included) in
// an account of 50,000 notes against the same PATCH in an account of 100: a single-note write
// must not cost more as the account grows.

namespace {

using namespace ostrel::service;

struct BenchAccount {
    QTemporaryDir folder;
    std::unique_ptr<ServiceApp> app;
    QByteArray token;
    QString owner;
    int round = 0;

    HttpResponse call(const QByteArray &method, const QByteArray &target, const QByteArray &body, bool signedIn = true)
    {
        HttpRequest request;
        request.method = method;
        request.target = target;
        const qsizetype q = target.indexOf('?');
        request.rawPath = q < 0 ? target : target.left(q);
        request.path = QString::fromUtf8(request.rawPath);
        if (q >= 0)
            request.query = QUrlQuery(QString::fromUtf8(target.mid(q + 1)));
        request.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json")));
        if (signedIn)
            request.headers.append(qMakePair(QByteArray("authorization"), "Bearer " + token));
        request.body = body;
        return app->handleNow(request);
    }
};

std::unique_ptr<BenchAccount> makeAccount(int notes)
{
    auto account = std::make_unique<BenchAccount>();
    account->app = std::make_unique<ServiceApp>(ServiceOptions{account->folder.path()});
    account->app->setBaseUrl(QStringLiteral("http://127.0.0.1:1"));
    Store &store = account->app->store();
    const QByteArray invite = auth::createInvite(store).toUtf8();
    if (account->call("POST", "/api/auth/signup",
                      R"({"email":"bench@example.com","password":"bench password 1","invite_code":")" + invite + "\"}", false)
            .status != 200)
        throw std::runtime_error("sign-up failed");
    QSqlQuery link = store.exec(QStringLiteral("SELECT link FROM mail WHERE kind = 'verify'"));
    link.next();
    const QUrl verify(link.value(0).toString());
    account->call("GET", (verify.path() + QLatin1Char('?') + verify.query()).toUtf8(), {}, false);
    const HttpResponse login = account->call("POST", "/api/auth/login", R"({"email":"bench@example.com","password":"bench password 1"})", false);
    const auto pair = nlohmann::json::parse(login.body.toStdString());
    account->token = QByteArray::fromStdString(pair["access_token"].get<std::string>());
    account->owner = QStringLiteral("user:") + QString::fromStdString(pair["user_id"].get<std::string>());
    // Notes as the client writes them: some link to others, every one has its own version.
    store.writeTransaction([&] {
        for (int i = 0; i < notes; ++i) {
            const std::string id = "note-" + std::to_string(i);
            Doc note;
            note["id"] = id;
            note["title"] = "Note " + std::to_string(i);
            note["body_md"] = "Some text of note " + std::to_string(i)
                + (i % 10 == 0 ? " and a link to ostrel://note/note-" + std::to_string(i / 2) : std::string());
            note["updated_at"] = nextStampText();
            noteTable().put(store, account->owner, QString::fromStdString(id), note);
        }
    });
    return account;
}

double patchMs(BenchAccount &account, int notes)
{
    const QByteArray target = "/api/notes/note-" + QByteArray::number(notes / 2 + account.round % 7);
    const QByteArray body = R"({"title":"Edited )" + QByteArray::number(++account.round) + R"(","body_md":"see ostrel://note/note-3"})";
    const auto start = std::chrono::steady_clock::now();
    const HttpResponse response = account.call("PATCH", target, body);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (response.status != 200)
        throw std::runtime_error("the PATCH failed: " + response.body.toStdString());
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

static void BM_ServiceNotePatch(benchmark::State &state)
{
    constexpr int kSmall = 100, kLarge = 50000;
    static const std::unique_ptr<BenchAccount> small = makeAccount(kSmall);
    static const std::unique_ptr<BenchAccount> large = makeAccount(kLarge);
    std::vector<double> smallMs, largeMs;
    for (auto _ : state) {
        smallMs.push_back(patchMs(*small, kSmall));
        largeMs.push_back(patchMs(*large, kLarge));
    }
    state.counters["ms_at_100"] = median(smallMs);
    state.counters["ms_at_50000"] = median(largeMs);
    state.counters["ratio"] = median(largeMs) / median(smallMs);
}
BENCHMARK(BM_ServiceNotePatch)->Unit(benchmark::kMillisecond)->Iterations(200);
