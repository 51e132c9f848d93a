#include "audio/OstrelAudioCore/LiveAudioRing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::audio {

namespace {
[[noreturn]] void ringError(LiveAudioErrorKind kind) { throw LiveAudioError(kind); }

bool isSampleRange(std::int64_t start, std::int64_t end)
{
    return 0 <= start && start < end && end <= LiveAudioFormat::maximumSample;
}
} // namespace

void LiveRangeSet::insert(std::int64_t start, std::int64_t end)
{
    if (!isSampleRange(start, end))
        ringError(LiveAudioErrorKind::invalidAcknowledgment);
    // The ranges are sorted and apart: the new one joins the run of ranges it overlaps or touches.
    const auto first = std::lower_bound(m_ranges.begin(), m_ranges.end(), start,
                                        [](const LiveSampleRange &r, std::int64_t s) { return r.end < s; });
    LiveSampleRange merged{start, end};
    auto last = first;
    for (; last != m_ranges.end() && last->start <= merged.end; ++last) {
        merged.start = std::min(merged.start, last->start);
        merged.end = std::max(merged.end, last->end);
    }
    if (m_ranges.size() - std::size_t(last - first) + 1 > maximumRanges)
        ringError(LiveAudioErrorKind::queueLimit);
    const auto at = m_ranges.erase(first, last);
    m_ranges.insert(at, merged);
}

bool LiveRangeSet::covers(std::int64_t start, std::int64_t end) const
{
    return std::any_of(m_ranges.begin(), m_ranges.end(),
                       [&](const LiveSampleRange &r) { return r.start <= start && end <= r.end; });
}

void LiveRangeSet::trim(std::int64_t low)
{
    // Sorted and apart: what lies below `low` is a prefix, and only the next range can straddle
    // it. Every ring call trims, so this allocates nothing.
    const auto kept = std::partition_point(m_ranges.begin(), m_ranges.end(), [low](const LiveSampleRange &r) { return r.end <= low; });
    m_ranges.erase(m_ranges.begin(), kept);
    if (!m_ranges.empty())
        m_ranges.front().start = std::max(m_ranges.front().start, low);
}

bool LiveAudioRing::isConfirmed(const LiveAudioFrame &frame) const
{
    return m_confirmed[0].covers(frame.range.start, frame.range.end) &&
           m_confirmed[1].covers(frame.range.start, frame.range.end);
}

void LiveAudioRing::evictOldest(bool record)
{
    if (retainedCount() == 0)
        ringError(LiveAudioErrorKind::queueLimit);
    auto &slot = m_entries[m_head];
    if (record && !isConfirmed(*slot))
        m_expired.insert(slot->range.start, slot->range.end);
    m_bytes -= std::int64_t(slot->pcm.size());
    slot.reset();
    ++m_head;
}

void LiveAudioRing::compact()
{
    if (retainedCount() == 0) {
        m_entries.clear();
        m_head = 0;
    } else if (m_head >= 1024) {
        m_entries.erase(m_entries.begin(), m_entries.begin() + std::ptrdiff_t(m_head));
        m_head = 0;
    }
}

std::size_t LiveAudioRing::firstEndingAfter(std::int64_t cursor) const
{
    // Frames are appended in sample order, so their ends rise: a search, not a walk over
    // everything retained (up to 12000 frames while the relay is away, at every send pass).
    const auto first = m_entries.begin() + std::ptrdiff_t(m_head);
    const auto at = std::partition_point(first, m_entries.end(),
                                         [cursor](const std::optional<LiveAudioFrame> &f) { return f->range.end <= cursor; });
    return std::size_t(at - m_entries.begin());
}

void LiveAudioRing::prune(double now)
{
    if (!std::isfinite(now))
        ringError(LiveAudioErrorKind::invalidFrame);
    while (retainedCount() > 0) {
        const auto &oldest = *m_entries[m_head];
        if (isConfirmed(oldest))
            evictOldest(false);
        else if (now - oldest.capturedAt >= LiveAudioFormat::retentionSeconds)
            evictOldest(true);
        else
            break;
    }
    const auto low = retainedCount() > 0 ? m_entries[m_head]->range.start : m_nextSample;
    m_confirmed[0].trim(low);
    m_confirmed[1].trim(low);
    compact();
}

