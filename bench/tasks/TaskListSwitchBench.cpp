// A switch to another task list on a large account: the sidebar's date sorts worked out again
// over 10,000 indexed tasks with the new list's rows laid over them, against a plain reset of the
// loaded rows to that list, measured in the same run.

#include "Ostrel/Design/OrganizerOrdering.h"
#include "bench/BenchBars.h"
#include "bench/tasks/LargeTaskAccount.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace ostrel;

constexpr int kIndexed = 10000;
constexpr int kSwitchLists = 20;

} // namespace

static void BM_TaskListSwitchDates(benchmark::State &state)
{
    const std::vector<TaskOut> all = bench::largeAccountTasks(kIndexed, kSwitchLists);
    std::vector<std::vector<TaskOut>> byList(kSwitchLists + 1);
    for (const TaskOut &t : all)
        byList[std::size_t(t.listID)].push_back(t);
    const std::vector<TaskListOut> lists = bench::largeAccountLists(kSwitchLists);
    Revised<std::vector<TaskOut>> index, loaded;
    index = all;
    OrganizerActivityCache cache;
    const std::optional<QString> scope = QStringLiteral("bench");
    cache.taskItems(index, loaded, lists, scope);

    double dates = 1e9, reset = 1e9;
    int list = 0;
    for (auto _ : state) {
        list = list % kSwitchLists + 1;
        // The floor: the loaded rows reset to the list's.
        auto start = std::chrono::steady_clock::now();
        loaded = byList[std::size_t(list)];
        reset = std::min(reset, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(cache.taskItems(index, loaded, lists, scope).lists.size());
        dates = std::min(dates, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["tasks"] = kIndexed;
    state.counters["rows_per_list"] = double(byList[1].size());
    state.counters["dates_ms"] = dates * 1000.0;
    state.counters["reset_ms"] = reset * 1000.0;
    // The dates after a switch over the plain reset (bar: <= 8; measured 1.3 in the sanitized
    // build with only the switched rows' dates reworked; 18-24 working every task's out again,
    // and 32 hashing the whole index again on each switch).
    bench::holdAtMost(state, "ratio", dates / reset, 8);
}
BENCHMARK(BM_TaskListSwitchDates)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
