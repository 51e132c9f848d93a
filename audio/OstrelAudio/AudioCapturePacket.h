#pragma once

// One buffer of a source in the device's own rate, as de-interleaved float channels.

#include "audio/OstrelAudioCore/AudioProcessingTypes.h"

#include <cstdint>
#include <vector>

namespace ostrel::audio {

struct AudioCapturePacket {
    AudioSource source = AudioSource::microphone;
    double hostSeconds = 0;
    double sampleRate = 0;
    std::vector<std::vector<float>> channels;

    std::int64_t frames() const { return channels.empty() ? 0 : std::int64_t(channels.front().size()); }
    double duration() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0; }

    // Throws AudioCleanupError(invalidFormat) unless the time is finite, the rate 8-192 kHz, 1-8
    // channels of one length between 1 and 24000, and every sample finite.
    static void validate(const std::vector<std::vector<float>> &channels, double hostSeconds, double sampleRate);

    enum class SampleFormat { float32, int16, int32 };
    // From interleaved device samples; throws AudioCleanupError(invalidFormat).
    static AudioCapturePacket fromInterleaved(AudioSource source, const void *data, std::int64_t frames, int channels,
                                              SampleFormat format, double sampleRate, double hostSeconds);
};

} // namespace ostrel::audio
