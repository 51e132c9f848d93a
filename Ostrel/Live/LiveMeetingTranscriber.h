#pragma once

// The live transcription client of one capture. It opens the live session of the capture's
// meeting, streams the ring's audio to the relay in epochs, follows the relay's messages, keeps
// the session in order with the service and pulls the transcript into the capture's
// LiveTranscriptState.
//
// It lives on the main thread. Its loops (send pump, maintenance, receive, catch-up) are
// coroutines that interleave only where they suspend: after every suspension they look at the
// flags again, and a loop started for an older generation or socket stops without touching
// anything. Each loop holds the object alive until it ends; finish() or cancel() ends them all.

#include "Ostrel/Recording/CapturePorts.h"
#include "Ostrel/Live/LiveAudioSource.h"
#include "Ostrel/Live/LiveMeetingAPI.h"
#include "OstrelKit/Meetings/LiveMeetingRecords.h"
#include "Ostrel/Live/LiveSpeakerQueue.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <coroutine>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace ostrel::transcript {
class LiveTranscriptState;
}

namespace ostrel::live {

class LiveRelaySocket;

// A loop's own cancellation and whether it has ended. Cancelling wakes the loop's sleep.
struct LiveTaskFlag {
    bool cancelled = false;
    bool done = false;
    // Set while the loop sleeps: ends that sleep early.
    std::function<void()> wake;
    // The loop's one sleep timer, made at its first sleep and reused by every later one, and the
    // sleep it wakes. A loop sleeps at most once at a time.
    std::shared_ptr<QTimer> timer;
    std::coroutine_handle<> sleeper;

    void cancel()
    {
        cancelled = true;
        if (auto w = std::exchange(wake, nullptr))
            w();
    }
};
using LiveTask = std::shared_ptr<LiveTaskFlag>;

// Thrown out of a sleep or a wait whose loop was cancelled.
class LiveTaskCancelled : public std::runtime_error {
public:
    LiveTaskCancelled() : std::runtime_error("live task cancelled") {}
};

// Sample ranges of one channel that the relay confirmed: sorted, merged.
class LiveCoverage {
public:
    // Throws LiveAudioError(invalidAcknowledgment) for a bad range, queueLimit past 4096 ranges.
    void insert(std::int64_t first, std::int64_t end);
    const std::vector<audio::LiveSampleRange> &ranges() const { return m_ranges; }

private:
    std::vector<audio::LiveSampleRange> m_ranges;
};

class LiveMeetingTranscriber : public QObject, public std::enable_shared_from_this<LiveMeetingTranscriber> {
    Q_OBJECT
public:
    struct InFlight {
        std::uint64_t sequence = 0;
        std::int64_t bytes = 0;
        double sentAt = 0;
        double expires = 0;
    };

    // Make with std::make_shared: the loops keep the object alive through shared_from_this().
    LiveMeetingTranscriber(app::Job job, transcript::LiveTranscriptState *state, std::function<void()> onNeedsStop,
                           std::shared_ptr<LiveAudioSource> ring, LiveEnvironment environment);
    ~LiveMeetingTranscriber() override;

    QCoro::Task<app::Job> start();
    QCoro::Task<> beginStreaming();
    QCoro::Task<> setPaused(bool paused);
    // True when the session ended complete.
    QCoro::Task<bool> finish();
    QCoro::Task<> cancel(bool notifyService);

    const std::shared_ptr<LiveAudioSource> &ring() const { return m_ring; }
    LiveSpeakerQueue &speakers() { return *m_speakers; }
    const std::shared_ptr<LiveSpeakerQueue> &speakerQueue() const { return m_speakers; }
    // Moves evidence gathered elsewhere into the queue before each post and before finishing.
    void setSpeakerSource(std::function<void(LiveSpeakerQueue &)> source) { m_speakerSource = std::move(source); }

    // Read by tests and by the recording session.
    const app::Job &job() const { return m_job; }
    std::optional<Uuid> sessionID() const { return m_sessionID; }
    std::uint32_t generation() const { return m_generation; }
    const std::vector<LiveGap> &pendingGaps() const { return m_pendingGaps; }
    const std::vector<LiveCoverage> &coverage() const { return m_coverage; }
    bool isCancelled() const { return m_cancelled; }
    int epochsOpened() const { return m_epochsOpened; }

    // The time the live client compares: seconds of the monotonic clock.
    static double uptime();

