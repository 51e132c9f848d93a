/*
 * Holds audio frames in sample order and hands them out by cursor, while two per-channel sets of
 * confirmed ranges decide what may be let go. Appending moves the live edge forward; reads,
 * confirmations and state queries first prune the front at the caller's `now`, so even a query can
 * change what is held. Frames that age out unconfirmed leave their ranges in an expired list until
 * a caller takes it. Two switches alter catch-up reads once a reader has reached the live edge.
 * One mutex guards the frames and range sets.
 */
#pragma once

// A small retention ring of live audio for the live client's tests: frames are appended as the
// capture would, confirmed ranges prune them, and audio older than 120 seconds expires.

#include "Ostrel/Live/LiveAudioSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>

namespace ostrel::test {

class FakeLiveRing : public live::LiveAudioSource {
public:
    static constexpr double kRetention = 120.0;

    void append(audio::LiveAudioFrame frame)
    {
        std::lock_guard guard(m_lock);
        // The ring numbers frames itself, replacing the sequence that monoFrames counts from zero
        // in each batch.
        frame.sequence = m_sequence++;
        // Read before the move below. The range is taken as given, so a frame that starts past the
        // old edge leaves a gap.
        m_next = frame.range.end;
        m_frames.push_back(std::move(frame));
    }
    // Mono samples as frames of `frameSamples` from `firstSample` on, captured at `capturedAt`:
    // the microphone channel carries them, the reference channel is silent.
    static std::vector<audio::LiveAudioFrame> monoFrames(const std::vector<std::int16_t> &samples, std::int64_t firstSample,
                                                         double capturedAt, std::int64_t frameSamples = 1600)
    {
        std::vector<audio::LiveAudioFrame> frames;
        // `frameSamples` must be positive, or `at` never advances. 4000 samples at 1600 give
        // frames of 1600, 1600 and 800; an empty input gives none.
        for (std::size_t at = 0; at < samples.size(); at += std::size_t(frameSamples)) {
            const std::size_t n = std::min<std::size_t>(std::size_t(frameSamples), samples.size() - at);
            audio::LiveAudioFrame frame;
            frame.sequence = frames.size();
            frame.range = {firstSample, firstSample + std::int64_t(n)};
            firstSample += std::int64_t(n);
            frame.capturedAt = capturedAt;
            // Four bytes per sample: two little-endian 16-bit channels, interleaved. resize zeroes
            // them, which leaves bytes 2 and 3, the reference channel, silent.
            frame.pcm.resize(4 * n);
            for (std::size_t i = 0; i < n; ++i) {
                const auto v = std::uint16_t(samples[at + i]);
                frame.pcm[4 * i] = std::uint8_t(v & 0xff);
                frame.pcm[4 * i + 1] = std::uint8_t(v >> 8);
            }
            frames.push_back(std::move(frame));
        }
        return frames;
    }
    void appendMono(const std::vector<std::int16_t> &samples, double capturedAt, std::int64_t frameSamples = 1600)
    {
        // nextSample is evaluated once, before the first append, and has released the lock by
        // then; the mutex is not recursive, so holding it across append would deadlock.
        for (auto &frame : monoFrames(samples, nextSample(), capturedAt, frameSamples))
            append(std::move(frame));
    }
    std::int64_t nextSample() const
    {
        std::lock_guard guard(m_lock);
        return m_next;
    }
    // Drops retained frames before `sample` without confirming them, as a full ring would.
    void dropBefore(std::int64_t sample)
    {
        std::lock_guard guard(m_lock);
        // A frame that straddles `sample` stays whole. Dropped ranges are not added to the expired
        // list.
        while (!m_frames.empty() && m_frames.front().range.end <= sample)
            m_frames.pop_front();
    }

    live::LiveRingState state(double now) override
    {
        std::lock_guard guard(m_lock);
        prune(now);
        live::LiveRingState out;
        out.capturedThrough = m_next;
        out.frameCount = std::int64_t(m_frames.size());
        for (const auto &f : m_frames)
            out.bytes += std::int64_t(f.pcm.size());
        // Spans the oldest to the newest frame, so a gap between them does not show here.
        if (!m_frames.empty())
            out.retained = audio::LiveSampleRange{m_frames.front().range.start, m_frames.back().range.end};
        return out;
    }
    std::optional<audio::LiveSampleRange> nextRange(std::int64_t cursor, std::int64_t maximum, double now) override
    {
        std::lock_guard guard(m_lock);
        prune(now);
        // Finds the first unbroken run past the cursor, then caps it. With frames 0-1600 and
        // 1600-3200, cursor 800 and maximum 2000, the run grows to 800-3200 and is cut to
        // 800-2800.
        std::optional<audio::LiveSampleRange> run;
        for (const auto &f : m_frames) {
            if (f.range.end <= cursor)
                continue;
            if (!run)
                run = audio::LiveSampleRange{std::max(cursor, f.range.start), f.range.end};
            else if (f.range.start <= run->end)
                run->end = std::max(run->end, f.range.end);
            else
                break;
        }
        if (run)
            run->end = std::min(run->end, run->start + maximum);
        return run;
    }
    // Once a reader has asked at the live edge, the next read of the oldest frame first confirms
    // it, as coverage that the live stream brings while a catch-up waits for its grant would.
    void confirmOldestOnCatchupRead() { m_confirmOldestOnCatchupRead = true; }
    bool confirmedOldestOnCatchupRead() const
    {
        std::lock_guard guard(m_lock);
        return m_confirmedOldestOnCatchupRead;
    }

