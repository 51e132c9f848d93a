#pragma once

// The meeting recorder of the capture worker: runs the microphone and the system sound together
// in epochs, admits their packets to one processing thread, cleans them through the capture
// processor, keeps the diagnostics record, and handles what goes wrong during a meeting (device
// changes, a microphone that stops, failures that hold the capture).

#include "audio/OstrelAudioDevices/AudioCaptureProcessor.h"
#include "audio/OstrelAudio/CaptureSources.h"
#include "audio/OstrelAudioDevices/SerialQueue.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace ostrel::audio {

// The gate between the sources' threads and processing: at most one second of audio waiting, and
// only packets of the current epoch.
class AudioPacketAdmission {
public:
    enum class Result { admitted, rejected, ignored };
    static constexpr double maximumPendingSeconds = 1.0;

    std::uint64_t open();
    void close();
    std::uint64_t currentGeneration() const;
    // Runs `enqueue` under the lock when admitted, so packets keep their order.
    Result admit(double duration, std::uint64_t generation, const std::function<void()> &enqueue);
    void release(double duration);
    AudioCaptureDiagnostics::Queue queueSnapshot() const;

private:
    mutable std::mutex m_lock;
    bool m_accepting = false;
    double m_pending = 0;
    std::uint64_t m_generation = 0;
    double m_maximumPending = 0;
    std::int64_t m_rejectedPackets = 0;
    std::int64_t m_ignoredLatePackets = 0;
};

class ProcessTapAudioRecorder : public CaptureRecorder, public std::enable_shared_from_this<ProcessTapAudioRecorder> {
public:
    using HardwareSurvey = std::function<AudioCaptureDiagnostics::Hardware()>;
    static constexpr std::string_view systemAudioUnavailable = "System audio isn't available. Only your mic is captured.";
    static constexpr double watchdogSeconds = 5.0;

    // Throws the processor's error for an unsupported configuration.
    ProcessTapAudioRecorder(RecorderSetup setup, HardwareSurvey survey, AudioCleanupPipeline::Factory echo = {});
    ~ProcessTapAudioRecorder() override;

    std::optional<std::string> start() override;
    void pause() override;
    void resume() override;
    void stop() override;
    std::optional<SpeakerAttributionFile> speakerAttributionFile() override;
    State state() const override;
    CaptureSource *microphone() const override { return m_microphone.get(); }
    CaptureSource *system() const override { return m_system.get(); }

    // A route change of a source or of the server's defaults: restarts both sources.
    void routeChange(int attempt);

private:
    void startSpeakers();
    std::optional<std::string> beginEpoch();
    void endEpoch();
    void recover(std::uint64_t generation, int attempt);
    void scheduleRecovery(int attempt);
    void hold(const std::string &reason);
    // Records a failure; true when it was the first of any kind.
    bool recordFailureLocked(const std::string &reason);
    void admitPacket(AudioSource source, std::uint64_t generation, const AudioCapturePacket &packet);
    void processPacket(const AudioCapturePacket &packet);
    void refreshDiagnostics();
    void setStatusLocked(AudioCaptureDiagnostics::Status status);
    void runWatchdog();
    // True when its failure was the first of any kind.
    bool finishProcessor(std::optional<std::string> reason);
    // The stretch of host time the cleaned audio now covers, for the speaker timeline.
    void noteCleanedAudio(const AudioCleanupOutput &block, double capturedAt);
    void closeOpenEpoch();

    std::shared_ptr<CaptureSource> m_microphone;
    std::shared_ptr<CaptureSource> m_system;
    bool m_observesRoutes;
    HardwareSurvey m_survey;
    AudioPacketAdmission m_admission;
    std::unique_ptr<AudioCaptureProcessor> m_processor; // used on m_worker only
    CleanupOutputHandler m_output;

    std::recursive_mutex m_control; // every lifecycle step
    bool m_active = false;
    bool m_paused = false;
    bool m_finished = false;
    bool m_systemLost = false;

    mutable std::mutex m_stateLock;
    AudioCaptureDiagnostics m_diagnostics;
    std::int64_t m_totalSystemFrames = 0;
    std::int64_t m_epochSystemFrames = 0;
    bool m_referenceActive = false;
    bool m_silentReference = false; // this epoch runs without system sound
    std::optional<std::string> m_failure;
    bool m_warned = false;
    bool m_captureFailed = false;
    double m_lastMicrophonePacket = 0; // monotonic seconds

    std::mutex m_watchdogLock;
    std::condition_variable m_watchdogWake;
    bool m_watchdogStop = false;
    std::thread m_watchdog;

    std::unique_ptr<SpeakerObservation> m_speakers;
    SpeakerAttributionTimeline m_timeline;
    std::mutex m_epochLock;
    std::optional<SpeakerAttributionTimeline::Epoch> m_openEpoch;

    // Last: its thread may still run processing work while the fields above are destroyed otherwise.
    SerialQueue m_worker;
};

} // namespace ostrel::audio
