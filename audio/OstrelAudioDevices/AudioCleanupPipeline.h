#pragma once

// Joins the microphone with the reference, echo-cancels each frame pair, passes through what
// cannot be paired or processed, and measures how much was cleaned and how loud it was.

#include "audio/OstrelAudioDevices/EchoCanceller.h"
#include "audio/OstrelAudioCore/AudioFrameJoiner.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace ostrel::audio {

class AudioCleanupPipeline {
public:
    using Factory = std::function<std::unique_ptr<EchoCancelling>()>;
    static constexpr std::int64_t warmupFrames = 200;

    // Throws AudioCleanupError(invalidFormat) unless the version is supported.
    AudioCleanupPipeline(std::int64_t configurationVersion, Factory factory);

    std::vector<AudioCleanupOutput> push(AudioFrameJoiner::Source source, std::uint64_t epoch, std::int64_t startSample,
                                         const std::vector<float> &samples);
    std::vector<AudioCleanupOutput> finish();
    AudioProcessingMetrics metrics() const;

private:
    std::vector<AudioCleanupOutput> process(std::vector<AudioFrameEmission> emissions);

    Factory m_factory;
    mutable std::mutex m_lock;
    std::unique_ptr<EchoCancelling> m_processor;
    AudioFrameJoiner m_joiner;
    std::int64_t m_processedFrames = 0;
    std::optional<AudioCleanupFailure> m_engineFailure;
    AudioProcessingMetrics m_measurements;
    std::int64_t m_measuredSamples = 0;
    double m_microphoneBeforeSum = 0;
    double m_microphoneAfterSum = 0;
    double m_referenceSum = 0;
};

} // namespace ostrel::audio
