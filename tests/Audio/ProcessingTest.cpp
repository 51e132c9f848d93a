/*
 * Exercises the path from captured packets to cleaned audio, first stage by stage and then as a
 * whole. The joiner lines capture and render up into 160-sample pairs, the clock tracker and rate
 * corrector deal with drift, and the cleanup pipeline runs an echo canceller over the pairs. The
 * processor tests feed timed microphone and system packets and check the resulting timeline, its
 * times and the recorded failure. Most of them replace the canceller with a constant one, so
 * results do not depend on real echo cancellation. Inputs sit right at or just past a limit where
 * the limit is the point.
 */
#include "audio/OstrelAudioDevices/AudioCaptureProcessor.h"
#include "audio/OstrelAudioDevices/AudioCleanupPipeline.h"
#include "audio/OstrelAudioCore/AudioClockTracking.h"
#include "audio/OstrelAudioCore/AudioFrameJoiner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel::audio {
namespace {

using Joiner = AudioFrameJoiner;
using Emission = AudioFrameEmission;

// Repeats every 500 samples, so by default the values stay between 0 and 0.499 however long the
// block is.
std::vector<float> ramp(std::size_t n, float from = 0.001f)
{
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = from * float(i % 500);
    return out;
}

// "P<start>", "B<start>:<count>:<reason>", "R<reason>"
std::vector<std::string> describe(const std::vector<Emission> &emissions)
{
    std::vector<std::string> out;
    for (const auto &e : emissions) {
        if (const auto *p = std::get_if<Emission::Pair>(&e.value))
            out.push_back("P" + std::to_string(p->startSample));
        else if (const auto *b = std::get_if<Emission::Bypass>(&e.value))
            out.push_back("B" + std::to_string(b->startSample) + ":" + std::to_string(b->capture.size()) + ":" +
                          std::string(cleanupFailureName(b->reason)));
        else
            out.push_back("R" + std::string(cleanupFailureName(std::get<Emission::Reset>(e.value).reason)));
    }
    return out;
}

TEST(FrameJoiner, PairsAlignedTracksAndExplainsWhatItCannotPair)
{
    Joiner a;
    EXPECT_TRUE(a.append(Joiner::Source::capture, 1, 0, ramp(480)).empty());
    // 480 shared samples make three pairs of 160, and they appear only once the second track has
    // arrived.
    EXPECT_EQ(describe(a.append(Joiner::Source::render, 1, 0, ramp(480))), (std::vector<std::string>{"P0", "P160", "P320"}));

    Joiner late;
    late.append(Joiner::Source::capture, 1, 0, ramp(480));
    // Render starts at 100, so capture samples 0 to 99 can never be paired and come out as a
    // bypass. The shared stretch 100 to 479 holds 380 samples: two pairs, with 60 left waiting.
    EXPECT_EQ(describe(late.append(Joiner::Source::render, 1, 100, ramp(480))),
              (std::vector<std::string>{"B0:100:missingRender", "P100", "P260"}));

    Joiner early;
    early.append(Joiner::Source::capture, 1, 100, ramp(480));
    // The reverse case is silent: render from before the capture's start is dropped without an
    // emission, since no microphone samples are lost.
    EXPECT_EQ(describe(early.append(Joiner::Source::render, 1, 0, ramp(480))), (std::vector<std::string>{"P100", "P260"}));

    Joiner gap;
    gap.append(Joiner::Source::capture, 1, 0, ramp(100));
    // The first block ends at 100, so a start at 101 leaves a hole of one sample. The held samples
    // come out first, then the reset, then the block that revealed the gap.
    EXPECT_EQ(describe(gap.append(Joiner::Source::capture, 1, 101, ramp(50))),
              (std::vector<std::string>{"B0:100:timestampGap", "RtimestampGap", "B101:50:timestampGap"}));
    EXPECT_TRUE(gap.append(Joiner::Source::capture, 1, 5000, ramp(50)).empty()); // a fresh start anywhere

    Joiner nan;
    nan.append(Joiner::Source::capture, 1, 0, ramp(100));
    auto bad = ramp(160);
    bad[3] = std::numeric_limits<float>::quiet_NaN();
    // The bad samples are in the render block, so only the 100 waiting capture samples are
    // emitted.
    EXPECT_EQ(describe(nan.append(Joiner::Source::render, 1, 0, bad)),
              (std::vector<std::string>{"B0:100:nonFiniteSamples", "RnonFiniteSamples"}));

    Joiner big;
    // A single block over the limit is reset first and then bypassed whole. Below, 8000 samples
    // are accepted and one more overflows the queue, so all 8001 come out together ahead of the
    // reset.
    EXPECT_EQ(describe(big.append(Joiner::Source::capture, 1, 0, ramp(8001))),
              (std::vector<std::string>{"RqueueLimit", "B0:8001:queueLimit"}));

    Joiner waiting;
    waiting.append(Joiner::Source::capture, 1, 0, ramp(8000));
    EXPECT_EQ(describe(waiting.append(Joiner::Source::capture, 1, 8000, ramp(1))),
              (std::vector<std::string>{"B0:8001:queueLimit", "RqueueLimit"}));

    Joiner epochs;
    epochs.append(Joiner::Source::capture, 1, 0, ramp(10));
    // Sample 10 would follow on without a gap, so the new epoch alone causes the reset. Only the
    // old epoch's ten samples are emitted here.
    EXPECT_EQ(describe(epochs.append(Joiner::Source::capture, 2, 10, ramp(10))),
              (std::vector<std::string>{"B0:10:streamChanged", "RstreamChanged"}));
}

TEST(ClockTracking, RefusesImplausibleTimingAndMeasuresDrift)
{
    AudioClockTracker tracker;
    tracker.observe(480, 10.0, 48000);
    // 480 frames at 48 kHz last 10 ms, so this packet is 20 microseconds late and still accepted.
    // The next one comes 50 microseconds later than 10 ms after it and is refused.
    EXPECT_NO_THROW(tracker.observe(480, 10.01 + 20e-6, 48000));
    EXPECT_THROW(tracker.observe(480, 10.02 + 20e-6 + 50e-6, 48000), AudioCaptureError);
    // The time is exactly 10 ms after the last accepted packet, which leaves the changed rate as
    // the reason to refuse.
    EXPECT_THROW(tracker.observe(480, 10.02 + 20e-6, 44100), AudioCaptureError);

    // 48000 frames per 1.0002 host seconds: about 200 ppm once a second has passed.
    AudioClockTracker drifting;
    double t = 0;
    double ppm = 0;
    for (int i = 0; i < 300; ++i) {
        ppm = drifting.observe(480, t, 48000);
        // No drift is reported during the first hundred packets, which span about a second.
        if (i < 100) {
            EXPECT_EQ(ppm, 0);
        }
        t += 0.01 * 1.0002;
    }
    EXPECT_NEAR(ppm, 200, 5);

    AudioClockTracker runaway;
    t = 0;
    // Each packet is only 9 microseconds late, less than the 20 accepted above, so it is the
    // build-up to about 900 ppm that has to be refused.
    EXPECT_THROW(
        for (int i = 0; i < 300; ++i) {
            runaway.observe(480, t, 48000);
            t += 0.01 * 1.0009;
        },
        AudioCaptureError);
}

TEST(ClockTracking, TheCorrectorStretchesTheReferenceByTheDrift)
{
    AudioReferenceRateCorrector same;
    const auto input = ramp(160);
    EXPECT_EQ(same.process(input, 0), input);
    EXPECT_EQ(same.pendingCount(), 0u);

    AudioReferenceRateCorrector stretched;
    std::size_t total = 0;
    for (int i = 0; i < 100; ++i)
        total += stretched.process(ramp(160), 100).size();
    // 100 blocks of 160 are 16000 samples, and 100 ppm adds 1.6. Samples still held inside are
    // counted too. The tolerance of 1.5 is just tight enough that an unstretched 16000 would fail.
    EXPECT_NEAR(double(total + stretched.pendingCount()), 16001.6, 1.5);

    AudioReferenceRateCorrector refused;
    auto nan = ramp(10);
    nan[1] = std::nanf("");
    EXPECT_THROW(refused.process(ramp(8001), 0), AudioCaptureError);
    EXPECT_THROW(refused.process(nan, 0), AudioCaptureError);
    EXPECT_THROW(refused.process(ramp(10), 501), AudioCaptureError);
    // A refused block leaves nothing queued behind it.
    EXPECT_EQ(refused.pendingCount(), 0u);
}

// A canceller that returns a constant, or fails on demand.
struct FixedCanceller : EchoCancelling {
    float value;
    explicit FixedCanceller(float v) : value(v) {}
    std::vector<float> process(const std::vector<float> &, const std::vector<float> &capture) override
    {
        // The reference and the capture's values are ignored; only the capture's length matters,
        // so the level after cancelling is known in advance.
        return std::vector<float>(capture.size(), value);
    }
    void reset() override {}
};

TEST(CleanupPipeline, WarmsUpMeasuresAndPassesThroughAFailingEngine)
{
    AudioCleanupPipeline pipeline(2, [] { return std::make_unique<FixedCanceller>(0.1f); });
    std::vector<AudioCleanupOutput> outputs;
    for (int i = 0; i < 201; ++i) {
        pipeline.push(Joiner::Source::capture, 1, 160 * i, std::vector<float>(160, 0.5f));
        // The capture block waits for its partner, so the output is collected from the render push
        // that completes the pair.
        auto out = pipeline.push(Joiner::Source::render, 1, 160 * i, std::vector<float>(160, 0.25f));
        outputs.insert(outputs.end(), out.begin(), out.end());
    }
    ASSERT_EQ(outputs.size(), 201u);
    // The first 200 pairs are warm-up, which makes index 200 the first processed one: 32000
    // warm-up samples against 160 processed.
    EXPECT_EQ(outputs[199].state, AudioCleanupState::warmup);
    EXPECT_EQ(outputs[200].state, AudioCleanupState::processed);
    const auto metrics = pipeline.metrics();
    EXPECT_EQ(metrics.warmupSamples, 200 * 160);
    EXPECT_EQ(metrics.processedSamples, 160);
    EXPECT_NEAR(*metrics.microphoneMeanAbsoluteBeforeAEC, 0.5, 1e-9);
    // Looser than its neighbours because 0.1f differs from 0.1 by about 1.5e-9, while 0.5 and 0.25
    // are exact in binary.
    EXPECT_NEAR(*metrics.microphoneMeanAbsoluteAfterAEC, 0.1, 1e-7);
    EXPECT_NEAR(*metrics.referenceMeanAbsolute, 0.25, 1e-9);

    int attempts = 0;
    AudioCleanupPipeline failing(2, [&]() -> std::unique_ptr<EchoCancelling> {
        ++attempts;
        throw AudioCleanupError(AudioCleanupFailure::engineUnavailable);
    });
    failing.push(Joiner::Source::capture, 1, 0, std::vector<float>(320, 0.5f));
    const auto out = failing.push(Joiner::Source::render, 1, 0, std::vector<float>(320, 0.5f));
    // 320 samples make two pairs. Both are passed on as bypass, though the factory was asked for
    // an engine only once.
    ASSERT_EQ(out.size(), 2u);
    for (const auto &o : out) {
        EXPECT_EQ(o.state, AudioCleanupState::bypass);
        EXPECT_EQ(o.failure, AudioCleanupFailure::engineUnavailable);
    }
    EXPECT_EQ(attempts, 1); // latched until the joiner resets
    failing.finish();
    // Capture carries on at sample 320, and the first pair after finish() asks the factory again.
    failing.push(Joiner::Source::capture, 1, 320, std::vector<float>(160, 0.5f));
    failing.push(Joiner::Source::render, 1, 320, std::vector<float>(160, 0.5f));
    EXPECT_EQ(attempts, 2);

    EXPECT_THROW(AudioCleanupPipeline(1, {}), AudioCleanupError);
}

TEST(EchoCanceller, GuardsItsFrames)
{
    WebRTCEchoCanceller canceller;
    EXPECT_THROW(canceller.process(std::vector<float>(159), std::vector<float>(159)), AudioCleanupError);
    auto nan = std::vector<float>(160, 0.1f);
    nan[0] = std::nanf("");
    // Caught by hand instead of with EXPECT_THROW, because the failure carried by the error is
    // checked as well.
    try {
        canceller.process(nan, std::vector<float>(160));
        ADD_FAILURE();
    } catch (const AudioCleanupError &error) {
        EXPECT_EQ(error.failure, AudioCleanupFailure::nonFiniteSamples);
    }
    // A loud capture sample is clamped, and the next good frame is processed.
    auto loud = std::vector<float>(160, 0.0f);
    loud[10] = 1.5f;
    const auto out = canceller.process(std::vector<float>(160, 0.0f), loud);
    EXPECT_EQ(out.size(), 160u);
    for (float x : out)
        EXPECT_LE(std::fabs(x), 1.0f);
    // Null arguments give false instead of a crash, and freeing a null engine is allowed.
    EXPECT_EQ(echo_engine_process(nullptr, nullptr, nullptr, nullptr, 160), false);
    echo_engine_free(nullptr);
}

// Collects each output with its time, so index i in both vectors belongs to the same output. The
// vectors are declared before the processor because its callback writes to them: they are built
// before it and destroyed after it.
struct ProcessorFixture : ::testing::Test {
    std::vector<AudioCleanupOutput> outputs;
    std::vector<double> times;
    AudioCaptureProcessor processor{AudioCleanupConfiguration{2},
                                    [this](const AudioCleanupOutput &o, double t) {
                                        outputs.push_back(o);
                                        times.push_back(t);
                                    },
                                    [] { return std::make_unique<FixedCanceller>(0.1f); }};
    // 10 ms of 48 kHz audio.
    static std::vector<std::vector<float>> packet(int channels = 1) { return std::vector(channels, std::vector<float>(480, 0.2f)); }
};

TEST_F(ProcessorFixture, StreamsBothSourcesAcrossAPauseWithoutAGap)
{
    double t = 100.0;
    for (int i = 0; i < 50; ++i, t += 0.01) {
        processor.ingest(AudioSource::microphone, packet(2), t, 48000);
        processor.ingest(AudioSource::system, packet(2), t, 48000);
    }
    processor.pause();
    const auto firstEpochEnd = processor.progress().cleanedFrames;
    // 50 packets of 10 ms are half a second, or 8000 samples at 16 kHz; the bound tolerates some
    // shortfall.
    EXPECT_GT(firstEpochEnd, 7000);
    EXPECT_EQ(processor.progress().unresolvedFrames, 0);
    processor.resume();
    // The host clock jumps by almost 400 s across the pause. Sample numbers must continue
    // regardless, while the times follow the new clock.
    t = 500.0;
    for (int i = 0; i < 20; ++i, t += 0.01) {
        processor.ingest(AudioSource::system, packet(2), t, 48000);
        processor.ingest(AudioSource::microphone, packet(2), t, 48000);
    }
    processor.finish();
    EXPECT_EQ(processor.progress().state, AudioCaptureProgress::State::stopped);
    EXPECT_FALSE(processor.failure());
    // One contiguous timeline; the second epoch's times count from its own origin.
    std::int64_t next = 0;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(outputs[i].startSample, next);
        next += std::int64_t(outputs[i].samples.size());
        if (outputs[i].startSample == firstEpochEnd) {
            EXPECT_DOUBLE_EQ(times[i], 500.0);
        }
    }
    EXPECT_EQ(next, processor.progress().cleanedFrames);
}

