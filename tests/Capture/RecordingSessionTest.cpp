#include "Ostrel/Capture/AudioError.h"
#include "Ostrel/Capture/PermissionsService.h"
#include "Ostrel/Capture/RecordingSession.h"
#include "audio/OstrelAudio/AudioCaptureWorkerClient.h"
#include "audio/OstrelAudioCore/MonotonicClock.h"
#include "OstrelKit/Base/Coro.h"

#include "FakeCapture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace ostrel::capture {
namespace {

class FakeLive final : public LiveTranscriber {
public:
    QStringList calls;
    bool startThrows = false;
    std::function<void()> needsStop;
    std::shared_ptr<audio::LiveAudioRing> theRing = std::make_shared<audio::LiveAudioRing>();
    std::shared_ptr<audio::LiveSpeakerQueue> theSpeakers = std::make_shared<audio::LiveSpeakerQueue>();
    app::Job job;

    QCoro::Task<app::Job> start() override
    {
        calls << QStringLiteral("start");
        if (startThrows)
            throw std::runtime_error("the service refused the live session");
        job.liveSessionID = Uuid::random();
        co_return job;
    }
    QCoro::Task<> beginStreaming() override
    {
        calls << QStringLiteral("beginStreaming");
        co_return;
    }
    QCoro::Task<> setPaused(bool paused) override
    {
        calls << (paused ? QStringLiteral("paused") : QStringLiteral("unpaused"));
        co_return;
    }
    QCoro::Task<bool> finish() override
    {
        calls << QStringLiteral("finish");
        co_return true;
    }
    QCoro::Task<> cancel(bool report) override
    {
        calls << (report ? QStringLiteral("cancel(report)") : QStringLiteral("cancel"));
        co_return;
    }
    std::shared_ptr<audio::LiveAudioRing> ring() const override { return theRing; }
    std::shared_ptr<audio::LiveSpeakerQueue> speakers() const override { return theSpeakers; }
};

app::Job sessionJob()
{
    app::Job job;
    job.id = QStringLiteral("20240501-143005-0A1B2C3D");
    job.audioCleanupVersion = 2;
    return job;
}

template <typename T>
T await(QCoro::Task<T> &&task)
{
    return runTask(std::move(task));
}

bool eventually(const std::function<bool()> &condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return condition();
}

// Holds every thread of the shared pool until released, as a burst of others' slow jobs does.
struct BusyPool {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    int running = 0;

    BusyPool()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        for (int i = 0; i < threads; ++i)
            pool->start([this] {
                std::unique_lock guard(lock);
                ++running;
                changed.notify_all();
                changed.wait(guard, [this] { return released; });
            });
        std::unique_lock guard(lock);
        changed.wait_for(guard, std::chrono::seconds(10), [&] { return running == threads; });
    }
    void release()
    {
        {
            std::lock_guard guard(lock);
            released = true;
        }
        changed.notify_all();
    }
    ~BusyPool()
    {
        release();
        QThreadPool::globalInstance()->waitForDone();
    }
};

// Runs `body` for at most `limit`; whether it ended by then. Past the limit `unblock` runs and the
// body is awaited again, so nothing it holds outlives the test.
bool endsWithin(const std::function<QCoro::Task<>()> &body, std::chrono::milliseconds limit,
                const std::function<void()> &unblock = {})
{
    bool done = false;
    auto driver = [&]() -> QCoro::Task<> {
        try {
            co_await body();
        } catch (...) {
            // The caller looks at what the body left behind.
        }
        done = true;
    };
    auto running = driver();
    const bool inTime = eventually([&] { return done; }, limit);
    if (unblock) {
        unblock();
        eventually([&] { return done; }, std::chrono::seconds(60));
    }
    return inTime;
}

struct Session : ::testing::Test {
    std::shared_ptr<FakeLive> live = std::make_shared<FakeLive>();
    int liveMade = 0;
    std::optional<std::string> executable = RecordingSession::Environment::defaultExecutable();

    void SetUp() override { ::setenv("OSTREL_TEST_WORKER_DEVICES", "fake", 1); }

    std::shared_ptr<RecordingSession> make(app::Job job = sessionJob())
    {
        RecordingSession::Environment env;
        env.makeTranscriber = [this](const app::Job &j, std::shared_ptr<app::LiveTranscriptState>, std::function<void()> stop) {
            ++liveMade;
            live->job = j;
            live->needsStop = std::move(stop);
            return live;
        };
        env.executable = [this] { return executable; };
        env.accountDisplayName = [] { return std::optional<QString>(QStringLiteral("Ada")); };
        env.startTimeoutSeconds = 10;
        return RecordingSession::create(std::move(job), nullptr, std::move(env));
    }
};

