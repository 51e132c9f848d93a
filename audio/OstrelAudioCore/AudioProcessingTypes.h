#pragma once

// The shared vocabulary of capture processing: constants, sources, cleaned blocks, failures and
// the metrics the diagnostics carry.

#include "OstrelKit/Base/Json.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::audio {

namespace AudioProcessingFormat {
inline constexpr int sampleRate = 16000;
inline constexpr double sampleRateDouble = 16000.0;
inline constexpr int frameSamples = 160;
inline constexpr std::int64_t maximumPendingSamples = 8000;
inline constexpr std::int64_t tailSamples = 1600;
inline constexpr int configurationVersion = 2;
} // namespace AudioProcessingFormat

inline constexpr int captureProcessingSampleRate = AudioProcessingFormat::sampleRate;

// Which engine and settings run: WebRTC audio processing 0.3 (its older AEC, not AEC3) with the
// extended filter and delay-agnostic mode, high-pass filter, 16 kHz mono. Diagnostics carry it
// and readers refuse any other.
inline constexpr std::string_view captureProcessingConfiguration = "webrtc-apm-0.3-aec-extended-delayagnostic-hpf-16k-mono-v1";

enum class AudioSource { microphone, system };
std::string_view audioSourceName(AudioSource source);

struct AudioCleanupConfiguration {
    std::int64_t version = AudioProcessingFormat::configurationVersion;
    bool isSupported() const { return version == AudioProcessingFormat::configurationVersion; }
    friend bool operator==(const AudioCleanupConfiguration &, const AudioCleanupConfiguration &) = default;
};

enum class AudioCleanupState { warmup, processed, bypass };
std::string_view cleanupStateName(AudioCleanupState state);

enum class AudioCleanupFailure {
    invalidFormat,
    nonFiniteSamples,
    timestampGap,
    timestampOverlap,
    streamChanged,
    queueLimit,
    missingRender,
    engineUnavailable,
    processingFailed,
    unsupportedStereo,
};
std::string_view cleanupFailureName(AudioCleanupFailure failure);

// An AudioCleanupFailure thrown by conversion, echo cancelling and processing.
class AudioCleanupError : public std::runtime_error {
public:
    explicit AudioCleanupError(AudioCleanupFailure failure);
    AudioCleanupFailure failure;
};

enum class AudioCaptureErrorKind { invalidConfiguration, incompleteCapture, incompleteCleanup, unsafeClock };

class AudioCaptureError : public std::runtime_error {
public:
    explicit AudioCaptureError(AudioCaptureErrorKind kind);
    AudioCaptureErrorKind kind;
};

// One cleaned block on the 16 kHz timeline: the microphone after cleanup and the system sound of
// the same instants.
struct AudioCleanupOutput {
    std::int64_t startSample = 0;
    std::vector<float> samples;
    std::optional<std::vector<float>> render;
    AudioCleanupState state = AudioCleanupState::processed;
    std::optional<AudioCleanupFailure> failure;
};

struct AudioProcessingMetrics {
    std::int64_t processedSamples = 0;
    std::int64_t warmupSamples = 0;
    std::int64_t bypassedSamples = 0;
    std::optional<double> microphoneMeanAbsoluteBeforeAEC;
    std::optional<double> microphoneMeanAbsoluteAfterAEC;
    std::optional<double> referenceMeanAbsolute;
    friend bool operator==(const AudioProcessingMetrics &, const AudioProcessingMetrics &) = default;
};

nlohmann::ordered_json toJson(const AudioProcessingMetrics &metrics);
AudioProcessingMetrics processingMetricsFromJson(const nlohmann::json &json);

struct AudioCaptureProgress {
    enum class State { capturing, paused, stopped, failed };
    State state = State::capturing;
    std::int64_t microphoneFrames = 0;
    std::int64_t systemFrames = 0;
    std::int64_t cleanedFrames = 0;
    std::int64_t processedFrames = 0;
    std::int64_t bypassedFrames = 0;
    std::int64_t unresolvedFrames = 0;

    void record(std::int64_t count, bool processed, bool excused);
};

// Adds without wrapping: stops at the largest signed 64-bit value.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);

} // namespace ostrel::audio
