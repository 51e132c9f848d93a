#include "ServiceBenchAccount.h"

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
using bench::median;

using SeededAccount = bench::BenchAccount;

std::unique_ptr<SeededAccount> seededAccount(int tasks, int notes)
{
    auto account = bench::signedInAccount(true);
    nlohmann::json seed{{"owner", account->userID.toStdString()}, {"tasks", tasks}, {"task_lists", 20}, {"notes", notes},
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

// A task search as quick open sends it while a word is typed: every task whose title or detail
// holds the word, in list order.
static void BM_ServiceTaskSearch(benchmark::State &state) { readBoth(state, "/api/tasks?q=migrat"); }
BENCHMARK(BM_ServiceTaskSearch)->Unit(benchmark::kMillisecond)->Iterations(9);

// A search that finds nothing: what the route reads to answer, without the answer's bytes.
static void BM_ServiceTaskSearchMiss(benchmark::State &state) { readBoth(state, "/api/tasks?q=zqx"); }
BENCHMARK(BM_ServiceTaskSearchMiss)->Unit(benchmark::kMillisecond)->Iterations(9);
