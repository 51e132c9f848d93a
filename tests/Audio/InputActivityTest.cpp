#include "audio/OstrelAudioDevices/PulseInputActivity.h"

#include "SoundServer.h"

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace ostrel::audio {
namespace {

bool within(std::chrono::milliseconds limit, const std::function<bool()> &condition)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

TEST(PulseInputActivity, SeesWhoRecordsFromTheDefaultInputAndWhenTheyStop)
{
    test::SoundServer server;
    if (!server.isRunning())
        GTEST_SKIP() << "no private PulseAudio daemon could be started";
    ::setenv("PULSE_SERVER", server.address().c_str(), 1);

    PulseInputActivity activity;
    std::atomic<int> changes{0};
    ASSERT_TRUE(activity.start([&] { ++changes; }));
    EXPECT_FALSE(activity.defaultInputName().empty());
    EXPECT_TRUE(activity.inputRecorders().empty());

    const pid_t call = server.record({"application.process.binary=zoom", "application.id=us.zoom.Zoom"});
    ASSERT_GT(call, 0);
    std::vector<InputRecorder> recorders;
    EXPECT_TRUE(within(std::chrono::seconds(5), [&] {
        recorders = activity.inputRecorders();
        return !recorders.empty();
    }));
    ASSERT_EQ(recorders.size(), 1u);
    EXPECT_EQ(recorders[0].pid, call);
    EXPECT_EQ(recorders[0].applicationID, "us.zoom.Zoom");
    EXPECT_TRUE(within(std::chrono::seconds(5), [&] { return activity.isInputRunning(); }));
    EXPECT_GT(changes.load(), 0);

    ::kill(call, SIGTERM);
    test::SoundServer::waitPlayer(call, 5000);
    EXPECT_TRUE(within(std::chrono::seconds(5), [&] { return activity.inputRecorders().empty(); }));
    ::unsetenv("PULSE_SERVER");
}

TEST(PulseInputActivity, WithoutAServerNothingRecords)
{
    ::setenv("PULSE_SERVER", "unix:/nonexistent/ostrel-no-server", 1);
    PulseInputActivity activity;
    EXPECT_FALSE(activity.start([] {}));
    EXPECT_FALSE(activity.isInputRunning());
    EXPECT_TRUE(activity.inputRecorders().empty());
    ::unsetenv("PULSE_SERVER");
}

} // namespace
} // namespace ostrel::audio
