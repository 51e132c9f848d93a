// Captures whose processes die: the capture worker killed mid-recording, and the whole program
// killed with its worker and started again. The program is this test program started again in a
// recording role: the product's app state, job store, recording session, capture worker (over
// the fake devices) and live client, against the stand-in and its wss relay.
#include "EventLoop.h"
#include "Ostrel/Recording/AppState.h"
#include "Ostrel/Meetings/ServerMeetingService.h"
#include "Ostrel/Capture/CaptureWiring.h"
#include "Ostrel/Capture/JobStore.h"
#include "Ostrel/Capture/RecordingSession.h"
#include "Ostrel/Live/LiveCaptureTranscriber.h"
#include "Ostrel/Live/LiveMeetingAPI.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "OstrelKit/Base/Coro.h"
#include "audio/OstrelAudio/AudioCaptureWorkerClient.h"
#include "audio/OstrelAudioCore/LiveAudioRing.h"
#include "audio/OstrelAudioCore/MonotonicClock.h"
#include "tests/support/ChildTest.h"
#include "tests/support/ServerTestBed.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <cstdio>
#include <unistd.h>

namespace ostrel::capture {
namespace {

// Set in the recording program's environment: the stand-in's address, the access token, the
// account's e-mail, the recordings folder and the relay's certificate authority, one a line.
constexpr const char *kRecordingProgram = "OSTREL_TEST_RECORDING_PROGRAM";

bool waitUntil(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        runEventsFor(20);
    }
    return true;
}

live::LiveEnvironment standInEnvironment(const QString &service, const QString &email, std::shared_ptr<JobStore> jobs,
                                         QList<QSslCertificate> authority)
{
    live::LiveEnvironment environment;
    environment.accountEmail = [email] { return std::optional(email); };
    environment.serverURLString = [service] { return service; };
    environment.saveJob = [jobs](const app::Job &job) {
        if (jobs)
            jobs->save(job);
    };
    environment.extraCertificates = std::move(authority);
    return environment;
}

// Per channel, the end of the relay's heard audio that runs unbroken from sample 0 (0 when none).
std::array<qint64, 2> heardFromStart(const QString &service, const QString &email, const QString &meetingID,
                                     const QList<QSslCertificate> &authority)
{
    const live::LiveMeetingAPI api(meetingID, standInEnvironment(service, email, nullptr, authority));
    const QByteArray reply = runTask(api.send(QString(), "GET", std::nullopt));
    const QJsonArray coverage = QJsonDocument::fromJson(reply).object().value(QStringLiteral("coverage")).toArray();
    std::array<qint64, 2> ends{0, 0};
    for (int channel = 0; channel < 2 && channel < coverage.size(); ++channel) {
        const QJsonArray ranges = coverage.at(channel).toArray();
        if (!ranges.isEmpty() && ranges.at(0).toObject().value(QStringLiteral("first_sample")).toInteger() == 0)
            ends[std::size_t(channel)] = ranges.at(0).toObject().value(QStringLiteral("end_sample")).toInteger();
    }
    return ends;
}

app::Job sessionJob(const test::ServerTestBed &bed)
{
    app::Job job;
    job.id = QStringLiteral("20240501-143005-0A1B2C3D");
    job.audioCleanupVersion = 2;
    job.startedAt = Date::now();
    job.liveCaptureID = Uuid::random();
    job.audioAccountIdentity = bed.account.email.toLower();
    job.audioServerIdentity = bed.service.baseUrl().toString();
    return job;
}

// A process that is gone or a zombie: a SIGKILLed worker whose parent died too is reaped late.
bool processEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text.at(close + 2) == 'Z';
}

struct KilledCapture : ::testing::Test {
    QTemporaryDir certificateFolder;
    test::TestCertificates certificates = test::TestCertificates::make(certificateFolder.path());
    test::ServerTestBed bed{certificates.relayArguments()};
    QString service = bed.service.baseUrl().toString();

    void SetUp() override { ::setenv("OSTREL_TEST_WORKER_DEVICES", "fake", 1); }
    std::array<qint64, 2> heard(const QString &meetingID)
    {
        return heardFromStart(service, bed.account.email, meetingID, certificates.authority);
    }
};

