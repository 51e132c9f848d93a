#include "Ostrel/Live/LiveCaptureTranscriber.h"
#include "Ostrel/Live/LiveMeetingTranscriber.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "OstrelKit/Base/Coro.h"
#include "tests/support/FakeLiveRing.h"
#include "tests/support/ServerTestBed.h"
#include "tests/support/TestCertificates.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <set>

#include <csignal>

using namespace ostrel;
using namespace std::chrono_literals;

namespace {

// Speech made by espeak-ng at 16 kHz, with `silenceAfter` seconds of quiet behind it.
std::vector<std::int16_t> spoken(const QString &sentence, double silenceAfter)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    const QString raw = dir.filePath(QStringLiteral("speech.raw"));
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("130"),
                                               QStringLiteral("-w"), wav, sentence});
    EXPECT_TRUE(espeak.waitForFinished(30000) && espeak.exitCode() == 0);
    QProcess sox;
    sox.start(QStringLiteral("sox"), {wav, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"),
                                      QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"), QStringLiteral("signed-integer"),
                                      raw, QStringLiteral("pad"), QStringLiteral("0.5"), QString::number(silenceAfter)});
    EXPECT_TRUE(sox.waitForFinished(30000) && sox.exitCode() == 0);
    QFile file(raw);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::vector<std::int16_t> samples(std::size_t(bytes.size() / 2));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

QString transcriptText(const transcript::LiveTranscriptState &state)
{
    QStringList words;
    for (const auto &word : state.words())
        words << word.text.toLower();
    return words.join(QLatin1Char(' '));
}

int wordsHeard(const QString &text, const QStringList &expected)
{
    const QStringList heard = text.split(QLatin1Char(' '));
    return int(std::count_if(expected.begin(), expected.end(), [&](const QString &w) { return heard.contains(w); }));
}

// Two words over the same stretch of one channel would be speech heard twice.
void expectNoSpeechHeardTwice(const transcript::LiveTranscriptState &state)
{
    std::set<QString> ids;
    std::vector<std::pair<std::int64_t, std::int64_t>> places;
    for (const auto &word : state.words()) {
        EXPECT_TRUE(ids.insert(word.id.uuidString()).second);
        for (const auto &[first, end] : places)
            EXPECT_FALSE(word.firstSample < end && first < word.endSample) << "overlap at " << word.firstSample << " "
                                                                           << word.text.toStdString();
        places.emplace_back(word.firstSample, word.endSample);
    }
}

class LiveSessionFixture : public ::testing::Test {
protected:
    QTemporaryDir certificateFolder;
    test::TestCertificates certificates = test::TestCertificates::make(certificateFolder.path());
    test::ServerTestBed bed{certificates.relayArguments()};
    std::shared_ptr<test::FakeLiveRing> ring = std::make_shared<test::FakeLiveRing>();
    transcript::LiveTranscriptState state;
    std::vector<QString> reports;
    std::vector<std::exception_ptr> reportedErrors;
    int stopRequests = 0;
    std::vector<app::Job> saved;

    app::Job job()
    {
        app::Job j;
        j.id = QStringLiteral("job-live-1");
        j.startedAt = Date::now();
        j.title = QStringLiteral("Budget review");
        j.audioAccountIdentity = bed.account.email.toLower();
        j.audioServerIdentity = bed.service.baseUrl().toString();
        return j;
    }

    live::LiveEnvironment environment()
    {
        live::LiveEnvironment env;
        env.accountEmail = [this] { return std::optional(bed.account.email); };
        env.serverURLString = [this] { return bed.service.baseUrl().toString(); };
        env.saveJob = [this](const app::Job &j) { saved.push_back(j); };
        env.report = [this](const char *operation, std::exception_ptr error, std::optional<QString>) {
            reports.push_back(QString::fromLatin1(operation));
            reportedErrors.push_back(error);
        };
        env.extraCertificates = certificates.authority;
        return env;
    }

    void catchUpAfterADrop(bool earlyCoverage);
    void loseAnEpochGrant(live::LiveMeetingTranscriber &live);

