#pragma once

// One running meeting capture: the live transcription client and the capture worker, wired
// together. Worker audio goes into the client's ring, dropped ranges are marked there, speaker
// evidence goes to its queue and the worker's notices become the owner's callbacks. The worker
// client's calls block, so they run on threads of their own and are awaited.

#include "Ostrel/Recording/CapturePorts.h"
#include "Ostrel/Capture/LiveTranscriber.h"

#include <memory>
#include <optional>
#include <string>

namespace ostrel::audio {
class AudioCaptureWorkerClient;
}

namespace ostrel::capture {

// The worker's audio and dropped ranges into a ring, on the worker client's reading thread.
void appendWorkerFrame(audio::LiveAudioRing &ring, const audio::LiveAudioFrame &frame);
void skipDroppedRange(audio::LiveAudioRing &ring, const audio::LiveSampleRange &range);

class RecordingSession final : public app::RecordingSession, public std::enable_shared_from_this<RecordingSession> {
public:
    struct Environment {
        LiveTranscriberFactory makeTranscriber;
        // The program to start in its worker role; none makes the start fail as unavailable.
        std::function<std::optional<std::string>()> executable = defaultExecutable;
        std::function<std::optional<QString>()> accountDisplayName;
        double startTimeoutSeconds = 15;
        static std::optional<std::string> defaultExecutable();
    };

    // Made through create(): the worker's handlers hold the session weakly.
    static std::shared_ptr<RecordingSession> create(app::Job job, std::shared_ptr<app::LiveTranscriptState> liveState,
                                                    Environment environment);

    QCoro::Task<std::optional<QString>> start() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> resume() override;
    bool isPaused() const override { return m_isPaused; }

    bool hasRecorder() const override { return m_recorder != nullptr; }
    QCoro::Task<> stopRecorder() override;
    std::optional<app::WorkerSnapshot> latestSnapshot() const override;

    bool hasLive() const override { return m_live != nullptr; }
    QCoro::Task<> cancelLive(bool reportInterrupted) override;
    QCoro::Task<bool> finishLive() override;

    const std::shared_ptr<LiveTranscriber> &live() const { return m_live; }
    const std::shared_ptr<audio::AudioCaptureWorkerClient> &recorder() const { return m_recorder; }

private:
    RecordingSession(app::Job job, std::shared_ptr<app::LiveTranscriptState> liveState, Environment environment);
    void installHandlers(audio::AudioCaptureWorkerClient &client);

    std::shared_ptr<app::LiveTranscriptState> m_liveState;
    Environment m_env;
    std::shared_ptr<LiveTranscriber> m_live;
    std::shared_ptr<audio::AudioCaptureWorkerClient> m_recorder;
    bool m_isPaused = false;
};

} // namespace ostrel::capture
