#pragma once

// The bars a bench's ratios must hold. A ratio past its bar marks the benchmark failed and makes
// the bench program exit non-zero, so that the bench entries CTest runs fail with it.

#include <benchmark/benchmark.h>

#include <string>

namespace ostrel::bench {

inline bool &barBroken()
{
    static bool broken = false;
    return broken;
}

// Reports `value` as the counter `name` and fails the run when it is over `bar`.
inline void holdAtMost(benchmark::State &state, const char *name, double value, double bar)
{
    state.counters[name] = value;
    if (value > bar) {
        barBroken() = true;
        state.SkipWithError((std::string(name) + " = " + std::to_string(value) + ", over its bar of " + std::to_string(bar)).c_str());
    }
}

// Reports `value` as the counter `name` and fails the run when it is under `bar`.
inline void holdAtLeast(benchmark::State &state, const char *name, double value, double bar)
{
    state.counters[name] = value;
    if (value < bar) {
        barBroken() = true;
        state.SkipWithError((std::string(name) + " = " + std::to_string(value) + ", under its bar of " + std::to_string(bar)).c_str());
    }
}

} // namespace ostrel::bench
