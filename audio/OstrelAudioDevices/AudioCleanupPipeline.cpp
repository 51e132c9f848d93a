/*
 * Turns what the joiner emits into outputs in the same order: one for each pair or bypass, none
 * for a reset. A pair goes through the echo canceller, which is made on first use and kept between
 * calls. Once the canceller fails, pairs pass through uncleaned until the joiner emits a reset, so
 * an engine error costs cleaning but not microphone sound. One lock covers the joiner, the engine
 * and the measurements.
 */
#include "audio/OstrelAudioDevices/AudioCleanupPipeline.h"

#include <cmath>

namespace ostrel::audio {

namespace {
double absoluteSum(const std::vector<float> &samples)
{
    double sum = 0;
    for (float x : samples)
        sum += std::fabs(double(x));
    return sum;
}
} // namespace

AudioCleanupPipeline::AudioCleanupPipeline(std::int64_t configurationVersion, Factory factory)
    : m_factory(std::move(factory))
{
    if (!AudioCleanupConfiguration{configurationVersion}.isSupported())
        throw AudioCleanupError(AudioCleanupFailure::invalidFormat);
}

std::vector<AudioCleanupOutput> AudioCleanupPipeline::push(AudioFrameJoiner::Source source, std::uint64_t epoch,
                                                           std::int64_t startSample, const std::vector<float> &samples)
{
    std::lock_guard lock(m_lock);
    return process(m_joiner.append(source, epoch, startSample, samples));
}

std::vector<AudioCleanupOutput> AudioCleanupPipeline::finish()
{
    std::lock_guard lock(m_lock);
    // Microphone samples left without a partner come out under this reason, which
    // AudioCaptureProcessor looks for when it decides whether to excuse the tail.
    return process(m_joiner.finish(AudioCleanupFailure::missingRender));
}

AudioProcessingMetrics AudioCleanupPipeline::metrics() const
{
    std::lock_guard lock(m_lock);
    return m_measurements;
}

std::vector<AudioCleanupOutput> AudioCleanupPipeline::process(std::vector<AudioFrameEmission> emissions)
{
    std::vector<AudioCleanupOutput> out;
    out.reserve(emissions.size());
    // The microphone's samples go out unchanged and without a reference. They count as bypassed
    // but stay out of the loudness means.
    const auto bypass = [&](std::int64_t start, std::vector<float> capture, AudioCleanupFailure reason) {
        m_measurements.bypassedSamples = saturatingAdd(m_measurements.bypassedSamples, std::int64_t(capture.size()));
        out.push_back({start, std::move(capture), std::nullopt, AudioCleanupState::bypass, reason});
    };
    for (auto &emission : emissions) {
        if (auto *b = std::get_if<AudioFrameEmission::Bypass>(&emission.value)) {
            bypass(b->startSample, std::move(b->capture), b->reason);
        } else if (std::get_if<AudioFrameEmission::Reset>(&emission.value)) {
            // The warm-up starts over, because a reset canceller has lost what it had adapted to.
            m_processedFrames = 0;
            if (m_processor) {
                try {
                    m_processor->reset();
                    m_engineFailure.reset();
                } catch (...) {
                    // An engine that cannot be reset is dropped, and pairs are bypassed until the
                    // next reset. That one finds no engine, clears the failure, and lets the
                    // following pair build a new one.
                    m_processor.reset();
                    m_engineFailure = AudioCleanupFailure::engineUnavailable;
                }
            } else {
                m_engineFailure.reset();
            }
        } else {
            auto &pair = std::get<AudioFrameEmission::Pair>(emission.value);
            if (m_engineFailure) {
                bypass(pair.startSample, std::move(pair.capture), *m_engineFailure);
                continue;
            }
            std::vector<float> cleaned;
            try {
                // Made inside the try, so a factory that throws leads to bypassed sound and not to
                // an exception from push.
                if (!m_processor)
                    m_processor = m_factory();
                cleaned = m_processor->process(pair.render, pair.capture);
                // The result must match the capture's length and stay finite within -1 to 1.
                // Otherwise the throw below is caught right here and recorded as the engine's
                // failure.
                bool valid = cleaned.size() == pair.capture.size();
                for (std::size_t i = 0; valid && i < cleaned.size(); ++i)
                    valid = std::isfinite(cleaned[i]) && std::fabs(cleaned[i]) <= 1.0f;
                if (!valid)
                    throw AudioCleanupError(AudioCleanupFailure::processingFailed);
            } catch (const AudioCleanupError &error) {
                m_engineFailure = error.failure;
            } catch (...) {
                m_engineFailure = AudioCleanupFailure::processingFailed;
            }
            if (m_engineFailure) {
                // The capture was only read so far, so the untouched microphone samples can still
                // go out.
                bypass(pair.startSample, std::move(pair.capture), *m_engineFailure);
                continue;
            }
            ++m_processedFrames;
            const auto n = std::int64_t(cleaned.size());
            // The count already includes this frame: frames 1 to 200 are warm-up and frame 201 is
            // the first marked processed.
            const bool warm = m_processedFrames > warmupFrames;
            if (warm)
                m_measurements.processedSamples = saturatingAdd(m_measurements.processedSamples, n);
            else
                m_measurements.warmupSamples = saturatingAdd(m_measurements.warmupSamples, n);
            // The means cover warm-up and processed frames alike and run on across resets. The
            // sums are taken before the buffers are moved into the output.
            m_measuredSamples += n;
            m_microphoneBeforeSum += absoluteSum(pair.capture);
            m_microphoneAfterSum += absoluteSum(cleaned);
            m_referenceSum += absoluteSum(pair.render);
            const double count = double(m_measuredSamples);
            m_measurements.microphoneMeanAbsoluteBeforeAEC = m_microphoneBeforeSum / count;
            m_measurements.microphoneMeanAbsoluteAfterAEC = m_microphoneAfterSum / count;
            m_measurements.referenceMeanAbsolute = m_referenceSum / count;
            out.push_back({pair.startSample, std::move(cleaned), std::move(pair.render),
                           warm ? AudioCleanupState::processed : AudioCleanupState::warmup, std::nullopt});
        }
    }
    return out;
}

} // namespace ostrel::audio
