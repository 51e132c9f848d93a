#pragma once

// The capture worker's pipes: commands as JSON lines on its standard input, frames (kind byte,
// 32-bit big-endian length, payload) on its standard output.

#include "audio/OstrelAudioCore/AudioCaptureDiagnostics.h"
#include "audio/OstrelAudioCore/AudioProcessingTypes.h"
#include "audio/OstrelAudioCore/LiveAudioFrame.h"
#include "audio/OstrelAudioCore/SpeakerAttributionFile.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::audio {

namespace AudioWorkerLimits {
inline constexpr std::size_t maximumLineBytes = 131072;
inline constexpr std::size_t maximumControlPayload = 131072;
inline constexpr std::size_t maximumAudioPayload = LiveAudioFormat::maximumPipePayloadBytes;
inline constexpr std::size_t maximumChunk = 65536;
inline constexpr std::size_t maximumPending = 196608;
} // namespace AudioWorkerLimits

enum class AudioWorkerErrorKind { unavailable, disconnected, timedOut, invalidMessage, operationFailed };

// The error of both sides; its text for people is always the same catalogue line.
class AudioWorkerError : public std::runtime_error {
public:
    explicit AudioWorkerError(AudioWorkerErrorKind kind);
    AudioWorkerErrorKind kind;
    // The native failure code of the same position.
    std::string_view failureCode() const;
};
std::string_view audioWorkerErrorName(AudioWorkerErrorKind kind);
inline constexpr std::string_view kCouldNotStartCapture = "Couldn't start audio capture. Try again.";

enum class AudioWorkerMode { meeting, probe, microphoneMeter, systemAudioProbe };
enum class AudioWorkerAction { start, pause, resume, stop };
enum class AudioWorkerNotice { captureFailure, cleanupHeld, micSilence, resumeSilence, systemLost, systemRestored };

std::string_view workerModeName(AudioWorkerMode mode);
std::string_view workerActionName(AudioWorkerAction action);
std::string_view workerNoticeName(AudioWorkerNotice notice);

struct AudioWorkerStart {
    std::string sessionID;
    AudioCleanupConfiguration configuration;
    AudioWorkerMode mode = AudioWorkerMode::meeting;
    std::optional<std::string> noteTakerName;
    friend bool operator==(const AudioWorkerStart &, const AudioWorkerStart &) = default;
};

struct AudioWorkerCommand {
    std::string id; // upper-case UUID text
    AudioWorkerAction action = AudioWorkerAction::stop;
    std::optional<AudioWorkerStart> start;
    friend bool operator==(const AudioWorkerCommand &, const AudioWorkerCommand &) = default;

    std::string toJsonLine() const; // JSON text and a line feed
    // Throws JsonFieldError or nlohmann::json::exception when the text is no command.
    static AudioWorkerCommand fromJson(std::string_view text);
};

struct AudioWorkerSnapshot {
    std::int32_t workerPID = 0;
    float micLevel = 0;
    float systemLevel = 0;
    bool capturesSystemAudio = false;
    bool capturedSystemAudio = false;
    bool isPaused = false;
    bool systemDeadAfterResume = false;
    double micSilenceSeconds = 0;
    std::optional<AudioCaptureDiagnostics> diagnostics;
    friend bool operator==(const AudioWorkerSnapshot &, const AudioWorkerSnapshot &) = default;
};

struct AudioWorkerMessage {
    std::optional<std::string> replyTo;
    bool succeeded = true;
    std::optional<std::string> warning;
    std::optional<AudioWorkerNotice> notice;
    std::optional<AudioWorkerSnapshot> snapshot;
    std::optional<LiveSampleRange> droppedAudio;
    std::optional<SpeakerAttributionFile> speakerEvidence;
    friend bool operator==(const AudioWorkerMessage &, const AudioWorkerMessage &) = default;

    std::string toJson() const;
    static AudioWorkerMessage fromJson(std::string_view text);
};

// A new random UUID as upper-case text.
std::string newUuidText();
// The UUID in upper case, or none when the text is not a UUID.
std::optional<std::string> normalizedUuid(std::string_view text);

// The frame bytes of one payload; throws invalidMessage over 131072 bytes.
std::vector<std::uint8_t> audioWorkerFrame(const std::uint8_t *payload, std::size_t size, bool audio);
inline std::vector<std::uint8_t> audioWorkerFrame(const std::vector<std::uint8_t> &payload, bool audio)
{
    return audioWorkerFrame(payload.data(), payload.size(), audio);
}

// The application side's frame reader.
class AudioWorkerTransportBuffer {
public:
    struct Packet {
        enum class Kind { control, audio };
        Kind kind;
        std::vector<std::uint8_t> payload;
    };
    // Returns the packets the chunk completes; throws invalidMessage on any break of the frame form.
    std::vector<Packet> append(const std::uint8_t *chunk, std::size_t size);
    std::size_t pendingBytes() const { return m_pending.size() - m_offset; }

private:
    std::vector<std::uint8_t> m_pending;
    std::size_t m_offset = 0;
};

// The worker's line splitter: takes the complete non-empty lines out of `pending`.
std::vector<std::string> takeWorkerCommandLines(std::string &pending);

} // namespace ostrel::audio
