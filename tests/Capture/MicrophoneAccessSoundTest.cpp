// The microphone's row of the permissions step over a private sound server: the stand-in
// microphone counts as one; an output's monitor as the default input (what the sound server
// falls back to on a machine without a microphone) does not, since the capture refuses to
// record it and the step's meter could only fail.
#include "Ostrel/Capture/PermissionsService.h"
#include "audio/OstrelAudioDevices/PulseSource.h"

#include "SoundServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace ostrel::capture {
namespace {

TEST(MicrophoneAccessSound, AnOutputsMonitorAsTheDefaultInputIsNoMicrophone)
{
    audio::test::SoundServer sound;
    if (!sound.isRunning())
        GTEST_SKIP() << "no private PulseAudio daemon could be started";
    ::setenv("PULSE_SERVER", sound.address().c_str(), 1);
    const auto access = PermissionsService::linuxSystem().microphoneAccess;
    ASSERT_TRUE(access);
    EXPECT_EQ(access(), PermissionsService::Access::granted) << "the stand-in microphone";

    for (const char *monitor : {"speakers.monitor", "micsink.monitor"}) {
        SCOPED_TRACE(monitor);
        ASSERT_EQ(std::system((std::string("pactl set-default-source ") + monitor).c_str()), 0);
        EXPECT_EQ(access(), PermissionsService::Access::denied);
        audio::MicRecorder microphone;
        EXPECT_THROW(microphone.start({}), std::runtime_error) << "the capture records a monitor as the microphone";
    }
    ::unsetenv("PULSE_SERVER");
}

// The audio test window and the permissions step name the microphone as the sound server
// describes it to people, not by the server's own name for the source.
TEST(MicrophoneAccessSound, TheDefaultInputIsNamedByItsDescription)
{
    audio::test::SoundServer sound;
    if (!sound.isRunning())
        GTEST_SKIP() << "no private PulseAudio daemon could be started";
    ::setenv("PULSE_SERVER", sound.address().c_str(), 1);
    const auto name = PermissionsService::linuxSystem().defaultInputName;
    ASSERT_TRUE(name);
    EXPECT_EQ(name(), QStringLiteral("Desk microphone"));
    ::unsetenv("PULSE_SERVER");
    ::setenv("PULSE_SERVER", "unix:/nonexistent/ostrel-no-server", 1);
    EXPECT_EQ(name(), QStringLiteral("No input device"));
    ::unsetenv("PULSE_SERVER");
}

} // namespace
} // namespace ostrel::capture
