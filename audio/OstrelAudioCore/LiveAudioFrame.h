#pragma once

// Frames of live audio and their wire forms: the worker pipe's audio payload and the relay frame.

#include "OstrelKit/Base/Json.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::audio {

namespace LiveAudioFormat {
inline constexpr std::uint32_t format = 1;
inline constexpr int sampleRate = 16000;
inline constexpr int channels = 2;
inline constexpr int bytesPerSample = 4;
inline constexpr std::int64_t workerFrameSamples = 1600;
inline constexpr std::int64_t maximumFrameSamples = 3200;
inline constexpr std::int64_t maximumSample = 691200000;
inline constexpr double retentionSeconds = 120.0;
inline constexpr std::int64_t maximumRetainedBytes = 7680000;
inline constexpr std::int64_t maximumRetainedFrames = 12000;
inline constexpr std::int64_t maximumInFlightBytes = 128000;
inline constexpr std::int64_t backlogLimitSamples = 160000;
inline constexpr std::size_t pipeHeaderBytes = 32;
inline constexpr std::size_t maximumPipePayloadBytes = pipeHeaderBytes + 4 * std::size_t(maximumFrameSamples);
} // namespace LiveAudioFormat

enum class LiveAudioErrorKind { invalidFrame, discontinuousFrames, expired, queueLimit, invalidAcknowledgment };

class LiveAudioError : public std::runtime_error {
public:
    explicit LiveAudioError(LiveAudioErrorKind kind);
    LiveAudioErrorKind kind;
};

struct LiveSampleRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t count() const { return end - start; }
    bool isValid() const { return 0 <= start && start < end && end <= LiveAudioFormat::maximumSample; }
    friend bool operator==(const LiveSampleRange &, const LiveSampleRange &) = default;
};

nlohmann::ordered_json toJson(const LiveSampleRange &range);
LiveSampleRange sampleRangeFromJson(const nlohmann::json &json);

struct LiveAudioFrame {
    std::uint64_t sequence = 0;
    LiveSampleRange range;
    double capturedAt = 0;
    // Per sample index: microphone then reference, signed 16-bit little-endian each.
    std::vector<std::uint8_t> pcm;
    friend bool operator==(const LiveAudioFrame &, const LiveAudioFrame &) = default;
};

namespace LiveAudioWire {
// The audio payload of the worker's output pipe; throws LiveAudioError(invalidFrame).
std::vector<std::uint8_t> encodePipePayload(const LiveAudioFrame &frame);
LiveAudioFrame decodePipePayload(const std::uint8_t *data, std::size_t size);
inline LiveAudioFrame decodePipePayload(const std::vector<std::uint8_t> &bytes)
{
    return decodePipePayload(bytes.data(), bytes.size());
}
// One binary relay message: 64-byte header then the samples. The 16-byte id at offset 12 is the
// relay epoch's id: a connection carries one epoch, so the relay can refuse a frame of another.
std::vector<std::uint8_t> encode(const LiveAudioFrame &frame, const std::array<std::uint8_t, 16> &epochID,
                                 std::uint32_t generation);
} // namespace LiveAudioWire

} // namespace ostrel::audio
