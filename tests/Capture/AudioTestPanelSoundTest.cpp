// The settings' "Testing audio" panel over a private sound server: its live probe is this test
// program started as the capture worker over PulseAudio, a tone is played into the stand-in
// microphone and another into the speakers, and both meters move; closing the panel ends the
// probe. Real time, so it runs with the other sound case (OSTREL_AUDIO_E2E=1), on an X server
// when one is given.
#include "Ostrel/Capture/PermissionsService.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Settings/AudioTestWindow.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include "SoundServer.h"

#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <csignal>
#include <cstdlib>

namespace ostrel::capture {
namespace {

// A 16-bit mono WAV of a sine tone.
bool writeTone(const QString &path, double hertz, double seconds, int rate = 48000)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto frames = quint32(seconds * rate);
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + frames * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(frames * 2);
    for (quint32 i = 0; i < frames; ++i)
        out << qint16(std::lround(16000 * std::sin(2 * M_PI * hertz * i / rate)));
    return out.status() == QDataStream::Ok;
}

TEST(AudioTestPanelSound, BothMetersMoveWhileTheMicrophoneAndOtherProgramsSound)
{
    if (!std::getenv("OSTREL_AUDIO_E2E"))
        GTEST_SKIP() << "set OSTREL_AUDIO_E2E=1 to probe through a private sound server";
    audio::test::SoundServer sound;
    ASSERT_TRUE(sound.isRunning()) << "no private PulseAudio daemon could be started";
    const QString voice = QString::fromStdString(sound.folder()) + QStringLiteral("/voice.wav");
    const QString music = QString::fromStdString(sound.folder()) + QStringLiteral("/music.wav");
    ASSERT_TRUE(writeTone(voice, 440, 20));
    ASSERT_TRUE(writeTone(music, 660, 20));
    ::setenv("PULSE_SERVER", sound.address().c_str(), 1);
    ::setenv("OSTREL_TEST_WORKER_DEVICES", "pulse", 1);

    test::TempFolder temp;
    UserDefaults defaults(temp.file(QStringLiteral("defaults.json")));
    PermissionsService service(makeWorkerLevelCapture, {}, &defaults);
    service.refreshMicrophoneStatus();
    ASSERT_EQ(service.mic(), PermissionsService::Access::granted) << "the sound server has no default input";

    int soundSettings = 0;
    AudioTestWindow::toggle(service, [&] { ++soundSettings; });
    AudioTestPanel *panel = AudioTestWindow::panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, 10000));
    EXPECT_FALSE(panel->isActiveWindow()) << "the panel took the keyboard";

    // Silence first: the probe runs, the system detail waits for sound.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.isLiveProbing(); }, 20000)) << "the probe never started";
    const pid_t mic = sound.play(voice.toStdString(), "micsink");
    const pid_t speakers = sound.play(music.toStdString(), "speakers");
    float micPeak = 0;
    float systemPeak = 0;
    const bool bothMoved = QTest::qWaitFor([&] {
        micPeak = std::max(micPeak, panel->microphoneMeter()->level());
        systemPeak = std::max(systemPeak, panel->systemMeter()->level());
        return micPeak > 0.2f && systemPeak > 0.2f && panel->systemDetail()->text() == QStringLiteral("Receiving");
    }, 15000);
    for (const pid_t player : {mic, speakers}) {
        ::kill(player, SIGTERM);
        audio::test::SoundServer::waitPlayer(player, 3000);
    }
    EXPECT_TRUE(bothMoved) << "microphone " << micPeak << ", system " << systemPeak << ", detail "
                           << panel->systemDetail()->text().toStdString();
    EXPECT_FALSE(panel->microphoneDetail()->text().isEmpty());

    // Pressing "Test audio" again closes the panel and ends its probe.
    AudioTestWindow::toggle(service, {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !service.isLiveProbing(); }, 10000)) << "the probe outlived its panel";
    EXPECT_EQ(AudioTestWindow::panel(), nullptr);
    ::unsetenv("PULSE_SERVER");
    ::setenv("OSTREL_TEST_WORKER_DEVICES", "fake", 1);
}

} // namespace
} // namespace ostrel::capture