    std::vector<std::weak_ptr<live::LiveMeetingTranscriber>> made;

    std::shared_ptr<live::LiveMeetingTranscriber> transcriber()
    {
        auto one = std::make_shared<live::LiveMeetingTranscriber>(job(), &state, [this] { ++stopRequests; }, ring, environment());
        made.push_back(one);
        return one;
    }

    // A transcriber's last tasks end on the event loop after it is cancelled or finished; they
    // run here, before the service and the ring go, rather than stay asleep past the test.
    void TearDown() override
    {
        const auto allGone = [this] {
            return std::all_of(made.begin(), made.end(), [](const auto &w) { return w.expired(); });
        };
        EXPECT_TRUE(QTest::qWaitFor(allGone, 20000)) << "a transcriber outlived its test";
    }
};

const QStringList kContentWords{QStringLiteral("please"), QStringLiteral("send"), QStringLiteral("report"), QStringLiteral("team"),
                                QStringLiteral("meeting"), QStringLiteral("friday"), QStringLiteral("afternoon")};
const QString kSentence = QStringLiteral("Please send the report to the team before the meeting on Friday afternoon.");

// The path of a recording in the program: the capture's ring and speaker queue behind the
// recording's interface, the transcript in a shared model.
TEST_F(LiveSessionFixture, SpokenWordsFromACapturesRingReachTheLiveTranscriptOverTheRelay)
{
    auto transcript = std::make_shared<transcript::LiveTranscriptState>();
    const auto factory = live::liveTranscriberFactory([this] { return environment(); });
    const std::shared_ptr<capture::LiveTranscriber> live = factory(job(), transcript, [this] { ++stopRequests; });
    const app::Job started = runTask(live->start());
    ASSERT_TRUE(started.serverMeetingID.has_value());
    ASSERT_TRUE(started.liveCaptureID.has_value());
    EXPECT_EQ(transcript->meetingID(), started.serverMeetingID);
    EXPECT_EQ(transcript->status(), transcript::LiveTranscriptStatus::connecting);

    const double now = live::LiveMeetingTranscriber::uptime();
    for (const auto &frame : test::FakeLiveRing::monoFrames(spoken(kSentence, 1.5), 0, now))
        live->ring()->append(frame, now);
    audio::SpeakerAttributionFile evidence;
    evidence.segments.push_back({0.5, 2.5, "accessibility", "meet", "p-1", "Dana Whit", false});
    ASSERT_TRUE(live->speakers()->enqueue(evidence));
    runTask(live->beginStreaming());
    EXPECT_EQ(transcript->status(), transcript::LiveTranscriptStatus::live);
    EXPECT_TRUE(runTask(live->finish()));

    EXPECT_EQ(transcript->status(), transcript::LiveTranscriptStatus::complete);
    const QString text = transcriptText(*transcript);
    EXPECT_GE(wordsHeard(text, kContentWords), 3) << text.toStdString();
    // The evidence left the capture's queue and the service took it.
    EXPECT_EQ(live->speakers()->segmentCount(), 0U);
    const auto &client = static_cast<live::LiveCaptureTranscriber &>(*live).client();
    EXPECT_FALSE(client->speakers().hasPending());
    EXPECT_TRUE(client->pendingGaps().empty());
    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
    EXPECT_EQ(stopRequests, 0);
    EXPECT_EQ(saved.back().liveCaptureID, started.liveCaptureID);
}

