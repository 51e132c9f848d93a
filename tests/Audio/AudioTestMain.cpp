// The test program is also the capture worker its client tests start: with the worker switch
// it runs the worker over fake devices (or over PulseAudio when the test asks for it).

#include "FakeCapture.h"

#include "audio/OstrelAudio/AudioCaptureWorker.h"
#include "audio/OstrelAudioDevices/PulseCaptureDevices.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--audio-capture-worker") == 0) {
            const char *devices = std::getenv("OSTREL_TEST_WORKER_DEVICES");
            const std::string_view which = devices ? devices : "fake";
            if (which == "pulse")
                ostrel::audio::runAudioCaptureWorker(ostrel::audio::pulseCaptureDevices());
            if (which == "none")
                ostrel::audio::runAudioCaptureWorker({});
            ostrel::audio::runAudioCaptureWorker(ostrel::audio::test::fakeCaptureDevices());
        }
    // Writes to a worker's closed pipes must fail in the test, not end it.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
