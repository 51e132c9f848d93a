#pragma once

// One recording stream of the sound server: the default source (the microphone) or the monitor
// of the default sink (what other programs play). Follows the server's default as it changes by
// reporting a route change; the owner restarts the source, which then opens the new default (a
// microphone restarted while a monitor is the default opens the microphone it had).

#include "audio/OstrelAudio/CaptureSources.h"
#include "audio/OstrelAudioCore/AutoStopMachine.h"
#include "audio/OstrelAudioDevices/StreamTimeline.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace ostrel::audio {

class PulseSource : public CaptureSource {
public:
    enum class Kind { microphone, systemMonitor };
    explicit PulseSource(Kind kind);
    ~PulseSource() override;

    void start(PacketHandler handler) override; // throws std::runtime_error
    void stop() override;
    float latestLevel() const override { return m_level.load(); }
    double lastVoiceUnixTime() const override { return m_lastVoice.load(); }
    double silentSeconds() const override;
    bool isMicrophone() const override { return m_kind == Kind::microphone; }

    // The peak above which a microphone packet counts as voice.
    static constexpr float voiceLevel = 0.02f;
    // The dead-input check judges windows of this much audio (4096 frames at 48 kHz); silence
    // after a resume is judged after two seconds of audio.
    static constexpr double silenceWindowSeconds = 4096.0 / 48000.0;
    static constexpr double resumeCheckSeconds = 2.0;
    // A microphone's first packet reaches back at most this far: a source that renders ahead of
    // the clock (a generated tone) hands over seconds at once. Audio ahead of the clock waits
    // until it is due, so the microphone keeps pace with the other applications' sound; more
    // than `maximumEarlySeconds` of it is a source running faster than the clock.
    static constexpr double firstPacketPastSeconds = 0.05;
    static constexpr double maximumEarlySeconds = 5.0;

    // Microphone checks, called on the source's thread.
    std::function<void()> onSilentInput;
    std::function<void()> onResumeSilence;
    // The other applications' current peak, none without a reading; set before start.
    std::function<std::optional<float>()> systemPeakProvider;
    // Starts the after-resume check: silence for two seconds of audio calls onResumeSilence.
    void beginResumeValidation();
    void markVoice();

    struct Callbacks; // the C callbacks reach the source through this

private:
    void handleRead(std::size_t bytes);
    void deliver(const float *samples, std::int64_t frames, double time);
    void receive(const float *samples, std::int64_t frames, double time);
    void releaseDueLocked();
    void fillSilenceLocked();
    std::chrono::milliseconds fillerPauseLocked() const;
    void handleServerChange();
    void teardownLocked();

    const Kind m_kind;
    PacketHandler m_handler;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    std::string m_device;     // the source opened
    std::string m_defaultName; // the default it follows (source or sink name)
    double m_rate = 0;
    int m_channels = 0;
    std::atomic<float> m_level{0};
    std::atomic<double> m_lastVoice{0};
    std::atomic<double> m_lastVoiceMonotonic{0};
    bool m_stopping = false;
    std::atomic<bool> m_routeReported{false};
    void trackSilence(float peak, double duration);
    std::mutex m_silenceLock;
    SilenceMonitor m_silenceMonitor;
    double m_windowSeconds = 0;
    float m_windowPeak = 0;
    bool m_validatingResume = false;
    double m_resumeSecondsChecked = 0;
    // Packet times, and the silence filled in for a suspended output (the system sound only).
    StreamTimeline m_timeline;
    std::thread m_filler;
    std::atomic<bool> m_fillerStop{false};
    std::vector<float> m_silence;
    // Microphone audio placed after the clock, handed on as its time comes.
    struct EarlyAudio {
        double time = 0;           // host seconds of the first frame
        std::vector<float> samples; // interleaved
    };
    std::deque<EarlyAudio> m_early;
    std::int64_t m_earlyFrames = 0;
};

// The audio hardware the sound server knows: device counts, default devices' names and formats.
AudioCaptureDiagnostics::Hardware pulseHardwareSnapshot();

} // namespace ostrel::audio

namespace ostrel::audio {

// The default input device.
class MicRecorder : public PulseSource {
public:
    MicRecorder() : PulseSource(Kind::microphone) {}
};

// What other programs play: the monitor of the default output. A monitor carries the whole mix,
// so no single program's sound can be left out of it.
class ProcessTapRecorder : public PulseSource {
public:
    ProcessTapRecorder() : PulseSource(Kind::systemMonitor) {}
};

} // namespace ostrel::audio