// A capture whose last stretch was dropped (a lost report at its end): the ring counts samples
// no frame carries, and the stream must still close and have its last utterance heard.
TEST_F(LiveSessionFixture, ACaptureEndingInADroppedStretchStillClosesItsStreamAndHearsTheLastWords)
{
    auto transcript = std::make_shared<transcript::LiveTranscriptState>();
    const auto factory = live::liveTranscriberFactory([this] { return environment(); });
    const std::shared_ptr<capture::LiveTranscriber> live = factory(job(), transcript, [] {});
    runTask(live->start());
    const double now = live::LiveMeetingTranscriber::uptime();
    // Too little quiet after the sentence to end the utterance: only closing the stream does.
    for (const auto &frame : test::FakeLiveRing::monoFrames(spoken(kSentence, 0.2), 0, now))
        live->ring()->append(frame, now);
    const std::int64_t end = live->ring()->nextSample();
    live->ring()->skip(end, end + 331, now);
    runTask(live->beginStreaming());
    EXPECT_TRUE(runTask(live->finish()));

    EXPECT_EQ(transcript->status(), transcript::LiveTranscriptStatus::complete);
    const QString text = transcriptText(*transcript);
    EXPECT_GE(wordsHeard(text, kContentWords), 3) << text.toStdString();
}

// Waits until the transcript holds words or `cap` seconds pass: a crowded machine recognises slowly.
static void awaitWords(const transcript::LiveTranscriptState &state, double cap = 120)
{
    const double deadline = live::LiveMeetingTranscriber::uptime() + cap;
    while (state.words().empty() && live::LiveMeetingTranscriber::uptime() < deadline)
        runTask([]() -> QCoro::Task<> { co_await QCoro::sleepFor(50ms); }());
}

// Recognition that falls behind for longer than the client waits for an acknowledgement (a
// model loading, an utterance decoded on a busy machine) must not look like a dead relay.
TEST_F(LiveSessionFixture, ARelayWhoseRecognitionFallsBehindKeepsTheStreamWithoutReconnecting)
{
    auto live = transcriber();
    runTask(live->start());
    ASSERT_EQ(bed.service.request("POST", QStringLiteral("/__test__/relay/stall"), R"({"ms":2500})").status, 202);
    // All of it within the ten seconds the relay takes in before it has heard them, so however
    // slowly a loaded machine recognises, every frame is acknowledged as it arrives; the quiet
    // after the sentence ends the utterance.
    const auto speech = spoken(kSentence, 2.0);
    ASSERT_LT(speech.size(), std::size_t(10 * 16000));
    ring->appendMono(speech, live::LiveMeetingTranscriber::uptime());
    runTask(live->beginStreaming());
    // Until the first words come back the stream must stay the one it began with (closing may
    // still time out on a crowded machine, which is another matter).
    awaitWords(state);
    ASSERT_FALSE(state.words().empty());
    EXPECT_EQ(live->epochsOpened(), 1);
    EXPECT_TRUE(runTask(live->finish()));

    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
    EXPECT_EQ(state.status(), transcript::LiveTranscriptStatus::complete);
    EXPECT_TRUE(live->pendingGaps().empty());
    expectNoSpeechHeardTwice(state);
    const QString text = transcriptText(state);
    EXPECT_GE(wordsHeard(text, kContentWords), 3) << text.toStdString();
}

// A snapshot refresh slower than the acknowledgement wait holds up the receive loop while the
// relay's receipts queue behind it: the relay is alive, and the stream must stay.
TEST_F(LiveSessionFixture, ASlowSnapshotRefreshDoesNotMakeTheRelayLookDead)
{
    auto live = transcriber();
    runTask(live->start());
    ASSERT_EQ(bed.service.request("POST", QStringLiteral("/__test__/live/slow-snapshots"), R"({"ms":3000,"count":12})").status, 202);
    ring->appendMono(spoken(kSentence, 2.0), live::LiveMeetingTranscriber::uptime());
    runTask(live->beginStreaming());
    awaitWords(state);
    ASSERT_FALSE(state.words().empty());
    EXPECT_EQ(live->epochsOpened(), 1);
    EXPECT_TRUE(runTask(live->finish()));
    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
    EXPECT_EQ(state.status(), transcript::LiveTranscriptStatus::complete);
}

