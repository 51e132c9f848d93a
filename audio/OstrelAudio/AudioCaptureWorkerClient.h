#pragma once

// The application's end of one capture worker process: starts it, sends commands and matches
// their replies, passes on audio, dropped ranges, speaker evidence and notices, and ends it.
// One client serves one worker from launch to exit and is never relaunched. Calls block; owners
// run them off the main thread.

#include "audio/OstrelAudioCore/AudioWorkerProtocol.h"

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace ostrel::audio {

class AudioCaptureWorkerClient {
public:
    // `executable` is the program to start in its worker role; none throws `unavailable`.
    explicit AudioCaptureWorkerClient(std::optional<std::string> executable);
    ~AudioCaptureWorkerClient();
    AudioCaptureWorkerClient(const AudioCaptureWorkerClient &) = delete;
    AudioCaptureWorkerClient &operator=(const AudioCaptureWorkerClient &) = delete;

    // Set before launch. Data callbacks and the worker's notices run on the reading thread; a
    // data callback that throws ends the client.
    std::function<void(const LiveAudioFrame &)> onAudio;
    std::function<void(const LiveSampleRange &)> onDroppedAudio;
    std::function<void(const SpeakerAttributionFile &)> onSpeakerEvidence;
    std::function<void(AudioWorkerNotice)> onNotice;
    // A capture problem worth reporting (the failure scope "captureWorker").
    std::function<void(AudioWorkerErrorKind)> onFailureReport;
    // Each line the worker writes to its standard error, on a thread of its own. Unset, the
    // worker's standard error is discarded.
    std::function<void(const std::string &)> onWorkerLog;

    // Starts the worker and its capture; returns the start's warning. Throws AudioWorkerError.
    std::optional<std::string> launch(const AudioWorkerStart &start, double timeoutSeconds);
    void pause();
    void resume();
    // Ends the worker in order and returns once it has exited. Never throws; callable any time.
    void stop() noexcept;

    // The last snapshot, aged: levels 0 when older than a second, silence grown by its age.
    AudioWorkerSnapshot latestSnapshot() const;
    // The worker's process id, 0 before launch.
    pid_t processID() const;

    AudioWorkerMessage request(AudioWorkerAction action, std::optional<AudioWorkerStart> start, double timeoutSeconds);

    struct Process; // shared with the delayed kills, which may outlive the client

private:
    struct Pending {
        bool done = false;
        std::optional<AudioWorkerMessage> reply;
        AudioWorkerErrorKind error = AudioWorkerErrorKind::disconnected;
    };

    void readLoop();
    void readLogLoop(int fd);
    void handleMessage(const AudioWorkerMessage &message);
    void invalidate(AudioWorkerErrorKind error);
    void terminateWorker();
    bool writeCommand(const AudioWorkerCommand &command);
    void closeInput();

    std::string m_executable;
    std::shared_ptr<Process> m_process;
    int m_inputFd = -1;  // our end of the worker's standard input
    int m_outputFd = -1; // our end of the worker's standard output
    std::mutex m_writeLock;
    // Held while launch starts the worker: a stop waits for the worker to exist, or it would
    // miss it and wait for an end that never comes.
    std::mutex m_spawnLock;
    std::thread m_reader;
    std::thread m_logReader;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::string, std::shared_ptr<Pending>> m_pending;
    AudioWorkerSnapshot m_cached;
    std::optional<double> m_lastUpdate; // monotonic seconds
    bool m_expectedExit = false;
    bool m_invalidated = false;
    bool m_launched = false;
    bool m_readerDone = false;
    std::string m_startID;
    AudioWorkerTransportBuffer m_transport;
};

} // namespace ostrel::audio
