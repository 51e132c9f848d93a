#include "OstrelKit/Base/UserDefaults.h"
#include "bench/BenchBars.h"

#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <time.h>

// A burst of quick changes to a large defaults store, each handed to the thread pool (as a list's
// scroll place or a column width is kept while it moves), against one change written at once:
// the processor time of the whole program, the pool's threads included, so that a job which
// encodes the store only to find a later state already on disk is counted.

namespace {

constexpr int kStored = 500;
constexpr int kBurst = 40;

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

static void BM_UserDefaultsBackgroundBurst(benchmark::State &state)
{
    QTemporaryDir dir;
    ostrel::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    ostrel::DefaultsMap places;
    for (int i = 0; i < kStored; ++i)
        places.emplace(QStringLiteral("list-%1").arg(i), ostrel::DefaultsMap{{QStringLiteral("row"), QStringLiteral("6f1c2a4e-%1").arg(i)},
                                                                             {QStringLiteral("offset"), double(i) / 3}});
    defaults.set(QStringLiteral("tasks.scroll"), places);
    double burst = 1e9, single = 1e9;
    int round = 0;
    for (auto _ : state) {
        ++round;
        double start = processSeconds();
        defaults.set(QStringLiteral("tasks.sort"), std::int64_t(round));
        single = std::min(single, processSeconds() - start);

        start = processSeconds();
        for (int i = 0; i < kBurst; ++i)
            defaults.setInBackground(QStringLiteral("tasks.width"), std::int64_t(round * kBurst + i));
        defaults.waitForWrites();
        burst = std::min(burst, processSeconds() - start);
    }
    state.counters["stored"] = kStored;
    state.counters["burst_ms"] = burst * 1000.0;
    state.counters["single_ms"] = single * 1000.0;
    // The burst over one direct write (bar: <= 6; measured 1.1-2.0 in the sanitized build with a
    // job that finds its state on disk encoding nothing, 41 with every job encoding the store first).
    ostrel::bench::holdAtMost(state, "ratio", burst / single, 6);
}
BENCHMARK(BM_UserDefaultsBackgroundBurst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
