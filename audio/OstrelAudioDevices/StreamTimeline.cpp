#include "audio/OstrelAudioDevices/StreamTimeline.h"

#include <algorithm>
#include <cmath>

namespace ostrel::audio {

namespace {
// How far a packet's end may lie past its arrival before it counts as time already filled.
constexpr double kAheadTolerance = 0.02;
// Late audio comes right after the stall that let the filler run; silence filled longer ago
// stood for a real pause of the output.
constexpr double kFillCredit = 0.25;
} // namespace

StreamTimeline::Placement StreamTimeline::place(std::int64_t frames, double now)
{
    const double duration = double(frames) / m_rate;
    m_lastArrival = now;
    if (m_packets == 0) {
        const double start = now - std::min(duration, m_firstPacketPast);
        m_nextTime = start + duration;
        ++m_packets;
        return {start, 0};
    }
    if (now - m_lastFill > kFillCredit)
        m_filledFrames = 0;
    std::int64_t skipped = 0;
    // Captured audio cannot end after it arrived. A stalled reading thread lets the filler stand
    // in for a running output, whose audio then arrives as well: counted twice, the track would
    // run ahead of the clock (and of the microphone) by the length of every stall.
    const double ahead = m_nextTime + duration - now - kAheadTolerance;
    if (ahead > 0 && m_filledFrames > 0) {
        skipped = std::min({frames, m_filledFrames, std::int64_t(std::ceil(ahead * m_rate))});
        m_filledFrames -= skipped;
    }
    const double kept = double(frames - skipped) / m_rate;
    if (kept <= 0)
        return {m_nextTime, skipped};
    // Drawn toward the clock by at most 50 ppm of the packet's length, and never by more than a
    // sample: a long burst handed on in pieces must not jump between two of them.
    const double limit = std::min(0.00005 * kept, 1.0 / m_rate);
    const double time = m_nextTime + std::clamp(now - kept - m_nextTime, -limit, limit);
    m_nextTime = time + kept;
    ++m_packets;
    return {time, skipped};
}

std::vector<double> StreamTimeline::fill(double now, std::int64_t step)
{
    std::vector<double> starts;
    // Only an output that has clearly stopped (a fifth of a second without data) is filled.
    if (now - m_lastArrival < kQuietBeforeFill || step <= 0)
        return starts;
    if (m_packets == 0) {
        m_nextTime = now - 0.2;
        m_packets = 1;
    }
    // Up to 10 ms behind the clock.
    const double length = double(step) / m_rate;
    while (m_nextTime + length <= now - 0.01) {
        starts.push_back(m_nextTime);
        m_nextTime += length;
        m_filledFrames += step;
    }
    if (!starts.empty())
        m_lastFill = now;
    return starts;
}

} // namespace ostrel::audio