void LiveAudioRing::append(const LiveAudioFrame &frame, double now)
{
    std::lock_guard guard(m_lock);
    const auto &r = frame.range;
    const bool valid = r.start >= 0 && r.start < r.end && r.end <= LiveAudioFormat::maximumSample &&
                       r.count() <= LiveAudioFormat::maximumFrameSamples &&
                       std::int64_t(frame.pcm.size()) == LiveAudioFormat::bytesPerSample * r.count() &&
                       std::isfinite(frame.capturedAt) && std::isfinite(now) && now >= frame.capturedAt &&
                       frame.capturedAt >= m_lastCaptureTime &&
                       (!m_lastSequence || (*m_lastSequence != std::numeric_limits<std::uint64_t>::max() &&
                                            frame.sequence == *m_lastSequence + 1)) &&
                       r.start == m_nextSample;
    if (!valid)
        ringError(LiveAudioErrorKind::invalidFrame);
    prune(now);
    if (now - frame.capturedAt >= LiveAudioFormat::retentionSeconds)
        ringError(LiveAudioErrorKind::expired);
    while (m_bytes + std::int64_t(frame.pcm.size()) > LiveAudioFormat::maximumRetainedBytes ||
           std::int64_t(retainedCount()) >= LiveAudioFormat::maximumRetainedFrames)
        evictOldest(true);
    m_entries.emplace_back(frame);
    m_bytes += std::int64_t(frame.pcm.size());
    m_nextSample = r.end;
    m_lastCaptureTime = frame.capturedAt;
    m_lastSequence = frame.sequence;
    compact();
}

void LiveAudioRing::skip(std::int64_t start, std::int64_t end, double now)
{
    std::lock_guard guard(m_lock);
    if (!isSampleRange(start, end) || start != m_nextSample)
        ringError(LiveAudioErrorKind::invalidFrame);
    prune(now);
    m_expired.insert(start, end);
    m_nextSample = end;
}

void LiveAudioRing::confirm(int list, std::int64_t start, std::int64_t end, double now)
{
    std::lock_guard guard(m_lock);
    if (list < 0 || list > 1 || !isSampleRange(start, end) || end > m_nextSample)
        ringError(LiveAudioErrorKind::invalidAcknowledgment);
    m_confirmed[std::size_t(list)].insert(start, end);
    prune(now);
}

std::optional<LiveSampleRange> LiveAudioRing::nextRange(std::int64_t cursor, std::int64_t maximum, double now)
{
    std::lock_guard guard(m_lock);
    prune(now);
    if (maximum <= 0)
        ringError(LiveAudioErrorKind::invalidFrame);
    std::optional<LiveSampleRange> result;
    for (auto i = firstEndingAfter(cursor); i < m_entries.size(); ++i) {
        const auto &frame = *m_entries[i];
        if (!result) {
            if (frame.range.end <= cursor)
                continue;
            const auto start = std::max(cursor, frame.range.start);
            result = LiveSampleRange{start, std::min(frame.range.end, start + maximum)};
            continue;
        }
        const auto limit = result->start + maximum;
        if (result->end >= limit || frame.range.start > result->end)
            break;
        result->end = std::min(frame.range.end, limit);
    }
    if (result && result->start >= result->end)
        return std::nullopt;
    return result;
}

std::optional<LiveAudioFrame> LiveAudioRing::frameAfter(std::int64_t cursor, double now)
{
    std::lock_guard guard(m_lock);
    prune(now);
    if (const auto i = firstEndingAfter(cursor); i < m_entries.size())
        return *m_entries[i];
    return std::nullopt;
}

LiveAudioRing::State LiveAudioRing::state(double now)
{
    std::lock_guard guard(m_lock);
    prune(now);
    State state{m_bytes, std::int64_t(retainedCount()), m_nextSample, std::nullopt};
    if (retainedCount() > 0)
        state.retained = LiveSampleRange{m_entries[m_head]->range.start, m_entries.back()->range.end};
    return state;
}

std::vector<LiveSampleRange> LiveAudioRing::takeExpired(double now)
{
    std::lock_guard guard(m_lock);
    prune(now);
    auto ranges = m_expired.ranges();
    m_expired.clear();
    return ranges;
}

std::vector<LiveSampleRange> LiveAudioRing::drainExpired(double now)
{
    std::lock_guard guard(m_lock);
    prune(now);
    while (retainedCount() > 0)
        evictOldest(true);
    auto ranges = m_expired.ranges();
    m_expired.clear();
    compact();
    return ranges;
}

std::int64_t LiveAudioRing::nextSample() const
{
    std::lock_guard guard(m_lock);
    return m_nextSample;
}

double LiveAudioRing::lastCaptureTime() const
{
    std::lock_guard guard(m_lock);
    return m_lastCaptureTime;
}

} // namespace ostrel::audio
