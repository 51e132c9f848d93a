/*
 * Runs AudioWorkerService inside the test process, on fake capture devices. Commands go straight
 * to the service, while its replies, reports and audio are read back from a pipe, as a client
 * would see them. Ending the worker only counts a call here, so a test can tell whether a command
 * would have ended the process. The periodic work happens when a test calls tick, and that makes
 * the number of reports predictable.
 */
#include "FakeCapture.h"
#include "PipeCollector.h"

#include "audio/OstrelAudio/AudioWorkerService.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>

namespace ostrel::audio {
namespace {

// The order of the members matters. The service uses the output and the exit counter, and the
// output uses the pipe, so each is built before its user and destroyed after it.
struct ServiceFixture : ::testing::Test {
    test::PipeCollector pipe;
    AudioWorkerOutput output{pipe.writeFd()};
    std::atomic<int> exits{0};
    AudioWorkerService service{output, test::fakeCaptureDevices(), ::getppid(), [this](int status) {
                                   EXPECT_EQ(status, 0);
                                   ++exits;
                               }};

    // Every command gets a new id, and the reply is looked up by it, so reports that arrive in
    // between are not mistaken for the answer. Without a reply the test has already failed, and
    // the empty message only lets it go on.
    AudioWorkerMessage send(AudioWorkerAction action, std::optional<AudioWorkerStart> start = {})
    {
        AudioWorkerCommand command{newUuidText(), action, std::move(start)};
        service.handle(command);
        auto reply = pipe.replyTo(command.id);
        EXPECT_TRUE(reply) << "no reply to " << workerActionName(action);
        return reply.value_or(AudioWorkerMessage{});
    }
    // The defaults are a start that the service accepts. Version 1 or an empty session makes it
    // one that is refused.
    static AudioWorkerStart start(AudioWorkerMode mode, std::int64_t version = 2, std::string session = "S")
    {
        return AudioWorkerStart{std::move(session), {version}, mode, std::string("Ada")};
    }
    void TearDown() override
    {
        // The evidence is shared by all fake recorders, so what one test put there would otherwise
        // reach the next.
        test::FakeRecorder::evidence().reset();
        service.shutdown();
    }
};

TEST_F(ServiceFixture, RefusedStartsReplyWithAFailureAndEndTheWorker)
{
    // The first refusal already ends the worker, yet the second start still gets its reply, and
    // the exit is not counted again.
    for (auto bad : {start(AudioWorkerMode::meeting, 1), start(AudioWorkerMode::meeting, 2, "")}) {
        const auto reply = send(AudioWorkerAction::start, bad);
        EXPECT_FALSE(reply.succeeded);
        EXPECT_TRUE(reply.snapshot);
        EXPECT_FALSE(reply.warning);
    }
    EXPECT_EQ(exits, 1); // the shutdown runs once
}

TEST_F(ServiceFixture, CommandsBeforeAStart)
{
    EXPECT_FALSE(send(AudioWorkerAction::pause).succeeded);
    EXPECT_FALSE(send(AudioWorkerAction::resume).succeeded);
    const auto stop = send(AudioWorkerAction::stop);
    EXPECT_TRUE(stop.succeeded);
    AudioWorkerSnapshot idle;
    // Apart from the process id, the snapshot of a worker without a session holds just the default
    // values.
    idle.workerPID = std::int32_t(::getpid());
    EXPECT_EQ(stop.snapshot, idle);
    // Unlike a refused start, a refused pause or resume leaves the worker running.
    EXPECT_EQ(exits, 0);
}

TEST_F(ServiceFixture, AMeetingStreamsAudioPausesAndRefusesASecondStart)
{
    const auto started = send(AudioWorkerAction::start, start(AudioWorkerMode::meeting));
    ASSERT_TRUE(started.succeeded);
    EXPECT_EQ(started.warning, "system audio is quiet");
    // Audio has to be flowing before the pause; otherwise the check for an unbroken sequence at
    // the end would have little to compare.
    ASSERT_TRUE(pipe.waitFor([](const auto &, const auto &frames) { return frames.size() >= 2; }));
    for (int i = 0; i < 6; ++i)
        service.tick();

    const auto paused = send(AudioWorkerAction::pause);
    ASSERT_TRUE(paused.succeeded);
    EXPECT_TRUE(paused.snapshot->isPaused);
    // Levels read zero during a pause, although the fake devices give 0.25 and 0.125, as the
    // snapshot after the resume shows.
    EXPECT_EQ(paused.snapshot->micLevel, 0);
    EXPECT_EQ(paused.snapshot->systemLevel, 0);
    EXPECT_TRUE(paused.snapshot->systemDeadAfterResume);
    ASSERT_TRUE(paused.snapshot->diagnostics);
    EXPECT_TRUE(paused.snapshot->diagnostics->processIsolated);

    const auto resumed = send(AudioWorkerAction::resume);
    EXPECT_FALSE(resumed.snapshot->isPaused);
    EXPECT_FLOAT_EQ(resumed.snapshot->micLevel, 0.25f);
    EXPECT_FLOAT_EQ(resumed.snapshot->systemLevel, 0.125f);
    EXPECT_NEAR(resumed.snapshot->micSilenceSeconds, 1.5, 0.5);

    // A second start does not replace the running session: it fails and ends the worker.
    EXPECT_FALSE(send(AudioWorkerAction::start, start(AudioWorkerMode::meeting)).succeeded);
    EXPECT_EQ(exits, 1);

    // Frames follow each other: consecutive sequence numbers and sample ranges (the pause flushed
    // a short frame, which the next one continues).
    const auto frames = pipe.frames();
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].sequence, frames[i - 1].sequence + 1);
        EXPECT_EQ(frames[i].range.start, frames[i - 1].range.end);
    }
}