    // Once a reader has asked at the live edge, reads of held audio from `sample` on fail, as a
    // ring that cannot answer would.
    void failCatchupReadsFrom(std::int64_t sample) { m_failCatchupReadsFrom = sample; }

    std::optional<audio::LiveAudioFrame> frameAfter(std::int64_t cursor, double now) override
    {
        std::lock_guard guard(m_lock);
        prune(now);
        // A cursor at the live edge still gets an empty answer instead of the error, since no held
        // audio is asked for.
        if (m_readAtLiveEdge && m_failCatchupReadsFrom && cursor >= *m_failCatchupReadsFrom && cursor < m_next)
            throw audio::LiveAudioError(audio::LiveAudioErrorKind::invalidFrame);
        if (cursor >= m_next) {
            m_readAtLiveEdge = true;
        } else if (m_confirmOldestOnCatchupRead && m_readAtLiveEdge && !m_frames.empty() && cursor == m_frames.front().range.start) {
            // Cleared on use, so one call to confirmOldestOnCatchupRead confirms a single frame.
            m_confirmOldestOnCatchupRead = false;
            m_confirmedOldestOnCatchupRead = true;
            // Both channels must cover the frame before prune lets it go. The search below then
            // returns the frame after it, or nothing.
            for (auto &confirmed : m_confirmed)
                insert(confirmed, m_frames.front().range);
            prune(now);
        }
        for (const auto &f : m_frames) {
            // The frame comes back whole, so it can start before the cursor, or after it when
            // audio in between is gone.
            if (f.range.end > cursor)
                return f;
        }
        return std::nullopt;
    }
    void confirm(int channel, std::int64_t start, std::int64_t end, double now) override
    {
        std::lock_guard guard(m_lock);
        // Audio not yet appended cannot be confirmed; ranges are half-open, so an `end` equal to
        // the live edge is accepted.
        if (channel < 0 || channel > 1 || start < 0 || end <= start || end > m_next)
            throw audio::LiveAudioError(audio::LiveAudioErrorKind::invalidAcknowledgment);
        insert(m_confirmed[std::size_t(channel)], {start, end});
        prune(now);
    }
    std::vector<audio::LiveSampleRange> takeExpired(double now) override
    {
        std::lock_guard guard(m_lock);
        prune(now);
        // Emptying the list as it is returned means each entry is handed over once.
        return std::exchange(m_expired, {});
    }
    std::vector<audio::LiveSampleRange> drainExpired(double now) override
    {
        std::lock_guard guard(m_lock);
        prune(now);
        for (const auto &f : m_frames) {
            // Whatever its age, a frame still held counts as expired unless both channels cover
            // it.
            if (!confirmed(f.range))
                insert(m_expired, f.range);
        }
        // The live edge, sequence counter and confirmed ranges survive, so later appends carry on
        // from the same sample.
        m_frames.clear();
        return std::exchange(m_expired, {});
    }

private:
    // Keeps the set sorted, with overlapping or touching ranges joined: adding 1600-3200 to 0-1600
    // and 3200-4800 leaves 0-4800.
    static void insert(std::vector<audio::LiveSampleRange> &set, audio::LiveSampleRange range)
    {
        set.push_back(range);
        std::sort(set.begin(), set.end(), [](const auto &a, const auto &b) { return a.start < b.start; });
        std::vector<audio::LiveSampleRange> merged;
        for (const auto &r : set) {
            if (!merged.empty() && merged.back().end >= r.start)
                merged.back().end = std::max(merged.back().end, r.end);
            else
                merged.push_back(r);
        }
        set = std::move(merged);
    }
    static bool covers(const std::vector<audio::LiveSampleRange> &set, audio::LiveSampleRange range)
    {
        // One entry must hold the whole range. This relies on insert joining neighbours, or a
        // frame confirmed in two halves would never count.
        return std::any_of(set.begin(), set.end(), [&](const auto &r) { return r.start <= range.start && range.end <= r.end; });
    }
    bool confirmed(audio::LiveSampleRange range) const
    {
        return covers(m_confirmed[0], range) && covers(m_confirmed[1], range);
    }
    // Call with the lock held. It works from the front and stops at the first frame that is
    // neither confirmed nor too old, so a confirmed frame behind that one stays held.
    void prune(double now)
    {
        // A NaN time would make the age test below false for good, and nothing would expire.
        if (!std::isfinite(now))
            throw audio::LiveAudioError(audio::LiveAudioErrorKind::invalidFrame);
        while (!m_frames.empty()) {
            const auto &f = m_frames.front();
            if (confirmed(f.range)) {
                // Confirmation is tested before age, so a frame that is both leaves without being
                // reported as expired.
                m_frames.pop_front();
            } else if (now - f.capturedAt >= kRetention) {
                // Recorded before the pop, which would leave `f` dangling. The limit is inclusive:
                // captured at 10, a frame expires at 130.
                insert(m_expired, f.range);
                m_frames.pop_front();
            } else {
                break;
            }
        }
    }

    mutable std::mutex m_lock;
    std::deque<audio::LiveAudioFrame> m_frames;
    std::int64_t m_next = 0;
    std::uint64_t m_sequence = 0;
    std::array<std::vector<audio::LiveSampleRange>, 2> m_confirmed;
    std::vector<audio::LiveSampleRange> m_expired;
    bool m_confirmOldestOnCatchupRead = false;
    bool m_confirmedOldestOnCatchupRead = false;
    std::optional<std::int64_t> m_failCatchupReadsFrom;
    // Stays set after the first read at or past the live edge; both catch-up switches wait for it.
    bool m_readAtLiveEdge = false;
};

} // namespace ostrel::test