TEST_F(ProcessorFixture, RefusesWhatWouldBreakTheTimeline)
{
    struct Case {
        const char *name;
        std::function<void(AudioCaptureProcessor &)> feed;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"system 0.6 s after the origin",
         [](auto &p) {
             p.ingest(AudioSource::microphone, packet(), 1.0, 48000);
             p.ingest(AudioSource::system, packet(), 1.6, 48000);
         },
         "unsafeClock"},
        {"rate change",
         [](auto &p) {
             p.ingest(AudioSource::microphone, packet(), 1.0, 48000);
             // 441 samples at 44.1 kHz last 10 ms and the packet is on time, so nothing but the
             // rate is out of order.
             p.ingest(AudioSource::microphone, {std::vector<float>(441, 0.1f)}, 1.01, 44100);
         },
         "streamChanged"},
        {"packet over 0.25 s",
         [](auto &p) { p.ingest(AudioSource::microphone, {std::vector<float>(12001, 0.1f)}, 1.0, 48000); },
         "queueLimit"},
    };
    // A failure is final for a processor, so each case gets its own. Even a well-formed packet is
    // refused afterwards. The oversized packet has 12001 frames, one more than 0.25 s at 48 kHz.
    for (const auto &c : cases) {
        AudioCaptureProcessor p(AudioCleanupConfiguration{2}, [](const AudioCleanupOutput &, double) {},
                                [] { return std::make_unique<FixedCanceller>(0.1f); });
        EXPECT_ANY_THROW(c.feed(p)) << c.name;
        EXPECT_EQ(p.failure(), c.failure) << c.name;
        EXPECT_EQ(p.progress().state, AudioCaptureProgress::State::failed) << c.name;
        EXPECT_THROW(p.ingest(AudioSource::microphone, packet(), 9.0, 48000), AudioCaptureError) << c.name;
    }

    AudioCaptureProcessor silent(AudioCleanupConfiguration{2}, [](const AudioCleanupOutput &, double) {});
    // finish() does not throw when no microphone was heard; the failure is recorded and read back.
    silent.finish();
    EXPECT_EQ(silent.failure(), "missingMicrophone");
    EXPECT_EQ(silent.progress().state, AudioCaptureProgress::State::failed);
    EXPECT_THROW(AudioCaptureProcessor(AudioCleanupConfiguration{3}, {}), AudioCaptureError);
}

