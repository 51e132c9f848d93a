/*
 * Queues render and capture blocks on one sample timeline and turns them into an ordered list of
 * emissions. Each accepted block goes into its track, then a loop compares the two read positions
 * and pairs, bypasses or skips samples until one side runs short. Any break in the stream ends the
 * run: queued capture samples are handed out unpaired, a Reset follows, and both tracks and the
 * epoch start afresh.
 */
#include "audio/OstrelAudioCore/AudioFrameJoiner.h"

#include <algorithm>
#include <cmath>

namespace ostrel::audio {

// Drops the samples already consumed before adding new ones, moving start by the same amount so
// that start + offset still names the same instant. An emptied track takes its start from the new
// block.
void AudioFrameJoiner::Track::append(std::int64_t blockStart, const std::vector<float> &block)
{
    start += std::int64_t(offset);
    samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(offset));
    offset = 0;
    if (samples.empty())
        start = blockStart;
    samples.insert(samples.end(), block.begin(), block.end());
    expected = blockStart + std::int64_t(block.size());
}

// The remaining capture samples go out before the Reset, which keeps them in timeline order.
// Queued render samples are discarded, and the Reset is emitted even when nothing was queued.
void AudioFrameJoiner::finishInto(std::vector<AudioFrameEmission> &out, AudioCleanupFailure reason)
{
    if (m_capture.available() > 0)
        out.push_back({AudioFrameEmission::Bypass{
            m_capture.start + std::int64_t(m_capture.offset),
            std::vector<float>(m_capture.samples.begin() + std::ptrdiff_t(m_capture.offset), m_capture.samples.end()),
            reason}});
    out.push_back({AudioFrameEmission::Reset{reason}});
    m_render = {};
    m_capture = {};
    m_epoch.reset();
}

std::vector<AudioFrameEmission> AudioFrameJoiner::finish(AudioCleanupFailure reason)
{
    std::vector<AudioFrameEmission> out;
    finishInto(out, reason);
    return out;
}

std::vector<AudioFrameEmission> AudioFrameJoiner::append(Source source, std::uint64_t epoch, std::int64_t startSample,
                                                         const std::vector<float> &samples)
{
    std::vector<AudioFrameEmission> out;
    const auto count = std::int64_t(samples.size());
    // A block refused here or for non-finite samples is not emitted itself; only capture samples
    // queued earlier come out.
    if (samples.empty() || startSample < -16000 || startSample > 1382400000) {
        finishInto(out, AudioCleanupFailure::invalidFormat);
        return out;
    }
    if (!std::all_of(samples.begin(), samples.end(), [](float x) { return std::isfinite(x); })) {
        finishInto(out, AudioCleanupFailure::nonFiniteSamples);
        return out;
    }
    // finishInto clears m_epoch, so the nested call finds no epoch to differ from and the
    // recursion goes one level deep.
    if (m_epoch && *m_epoch != epoch) {
        finishInto(out, AudioCleanupFailure::streamChanged);
        auto rest = append(source, epoch, startSample, samples);
        out.insert(out.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
        return out;
    }
    m_epoch = epoch;
    Track &track = source == Source::render ? m_render : m_capture;
    // A jump in either source ends the run for both. The offending capture block is still handed
    // out, after the Reset, but it is not queued, so the next block of either source may start
    // anywhere.
    if (track.expected && *track.expected != startSample) {
        const auto reason =
            startSample < *track.expected ? AudioCleanupFailure::timestampOverlap : AudioCleanupFailure::timestampGap;
        finishInto(out, reason);
        if (source == Source::capture)
            out.push_back({AudioFrameEmission::Bypass{startSample, samples, reason}});
        return out;
    }
    if (count > AudioProcessingFormat::maximumPendingSamples) {
        finishInto(out, AudioCleanupFailure::queueLimit);
        if (source == Source::capture)
            out.push_back({AudioFrameEmission::Bypass{startSample, samples, AudioCleanupFailure::queueLimit}});
        return out;
    }
    track.append(startSample, samples);

    constexpr auto frame = std::size_t(AudioProcessingFormat::frameSamples);
    auto &r = m_render;
    auto &c = m_capture;
    // Every pass consumes samples or leaves the loop. With render starting at 100 and 160 capture
    // samples starting at 0, samples 0 to 99 go out as missingRender; both sides then stand at
    // 100, where the 60 capture samples left wait for a full frame.
    while (r.available() > 0 && c.available() > 0) {
        const std::int64_t difference = (r.start + std::int64_t(r.offset)) - (c.start + std::int64_t(c.offset));
        if (difference > 0) {
            const auto n = std::size_t(std::min<std::int64_t>(std::int64_t(c.available()), difference));
            out.push_back({AudioFrameEmission::Bypass{
                c.start + std::int64_t(c.offset),
                std::vector<float>(c.samples.begin() + std::ptrdiff_t(c.offset),
                                   c.samples.begin() + std::ptrdiff_t(c.offset + n)),
                AudioCleanupFailure::missingRender}});
            c.offset += n;
        } else if (difference < 0) {
            // Render samples older than the first queued capture sample have nothing to pair with
            // and are skipped without an emission.
            r.offset += std::size_t(std::min<std::int64_t>(std::int64_t(r.available()), -difference));
        } else {
            if (r.available() < frame || c.available() < frame)
                break;
            out.push_back({AudioFrameEmission::Pair{
                c.start + std::int64_t(c.offset),
                std::vector<float>(r.samples.begin() + std::ptrdiff_t(r.offset),
                                   r.samples.begin() + std::ptrdiff_t(r.offset + frame)),
                std::vector<float>(c.samples.begin() + std::ptrdiff_t(c.offset),
                                   c.samples.begin() + std::ptrdiff_t(c.offset + frame))}});
            r.offset += frame;
            c.offset += frame;
        }
    }
    // When one source stays silent, the other's queue grows with no pairing. Exactly 8000 waiting
    // samples are still kept; one more ends the run.
    if (std::int64_t(r.available()) > AudioProcessingFormat::maximumPendingSamples ||
        std::int64_t(c.available()) > AudioProcessingFormat::maximumPendingSamples)
        finishInto(out, AudioCleanupFailure::queueLimit);
    return out;
}

} // namespace ostrel::audio
