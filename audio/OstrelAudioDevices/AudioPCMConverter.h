#pragma once

// One source track's stream to 16 kHz mono: channels mixed or picked, then resampled by libsoxr,
// which keeps its filter state from call to call so packet boundaries leave no clicks.

#include "audio/OstrelAudioCore/AudioProcessingTypes.h"

#include <vector>

struct soxr;

namespace ostrel::audio {

class AudioPCMConverter {
public:
    // Throws AudioCleanupError(invalidFormat) when the resampler cannot be made.
    AudioPCMConverter(AudioSource source, double sourceRate);
    ~AudioPCMConverter();
    AudioPCMConverter(const AudioPCMConverter &) = delete;
    AudioPCMConverter &operator=(const AudioPCMConverter &) = delete;

    // Throws AudioCleanupError: invalidFormat, unsupportedStereo, processingFailed, nonFiniteSamples.
    std::vector<float> convert(const std::vector<std::vector<float>> &channels);
    // What the resampler still holds; afterwards convert is refused.
    std::vector<float> finish();

    double sourceRate() const { return m_sourceRate; }
    AudioSource source() const { return m_source; }

private:
    std::vector<float> run(const float *input, std::size_t frames);

    AudioSource m_source;
    double m_sourceRate;
    soxr *m_soxr = nullptr;
    bool m_ended = false;
    std::vector<float> m_mono;
};

} // namespace ostrel::audio