TEST_F(ProcessorFixture, AMicrophoneThatStartsLateKeepsOnlyTheRecentSystemSound)
{
    // Two seconds of system sound before the microphone's first packet: no failure, and only the
    // last moments of it are lined up against the microphone.
    double t = 1.0;
    for (int i = 0; i < 200; ++i, t += 0.01)
        processor.ingest(AudioSource::system, packet(), t, 48000);
    EXPECT_FALSE(processor.failure());
    for (int i = 0; i < 100; ++i, t += 0.01) {
        processor.ingest(AudioSource::microphone, packet(), t, 48000);
        processor.ingest(AudioSource::system, packet(), t, 48000);
    }
    processor.finish();
    EXPECT_FALSE(processor.failure());
    EXPECT_EQ(processor.progress().unresolvedFrames, 0);
    EXPECT_EQ(outputs.front().startSample, 0);
    // The timeline's zero is the microphone's first packet, at 1.0 + 200 x 0.01 s. The tolerance
    // absorbs the rounding of the repeated additions.
    EXPECT_NEAR(times.front(), 3.0, 1e-6);
}

// The sound server hands the microphone over in 60 ms fragments, each a moment after the system
// sound of the same time, and a busy machine adds to that. The system sound kept from before the
// microphone's first packet, with what arrives until the microphone's first converted samples,
// must stay within what the joiner holds unpaired, at every rate a microphone has.
TEST(CaptureProcessorStart, ALateMicrophoneInFragmentsAtAnyRateKeepsTheCapture)
{
    const struct {
        double rate;
        double lateSeconds; // a fragment's arrival after its last sample
    } cases[] = {{44100, 0.0}, {48000, 0.0}, {96000, 0.0}, {44100, 0.1}, {96000, 0.1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, fragments " << c.lateSeconds << " s late");
        AudioCaptureProcessor p(AudioCleanupConfiguration{2}, [](const AudioCleanupOutput &, double) {},
                                [] { return std::make_unique<FixedCanceller>(0.1f); });
        // 20 ms of samples at the microphone's own rate: 882 at 44.1 kHz, 960 at 48 kHz and 1920
        // at 96 kHz.
        const auto micPacket = std::vector(1, std::vector<float>(std::size_t(c.rate * 0.02), 0.2f));
        // A second of system sound in 10 ms packets before the microphone's first sample at 2.0 s.
        double system = 1.0;
        const auto systemUntil = [&](double until) {
            // The small margin keeps rounding in the repeated additions from letting one packet
            // too many through.
            for (; system < until - 1e-9; system += 0.01)
                p.ingest(AudioSource::system, ProcessorFixture::packet(), system, 48000);
        };
        try {
            for (double fragment = 2.0; fragment < 4.0; fragment += 0.06) {
                // System sound runs ahead to the moment the fragment arrives. With 0.1 s of
                // lateness it has reached 2.16 s before the microphone's packet for 2.0 s is
                // handed in.
                systemUntil(fragment + 0.06 + c.lateSeconds);
                for (int i = 0; i < 3; ++i)
                    p.ingest(AudioSource::microphone, micPacket, fragment + 0.02 * i, c.rate);
            }
            p.finish();
        } catch (const std::exception &) {
        }
        // The message is evaluated only when the expectation fails, which is when failure() holds
        // a value to dereference. An exception caught above therefore still shows up here with its
        // reason.
        EXPECT_FALSE(p.failure()) << *p.failure();
        // The microphone delivers 34 fragments of 60 ms, about 32640 samples at 16 kHz, so roughly
        // half of them must come through.
        EXPECT_GT(p.progress().cleanedFrames, 16000);
    }
}

TEST_F(ProcessorFixture, MicrophoneWithoutAnyReferenceFailsAsIncomplete)
{
    // The whole loop is inside the expectation because the failure may come at any of the 200
    // packets, within two seconds of audio.
    EXPECT_THROW(
        for (int i = 0; i < 200; ++i) processor.ingest(AudioSource::microphone, packet(), 1.0 + 0.01 * i, 48000),
        AudioCaptureError);
    EXPECT_EQ(processor.failure(), "incompleteCleanup");
}

} // namespace
} // namespace ostrel::audio
