#pragma once

// The health report of one capture: processing configuration, state, hardware, packet statistics,
// processing metrics, queue pressure and a tally of failures. No audio, no content, no account.

#include "audio/OstrelAudioCore/AudioProcessingTypes.h"

#include "OstrelKit/Base/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::audio {

// Seconds since 2001-01-01 00:00:00 UTC, the date form of the pipe.
double referenceDateNow();

struct AudioCaptureDiagnostics {
    enum class Status { idle, starting, capturing, paused, stopped, failed };
    enum class Failure {
        microphonePacketFailed,
        systemPacketFailed,
        missingSystemAudio,
        incompleteReference,
        audioProcessingFailed,
        microphoneStoppedDelivering,
        audioRouteRecoveryFailed,
        audioResumeFailed,
        captureStartFailed,
        finalizationFailed,
        diagnosticsWriteFailed,
        workerExited,
        otherCaptureFailure,
    };
    static constexpr int failureKinds = 13;

    struct NativeFormat {
        double sampleRate = 0;
        std::int64_t channels = 0;
        friend bool operator==(const NativeFormat &, const NativeFormat &) = default;
    };
    struct Source {
        std::optional<NativeFormat> nativeFormat;
        std::int64_t packets = 0;
        std::int64_t frames = 0;
        std::int64_t formatChanges = 0;
        float peak = 0;
        float maximumPeak = 0;
        std::optional<double> firstPacketAt;
        std::optional<double> lastPacketAt;
        friend bool operator==(const Source &, const Source &) = default;
    };
    struct Queue {
        double queuedSeconds = 0;
        double maximumQueuedSeconds = 0;
        std::int64_t rejectedPackets = 0;
        std::int64_t ignoredLatePackets = 0;
        friend bool operator==(const Queue &, const Queue &) = default;
    };
    struct Hardware {
        std::int64_t inputDeviceCount = 0;
        std::int64_t outputDeviceCount = 0;
        std::optional<std::string> defaultInputName;
        std::optional<std::string> defaultOutputName;
        std::optional<NativeFormat> defaultInputFormat;
        std::optional<NativeFormat> defaultOutputFormat;
        friend bool operator==(const Hardware &, const Hardware &) = default;
    };
    struct FailureCount {
        Failure failure = Failure::otherCaptureFailure;
        std::int64_t count = 0;
        friend bool operator==(const FailureCount &, const FailureCount &) = default;
    };

    std::int64_t schemaVersion = 1;
    std::int64_t processingSampleRate = captureProcessingSampleRate;
    std::int64_t processingChannels = 1;
    std::string processingConfiguration{captureProcessingConfiguration};
    bool processIsolated = false;
    Status status = Status::idle;
    std::optional<std::string> speakerNamesStatus;
    double updatedAt = referenceDateNow();
    Hardware hardware;
    Source microphone;
    Source system;
    AudioProcessingMetrics processing;
    Queue queue;
    std::int64_t routeChanges = 0;
    bool cleanupHeld = false;
    std::vector<FailureCount> failures;

    // Adds one occurrence (saturating) and keeps the list sorted by raw text.
    void recordFailure(Failure failure);
    // Updates a source's statistics for one packet arriving at `at`.
    static void recordPacket(Source &source, std::optional<NativeFormat> format, std::int64_t frames, float peak,
                             double at);

    friend bool operator==(const AudioCaptureDiagnostics &, const AudioCaptureDiagnostics &) = default;

    // The pipe form (dates as seconds since 2001).
    nlohmann::ordered_json toJson() const;
    // Throws JsonFieldError, or DiagnosticsConfigurationError for another processing set-up.
    static AudioCaptureDiagnostics fromJson(const nlohmann::json &json);
    // The export file: pretty-printed, sorted keys, ISO-8601 dates. Throws on non-finite values.
    std::string exportJSON() const;
};

class DiagnosticsConfigurationError : public std::runtime_error {
public:
    DiagnosticsConfigurationError() : std::runtime_error("Unsupported audio diagnostic configuration") {}
};

std::string_view diagnosticsStatusName(AudioCaptureDiagnostics::Status status);
std::string_view diagnosticsFailureName(AudioCaptureDiagnostics::Failure failure);
// A raw failure text; an unknown text is otherCaptureFailure.
AudioCaptureDiagnostics::Failure diagnosticsFailureFromText(std::string_view text);

// A device name as diagnostics keep it: without control and format characters, at most 80
// Unicode scalars.
std::string cleanDeviceName(std::string_view name);

} // namespace ostrel::audio
