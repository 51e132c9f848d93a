#pragma once

#include <ctime>

namespace ostrel::audio {

// Seconds of the system's monotonic clock. The worker stamps its audio with it and the
// application reads the same clock, so both processes agree on every capture time.
inline double monotonicSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

} // namespace ostrel::audio
