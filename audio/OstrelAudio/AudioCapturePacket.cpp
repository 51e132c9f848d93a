#include "audio/OstrelAudio/AudioCapturePacket.h"

#include <cmath>
#include <cstring>

namespace ostrel::audio {

void AudioCapturePacket::validate(const std::vector<std::vector<float>> &channels, double hostSeconds, double sampleRate)
{
    const auto bad = [] { throw AudioCleanupError(AudioCleanupFailure::invalidFormat); };
    if (!std::isfinite(hostSeconds) || !(sampleRate >= 8000 && sampleRate <= 192000) || channels.empty() ||
        channels.size() > 8)
        bad();
    const std::size_t length = channels.front().size();
    if (length < 1 || length > 24000)
        bad();
    for (const auto &channel : channels) {
        if (channel.size() != length)
            bad();
        for (float x : channel)
            if (!std::isfinite(x))
                bad();
    }
}

AudioCapturePacket AudioCapturePacket::fromInterleaved(AudioSource source, const void *data, std::int64_t frames,
                                                       int channelCount, SampleFormat format, double sampleRate,
                                                       double hostSeconds)
{
    if (frames < 1 || frames > 24000 || channelCount < 1 || channelCount > 8 || !data)
        throw AudioCleanupError(AudioCleanupFailure::invalidFormat);
    AudioCapturePacket packet{source, hostSeconds, sampleRate, {}};
    packet.channels.assign(std::size_t(channelCount), std::vector<float>(std::size_t(frames)));
    const auto n = std::size_t(frames);
    const auto c = std::size_t(channelCount);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < c; ++i) {
            const std::size_t at = j * c + i;
            float value = 0;
            switch (format) {
            case SampleFormat::float32: std::memcpy(&value, static_cast<const float *>(data) + at, sizeof value); break;
            case SampleFormat::int16: value = float(static_cast<const std::int16_t *>(data)[at]) / 32768.0f; break;
            case SampleFormat::int32:
                value = float(double(static_cast<const std::int32_t *>(data)[at]) / 2147483648.0);
                break;
            }
            packet.channels[i][j] = value;
        }
    }
    validate(packet.channels, hostSeconds, sampleRate);
    return packet;
}

} // namespace ostrel::audio
