#pragma once

// Timing for benchmarks that report a ratio of two costs measured in the same run.

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <time.h>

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

// The calling thread's own processor time, in seconds: unlike the wall clock, it does not grow while
// the thread waits or is put off by other processes, so a loaded machine does not lengthen it.
inline double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The least processor time of `rounds` runs of `fn` on the calling thread, in seconds.
template <typename Fn>
double fastestThreadSeconds(int rounds, Fn &&fn)
{
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const double start = threadSeconds();
        fn();
        best = std::min(best, threadSeconds() - start);
    }
    return best;
}

// How long the calling thread has stood ready to run while it waited for a core, in seconds (the
// kernel's scheduler statistics): what other threads and programs on a crowded machine add to a
// wall-clock measure of this thread. Time the thread slept, waiting for another thread, a disk
// or a timer, is not in it. Zero where the kernel keeps no such statistics.
inline double threadQueuedSeconds()
{
    std::FILE *file = std::fopen("/proc/thread-self/schedstat", "r");
    if (!file)
        return 0;
    unsigned long long ran = 0, queued = 0;
    const bool read = std::fscanf(file, "%llu %llu", &ran, &queued) == 2;
    std::fclose(file);
    return read ? double(queued) / 1e9 : 0;
}

// Wall seconds since it was made, less the time the calling thread stood ready for a core: a
// crowded machine's bursts land in a long measure more often than in a short one, so a ratio of
// a long and a short wall time grows with the load; this takes them out of both sides. Waits
// (sleep, another thread, a timer, the disk) stay in.
class UnqueuedStopwatch {
public:
    UnqueuedStopwatch() : m_start(std::chrono::steady_clock::now()), m_queued(threadQueuedSeconds()) {}
    double wallSeconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }
    double seconds() const { return wallSeconds() - (threadQueuedSeconds() - m_queued); }

private:
    std::chrono::steady_clock::time_point m_start;
    double m_queued;
};

// The least unqueued time of `rounds` runs of `fn`, in seconds.
template <typename Fn>
double fastestUnqueuedSeconds(int rounds, Fn &&fn)
{
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const UnqueuedStopwatch watch;
        fn();
        best = std::min(best, watch.seconds());
    }
    return best;
}

} // namespace ostrel::bench
