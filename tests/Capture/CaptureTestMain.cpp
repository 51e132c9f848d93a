// The test program is also the capture worker its recording sessions start, over fake devices
// (or over PulseAudio when a test asks for it).

#include "tests/support/TempFolder.h"
#include "FakeCapture.h"

#include "audio/OstrelAudio/AudioCaptureWorker.h"
#include "audio/OstrelAudioDevices/PulseCaptureDevices.h"

#include <QtWidgets/QApplication>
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
            if (devices && std::string_view(devices) == "none")
                ostrel::audio::runAudioCaptureWorker({});
            if (devices && std::string_view(devices) == "pulse")
                ostrel::audio::runAudioCaptureWorker(ostrel::audio::pulseCaptureDevices());
            if (std::getenv("OSTREL_TEST_WORKER_EVIDENCE"))
                ostrel::audio::test::FakeRecorder::evidence() =
                    ostrel::audio::SpeakerAttributionFile{1, {{0, 1, "system", "", "p", "Grace", false}, {1, 5, "mic", "", "", "Ada", true}}, {}};
            ostrel::audio::runAudioCaptureWorker(ostrel::audio::test::fakeCaptureDevices());
        }
    std::signal(SIGPIPE, SIG_IGN);
    ostrel::test::PrivateHome home;
    // Offscreen unless the test is given a display of its own (the audio panel's case).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