TEST_F(ServiceFixture, AProbeSendsStateButNoAudioOrEvidence)
{
    // The fake recorder is given evidence on purpose, so that its absence from the messages is due
    // to the probe mode and not to having nothing to send.
    test::FakeRecorder::evidence() = SpeakerAttributionFile{1, {{0, 5, "system", "zoom", "p", "Grace", false}}, {}};
    ASSERT_TRUE(send(AudioWorkerAction::start, start(AudioWorkerMode::probe)).succeeded);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    service.tick();
    ASSERT_TRUE(send(AudioWorkerAction::stop).succeeded);
    EXPECT_TRUE(pipe.frames().empty());
    int reports = 0;
    for (const auto &m : pipe.messages()) {
        EXPECT_FALSE(m.droppedAudio);
        EXPECT_FALSE(m.speakerEvidence);
        // Replies carry snapshots as well. Only one without a replyTo is a report that the service
        // sent by itself.
        if (m.snapshot && !m.replyTo) {
            ++reports;
            EXPECT_TRUE(m.snapshot->diagnostics && m.snapshot->diagnostics->processIsolated);
        }
    }
    EXPECT_GE(reports, 1);
}

TEST_F(ServiceFixture, AMeterReportsOnEveryTickAndMayStartAgainAfterAStop)
{
    ASSERT_TRUE(send(AudioWorkerAction::start, start(AudioWorkerMode::microphoneMeter)).succeeded);
    for (int i = 0; i < 3; ++i)
        service.tick();
    ASSERT_TRUE(pipe.waitFor([](const auto &messages, const auto &) {
        int reports = 0;
        for (const auto &m : messages)
            reports += m.snapshot && !m.replyTo;
        // Exactly three, one for each tick, so a meter neither skips ticks nor reports in between.
        return reports == 3;
    }));
    // No command was sent after the ticks, so the last message is the third report.
    const auto report = pipe.messages().back();
    EXPECT_FLOAT_EQ(report.snapshot->micLevel, 0.25f);
    EXPECT_FALSE(report.snapshot->diagnostics);
    ASSERT_TRUE(send(AudioWorkerAction::stop).succeeded);
    // The second session may use another mode than the first, and its levels then come from the
    // system side.
    EXPECT_TRUE(send(AudioWorkerAction::start, start(AudioWorkerMode::systemAudioProbe)).succeeded);
    const auto state = service.snapshot();
    EXPECT_TRUE(state.capturesSystemAudio);
    EXPECT_FLOAT_EQ(state.systemLevel, 0.125f);
    EXPECT_EQ(exits, 0);
}

TEST(SpeakerEvidence, EachStretchIsSentOnce)
{
    const SpeakerAttributionFile file{1,
                                      {{0, 5, "system", "zoom", "p1", "Grace", false},
                                       {5, 9.5, "microphone", "zoom", "me", "Ada", true}},
                                      {}};
    // While more may follow, the last second is held back: the latest end is 9.5, so the bound is
    // 8.5 and the second segment is cut there.
    auto first = AudioWorkerService::clipSpeakerEvidence(file, 0, false);
    EXPECT_EQ(first.bound, 8.5);
    ASSERT_EQ(first.file.segments.size(), 2u);
    EXPECT_EQ(first.file.segments[1].end, 8.5);
    // The final call starts from the earlier bound and holds nothing back. It returns only 8.5 to
    // 9.5, so the two calls together cover the segment once.
    auto second = AudioWorkerService::clipSpeakerEvidence(file, first.bound, true);
    ASSERT_EQ(second.file.segments.size(), 1u);
    EXPECT_EQ(second.file.segments[0].start, 8.5);
    EXPECT_EQ(second.file.segments[0].end, 9.5);
    EXPECT_EQ(second.file.segments[0].name, "Ada");
    EXPECT_TRUE(AudioWorkerService::clipSpeakerEvidence(file, second.bound, true).file.segments.empty());
    // A segment ending exactly at the cursor is dropped; the bound never falls below the cursor.
    const auto held = AudioWorkerService::clipSpeakerEvidence(file, 9.0, false);
    // Holding back a second from 9.5 would give 8.5, which lies before the cursor. Going back
    // there would send the stretch up to 9.0 twice.
    EXPECT_EQ(held.bound, 9.0);
    EXPECT_TRUE(held.file.segments.empty());
}

} // namespace
} // namespace ostrel::audio