    // --- The parts below are the session's own steps; public for the tests that drive them.
    QCoro::Task<> openEpoch(std::int64_t firstSample, std::vector<std::int64_t> channelStarts);
    QCoro::Task<> sendControl(QString state);
    QCoro::Task<> reportPendingGaps();
    QCoro::Task<bool> refreshSnapshot();
    QCoro::Task<bool> postSpeakers();
    // Whether the ring let the first frames of a catch-up piece that starts at `pieceStart` go as
    // heard: it no longer holds them, and the first one, alive until `firstFrameExpires`, had not expired.
    bool pieceStartLetGo(std::int64_t pieceStart, double firstFrameExpires) const;
    QCoro::Task<> catchUp(std::int64_t from, std::int64_t to, LiveTask task);
    void applyCoverage(const nlohmann::json &message);
    void recordGaps(const std::vector<LiveGap> &gaps);
    std::vector<std::int64_t> channelStarts(std::int64_t from, std::int64_t limit) const;

private:
    QCoro::Task<> receiveLoop(std::shared_ptr<LiveRelaySocket> socket, std::uint32_t generation, LiveTask task);
    QCoro::Task<> sendLoop(LiveTask task);
    QCoro::Task<> maintenanceLoop(LiveTask task);
    QCoro::Task<std::optional<bool>> reconnectStep(LiveTask task, double &delay);
    QCoro::Task<> gapStep(LiveTask task, std::shared_ptr<LiveRelaySocket> connection, audio::LiveSampleRange next);
    QCoro::Task<> closeStream(LiveTask task, std::shared_ptr<LiveRelaySocket> connection);
    void endPump();
    void failPass(std::exception_ptr error);
    void requestStop();
    void pullSpeakers();
    QString controlWord() const;
    bool identityHolds() const;
    void startCatchup(std::int64_t from, std::int64_t to);
    void invalidateSession();
    bool endUnfinished();
    // Reads the session again after a refusal as stale and takes the service's generation when
    // it is ahead of ours (an epoch granted whose answer was lost).
    QCoro::Task<> followServiceGeneration();
    static bool refusedAsStale(std::exception_ptr error);

    // Runs `body` as one of the object's loops; its flag says when it ended.
    LiveTask spawn(std::function<QCoro::Task<>(LiveTask)> body);
    static QCoro::Task<> sleep(double seconds, const LiveTask &task);
    // One turn of the event loop.
    static QCoro::Task<> turn(const LiveTask &task);
    static QCoro::Task<> awaitEnd(LiveTask task);

    std::shared_ptr<LiveAudioSource> m_ring;
    std::shared_ptr<LiveSpeakerQueue> m_speakers;
    std::function<void(LiveSpeakerQueue &)> m_speakerSource;
    bool m_publishingSpeakers = false;
    app::Job m_job;
    QPointer<transcript::LiveTranscriptState> m_state;
    LiveEnvironment m_environment;
    std::optional<LiveMeetingAPI> m_api;
    std::optional<Uuid> m_sessionID;
    std::uint32_t m_generation = 0;
    std::int64_t m_maximumSamples = 0;
    std::optional<LiveEpochReply> m_epoch;
    std::shared_ptr<LiveRelaySocket> m_socket;
    LiveTask m_receiver;
    LiveTask m_catchupTask;
    bool m_controlBusy = false;
    std::function<void()> m_onNeedsStop;
    bool m_stopRequested = false;
    LiveTask m_runner;
    LiveTask m_maintenance;
    bool m_failed = false;
    bool m_ready = false;
    bool m_terminal = false;
    bool m_stopping = false;
    bool m_cancelled = false;
    bool m_paused = false;
    bool m_sessionInvalidated = false;
    double m_finishDeadline = std::numeric_limits<double>::infinity();
    std::int64_t m_sendCursor = 0;
    std::int64_t m_reservedThrough = 0;
    std::vector<InFlight> m_inFlight;
    std::vector<LiveGap> m_pendingGaps;
    std::vector<LiveCoverage> m_coverage{2};
    std::int64_t m_snapshotRevision = -1;
    std::optional<QString> m_snapshotCursor;
    bool m_refreshingSnapshot = false;
    double m_lastSnapshot = 0;
    double m_lastControl = 0;
    int m_epochsOpened = 0;
    // A live epoch request is on the wire: its answer, not a session read, moves the generation.
    bool m_epochRequested = false;
    bool m_readingGeneration = false;
    double m_lastGenerationRead = -std::numeric_limits<double>::infinity();
};

} // namespace ostrel::live
