#include "OstrelKit/Base/Date.h"

#include <benchmark/benchmark.h>

// Baseline for the harness itself: converting microsecond stamps both ways.
static void BM_DateMicrosecondRoundTrip(benchmark::State &state)
{
    std::int64_t us = 1700000000123456;
    for (auto _ : state) {
        const auto d = ostrel::Date::fromUnixMicroseconds(us++);
        benchmark::DoNotOptimize(d.unixMicroseconds());
    }
}
BENCHMARK(BM_DateMicrosecondRoundTrip);
