#include "Ostrel/Capture/RecordingSession.h"

#include "Ostrel/Capture/AudioError.h"
#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Support/Log.h"
#include "audio/OstrelAudio/AudioCaptureWorkerClient.h"
#include "audio/OstrelAudioCore/MonotonicClock.h"


#include <algorithm>

#include <unistd.h>

namespace ostrel::capture {

namespace {

// Runs a blocking call of the worker client on a thread of its own (a stop may block for seconds:
// on the shared pool it could hold back the next start); what it throws comes back to the
// awaiting coroutine.
struct BlockingOutcome {
    std::exception_ptr error;
};

QCoro::Task<BlockingOutcome> runOffMainThread(std::function<void()> work)
{
    std::exception_ptr error;
    try {
        co_await onOwnThread(std::move(work));
    } catch (...) {
        error = std::current_exception();
    }
    co_return BlockingOutcome{error};
}

} // namespace

// A frame from the worker into the ring. Two things the worker cannot promise are lined up here
// rather than ending the capture: a dropped-range report that never arrived leaves a hole before
// the frame, which is marked lost; and capture times come from the audio device's sample count,
// whose clock may run ahead of ours, so a time later than now (or earlier than the last frame's)
// is clamped into range.
void appendWorkerFrame(audio::LiveAudioRing &ring, const audio::LiveAudioFrame &frame)
{
    const double now = audio::monotonicSeconds();
    const auto next = ring.nextSample();
    if (frame.range.start > next)
        ring.skip(next, frame.range.start, now);
    const double last = ring.lastCaptureTime();
    if (frame.capturedAt <= now && frame.capturedAt >= last) {
        ring.append(frame, now);
        return;
    }
    auto adjusted = frame;
    adjusted.capturedAt = std::min(std::max(frame.capturedAt, last), now);
    ring.append(adjusted, now);
}

void skipDroppedRange(audio::LiveAudioRing &ring, const audio::LiveSampleRange &range)
{
    // A report that overlaps what the ring already has (a hole it marked itself) skips the rest.
    const auto start = std::max(range.start, ring.nextSample());
    if (start >= range.end)
        return;
    try {
        ring.skip(start, range.end, audio::monotonicSeconds());
    } catch (const audio::LiveAudioError &e) {
        // The next frame marks the hole itself; a lost report must not end the capture.
        qCWarning(Log::app()) << "dropped audio range not recorded:" << e.what();
    }
}

std::optional<std::string> RecordingSession::Environment::defaultExecutable()
{
    char path[4096];
    const auto n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::nullopt;
    return std::string(path, std::size_t(n));
}

std::shared_ptr<RecordingSession> RecordingSession::create(app::Job job, std::shared_ptr<app::LiveTranscriptState> liveState,
                                                           Environment environment)
{
    return std::shared_ptr<RecordingSession>(new RecordingSession(std::move(job), std::move(liveState), std::move(environment)));
}

RecordingSession::RecordingSession(app::Job job, std::shared_ptr<app::LiveTranscriptState> liveState, Environment environment)
    : m_liveState(std::move(liveState)), m_env(std::move(environment))
{
    this->job = std::move(job);
}

void RecordingSession::installHandlers(audio::AudioCaptureWorkerClient &client)
{
    // The data handlers hold the transcription client, never the session.
    auto ring = m_live->ring();
    auto speakers = m_live->speakers();
    client.onAudio = [ring](const audio::LiveAudioFrame &frame) { appendWorkerFrame(*ring, frame); };
    client.onDroppedAudio = [ring](const audio::LiveSampleRange &range) { skipDroppedRange(*ring, range); };
    client.onSpeakerEvidence = [speakers](const audio::SpeakerAttributionFile &file) { speakers->enqueue(file); };
    // The worker's own account of a failure (a refused packet names its cause) belongs in the
    // program's log, where a bug report finds it.
    client.onWorkerLog = [](const std::string &line) {
        qCWarning(Log::audio()).noquote() << "capture worker:" << QString::fromStdString(line);
    };
    std::weak_ptr<RecordingSession> weak = weak_from_this();
    client.onNotice = [weak](audio::AudioWorkerNotice notice) {
        const auto self = weak.lock();
        if (!self)
            return;
        const std::function<void()> *callback = nullptr;
        switch (notice) {
        case audio::AudioWorkerNotice::captureFailure: callback = &self->onCaptureFailure; break;
        case audio::AudioWorkerNotice::cleanupHeld: callback = &self->onCleanupHeld; break;
        case audio::AudioWorkerNotice::micSilence: callback = &self->onMicSilence; break;
        case audio::AudioWorkerNotice::resumeSilence: callback = &self->onResumeSilence; break;
        case audio::AudioWorkerNotice::systemLost: callback = &self->onSystemAudioLost; break;
        case audio::AudioWorkerNotice::systemRestored: callback = &self->onSystemAudioRestored; break;
        }
        if (callback && *callback)
            (*callback)();
    };
}

QCoro::Task<std::optional<QString>> RecordingSession::start()
{
    if (job.audioCleanupVersion != std::optional<std::int64_t>(2))
        throw AudioError(AudioError::Kind::localCleanupUnavailable);

    std::weak_ptr<RecordingSession> weak = weak_from_this();
    m_live = m_env.makeTranscriber(job, m_liveState, [weak] {
        if (const auto self = weak.lock(); self && self->onCaptureFailure)
            self->onCaptureFailure();
    });
    auto live = m_live;
    std::exception_ptr failure;
    try {
        job = co_await live->start();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await live->cancel(true);
        std::rethrow_exception(failure);
    }

    const auto client = std::make_shared<audio::AudioCaptureWorkerClient>(m_env.executable ? m_env.executable() : std::nullopt);
    installHandlers(*client);
    m_recorder = client;

    audio::AudioWorkerStart command;
    command.sessionID = job.id.toStdString();
    command.configuration.version = 2;
    command.mode = audio::AudioWorkerMode::meeting;
    if (const auto name = m_env.accountDisplayName ? m_env.accountDisplayName() : std::nullopt)
        command.noteTakerName = name->toStdString();

    auto warning = std::make_shared<std::optional<std::string>>();
    const double timeout = m_env.startTimeoutSeconds;
    // The calls are named before they are awaited: GCC mishandles lambda temporaries that own
    // strings inside a co_await expression.
    std::function<void()> launch = [client, command, timeout, warning] { *warning = client->launch(command, timeout); };
    const BlockingOutcome launched = co_await runOffMainThread(std::move(launch));
    failure = launched.error;
    if (failure) {
        std::function<void()> stop = [client] { client->stop(); };
        co_await runOffMainThread(std::move(stop));
        co_await live->cancel(true);
        std::rethrow_exception(failure);
    }

    co_await live->beginStreaming();
    if (!*warning)
        co_return std::nullopt;
    co_return QString::fromStdString(**warning);
}

QCoro::Task<> RecordingSession::pause()
{
    if (m_isPaused)
        co_return;
    if (auto client = m_recorder) {
        std::function<void()> work = [client] { client->pause(); };
        const BlockingOutcome outcome = co_await runOffMainThread(std::move(work));
        if (outcome.error)
            std::rethrow_exception(outcome.error);
    }
    m_isPaused = true;
    if (auto live = m_live)
        co_await live->setPaused(true);
}

QCoro::Task<> RecordingSession::resume()
{
    if (!m_isPaused)
        co_return;
    if (auto client = m_recorder) {
        std::function<void()> work = [client] { client->resume(); };
        const BlockingOutcome outcome = co_await runOffMainThread(std::move(work));
        if (outcome.error)
            std::rethrow_exception(outcome.error);
    }
    m_isPaused = false;
    if (auto live = m_live)
        co_await live->setPaused(false);
}

QCoro::Task<> RecordingSession::stopRecorder()
{
    if (auto client = m_recorder) {
        std::function<void()> work = [client] { client->stop(); };
        co_await runOffMainThread(std::move(work));
    }
}

std::optional<app::WorkerSnapshot> RecordingSession::latestSnapshot() const
{
    if (!m_recorder)
        return std::nullopt;
    const auto snapshot = m_recorder->latestSnapshot();
    return app::WorkerSnapshot{snapshot.micSilenceSeconds, snapshot.systemDeadAfterResume, snapshot.capturesSystemAudio,
                               snapshot.capturedSystemAudio};
}

QCoro::Task<> RecordingSession::cancelLive(bool reportInterrupted)
{
    if (auto live = m_live)
        co_await live->cancel(reportInterrupted);
}

QCoro::Task<bool> RecordingSession::finishLive()
{
    auto live = m_live;
    if (!live)
        co_return false;
    co_return co_await live->finish();
}

} // namespace ostrel::capture
