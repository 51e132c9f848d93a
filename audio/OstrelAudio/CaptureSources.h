#pragma once

// What the capture worker drives: microphone and system-audio sources, and the paired capture
// recorder over them. The PulseAudio back end implements them; tests put fakes in their place.

#include "audio/OstrelAudio/AudioCapturePacket.h"
#include "audio/OstrelAudioCore/AudioCaptureDiagnostics.h"
#include "audio/OstrelAudioCore/AudioProcessingTypes.h"
#include "audio/OstrelAudioCore/SpeakerAttributionTimeline.h"

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::audio {

// A source that cannot start for a reason its callers tell apart from other failures.
class CaptureSourceError : public std::runtime_error {
public:
    enum class Kind { noInputDevice, formatUnavailable };
    CaptureSourceError(Kind kind, const std::string &what) : std::runtime_error(what), kind(kind) {}
    Kind kind;
};

class CaptureSource {
public:
    using PacketHandler = std::function<void(const AudioCapturePacket &)>;
    virtual ~CaptureSource() = default;
    // Throws when the source cannot be started.
    virtual void start(PacketHandler handler) = 0;
    virtual void stop() = 0;
    // The latest input level (microphone) or peak (system audio).
    virtual float latestLevel() const = 0;
    // Seconds since 1970 when voice was last heard; NaN for a source that does not tell.
    virtual double lastVoiceUnixTime() const;
    // Seconds since voice was last heard, counted on the monotonic clock so that a change of the
    // wall clock neither ends nor lengthens a silence; NaN for a source that does not tell.
    virtual double silentSeconds() const;
    virtual bool isMicrophone() const = 0;

    // Set before start; called from the source's own threads.
    std::function<void()> onRouteChange;
    std::function<void(const std::string &error)> onCaptureError;
};

class CaptureRecorder {
public:
    struct State {
        AudioCaptureDiagnostics diagnostics;
        bool referenceActive = false;
        std::int64_t totalSystemFrames = 0;
        std::int64_t epochSystemFrames = 0;
    };
    virtual ~CaptureRecorder() = default;
    // Returns a warning for the user, or none; throws when the capture cannot start.
    virtual std::optional<std::string> start() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Stops and finalises; returns once stopped (at once when already stopped). No output
    // handler call follows its return.
    virtual void stop() = 0;
    virtual std::optional<SpeakerAttributionFile> speakerAttributionFile() = 0;
    // A copy taken under the recorder's state lock.
    virtual State state() const = 0;
    virtual CaptureSource *microphone() const = 0;
    virtual CaptureSource *system() const = 0;

    std::function<void()> onFailure;
    std::function<void()> onCleanupHeld;
    std::function<void()> onSilentInput;
    std::function<void()> onResumeSilence;
    std::function<void()> onSystemAudioLost;
    std::function<void()> onSystemAudioRestored;
};

// Gets each cleaned block and its capture time; a throw fails the capture.
using CleanupOutputHandler = std::function<void(const AudioCleanupOutput &, double capturedAt)>;

struct RecorderSetup {
    std::string sessionID;
    AudioCleanupConfiguration configuration;
    std::unique_ptr<CaptureSource> microphone;
    std::unique_ptr<CaptureSource> system;
    bool observeRoutes = true;
    bool observeSpeakers = false;
    // Set for a meeting when this platform can tell who talks.
    std::unique_ptr<SpeakerObservation> speakers;
    std::optional<std::string> noteTakerName;
    CleanupOutputHandler output;
};

// How the worker makes its sources and its recorder.
struct CaptureDevices {
    std::function<std::unique_ptr<CaptureSource>()> makeMicrophone;
    std::function<std::unique_ptr<CaptureSource>(std::vector<pid_t> excludedProcesses)> makeSystemTap;
    std::function<std::shared_ptr<CaptureRecorder>(RecorderSetup setup)> makeRecorder;
    // One for each meeting capture, given the start command's note-taker name; none where nothing
    // can read the meeting programs' speakers.
    std::function<std::unique_ptr<SpeakerObservation>(const std::optional<std::string> &noteTakerName)> makeSpeakerObservation;
};

} // namespace ostrel::audio
