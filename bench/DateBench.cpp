#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/GregorianCalendar.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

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

// The day of each of 10,000 task dates asked one at a time (as rows and due texts ask it)
// against the same days read in one batch over a single calendar, in one run: one question at
// a time must not cost much more than its share of the batch.
static void BM_CalendarDayOneAtATime(benchmark::State &state)
{
    const ostrel::GregorianCalendar calendar(QStringLiteral("Europe/Berlin"));
    std::vector<ostrel::Date> dates;
    for (int i = 0; i < 10000; ++i)
        dates.push_back(ostrel::Date::fromUnixSeconds(1780000000.0 + i * 3607.0));
    double single = 0, batch = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::int64_t sum = 0;
        for (const ostrel::Date &date : dates)
            sum += calendar.components(date)->day;
        single += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (const std::int64_t day : calendar.dayNumbers(dates))
            sum += day % 100;
        batch += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["one_at_a_time_ms"] = single / double(state.iterations());
    state.counters["batch_ms"] = batch / double(state.iterations());
    state.counters["ratio"] = single / batch;
}
BENCHMARK(BM_CalendarDayOneAtATime)->Unit(benchmark::kMillisecond)->Iterations(10);
