#pragma once

// The command handler inside the capture worker: drives the recorder (meeting, probe) or a bare
// source (microphone meter, system-audio probe), answers every command with a reply carrying its
// state, and on the worker's timer sends state reports and new speaker evidence.

#include "audio/OstrelAudio/AudioWorkerOutput.h"
#include "audio/OstrelAudio/CaptureSources.h"

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace ostrel::audio {

class AudioWorkerService {
public:
    // `parent` is left out of the captured system sound; `exitProcess` ends the process.
    AudioWorkerService(AudioWorkerOutput &output, CaptureDevices devices, pid_t parent,
                       std::function<void(int status)> exitProcess);
    ~AudioWorkerService();

    // One command; every outcome is a reply on the output.
    void handle(const AudioWorkerCommand &command);
    void tick();
    // Stops everything, writes out what is queued and ends the process. Runs once.
    void shutdown();
    AudioWorkerSnapshot snapshot();

    // Speaker evidence clipping, exposed for its own tests: the segments of `file` within
    // [cursor, bound), bound = largest end (final) or largest end - 1 s (never below cursor).
    struct Clipped {
        SpeakerAttributionFile file;
        double bound = 0;
    };
    static Clipped clipSpeakerEvidence(const SpeakerAttributionFile &file, double cursor, bool final);

private:
    void startLevelSource(AudioWorkerMode mode);
    void stopLevelSources();
    // Level sources and the recorder stopped, the last audio and final speaker evidence sent.
    void stopEverything();
    void restartLevelSource();
    AudioWorkerSnapshot snapshotLocked();
    void publishSpeakerEvidence(bool final);
    void reply(const AudioWorkerCommand &command, bool succeeded, std::optional<std::string> warning = {});
    void handleOrThrow(const AudioWorkerCommand &command);

    AudioWorkerOutput &m_output;
    CaptureDevices m_devices;
    const pid_t m_parent;
    std::function<void(int)> m_exit;

    // Guards the fields below; never held across a blocking recorder call.
    std::recursive_mutex m_lock;
    std::shared_ptr<CaptureRecorder> m_recorder;
    std::shared_ptr<CaptureSource> m_levelMicrophone;
    std::shared_ptr<CaptureSource> m_levelSystem;
    std::shared_ptr<std::atomic<bool>> m_probePackets = std::make_shared<std::atomic<bool>>(false);
    double m_lastPublish = 0;
    std::optional<AudioWorkerMode> m_mode;
    bool m_paused = false;
    double m_speakerCursor = 0;
    double m_lastSpeakerPublish = 0;
    std::once_flag m_shutdownOnce;

    // Route changes restart a level source on a thread of their own (never on the source's
    // thread, which its stop may wait for); destruction waits for them.
    std::mutex m_restartLock;
    std::condition_variable m_restartsDone;
    int m_restarts = 0;
    bool m_destroying = false;
    void scheduleRestart();
};

} // namespace ostrel::audio