TEST_F(KilledCapture, AudioTheWorkerWroteBeforeItWasKilledReachesTheMeeting)
{
    RecordingSession::Environment recording;
    recording.makeTranscriber =
        live::liveTranscriberFactory([this] { return standInEnvironment(service, bed.account.email, nullptr, certificates.authority); });
    recording.accountDisplayName = [] { return std::optional<QString>(QStringLiteral("Ada")); };
    const auto session = RecordingSession::create(sessionJob(bed), std::make_shared<transcript::LiveTranscriptState>(), recording);
    std::atomic<int> failures{0};
    session->onCaptureFailure = [&] { ++failures; };
    runTask(session->start());
    const auto ring = session->live()->ring();
    ASSERT_TRUE(waitUntil([&] { return ring->state(audio::monotonicSeconds()).capturedThrough >= 24000; }, 20000));

    ASSERT_EQ(::kill(session->recorder()->processID(), SIGKILL), 0);
    QElapsedTimer noticed;
    noticed.start();
    ASSERT_TRUE(waitUntil([&] { return failures > 0; }, 3000));
    EXPECT_LT(noticed.elapsed(), 1000);
    const qint64 written = ring->state(audio::monotonicSeconds()).capturedThrough;

    // The owner's stop after the failure: the live session finishes with what the worker wrote.
    runTask(session->stopRecorder());
    EXPECT_TRUE(runTask(session->finishLive()));
    const auto ends = heard(*session->job.serverMeetingID);
    EXPECT_GE(ends[0], written) << "microphone heard through " << ends[0] << " of " << written;
    EXPECT_GE(ends[1], written) << "system audio heard through " << ends[1] << " of " << written;
}

// The recording program: starts a capture as the program does and records until it is killed.
TEST(KilledCaptureProgram, RecordsUntilKilled)
{
    const QStringList setup = qEnvironmentVariable(kRecordingProgram).split(QLatin1Char('\n'));
    if (setup.size() != 5)
        GTEST_SKIP() << "the recording program of the killed-program case";
    ::setenv("OSTREL_TEST_WORKER_DEVICES", "fake", 1);
    test::FakeServerNeighbours neighbours{QUrl(setup[0])};
    neighbours.auth->token = setup[1];
    const auto authority = QSslCertificate::fromPath(setup[4]);
    auto jobs = std::make_shared<JobStore>(setup[3]);
    RecordingSession::Environment recording;
    recording.makeTranscriber = live::liveTranscriberFactory(
        [=] { return standInEnvironment(setup[0], setup[2], jobs, authority); });
    recording.accountDisplayName = [] { return std::optional<QString>(QStringLiteral("Ada")); };
    auto backend = makeCaptureBackend(jobs, recording, [] { return std::make_shared<transcript::LiveTranscriptState>(); });
    app::CaptureNeighbours n;
    n.requestConsent = [](bool, std::function<void()> start) {
        start();
        return false;
    };
    n.requestMicrophone = []() -> QCoro::Task<bool> { co_return true; };
    n.microphoneGranted = [] { return true; };
    n.isSignedIn = [] { return true; };
    n.accountEmail = [email = setup[2]] { return std::optional<QString>(email); };
    n.serverURL = [url = setup[0]] { return url; };
    app::WindowRequests requests;
    app::AppState state(backend, n, std::make_shared<app::ServerMeetingService>(), nullptr, requests);

    state.requestCaptureStart(std::nullopt, true, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return state.phase().kind == app::AppPhase::Case::recording; }, 30000));
    const auto *session = dynamic_cast<const RecordingSession *>(state.session().get());
    ASSERT_TRUE(session && session->recorder());
    std::printf("recording %s %d\n", qPrintable(session->job.id), int(session->recorder()->processID()));
    std::fflush(stdout);
    runEventsFor(180000);
    FAIL() << "the recording program was not killed";
}