// A starved machine: the relay's answer to closing the stream comes after the client stopped
// waiting for it, so the stream is opened again and closed once more. What the person sees at the
// end must hold the speech once, with no gap and no word lost to the second stream.
TEST_F(LiveSessionFixture, AClosingAnsweredAfterItsWaitReopensAndKeepsEveryWordOnce)
{
    auto live = transcriber();
    runTask(live->start());
    // Little quiet after the sentence: its utterance ends only when the stream closes, so the words
    // come from the answer the client no longer waits for.
    const auto speech = spoken(kSentence, 0.3);
    ASSERT_LT(speech.size(), std::size_t(10 * 16000));
    ring->appendMono(speech, live::LiveMeetingTranscriber::uptime());
    // Held well past the time the frames take to send plus the wait after closing.
    ASSERT_EQ(bed.service.request("POST", QStringLiteral("/__test__/relay/stall"), R"({"ms":12000})").status, 202);
    runTask(live->beginStreaming());
    EXPECT_TRUE(runTask(live->finish()));

    EXPECT_GE(live->epochsOpened(), 2);
    EXPECT_EQ(state.status(), transcript::LiveTranscriptStatus::complete);
    EXPECT_TRUE(live->pendingGaps().empty());
    EXPECT_TRUE(state.gaps().empty()) << state.gaps().front().reason.toStdString();
    EXPECT_TRUE(state.interims().empty());
    expectNoSpeechHeardTwice(state);
    const QString text = transcriptText(state);
    EXPECT_GE(wordsHeard(text, kContentWords), 3) << text.toStdString();
}

// An epoch request the service answers only after the client gave up on it, as when the service
// stalls: the service grants the epoch, the client keeps the generation before it.
void LiveSessionFixture::loseAnEpochGrant(live::LiveMeetingTranscriber &live)
{
    const QString epochs = QStringLiteral("/api/meetings/") + *live.job().serverMeetingID + QStringLiteral("/live/epochs");
    bed.service.injectFault("POST", epochs, QJsonObject{{QStringLiteral("delay_ms"), 1500}});
    ServerClient::setTimeoutCeiling(1s);
    EXPECT_ANY_THROW(runTask(live.openEpoch(0, {0, 0})));
    ServerClient::setTimeoutCeiling(std::nullopt);
    // Past the delay: the service has granted it by now.
    runTask([]() -> QCoro::Task<> { co_await QCoro::sleepFor(1500ms); }());
}

// Refused as stale, a request makes the client read the session again and take the service's
// generation, but only one ahead of its own.
struct StaleRefusal {
    const char *name;
    bool grantLost;        // the service moved a generation ahead before the refusal
    const char *refused;   // the request refused: "epochs" (by the service itself), "control", "speakers"
};

class StaleGenerationFixture : public LiveSessionFixture, public ::testing::WithParamInterface<StaleRefusal> {};

TEST_P(StaleGenerationFixture, ARefusalAsStaleTakesTheServicesGenerationOnlyWhenItIsAhead)
{
    const StaleRefusal row = GetParam();
    auto live = transcriber();
    runTask(live->start());
    const std::uint32_t first = live->generation();
    if (row.grantLost) {
        loseAnEpochGrant(*live);
        EXPECT_EQ(live->generation(), first);
    }
    const QString refused = QString::fromLatin1(row.refused);
    const QString base = QStringLiteral("/api/meetings/") + *live->job().serverMeetingID + QStringLiteral("/live/");
    // The stand-in checks the generation of epochs only; a service that checks the others refuses them so.
    if (refused != QLatin1String("epochs"))
        bed.service.injectFault("POST", base + refused,
                                QJsonObject{{QStringLiteral("status"), 409},
                                            {QStringLiteral("body"), QJsonObject{{QStringLiteral("detail"), QStringLiteral("stale_generation")}}}});
    if (refused == QLatin1String("epochs")) {
        EXPECT_ANY_THROW(runTask(live->openEpoch(0, {0, 0})));
    } else if (refused == QLatin1String("control")) {
        EXPECT_ANY_THROW(runTask(live->sendControl(QStringLiteral("live"))));
    } else {
        audio::SpeakerAttributionFile evidence;
        evidence.segments.push_back({0.5, 2.5, "accessibility", "meet", "p-1", "Dana Whit", false});
        EXPECT_TRUE(live->speakers().enqueue(evidence.version, evidence.segments, {}));
        EXPECT_FALSE(runTask(live->postSpeakers()));
    }
    const std::uint32_t expected = row.grantLost ? first + 1 : first;
    EXPECT_EQ(live->generation(), expected);
    // The next epoch asks with that generation and is granted.
    EXPECT_NO_THROW(runTask(live->openEpoch(0, {0, 0})));
    EXPECT_EQ(live->generation(), expected + 1);
    runTask(live->cancel(false));
}

