#include "ServiceApp.h"
#include "routes/AuthSupport.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

// The stand-in's list answers the client reads at start (categories, meetings, task lists, tasks)
// in an account of 10,000 tasks and 5,000 notes of 1-20 KB against the same account at a tenth
// of the size, in one run. An answer of a fixed size (the categories, a page of meetings, the
// lists) must cost about the same in both; the whole task list grows with its bytes only.

namespace {

using namespace ostrel::service;

struct SeededAccount {
    QTemporaryDir folder;
    std::unique_ptr<ServiceApp> app;
    QByteArray token;

    HttpResponse call(const QByteArray &method, const QByteArray &target, const QByteArray &body = {}, bool signedIn = true)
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

std::unique_ptr<SeededAccount> seededAccount(int tasks, int notes)
{
    auto account = std::make_unique<SeededAccount>();
    account->app = std::make_unique<ServiceApp>(ServiceOptions{account->folder.path(), true});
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
    nlohmann::json seed{{"owner", pair["user_id"]}, {"tasks", tasks}, {"task_lists", 20}, {"notes", notes},
                        {"note_categories", 50}, {"meetings", tasks / 5}, {"work_sessions", tasks / 4}, {"events", tasks / 4}};
    if (account->call("POST", "/__test__/seed/account", QByteArray::fromStdString(seed.dump()), false).status != 200)
        throw std::runtime_error("seeding failed");
    return account;
}

double callMs(SeededAccount &account, const QByteArray &target)
{
    const auto start = std::chrono::steady_clock::now();
    const HttpResponse response = account.call("GET", target);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (response.status != 200)
        throw std::runtime_error("the read failed: " + response.body.toStdString());
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

SeededAccount &smallAccount()
{
    static const std::unique_ptr<SeededAccount> account = seededAccount(1000, 500);
    return *account;
}

SeededAccount &largeAccount()
{
    static const std::unique_ptr<SeededAccount> account = seededAccount(10000, 5000);
    return *account;
}

// Alternates the two accounts, so a busy machine slows both alike.
void readBoth(benchmark::State &state, const QByteArray &target)
{
    SeededAccount &small = smallAccount();
    SeededAccount &large = largeAccount();
    std::vector<double> smallMs, largeMs;
    for (auto _ : state) {
        smallMs.push_back(callMs(small, target));
        largeMs.push_back(callMs(large, target));
    }
    state.counters["ms_at_1k"] = median(smallMs);
    state.counters["ms_at_10k"] = median(largeMs);
    state.counters["ratio"] = median(largeMs) / median(smallMs);
}

} // namespace

static void BM_ServiceNoteCategories(benchmark::State &state) { readBoth(state, "/api/note-categories"); }
BENCHMARK(BM_ServiceNoteCategories)->Unit(benchmark::kMillisecond)->Iterations(15);

static void BM_ServiceMeetingsPage(benchmark::State &state) { readBoth(state, "/api/meetings"); }
BENCHMARK(BM_ServiceMeetingsPage)->Unit(benchmark::kMillisecond)->Iterations(15);

static void BM_ServiceTaskLists(benchmark::State &state) { readBoth(state, "/api/task-lists"); }
BENCHMARK(BM_ServiceTaskLists)->Unit(benchmark::kMillisecond)->Iterations(15);

static void BM_ServiceAllTasks(benchmark::State &state) { readBoth(state, "/api/tasks"); }
BENCHMARK(BM_ServiceAllTasks)->Unit(benchmark::kMillisecond)->Iterations(7);
