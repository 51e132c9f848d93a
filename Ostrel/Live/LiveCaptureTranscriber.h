#pragma once

// The live transcription client as a recording uses it: the capture's retention ring and its
// queue of speaker evidence in front of a LiveMeetingTranscriber, whose transcript goes into the
// capture's LiveTranscriptState.

#include "Ostrel/Capture/LiveTranscriber.h"
#include "Ostrel/Live/LiveAudioSource.h"
#include "Ostrel/Live/LiveMeetingAPI.h"

#include <memory>

namespace ostrel::live {

class LiveMeetingTranscriber;

// The capture's ring, read by the live session.
class CaptureRingSource final : public LiveAudioSource {
public:
    explicit CaptureRingSource(std::shared_ptr<audio::LiveAudioRing> ring) : m_ring(std::move(ring)) {}
    LiveRingState state(double now) override;
    std::optional<audio::LiveSampleRange> nextRange(std::int64_t cursor, std::int64_t maximum, double now) override;
    std::optional<audio::LiveAudioFrame> frameAfter(std::int64_t cursor, double now) override;
    void confirm(int channel, std::int64_t start, std::int64_t end, double now) override;
    std::vector<audio::LiveSampleRange> takeExpired(double now) override;
    std::vector<audio::LiveSampleRange> drainExpired(double now) override;

private:
    std::shared_ptr<audio::LiveAudioRing> m_ring;
};

class LiveCaptureTranscriber final : public capture::LiveTranscriber {
public:
    // `state` must be the transcript model of the live views (transcript::LiveTranscriptState);
    // any other kind of state gets no transcript.
    LiveCaptureTranscriber(const app::Job &job, std::shared_ptr<app::LiveTranscriptState> state,
                           std::function<void()> onNeedsStop, LiveEnvironment environment);
    ~LiveCaptureTranscriber() override;

    QCoro::Task<app::Job> start() override;
    QCoro::Task<> beginStreaming() override;
    QCoro::Task<> setPaused(bool paused) override;
    QCoro::Task<bool> finish() override;
    QCoro::Task<> cancel(bool reportInterrupted) override;

    std::shared_ptr<audio::LiveAudioRing> ring() const override { return m_ring; }
    std::shared_ptr<audio::LiveSpeakerQueue> speakers() const override { return m_speakers; }
    const std::shared_ptr<LiveMeetingTranscriber> &client() const { return m_client; }

private:
    std::shared_ptr<audio::LiveAudioRing> m_ring = std::make_shared<audio::LiveAudioRing>();
    std::shared_ptr<audio::LiveSpeakerQueue> m_speakers = std::make_shared<audio::LiveSpeakerQueue>();
    // Held so the transcript outlives the client that writes into it.
    std::shared_ptr<app::LiveTranscriptState> m_state;
    std::shared_ptr<LiveMeetingTranscriber> m_client;
};

// Live clients of the program's captures, each with the environment `environment` makes.
capture::LiveTranscriberFactory liveTranscriberFactory(std::function<LiveEnvironment()> environment);

// The running program's environment: the signed-in account, the configured server, the failure
// reports; `saveJob` writes the capture's job. Builds other than the released one also trust
// the authority in the file named by the information key "OSTREL_LIVE_RELAY_AUTHORITY" (the
// local stand-in's relay).
LiveEnvironment programLiveEnvironment(std::function<void(const app::Job &)> saveJob);

} // namespace ostrel::live