TEST_F(KilledCapture, AKilledProgramsCaptureIsRecoveredOnTheNextStartAndItsMeetingHasTheAudio)
{
    // The stand-in confirms what its relay heard when an utterance ends, and the fake devices'
    // tone never pauses: it ends one every 3 s (30 s by default).
    ASSERT_EQ(bed.service.request("POST", QStringLiteral("/__test__/relay/longest-utterance"), R"({"ms":3000})").status, 202);
    test::TempFolder folder;
    const QString recordings = folder.file(QStringLiteral("recordings"));
    QProcessEnvironment environment = test::childTestEnvironment();
    // The program is killed, so it removes nothing it made: its temporary folders go in this
    // test's own, which goes when the test ends.
    const QString programTemp = folder.file(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(programTemp));
    environment.insert(QStringLiteral("TMPDIR"), programTemp);
    environment.insert(QString::fromLatin1(kRecordingProgram),
                       QStringList{service, bed.account.accessToken, bed.account.email, recordings, certificates.authorityFile}
                           .join(QLatin1Char('\n')));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group, which its worker joins: both are killed at once, as a crash would.
    program.setChildProcessModifier([] { ::setpgid(0, 0); });
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=KilledCaptureProgram.RecordsUntilKilled")});
    ASSERT_TRUE(program.waitForStarted(10000));
    // Whatever fails below, the program and its worker do not outlive the test.
    const std::unique_ptr<QProcess, void (*)(QProcess *)> killer(&program, [](QProcess *p) {
        if (p->state() != QProcess::NotRunning) {
            ::kill(-pid_t(p->processId()), SIGKILL);
            p->waitForFinished(5000);
        }
    });
    QByteArray output;
    const bool recording = waitUntil(
        [&] {
            output += program.readAllStandardOutput();
            return output.contains("\nrecording ") || program.state() == QProcess::NotRunning;
        },
        60000);
    const QList<QByteArray> line = output.mid(output.indexOf("\nrecording ") + 1).split('\n').value(0).split(' ');
    if (!recording || line.size() != 3)
        FAIL() << "the recording program did not record:\n" << (output + program.readAll()).toStdString();
    const QString jobID = QString::fromLatin1(line[1]);
    const pid_t worker = pid_t(line[2].toInt());
    JobStore store(recordings);
    const auto recorded = store.load(jobID);
    ASSERT_TRUE(recorded && recorded->serverMeetingID);
    const QString meetingID = *recorded->serverMeetingID;
    // Two seconds of sound on the service before the crash.
    std::array<qint64, 2> before{};
    const bool streamed = waitUntil(
        [&] {
            before = heard(meetingID);
            return before[0] >= 32000;
        },
        90000);
    if (!streamed)
        FAIL() << "heard " << before[0] << " samples:\n" << (output + program.readAll()).toStdString();

    ASSERT_EQ(::kill(-pid_t(program.processId()), SIGKILL), 0);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(waitUntil([&] { return processEnded(worker); }, 5000)) << "the worker outlived the kill";
    const auto heardAtTheKill = heard(meetingID);

    // The next start: the capture on disk is one to recover, the meeting on the service is asked
    // about again, and it holds the audio the relay heard before the crash.
    const auto toRecover = store.recoveryJobs(std::nullopt);
    ASSERT_EQ(toRecover.size(), 1u);
    const app::Job &job = toRecover.front();
    EXPECT_EQ(job.id, jobID);
    EXPECT_FALSE(job.endedAt);
    EXPECT_FALSE(job.outcome);
    EXPECT_TRUE(job.liveCaptureID && job.liveSessionID);
    app::CaptureBackend backend;
    backend.jobs = std::make_shared<JobStore>(recordings);
    app::CaptureNeighbours n;
    const Date started = Date::now();
    Date clock = started;
    n.now = [&] { return clock; };
    // Each poll passes on the fake clock and briefly in real time, so the stand-in's waits pass too.
    n.sleep = [&](double seconds) -> QCoro::Task<> {
        clock = clock.addingSeconds(seconds);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20);
        co_await timer;
    };
    // The dead session counts as cut after half a second without new audio; processing then takes as long.
    ASSERT_EQ(bed.service.request("PUT", QStringLiteral("/__test__/meetings/processing"),
                                  R"({"processing_delay_ms":500,"live_cut_ms":500})").status,
              204);
    app::WindowRequests requests;
    app::AppState nextStart(backend, n, std::make_shared<app::ServerMeetingService>(), nullptr, requests);
    // The stand-in's request log is bounded and the waits above filled it with live reads.
    const auto askedAboutTheMeeting = [&] {
        const QJsonArray requests = bed.service.receivedRequests();
        return std::any_of(requests.begin(), requests.end(), [&](const QJsonValue &r) {
            return r[QStringLiteral("method")] == QStringLiteral("GET") &&
                   r[QStringLiteral("target")] == QStringLiteral("/api/meetings/") + meetingID;
        });
    };
    EXPECT_FALSE(askedAboutTheMeeting());
    nextStart.reprocessJob(jobID);
    EXPECT_EQ(nextStart.phase().kind, app::AppPhase::Case::processing);
    ASSERT_TRUE(nextStart.lastJob());
    EXPECT_EQ(nextStart.lastJob()->id, jobID);
    EXPECT_TRUE(waitUntil(askedAboutTheMeeting, 15000));
    // The service processes what its relay heard and the meeting completes, well before the deadline.
    EXPECT_TRUE(waitUntil([&] { return nextStart.phase().kind != app::AppPhase::Case::processing; }, 30000));
    EXPECT_EQ(nextStart.phase().kind, app::AppPhase::Case::done);
    EXPECT_LT(clock.secondsSince(started), app::AppState::kProcessingDeadline / 2);
    const auto finished = backend.jobs->load(jobID);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->outcome, app::CaptureOutcome::complete);
    nextStart.dismissMeetingStatus();

    const auto ends = heard(meetingID);
    EXPECT_GE(ends[0], std::max<qint64>(heardAtTheKill[0], 32000));
    EXPECT_GE(ends[1], std::max<qint64>(heardAtTheKill[1], 32000));
    std::printf("heard before the kill: microphone %lld, system %lld samples\n", static_cast<long long>(ends[0]),
                static_cast<long long>(ends[1]));
}

} // namespace
} // namespace ostrel::capture
