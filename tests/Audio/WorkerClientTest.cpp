// The client against real worker processes: this test program started in its worker role.

#include "audio/OstrelAudio/AudioCaptureWorkerClient.h"
#include "audio/OstrelAudio/AudioDiagnosticsStore.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

// POSIX leaves the declaration of environ to the program. It is handed to posix_spawn below, so
// the child starts with this test process's own variables.
extern char **environ;

namespace ostrel::audio {
namespace {

using namespace std::chrono_literals;

// The lock guards the three vectors. The flag is atomic instead, so a test can poll it in a loop
// without holding the lock the callbacks need.
struct Recorded {
    std::mutex lock;
    std::vector<LiveAudioFrame> frames;
    std::vector<AudioWorkerNotice> notices;
    std::vector<AudioWorkerErrorKind> reports;
    std::atomic<bool> failed{false};
};

// The callbacks keep a reference to the Recorded, so it has to be declared before its client and
// thereby outlive it. Wire before launch, or the first events have nowhere to go.
void wire(AudioCaptureWorkerClient &client, Recorded &recorded)
{
    client.onAudio = [&](const LiveAudioFrame &frame) {
        std::lock_guard lock(recorded.lock);
        recorded.frames.push_back(frame);
    };
    client.onNotice = [&](AudioWorkerNotice notice) {
        std::lock_guard lock(recorded.lock);
        recorded.notices.push_back(notice);
        // The notice is stored in the vector as well; the flag only gives a waiting test something
        // cheap to poll.
        if (notice == AudioWorkerNotice::captureFailure)
            recorded.failed = true;
    };
    client.onFailureReport = [&](AudioWorkerErrorKind kind) {
        std::lock_guard lock(recorded.lock);
        recorded.reports.push_back(kind);
    };
}

AudioWorkerStart meeting() { return AudioWorkerStart{"S-1", {2}, AudioWorkerMode::meeting, std::string("Ada")}; }

// Two tests switch the variable to "none" in this same process, so it is set again before each
// test, with overwriting turned on.
struct WorkerClient : ::testing::Test {
    void SetUp() override { ::setenv("OSTREL_TEST_WORKER_DEVICES", "fake", 1); }
};

// Sends one session through launch, pause, resume and stop. The inner block destroys the client
// before the recorded frames are checked, and the checks run across the pause: the resumed audio
// must continue the numbering and the sample positions.
TEST_F(WorkerClient, RecordsPausesAndStopsInOrder)
{
    Recorded recorded;
    {
        AudioCaptureWorkerClient client(std::string("/proc/self/exe"));
        wire(client, recorded);
        EXPECT_EQ(client.latestSnapshot().micLevel, 0); // nothing reported yet
        EXPECT_EQ(client.launch(meeting(), 15), "system audio is quiet");
        std::this_thread::sleep_for(400ms);
        const auto live = client.latestSnapshot();
        EXPECT_FLOAT_EQ(live.micLevel, 0.25f);
        EXPECT_TRUE(live.capturesSystemAudio);
        ASSERT_TRUE(AudioDiagnosticsStore::shared().latest());
        client.pause();
        EXPECT_TRUE(client.latestSnapshot().isPaused);
        client.resume();
        std::this_thread::sleep_for(200ms);
        // A second stop has to be harmless, while a pause after the stop is an error and not a
        // silent no-op.
        client.stop();
        client.stop();
        EXPECT_THROW(client.pause(), AudioWorkerError);
    }
    std::lock_guard lock(recorded.lock);
    EXPECT_TRUE(recorded.notices.empty());
    EXPECT_TRUE(recorded.reports.empty());
    ASSERT_GE(recorded.frames.size(), 3u);
    // Each frame is compared with the one before it: if one covers samples up to 1600, the next
    // must start at exactly 1600 and carry the next sequence number.
    for (std::size_t i = 1; i < recorded.frames.size(); ++i) {
        EXPECT_EQ(recorded.frames[i].sequence, recorded.frames[i - 1].sequence + 1);
        EXPECT_EQ(recorded.frames[i].range.start, recorded.frames[i - 1].range.end);
    }
}

TEST_F(WorkerClient, AKilledWorkerIsNoticedAtOnceAndItsDiagnosticsMarkedFailed)
{
    Recorded recorded;
    AudioCaptureWorkerClient client(std::string("/proc/self/exe"));
    wire(client, recorded);
    client.launch(meeting(), 15);
    std::this_thread::sleep_for(300ms);
    ::kill(client.processID(), SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    // The three-second limit turns a missed failure into a failed expectation, not a hang. The
    // real demand is the tighter one below, under one second.
    while (!recorded.failed && std::chrono::steady_clock::now() - killed < 3s)
        std::this_thread::sleep_for(5ms);
    const auto noticed = std::chrono::steady_clock::now() - killed;
    EXPECT_TRUE(recorded.failed);
    EXPECT_LT(noticed, 1s);
    // A plain EXPECT_THROW would accept any kind of AudioWorkerError; catching it here lets the
    // test demand the disconnected kind.
    try {
        client.pause();
        ADD_FAILURE() << "pause on a dead worker";
    } catch (const AudioWorkerError &error) {
        EXPECT_EQ(error.kind, AudioWorkerErrorKind::disconnected);
    }
    const auto diagnostics = AudioDiagnosticsStore::shared().latest();
    ASSERT_TRUE(diagnostics);
    EXPECT_EQ(diagnostics->status, AudioCaptureDiagnostics::Status::failed);
    ASSERT_EQ(diagnostics->failures.size(), 1u);
    EXPECT_EQ(diagnostics->failures[0].failure, AudioCaptureDiagnostics::Failure::workerExited);
    // Taken only after the last call on the client, because a callback running during such a call
    // would wait for this lock. Declared after the client, the guard is also released before the
    // client is destroyed.
    std::lock_guard lock(recorded.lock);
    // The failed pause above found the same disconnection, yet the loss is reported exactly once.
    EXPECT_EQ(recorded.reports, (std::vector<AudioWorkerErrorKind>{AudioWorkerErrorKind::disconnected}));
    EXPECT_FALSE(recorded.frames.empty());
}

// A stop may come while another thread is still launching the worker (a level meter hidden as it
// starts): it ends that worker, and neither call is left waiting.
TEST_F(WorkerClient, AStopWhileTheWorkerIsLaunchingEndsIt)
{
    // Which thread gets ahead is left to the scheduler, so the race is repeated to meet different
    // interleavings: stop before the spawn, during the launch or after it.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // The detached threads share ownership of the client and the flags. If a call never
        // returns, the ASSERT below can leave the test without destroying objects that a thread
        // still uses.
        auto client = std::make_shared<AudioCaptureWorkerClient>(std::string("/proc/self/exe"));
        auto launched = std::make_shared<std::atomic<bool>>(false);
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        std::thread([client, launched] {
            try {
                client->launch(meeting(), 15);
            } catch (const AudioWorkerError &) {
                // A stop before the spawn refuses the launch; that is one right outcome.
            }
            *launched = true;
        }).detach();
        std::thread([client, stopped] {
            client->stop();
            *stopped = true;
        }).detach();
        const auto asked = std::chrono::steady_clock::now();
        while (!(*launched && *stopped) && std::chrono::steady_clock::now() - asked < 10s)
            std::this_thread::sleep_for(2ms);
        ASSERT_TRUE(*launched);
        ASSERT_TRUE(*stopped);
        // Signal 0 delivers nothing and only asks whether the process exists; an ended child still
        // counts until it has been waited for. The check for a positive pid matters, because
        // kill(0, 0) would address this test's own process group and succeed.
        if (const pid_t pid = client->processID(); pid > 0)
            EXPECT_NE(::kill(pid, 0), 0) << "the worker still runs";
    }
}

// With no devices the worker answers the start with a failure, which the launch throws as
// operationFailed. The client is then used up: a second launch on it throws too.
TEST_F(WorkerClient, ARefusedStartFailsTheLaunchAndTheWorkerEnds)
{
    ::setenv("OSTREL_TEST_WORKER_DEVICES", "none", 1);
    Recorded recorded;
    AudioCaptureWorkerClient client(std::string("/proc/self/exe"));
    wire(client, recorded);
    try {
        client.launch(meeting(), 15);
        ADD_FAILURE() << "launch without devices";
    } catch (const AudioWorkerError &error) {
        EXPECT_EQ(error.kind, AudioWorkerErrorKind::operationFailed);
    }
    EXPECT_FALSE(recorded.failed); // the launch's own stop: an expected end
    EXPECT_THROW(client.launch(meeting(), 15), AudioWorkerError);
}

TEST_F(WorkerClient, TheWorkersStandardErrorReachesTheClientLineByLine)
{
    ::setenv("OSTREL_TEST_WORKER_DEVICES", "none", 1);
    // The lock and the lines are declared outside the block, so they outlive the client whose log
    // callback writes to them.
    std::mutex lock;
    std::vector<std::string> lines;
    {
        AudioCaptureWorkerClient client(std::string("/proc/self/exe"));
        client.onWorkerLog = [&](const std::string &line) {
            std::lock_guard guard(lock);
            lines.push_back(line);
        };
        EXPECT_THROW(client.launch(meeting(), 15), AudioWorkerError);
    }
    std::lock_guard guard(lock);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("isolated audio operation failed:"), std::string::npos) << lines.front();
    for (const auto &line : lines)
        EXPECT_EQ(line.find('\n'), std::string::npos);
}

// A client without a path is refused by its constructor, but a path that does not exist is only
// noticed at launch. Both give the kind unavailable.
TEST(WorkerClientWithoutWorker, RefusesMissingOrUnstartableExecutables)
{
    try {
        AudioCaptureWorkerClient client(std::nullopt);
        ADD_FAILURE();
    } catch (const AudioWorkerError &error) {
        EXPECT_EQ(error.kind, AudioWorkerErrorKind::unavailable);
    }
    auto missing = std::make_shared<AudioCaptureWorkerClient>(std::string("/nonexistent/ostrel"));
    try {
        missing->launch(meeting(), 1);
        ADD_FAILURE();
    } catch (const AudioWorkerError &error) {
        EXPECT_EQ(error.kind, AudioWorkerErrorKind::unavailable);
    }
    // Its stop returns: no worker ran, so there is no end of one to wait for. (The stop runs on
    // a thread that holds the client, so a stop that never returns fails here, not hangs.)
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    std::thread([missing, stopped] {
        missing->stop();
        *stopped = true;
    }).detach();
    const auto asked = std::chrono::steady_clock::now();
    while (!*stopped && std::chrono::steady_clock::now() - asked < 10s)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(*stopped);
    // A stop before any launch is remembered, so the later launch is refused although the
    // executable exists.
    AudioCaptureWorkerClient stoppedFirst(std::string("/proc/self/exe"));
    stoppedFirst.stop();
    EXPECT_THROW(stoppedFirst.launch(meeting(), 1), AudioWorkerError);
}

// Three inputs are tried: nothing at all, a complete line that is no valid command, and 131073
// bytes without a line end, one more than a line may have. In each case the worker must write
// nothing and exit with 0.
TEST(WorkerProcess, InputThatEndsOrBreaksEndsTheWorkerWithStatusZero)
{
    for (const std::string &input : {std::string(), std::string("{\"id\":\"bad\"}\n"), std::string(131073, 'a')}) {
        int in[2], out[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // Without this the child would hold the write end of its own standard input and would
        // never see it end, even after the parent closes its copy.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char exe[] = "/proc/self/exe";
        char role[] = "--audio-capture-worker";
        char *argv[] = {exe, role, nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, exe, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The worker stops reading at an over-long line, so the write may end short.
        for (std::size_t written = 0; written < input.size();) {
            const auto n = ::write(in[1], input.data() + written, input.size() - written);
            if (n <= 0)
                break;
            // A pipe may take only part of the data, so each write continues from where the last
            // one ended.
            written += std::size_t(n);
        }
        // Short inputs are ended here, which is what stops the worker. The over-long one is kept
        // open until the worker has exited, so the length must be what ends it and not the end of
        // input.
        if (input.size() < 131072)
            ::close(in[1]);
        // The read gives 0 only once every write end is closed. The parent closed its own above,
        // so this waits until the worker has closed its output.
        char byte = 0;
        EXPECT_EQ(::read(out[0], &byte, 1), 0) << "the worker wrote something";
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // WIFEXITED comes first because a worker killed by a signal has no exit status to compare.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        if (input.size() >= 131072)
            ::close(in[1]);
        ::close(out[0]);
    }
}

} // namespace
} // namespace ostrel::audio
