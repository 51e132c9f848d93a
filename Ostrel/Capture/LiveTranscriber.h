#pragma once

// What a recording uses of the live transcription client: it opens the live session, owns the
// ring the capture's audio goes into and the queue of speaker evidence, streams, pauses, and
// ends. The transcription side implements it; tests use a small fake.

#include "Ostrel/Recording/CapturePorts.h"
#include "audio/OstrelAudioCore/LiveAudioRing.h"
#include "audio/OstrelAudioCore/LiveSpeakerQueue.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace ostrel::capture {

class LiveTranscriber {
public:
    virtual ~LiveTranscriber() = default;

    // Opens the live session; returns the job with its live session id, already saved.
    virtual QCoro::Task<app::Job> start() = 0;
    // Marks the transcript live and starts sending the ring's audio.
    virtual QCoro::Task<> beginStreaming() = 0;
    virtual QCoro::Task<> setPaused(bool paused) = 0;
    // Ends the live session after a capture; whether it completed.
    virtual QCoro::Task<bool> finish() = 0;
    // Gives the session up; with `reportInterrupted` the service hears it was interrupted.
    virtual QCoro::Task<> cancel(bool reportInterrupted) = 0;

    // Both are locked and shared with the capture worker's reading thread.
    virtual std::shared_ptr<audio::LiveAudioRing> ring() const = 0;
    virtual std::shared_ptr<audio::LiveSpeakerQueue> speakers() const = 0;
};

// Makes the client of one capture; `onNeedsStop` asks for the capture to be stopped and may be
// called from any thread.
using LiveTranscriberFactory = std::function<std::shared_ptr<LiveTranscriber>(
    const app::Job &job, std::shared_ptr<app::LiveTranscriptState> state, std::function<void()> onNeedsStop)>;

} // namespace ostrel::capture
