#pragma once

// Timing for benchmarks that report a ratio of two costs measured in the same run.

#include <algorithm>
#include <chrono>

namespace ostrel::bench {

// The fastest of `rounds` runs of `fn`, in seconds: the least disturbed by the rest of the machine.
template <typename Fn>
double fastestSeconds(int rounds, Fn &&fn)
{
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace ostrel::bench