TEST_F(Session, StreamsWorkerAudioIntoTheLiveRingAndPausesBothHalves)
{
    ::setenv("OSTREL_TEST_WORKER_EVIDENCE", "1", 1);
    auto session = make();
    const auto warning = await(session->start());
    EXPECT_EQ(warning, std::optional<QString>(QStringLiteral("system audio is quiet")));
    EXPECT_TRUE(session->job.liveSessionID.has_value()); // the job the live client returned
    EXPECT_TRUE(session->hasRecorder());
    EXPECT_EQ(live->calls, (QStringList{"start", "beginStreaming"}));

    ASSERT_TRUE(eventually([&] { return live->theRing->state(audio::monotonicSeconds()).capturedThrough >= 3200; }));
    const auto state = live->theRing->state(audio::monotonicSeconds());
    EXPECT_EQ(state.retained->start, 0);
    EXPECT_EQ(state.bytes, 4 * state.capturedThrough); // contiguous, nothing lost
    EXPECT_TRUE(eventually([&] { return live->theSpeakers->segmentCount() > 0; }));

    await(session->pause());
    await(session->pause()); // a second pause sends nothing
    EXPECT_TRUE(session->isPaused());
    await(session->resume());
    EXPECT_FALSE(session->isPaused());
    EXPECT_EQ(live->calls, (QStringList{"start", "beginStreaming", "paused", "unpaused"}));

    await(session->stopRecorder());
    EXPECT_TRUE(await(session->finishLive()));
    ::unsetenv("OSTREL_TEST_WORKER_EVIDENCE");
}

TEST_F(Session, ACaptureWithoutTheCurrentCleanupStartsNothing)
{
    for (std::optional<std::int64_t> version : {std::optional<std::int64_t>(), std::optional<std::int64_t>(1)}) {
        auto job = sessionJob();
        job.audioCleanupVersion = version;
        auto session = make(job);
        try {
            await(session->start());
            ADD_FAILURE() << "started";
        } catch (const AudioError &e) {
            EXPECT_EQ(e.kind, AudioError::Kind::localCleanupUnavailable);
        }
        EXPECT_FALSE(session->hasLive());
        EXPECT_FALSE(session->hasRecorder());
    }
    EXPECT_EQ(liveMade, 0);
}

TEST_F(Session, FailedStartsCancelTheLiveSessionAsInterrupted)
{
    // The live session is refused: no worker is launched.
    live->startThrows = true;
    auto refused = make();
    EXPECT_THROW(await(refused->start()), std::runtime_error);
    EXPECT_EQ(live->calls, (QStringList{"start", "cancel(report)"}));
    EXPECT_FALSE(refused->hasRecorder());

    // The worker cannot start its capture: it is stopped and the live session cancelled.
    live = std::make_shared<FakeLive>();
    ::setenv("OSTREL_TEST_WORKER_DEVICES", "none", 1);
    auto failing = make();
    EXPECT_THROW(await(failing->start()), audio::AudioWorkerError);
    EXPECT_EQ(live->calls, (QStringList{"start", "cancel(report)"}));

    // No program to start: the error comes at once and the live client is left to the owner.
    live = std::make_shared<FakeLive>();
    executable.reset();
    auto unavailable = make();
    try {
        await(unavailable->start());
        ADD_FAILURE() << "started";
    } catch (const audio::AudioWorkerError &e) {
        EXPECT_EQ(e.kind, audio::AudioWorkerErrorKind::unavailable);
    }
    EXPECT_EQ(live->calls, (QStringList{"start"}));
    EXPECT_TRUE(unavailable->hasLive());
}

