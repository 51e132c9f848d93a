// A meeting recorded with real sound from end to end: speech played into a private sound server's
// speakers, this program as the capture worker over PulseAudio, the live client streaming the
// capture's ring over the stand-in's wss relay, the stand-in's recognition, and the words in the
// transcript model. Real time on a crowded machine is more than a sanitized build keeps up with,
// so this runs alone, in a CTest entry of its own that sets OSTREL_AUDIO_E2E=1.
#include "EventLoop.h"
#include "Ostrel/Capture/RecordingSession.h"
#include "Ostrel/Live/LiveCaptureTranscriber.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "OstrelKit/Base/Coro.h"
#include "tests/support/ServerTestBed.h"
#include "tests/support/TestCertificates.h"

#include "SoundServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <cstdlib>

namespace ostrel::capture {
namespace {

TEST(SpokenMeeting, WordsPlayedIntoTheSpeakersReachTheLiveTranscript)
{
    if (!std::getenv("OSTREL_AUDIO_E2E"))
        GTEST_SKIP() << "set OSTREL_AUDIO_E2E=1 to record through a private sound server";
    audio::test::SoundServer sound;
    ASSERT_TRUE(sound.isRunning()) << "no private PulseAudio daemon could be started";
    const std::string speech = sound.folder() + "/speech.wav";
    // The voice and pace the stand-in's recogniser follows best.
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("130"),
                                               QStringLiteral("-w"), QString::fromStdString(speech),
                                               QStringLiteral("Please send the report to the team before the meeting on Friday afternoon.")});
    ASSERT_TRUE(espeak.waitForFinished(30000) && espeak.exitCode() == 0) << "espeak-ng is not available";
    QTemporaryDir certificateFolder;
    const auto certificates = test::TestCertificates::make(certificateFolder.path());
    test::ServerTestBed bed(certificates.relayArguments());
    ::setenv("PULSE_SERVER", sound.address().c_str(), 1);
    ::setenv("OSTREL_TEST_WORKER_DEVICES", "pulse", 1);

    std::vector<QString> reports;
    live::LiveEnvironment environment;
    environment.accountEmail = [&] { return std::optional(bed.account.email); };
    environment.serverURLString = [&] { return bed.service.baseUrl().toString(); };
    environment.saveJob = [](const app::Job &) {};
    environment.report = [&](const char *operation, std::exception_ptr, std::optional<QString>) {
        reports.push_back(QString::fromLatin1(operation));
    };
    environment.extraCertificates = certificates.authority;

    app::Job job;
    job.id = QStringLiteral("20240501-143005-0A1B2C3D");
    job.audioCleanupVersion = 2;
    job.startedAt = Date::now();
    job.title = QStringLiteral("Budget review");
    job.audioAccountIdentity = bed.account.email.toLower();
    job.audioServerIdentity = bed.service.baseUrl().toString();
    RecordingSession::Environment recording;
    recording.makeTranscriber = live::liveTranscriberFactory([&] { return environment; });
    recording.accountDisplayName = [] { return std::optional<QString>(QStringLiteral("Ada")); };
    recording.startTimeoutSeconds = 15;
    const auto transcript = std::make_shared<transcript::LiveTranscriptState>();
    const auto session = RecordingSession::create(job, transcript, std::move(recording));

    runTask(session->start());
    runEventsFor(1500); // some quiet first, as a call begins, for the recogniser to settle on
    // Said three times: the recogniser is modest and hears each saying differently; the words of
    // any saying count.
    for (int saying = 0; saying < 3; ++saying) {
        const pid_t player = sound.play(speech, "speakers");
        while (!audio::test::SoundServer::waitPlayer(player, 50))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        runEventsFor(500);
    }
    runEventsFor(2000); // the last words through processing and onto the relay
    runTask(session->stopRecorder());
    EXPECT_TRUE(runTask(session->finishLive()));
    ::unsetenv("PULSE_SERVER");
    ::setenv("OSTREL_TEST_WORKER_DEVICES", "fake", 1);

    EXPECT_EQ(transcript->status(), transcript::LiveTranscriptStatus::complete);
    QStringList heard;
    for (const auto &word : transcript->words())
        heard << word.text.toLower();
    int found = 0;
    for (const char *word : {"please", "send", "report", "team", "meeting", "friday", "afternoon"})
        found += heard.contains(QString::fromLatin1(word));
    // The stand-in's recogniser is modest: from sound that came through whole it makes a sentence's
    // worth of words per saying and one or more of the content words, but often only one ("please"
    // alone in 4 of 22 runs here). Noise gives no words; the sentence sped up, slowed down or
    // reversed gives words, but none of these.
    EXPECT_GE(heard.size(), 15) << heard.join(QLatin1Char(' ')).toStdString();
    EXPECT_GE(found, 1) << heard.join(QLatin1Char(' ')).toStdString();
    std::printf("words heard: %s\n", qPrintable(heard.join(QLatin1Char(' '))));
    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
}

} // namespace
} // namespace ostrel::capture
