#include "ServiceBenchAccount.h"
#include "routes/NoteTables.h"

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
using bench::median;

struct BenchAccount : bench::BenchAccount {
    QString owner;
    int round = 0;
};

std::unique_ptr<BenchAccount> makeAccount(int notes)
{
    auto account = bench::signedInAccount<BenchAccount>();
    Store &store = account->app->store();
    account->owner = QStringLiteral("user:") + account->userID;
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