// A stop can hold its thread for seconds and others' jobs fill the shared pool: neither may hold
// back the worker's start or stop.
TEST_F(Session, TheWorkerStartsAndStopsWhileTheSharedPoolIsBusy)
{
    auto session = make();
    BusyPool busy;
    std::optional<QString> warning;
    EXPECT_TRUE(endsWithin([&]() -> QCoro::Task<> { warning = co_await session->start(); }, std::chrono::seconds(20),
                           [&] { busy.release(); }));
    EXPECT_EQ(live->calls, (QStringList{"start", "beginStreaming"}));
    const pid_t worker = session->recorder()->processID();
    ASSERT_GT(worker, 0);
    EXPECT_TRUE(endsWithin([&]() -> QCoro::Task<> { co_await session->stopRecorder(); }, std::chrono::seconds(20),
                           [&] { busy.release(); }));
    EXPECT_NE(::kill(worker, 0), 0); // ended and reaped

    // The settings' level meter runs the same kind of worker.
    auto meter = makeWorkerLevelCapture();
    audio::AudioWorkerStart request;
    request.sessionID = "meter";
    request.configuration.version = 2;
    request.mode = audio::AudioWorkerMode::microphoneMeter;
    EXPECT_TRUE(endsWithin([&]() -> QCoro::Task<> { co_await meter->start(request, 10); }, std::chrono::seconds(20),
                           [&] { busy.release(); }));
    EXPECT_TRUE(endsWithin([&]() -> QCoro::Task<> { co_await meter->stop(); }, std::chrono::seconds(20), [&] { busy.release(); }));
}

// A program file that cannot be started (gone, or replaced by a rebuild) fails the start; it must
// not leave the start waiting for a worker that never ran.
TEST_F(Session, AWorkerThatCannotBeSpawnedFailsTheStartInsteadOfHangingIt)
{
    executable = std::string("/nonexistent/ostrel");
    auto session = make();
    std::exception_ptr error;
    EXPECT_TRUE(endsWithin(
        [&]() -> QCoro::Task<> {
            try {
                co_await session->start();
            } catch (...) {
                error = std::current_exception();
            }
        },
        std::chrono::seconds(20)));
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const audio::AudioWorkerError &e) {
        EXPECT_EQ(e.kind, audio::AudioWorkerErrorKind::unavailable);
    } catch (...) {
        ADD_FAILURE() << "another error";
    }
    EXPECT_EQ(live->calls, (QStringList{"start", "cancel(report)"}));
}

TEST_F(Session, PauseBeforeStartOnlyMarksThePause)
{
    auto session = make();
    await(session->resume());
    await(session->pause());
    EXPECT_TRUE(session->isPaused());
    EXPECT_TRUE(live->calls.isEmpty());
}

TEST_F(Session, NoticesReachTheOwnerOnlyWhileItHoldsTheSession)
{
    auto session = make();
    await(session->start());
    std::atomic<int> failures{0};
    session->onCaptureFailure = [&] { ++failures; };
    live->needsStop(); // the live client's stop request
    EXPECT_EQ(failures, 1);

    // The worker dies: its capture failure notice reaches the owner.
    const auto pid = session->recorder()->processID();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(eventually([&] { return failures >= 2; }, std::chrono::seconds(2)));

    const auto stopRequest = live->needsStop;
    session.reset();
    stopRequest(); // released: nothing is called
    EXPECT_GE(failures, 2);
    EXPECT_LE(failures, 3);
}

// Frames whose drop report was lost, or whose device clock ran ahead, still go into the ring.
TEST(WorkerAudioIntake, LinesUpFramesTheWorkerCouldNotPromise)
{
    const auto frameAt = [](std::uint64_t sequence, std::int64_t start, double capturedAt) {
        audio::LiveAudioFrame frame;
        frame.sequence = sequence;
        frame.range = {start, start + 1600};
        frame.capturedAt = capturedAt;
        frame.pcm.assign(4 * 1600, 0);
        return frame;
    };
    const double now = audio::monotonicSeconds();
    audio::LiveAudioRing ring;
    appendWorkerFrame(ring, frameAt(0, 0, now - 1));
    appendWorkerFrame(ring, frameAt(1, 3200, now - 0.8)); // the report of [1600,3200) never came
    appendWorkerFrame(ring, frameAt(2, 4800, now + 0.5)); // ahead of our clock
    skipDroppedRange(ring, {6400, 8000});
    skipDroppedRange(ring, {6400, 8000}); // a repeated report changes nothing
    appendWorkerFrame(ring, frameAt(3, 8000, now - 5));   // behind the last frame
    const auto state = ring.state(audio::monotonicSeconds());
    EXPECT_EQ(state.frameCount, 4);
    EXPECT_EQ(state.capturedThrough, 9600);
    EXPECT_EQ(ring.takeExpired(audio::monotonicSeconds()),
              (std::vector<audio::LiveSampleRange>{{1600, 3200}, {6400, 8000}}));
    // What the ring must refuse still ends the capture: an overlapping frame.
    EXPECT_THROW(appendWorkerFrame(ring, frameAt(4, 9000, audio::monotonicSeconds())), audio::LiveAudioError);
}

} // namespace
} // namespace ostrel::capture
