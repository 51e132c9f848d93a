#pragma once

// The retention ring of one recording's live audio: frames wait here until the relay has
// confirmed both channels, or until they are too old, and the ranges given up are collected
// for the transcription client to report as gaps. Shared by the recording session (which
// appends) and the transcription client (which reads and confirms); every operation locks.

#include "audio/OstrelAudioCore/LiveAudioFrame.h"

#include <array>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

namespace ostrel::audio {

// Sorted, disjoint, non-touching half-open ranges; at most `maximumRanges`.
class LiveRangeSet {
public:
    static constexpr std::size_t maximumRanges = 4096;

    // Throws invalidAcknowledgment for a bad range, queueLimit (set unchanged) past the limit.
    void insert(std::int64_t start, std::int64_t end);
    bool covers(std::int64_t start, std::int64_t end) const;
    // Drops what lies below `low`.
    void trim(std::int64_t low);

    const std::vector<LiveSampleRange> &ranges() const { return m_ranges; }
    bool empty() const { return m_ranges.empty(); }
    void clear() { m_ranges.clear(); }
    friend bool operator==(const LiveRangeSet &, const LiveRangeSet &) = default;

private:
    std::vector<LiveSampleRange> m_ranges;
};

class LiveAudioRing {
public:
    struct State {
        std::int64_t bytes = 0;
        std::int64_t frameCount = 0;
        std::int64_t capturedThrough = 0;
        std::optional<LiveSampleRange> retained;
        friend bool operator==(const State &, const State &) = default;
    };

    // `now` is always seconds of the monotonic clock, the clock of the frames' capture times.
    void append(const LiveAudioFrame &frame, double now);
    void skip(std::int64_t start, std::int64_t end, double now);
    void confirm(int list, std::int64_t start, std::int64_t end, double now);
    std::optional<LiveSampleRange> nextRange(std::int64_t cursor, std::int64_t maximum, double now);
    std::optional<LiveAudioFrame> frameAfter(std::int64_t cursor, double now);
    State state(double now);
    std::vector<LiveSampleRange> takeExpired(double now);
    // Gives up everything still held (confirmed frames silently) and returns what was lost.
    std::vector<LiveSampleRange> drainExpired(double now);

    // Where the next frame must start and the capture time it must not precede; the recording
    // session reads them to line up frames whose drop report or clock went astray.
    std::int64_t nextSample() const;
    double lastCaptureTime() const;

private:
    std::size_t retainedCount() const { return m_entries.size() - m_head; }
    bool isConfirmed(const LiveAudioFrame &frame) const;
    // Index of the first retained frame ending after `cursor`; the entries' size when none does.
    std::size_t firstEndingAfter(std::int64_t cursor) const;
    void prune(double now);
    void evictOldest(bool record);
    void compact();

    mutable std::mutex m_lock;
    std::vector<std::optional<LiveAudioFrame>> m_entries;
    std::size_t m_head = 0;
    std::int64_t m_bytes = 0;
    std::int64_t m_nextSample = 0;
    std::optional<std::uint64_t> m_lastSequence;
    double m_lastCaptureTime = -std::numeric_limits<double>::infinity();
    std::array<LiveRangeSet, 2> m_confirmed;
    LiveRangeSet m_expired;
};

} // namespace ostrel::audio
