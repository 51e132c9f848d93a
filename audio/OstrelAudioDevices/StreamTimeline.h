#pragma once

// Host times of one recording stream's packets. They are counted by samples from the first packet
// and drawn slowly toward the clock, so that drift stays measurable while scheduling jitter does
// not reach the timeline. A sound server suspends an output nothing plays to, and its monitor
// then delivers nothing; that silence is filled in, so the reference keeps pace with the clock.

#include <cmath>
#include <cstdint>
#include <vector>

namespace ostrel::audio {

class StreamTimeline {
public:
    // A stream of `rate` frames a second that became ready at `now`. A source that renders ahead
    // of the clock hands over more than it can have captured, so its first packet is taken to
    // reach back at most `firstPacketPast` seconds; the rest of it lies ahead of the clock.
    StreamTimeline(double rate = 0, double now = 0, double firstPacketPast = INFINITY)
        : m_rate(rate), m_lastArrival(now), m_firstPacketPast(firstPacketPast)
    {
    }

    struct Placement {
        double time = 0;                // host seconds of the first kept frame
        std::int64_t skippedFrames = 0; // leading frames left out
    };
    // A packet of `frames` the server delivered, arriving at `now`.
    Placement place(std::int64_t frames, double now);
    // Start times of the `step`-frame silence packets that bring an output quiet for a fifth of a
    // second up to the clock; none while it delivers.
    std::vector<double> fill(double now, std::int64_t step);
    // When `fill` next has silence to give, at the earliest, if nothing arrives before.
    double nextFillTime() const { return m_lastArrival + kQuietBeforeFill; }

    static constexpr double kQuietBeforeFill = 0.2;

private:
    double m_rate;
    double m_nextTime = 0;
    std::int64_t m_packets = 0;
    double m_lastArrival;
    double m_firstPacketPast;
    // Silence filled in lately that the output's own audio may still arrive for.
    std::int64_t m_filledFrames = 0;
    double m_lastFill = 0;
};

} // namespace ostrel::audio