INSTANTIATE_TEST_SUITE_P(Refusals, StaleGenerationFixture,
                         ::testing::Values(StaleRefusal{"LostGrantThenEpoch", true, "epochs"},
                                           StaleRefusal{"LostGrantThenControl", true, "control"},
                                           StaleRefusal{"LostGrantThenSpeakers", true, "speakers"},
                                           StaleRefusal{"InStepControl", false, "control"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The walk's fault: after a lost grant the send pump's reconnections were refused for the rest of
// the recording. The stream must come back and the speech held meanwhile must be heard.
TEST_F(LiveSessionFixture, AStreamWhoseEpochGrantWasLostComesBackAndHearsTheHeldSpeech)
{
    auto live = transcriber();
    runTask(live->start());
    const std::uint32_t firstGeneration = live->generation();
    loseAnEpochGrant(*live);
    ring->appendMono(spoken(kSentence, 1.5), live::LiveMeetingTranscriber::uptime());
    runTask(live->beginStreaming());
    awaitWords(state, 60);
    const bool heard = !state.words().empty();
    if (!heard)
        runTask(live->cancel(false));
    ASSERT_TRUE(heard) << "status " << int(state.status());
    EXPECT_TRUE(runTask(live->finish()));

    // One generation for the lost grant, one for the epoch that streams again.
    EXPECT_GE(live->generation(), firstGeneration + 2);
    EXPECT_EQ(state.status(), transcript::LiveTranscriptStatus::complete);
    expectNoSpeechHeardTwice(state);
    EXPECT_GE(wordsHeard(transcriptText(state), kContentWords), 3) << transcriptText(state).toStdString();
}

// Turns are told apart by where they start; two turns over the same stretch would show one
// utterance twice, whatever their words.
void expectNoTurnsOverlap(const transcript::LiveTranscriptState &state)
{
    const auto &turns = state.paragraphs();
    for (std::size_t i = 0; i < turns.size(); ++i)
        for (std::size_t j = i + 1; j < turns.size(); ++j)
            EXPECT_FALSE(turns[i].firstSample < turns[j].endSample && turns[j].firstSample < turns[i].endSample)
                << "turns " << turns[i].firstSample << "-" << turns[i].endSample << " \"" << turns[i].text.toStdString()
                << "\" and " << turns[j].firstSample << "-" << turns[j].endSample << " \"" << turns[j].text.toStdString() << "\"";
}

// Stops the stand-in (service and relay) as a frozen host would, and lets it go on however the test ends.
struct FrozenService {
    qint64 pid;
    explicit FrozenService(qint64 id) : pid(id) { ::kill(pid_t(pid), SIGSTOP); }
    ~FrozenService() { ::kill(pid_t(pid), SIGCONT); }
};

// Speech captured in real time while the whole service stops for 22 s, longer
// than an epoch request waits. The grant of the epoch asked meanwhile arrives after the client
// gave up on it; the stream comes back at the live edge and the stalled stretch is caught up.
// Each stretch of speech must be heard once: no two words and no two turns over the same samples.
TEST_F(LiveSessionFixture, SpeechCapturedWhileTheServiceStalledIsHeardOnceAfterItComesBack)
{
    auto live = transcriber();
    runTask(live->start());
    std::vector<std::int16_t> speech;
    for (const QString &sentence :
         {kSentence, QStringLiteral("The second item is the budget for the new office in spring."),
          QStringLiteral("We will hire two engineers and one designer next quarter."),
          QStringLiteral("Please review the travel plan and the hotel costs by Monday."),
          QStringLiteral("The customer asked for a demo of the new calendar next week."),
          QStringLiteral("Let us close the meeting and meet again on Thursday morning.")}) {
        const auto part = spoken(sentence, 2.0);
        speech.insert(speech.end(), part.begin(), part.end());
    }
    const auto quiet = std::vector<std::int16_t>(16000 * 4, 0);
    speech.insert(speech.end(), quiet.begin(), quiet.end());
    // Fed as a microphone would: a tenth of a second at a time, as the clock passes.
    const double began = live::LiveMeetingTranscriber::uptime();
    std::size_t fed = 0;
    const auto feedUntil = [&](double seconds) {
        while (live::LiveMeetingTranscriber::uptime() - began < seconds && fed < speech.size()) {
            const double now = live::LiveMeetingTranscriber::uptime();
            const std::size_t due = std::min(speech.size(), std::size_t((now - began) * 16000.0) / 1600 * 1600);
            if (due > fed) {
                ring->appendMono(std::vector<std::int16_t>(speech.begin() + std::ptrdiff_t(fed), speech.begin() + std::ptrdiff_t(due)), now);
                fed = due;
            }
            runTask([]() -> QCoro::Task<> { co_await QCoro::sleepFor(50ms); }());
        }
    };
    runTask(live->beginStreaming());
    feedUntil(8.0);
    {
        FrozenService frozen(bed.service.processId());
        feedUntil(30.0);
    }
    feedUntil(double(speech.size()) / 16000.0);
    EXPECT_TRUE(runTask(live->finish()));

    EXPECT_GE(live->epochsOpened(), 2);
    EXPECT_EQ(state.status(), transcript::LiveTranscriptStatus::complete);
    expectNoSpeechHeardTwice(state);
    expectNoTurnsOverlap(state);
    // Words from before, during and after the stall.
    const QString text = transcriptText(state);
    EXPECT_GE(wordsHeard(text, kContentWords), 2) << text.toStdString();
    EXPECT_GE(wordsHeard(text, {QStringLiteral("budget"), QStringLiteral("office"), QStringLiteral("spring"), QStringLiteral("hire"),
                                QStringLiteral("engineers"), QStringLiteral("designer"), QStringLiteral("quarter"), QStringLiteral("travel"),
                                QStringLiteral("hotel"), QStringLiteral("monday"), QStringLiteral("customer"), QStringLiteral("demo")}),
              2)
        << text.toStdString();
    EXPECT_GE(wordsHeard(text, {QStringLiteral("close"), QStringLiteral("thursday"), QStringLiteral("morning")}), 1)
        << text.toStdString();
}

TEST_F(LiveSessionFixture, ADroppedRelayIsRejoinedWithANewEpochAndNoWordIsHeardTwice)
{
    auto live = transcriber();
    runTask(live->start());
    const std::uint32_t firstGeneration = live->generation();
    // Less than ten seconds held: the new epoch resends the unconfirmed audio, and the relay
    // must not hear again what it heard before the drop.
    ring->appendMono(spoken(kSentence, 1.5), live::LiveMeetingTranscriber::uptime());
    runTask(live->beginStreaming());
    runTask([]() -> QCoro::Task<> { co_await QCoro::sleepFor(1500ms); }());
    EXPECT_EQ(bed.service.request("POST", QStringLiteral("/__test__/relay/drop")).status, 202);
    EXPECT_TRUE(runTask(live->finish()));

    EXPECT_GE(live->epochsOpened(), 2);
    EXPECT_GE(live->generation(), firstGeneration + 1);
    EXPECT_EQ(state.status(), transcript::LiveTranscriptStatus::complete);
    expectNoSpeechHeardTwice(state);
    const QString text = transcriptText(state);
    // Recognition of a stream cut and resumed is rougher; the speech must still arrive.
    EXPECT_GE(wordsHeard(text, kContentWords), 1) << text.toStdString();
    EXPECT_TRUE(live->pendingGaps().empty());
}

// Over ten seconds held when the relay drops: the new epoch starts at the live edge and the
// held audio goes up through catch-up uploads, all of it before the session completes. With
// `earlyCoverage`, the live stream's coverage lets the oldest held frame go while the catch-up
// waits for its grant.
void LiveSessionFixture::catchUpAfterADrop(bool earlyCoverage)
{
    auto live = transcriber();
    runTask(live->start());
    if (earlyCoverage)
        ring->confirmOldestOnCatchupRead();
    const QString twoSentences = kSentence + QStringLiteral(" The second item is the budget for the new office in spring.");
    ring->appendMono(spoken(twoSentences, 4.0), live::LiveMeetingTranscriber::uptime());
    ASSERT_GE(ring->nextSample(), 10 * 16000 + 16000);
    runTask(live->beginStreaming());
    EXPECT_EQ(bed.service.request("POST", QStringLiteral("/__test__/relay/drop")).status, 202);
    EXPECT_TRUE(runTask(live->finish()));

    if (earlyCoverage) {
        EXPECT_TRUE(ring->confirmedOldestOnCatchupRead());
    }
    EXPECT_GE(live->epochsOpened(), 2);
    EXPECT_EQ(state.status(), transcript::LiveTranscriptStatus::complete);
    EXPECT_TRUE(live->pendingGaps().empty());
    EXPECT_TRUE(state.gaps().empty()) << state.gaps().front().reason.toStdString();
    // The drop itself is reported; no catch-up upload failed.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), QStringLiteral("liveUpload")), 0);
    expectNoSpeechHeardTwice(state);
    const QString text = transcriptText(state);
    EXPECT_GE(wordsHeard(text, kContentWords + QStringList{QStringLiteral("budget"), QStringLiteral("office"), QStringLiteral("spring")}), 2)
        << text.toStdString();
}

TEST_F(LiveSessionFixture, TenSecondsHeldAtADropAreCaughtUpBesideTheLiveEdge)
{
    catchUpAfterADrop(false);
}

TEST_F(LiveSessionFixture, ACatchupWhoseFirstFramesWereHeardMeanwhileSendsTheRest)
{
    catchUpAfterADrop(true);
}

// A ring that fails partway through a catch-up upload ends it with the ring's own error, reported
// as a failed upload with the interrupted warning, not as audio that expired.
TEST_F(LiveSessionFixture, ARingFailingPartwayThroughACatchupIsReportedAsItsOwnError)
{
    auto live = transcriber();
    runTask(live->start());
    // Captured long enough ago that what the failed upload leaves behind expires within seconds,
    // so the session's end need not wait the ring's two minutes for it.
    ring->appendMono(spoken(kSentence + QStringLiteral(" The second item is the budget for the new office in spring."), 4.0),
                     live::LiveMeetingTranscriber::uptime() - 108);
    ASSERT_GE(ring->nextSample(), 10 * 16000 + 16000);
    ring->failCatchupReadsFrom(3 * 16000);
    runTask(live->beginStreaming());
    EXPECT_EQ(bed.service.request("POST", QStringLiteral("/__test__/relay/drop")).status, 202);
    runTask(live->finish());

    const auto upload = std::find(reports.begin(), reports.end(), QStringLiteral("liveUpload"));
    ASSERT_NE(upload, reports.end()) << reports.size() << " reports";
    const std::exception_ptr error = reportedErrors[std::size_t(upload - reports.begin())];
    try {
        std::rethrow_exception(error);
    } catch (const audio::LiveAudioError &e) {
        EXPECT_EQ(e.kind, audio::LiveAudioErrorKind::invalidFrame);
    } catch (const live::LiveMeetingError &e) {
        ADD_FAILURE() << "reported as the live session's " << int(e.kind) << ", not the ring's error";
    } catch (...) {
        ADD_FAILURE() << "reported as another error";
    }
    EXPECT_EQ(state.warning(), std::optional(live::LiveMeetingError::description(live::LiveMeetingErrorKind::interrupted)));
}

// How many catch-up epochs the service granted, read from its database.
int catchupEpochs(const QString &dataFolder)
{
    const QString name = QUuid::createUuid().toString();
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(dataFolder).filePath(QStringLiteral("service.sqlite")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM live_epochs WHERE role = 'catchup'")) && query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

// A relay behind for two minutes leaves the ring holding audio at the end of its lifetime, and a
// catch-up of it starts at frames that age out one after another. Asking again after each one
// made a catch-up epoch, a new connection and an upload every time the oldest frame expired, for
// as long as the relay stayed behind. One expired upload ends the run, reported and shown.
TEST_F(LiveSessionFixture, ACatchupWhoseAudioAgesOutEndsInsteadOfChasingTheOldestFrame)
{
    auto live = transcriber();
    runTask(live->start());
    // Four seconds captured almost two minutes ago, a frame expiring every tenth of a second from
    // one second on, then eight fresh seconds: over ten seconds held, so the drop resumes at the
    // live edge and catches up from the old frames.
    const double now = live::LiveMeetingTranscriber::uptime();
    const auto old = spoken(kSentence, 0.0);
    for (std::size_t frame = 0; frame * 1600 < std::min<std::size_t>(old.size(), 4 * 16000); ++frame) {
        const auto from = old.begin() + std::ptrdiff_t(frame * 1600);
        const auto to = old.begin() + std::ptrdiff_t(std::min(old.size(), (frame + 1) * 1600));
        ring->appendMono(std::vector<std::int16_t>(from, to), now - 119.0 + 0.1 * double(frame));
    }
    ring->appendMono(std::vector<std::int16_t>(8 * 16000, 0), now);
    ASSERT_GE(ring->nextSample(), 10 * 16000 + 16000);
    runTask(live->beginStreaming());
    EXPECT_EQ(bed.service.request("POST", QStringLiteral("/__test__/relay/drop")).status, 202);
    // The old frames are gone after five seconds; what was asked meanwhile is what counts.
    const double until = live::LiveMeetingTranscriber::uptime() + 7.0;
    while (live::LiveMeetingTranscriber::uptime() < until)
        runTask([]() -> QCoro::Task<> { co_await QCoro::sleepFor(100ms); }());

    EXPECT_GE(live->epochsOpened(), 2);
    EXPECT_LE(catchupEpochs(bed.service.dataFolder()), 2);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), QStringLiteral("liveUpload")), 1);
    EXPECT_FALSE(state.warning().value_or(QString()).isEmpty());
    runTask(live->cancel(false));
}

} // namespace

namespace {

// A stream that drops and never comes back: once the relay's resume window has passed, the
// session gives its speech decoders back. Within the window they wait for it (the dropped-relay
// test above resumes within it).
TEST_F(LiveSessionFixture, AStreamThatNeverResumesGivesItsDecodersBackAfterTheResumeWindow)
{
    ASSERT_EQ(bed.service.request("POST", QStringLiteral("/__test__/relay/resume-window"), R"({"ms":300})").status, 202);
    const auto inUse = [this] {
        const test::ControlReply reply = bed.service.request("GET", QStringLiteral("/__test__/relay/decoders"));
        EXPECT_EQ(reply.status, 200);
        return QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("in_use")).toInt(-1);
    };
    // Waits, spinning the client's event loop, until the count is as wanted or 20 seconds passed.
    const auto waitFor = [&](auto wanted) {
        for (int i = 0; i < 200 && !wanted(inUse()); ++i)
            runTask([]() -> QCoro::Task<> { co_await QCoro::sleepFor(100ms); }());
        return inUse();
    };
    ASSERT_EQ(inUse(), 0);
    auto live = transcriber();
    runTask(live->start());
    ring->appendMono(spoken(kSentence, 1.5), live::LiveMeetingTranscriber::uptime());
    runTask(live->beginStreaming());
    ASSERT_GE(waitFor([](int n) { return n > 0; }), 1) << "the relay heard the speech";
    // The socket goes without the stream's close message, and no epoch follows.
    runTask(live->cancel(false));
    EXPECT_EQ(waitFor([](int n) { return n == 0; }), 0);
}

} // namespace
