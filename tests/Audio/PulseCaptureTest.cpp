// Capture through the worker with real sound: a private PulseAudio daemon, speech played into its
// speakers and into the stand-in microphone, recorded by this program in its worker role.

#include "SoundServer.h"

#include "audio/OstrelAudio/AudioCaptureWorkerClient.h"
#include "audio/OstrelAudioDevices/PulseSource.h"
#include "audio/OstrelAudio/AudioDiagnosticsStore.h"
#include "audio/OstrelAudioCore/MonotonicClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

namespace ostrel::audio {
namespace {

using namespace std::chrono_literals;

// Seconds of a track that carry sound (20 ms windows above -40 dBFS RMS), and the first of them.
struct Activity {
    double seconds = 0;
    double onset = -1;
    double rms = 0;
};

Activity activity(const std::vector<float> &track)
{
    Activity a;
    double total = 0;
    for (std::size_t at = 0; at + 320 <= track.size(); at += 320) {
        double e = 0;
        for (std::size_t i = at; i < at + 320; ++i)
            e += double(track[i]) * double(track[i]);
        total += e;
        if (std::sqrt(e / 320) > 0.01) {
            a.seconds += 0.02;
            if (a.onset < 0)
                a.onset = double(at) / 16000.0;
        }
    }
    a.rms = track.empty() ? 0 : std::sqrt(total / double(track.size()));
    return a;
}

struct PulseCapture : ::testing::Test {
    test::SoundServer server;
    std::filesystem::path folder;

    void SetUp() override
    {
        if (!server.isRunning())
            GTEST_SKIP() << "no private PulseAudio daemon could be started";
        ::setenv("PULSE_SERVER", server.address().c_str(), 1);
        ::setenv("OSTREL_TEST_WORKER_DEVICES", "pulse", 1);
        folder = server.folder();
    }
    void TearDown() override
    {
        ::unsetenv("PULSE_SERVER");
        ::setenv("OSTREL_TEST_WORKER_DEVICES", "fake", 1);
    }
};

TEST_F(PulseCapture, RecordsSystemAudioAndMicrophoneAsSixteenKilohertzTracksInStep)
{
    // Real-time processing in a sanitizer build falls behind on a busy machine, and the recorder
    // then (rightly) holds the capture; this runs alone, in a CTest entry of its own.
    if (!std::getenv("OSTREL_AUDIO_E2E"))
        GTEST_SKIP() << "set OSTREL_AUDIO_E2E=1 to record through a private sound server";
    const auto farFile = (folder / "far.wav").string();
    const auto nearFile = (folder / "near.wav").string();
    if (!test::speak("Welcome everyone, today we review the launch plan and the budget.", farFile) ||
        !test::speak("Thanks, I have two questions about the budget.", nearFile))
        GTEST_SKIP() << "espeak-ng is not available";
    const double farSeconds = test::readWave(farFile).seconds();
    const double nearSeconds = test::readWave(nearFile).seconds();

    std::mutex lock;
    std::vector<LiveAudioFrame> frames;
    std::vector<AudioWorkerNotice> notices;
    AudioCaptureWorkerClient client(std::string("/proc/self/exe"));
    client.onAudio = [&](const LiveAudioFrame &frame) {
        std::lock_guard guard(lock);
        frames.push_back(frame);
    };
    client.onNotice = [&](AudioWorkerNotice notice) {
        std::lock_guard guard(lock);
        notices.push_back(notice);
    };
    client.onWorkerLog = [](const std::string &line) { std::printf("worker: %s\n", line.c_str()); };
    const double launchedAt = monotonicSeconds();
    const auto warning = client.launch(AudioWorkerStart{"S-pulse", {2}, AudioWorkerMode::meeting, std::nullopt}, 15);
    EXPECT_FALSE(warning) << *warning;
    std::this_thread::sleep_for(500ms);
    const pid_t far = server.play(farFile, "speakers");
    const pid_t near = server.play(nearFile, "micsink");
    ASSERT_TRUE(far > 0 && near > 0);
    EXPECT_TRUE(test::SoundServer::waitPlayer(far, 20000));
    EXPECT_TRUE(test::SoundServer::waitPlayer(near, 20000));
    std::this_thread::sleep_for(500ms);
    const auto snapshot = client.latestSnapshot();
    client.stop();

    std::lock_guard guard(lock);
    if (const auto latest = AudioDiagnosticsStore::shared().latest())
        for (const auto &f : latest->failures)
            std::printf("failure %s x%lld\n", std::string(diagnosticsFailureName(f.failure)).c_str(), (long long)f.count);
    for (auto n : notices)
        std::printf("notice %s\n", std::string(workerNoticeName(n)).c_str());
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(snapshot.capturesSystemAudio);
    EXPECT_TRUE(snapshot.capturedSystemAudio);
    ASSERT_TRUE(snapshot.diagnostics);
    EXPECT_GT(snapshot.diagnostics->microphone.packets, 0);
    EXPECT_EQ(snapshot.diagnostics->hardware.outputDeviceCount, 2);
    EXPECT_EQ(snapshot.diagnostics->microphone.nativeFormat->sampleRate, 48000);

    // One contiguous 16 kHz timeline: sample index = seconds x 16000.
    ASSERT_FALSE(frames.empty());
    std::vector<float> mic;
    std::vector<float> system;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i > 0) {
            EXPECT_EQ(frames[i].range.start, frames[i - 1].range.end);
            EXPECT_EQ(frames[i].sequence, frames[i - 1].sequence + 1);
        }
        for (std::size_t s = 0; s + 4 <= frames[i].pcm.size(); s += 4) {
            const auto m = std::int16_t(frames[i].pcm[s] | frames[i].pcm[s + 1] << 8);
            const auto r = std::int16_t(frames[i].pcm[s + 2] | frames[i].pcm[s + 3] << 8);
            mic.push_back(float(m) / 32768.0f);
            system.push_back(float(r) / 32768.0f);
        }
    }
    const double recorded = double(mic.size()) / 16000.0;
    std::printf("first frame %.3f s after launch; notices %zu\n", frames.front().capturedAt - launchedAt, notices.size());
    const double span = frames.back().capturedAt - frames.front().capturedAt +
                        double(frames.back().range.count()) / 16000.0;
    EXPECT_NEAR(span, recorded, 0.05); // capture times follow the 16 kHz sample count

    const auto systemActivity = activity(system);
    const auto micActivity = activity(mic);
    std::printf("system: %.2f s of sound (spoken %.2f s), onset %.3f s, rms %.4f\n", systemActivity.seconds, farSeconds,
                systemActivity.onset, systemActivity.rms);
    std::printf("microphone: %.2f s of sound (spoken %.2f s), onset %.3f s, rms %.4f\n", micActivity.seconds,
                nearSeconds, micActivity.onset, micActivity.rms);
    EXPECT_GT(systemActivity.seconds, 0.5 * farSeconds);
    EXPECT_LT(systemActivity.seconds, 1.2 * farSeconds);
    EXPECT_GT(micActivity.seconds, 0.5 * nearSeconds);
    EXPECT_LT(micActivity.seconds, 1.2 * nearSeconds);
    // Both players were started together: the two tracks begin within the half second the
    // processor allows between its tracks (the players' own start-up differs by some tenths
    // on a loaded machine).
    const double offset = micActivity.onset - systemActivity.onset;
    std::printf("track_offset_ms: %.1f\n", offset * 1000);
    EXPECT_LT(std::fabs(offset), 0.5);
}

TEST_F(PulseCapture, TheLevelMeterAndTheHardwareSurveySeeTheServer)
{
    const auto hardware = pulseHardwareSnapshot();
    EXPECT_EQ(hardware.inputDeviceCount, 1); // the remapped microphone; monitors do not count
    EXPECT_EQ(hardware.outputDeviceCount, 2);
    EXPECT_TRUE(hardware.defaultInputName);
    ASSERT_TRUE(hardware.defaultOutputFormat);
    EXPECT_EQ(hardware.defaultOutputFormat->channels, 2);

    AudioCaptureWorkerClient meter(std::string("/proc/self/exe"));
    meter.launch(AudioWorkerStart{"S-meter", {2}, AudioWorkerMode::microphoneMeter, std::nullopt}, 15);
    std::this_thread::sleep_for(300ms);
    const auto snapshot = meter.latestSnapshot();
    EXPECT_FALSE(snapshot.diagnostics);
    EXPECT_EQ(snapshot.micLevel, 0); // nothing plays into the stand-in microphone
    meter.stop();
}

// The microphone says when it starts and stops and when a packet could not be handed on, and a
// default input that is an output's monitor is no microphone, told apart from other failures.
TEST_F(PulseCapture, TheMicrophoneLogsItsLifeAndRefusesAMonitorAsNoInputDevice)
{
    std::mutex lock;
    std::vector<std::string> errors;
    {
        MicRecorder microphone;
        microphone.onCaptureError = [&](const std::string &error) {
            std::lock_guard guard(lock);
            errors.push_back(error);
        };
        testing::internal::CaptureStderr();
        microphone.start([](const AudioCapturePacket &) { throw std::runtime_error("the ring is full"); });
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
            std::lock_guard guard(lock);
            if (!errors.empty())
                break;
        }
        microphone.stop();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("mic recording started (48000.000000 Hz, 1 ch)"), std::string::npos) << log;
        // The first packet may be short of the 960-frame buffer: whatever was due when it was read.
        const auto failed = log.find("microphone packet failed: frames=");
        ASSERT_NE(failed, std::string::npos) << log;
        const std::string line = log.substr(failed, log.find('\n', failed) - failed);
        EXPECT_NE(line.find(" rate=48000.000000 peak=0.000000 hostValid=1"), std::string::npos) << line;
        EXPECT_NE(log.find("mic recording stopped"), std::string::npos) << log;
        std::lock_guard guard(lock);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front(), "the ring is full");
    }

    ASSERT_TRUE(server.pactl({"set-default-source", "speakers.monitor"}));
    MicRecorder monitorOnly;
    try {
        monitorOnly.start([](const AudioCapturePacket &) {});
        ADD_FAILURE() << "a monitor was recorded as the microphone";
    } catch (const CaptureSourceError &error) {
        EXPECT_EQ(error.kind, CaptureSourceError::Kind::noInputDevice);
    }
}

} // namespace
} // namespace ostrel::audio

namespace ostrel::audio {
namespace {

// A microphone in another format than 48 kHz mono: the sound server hands a source over in the
// rate, channels and sample type the device has, or as a generated tone that arrives in bursts
// ahead of the clock. Whatever it is, the meeting records it.
struct MicrophoneFormats : ::testing::TestWithParam<test::MicrophoneFormat> {};

TEST_P(MicrophoneFormats, TheMicrophoneReachesTheCleanedTrackWithoutAFailure)
{
    if (!std::getenv("OSTREL_AUDIO_E2E"))
        GTEST_SKIP() << "set OSTREL_AUDIO_E2E=1 to record through a private sound server";
    const auto format = GetParam();
    test::SoundServer server(format);
    if (!server.isRunning())
        GTEST_SKIP() << "no private PulseAudio daemon could be started";
    ::setenv("PULSE_SERVER", server.address().c_str(), 1);
    ::setenv("OSTREL_TEST_WORKER_DEVICES", "pulse", 1);
    const auto nearFile = (std::filesystem::path(server.folder()) / "near.wav").string();
    if (!format.tone && !test::speak("Thanks, I have two questions about the budget.", nearFile))
        GTEST_SKIP() << "espeak-ng is not available";

    std::mutex lock;
    std::vector<float> mic;
    std::vector<AudioWorkerNotice> notices;
    AudioCaptureWorkerClient client(std::string("/proc/self/exe"));
    client.onAudio = [&](const LiveAudioFrame &frame) {
        std::lock_guard guard(lock);
        for (std::size_t s = 0; s + 4 <= frame.pcm.size(); s += 4)
            mic.push_back(float(std::int16_t(frame.pcm[s] | frame.pcm[s + 1] << 8)) / 32768.0f);
    };
    client.onNotice = [&](AudioWorkerNotice notice) {
        std::lock_guard guard(lock);
        notices.push_back(notice);
    };
    client.onWorkerLog = [](const std::string &line) { std::printf("worker: %s\n", line.c_str()); };
    const auto warning = client.launch(AudioWorkerStart{"S-format", {2}, AudioWorkerMode::meeting, std::nullopt}, 15);
    EXPECT_FALSE(warning) << *warning;
    double spoken = 0;
    if (format.tone) {
        std::this_thread::sleep_for(4s);
    } else {
        spoken = test::readWave(nearFile).seconds();
        std::this_thread::sleep_for(300ms);
        const pid_t near = server.play(nearFile, "micsink");
        ASSERT_GT(near, 0);
        EXPECT_TRUE(test::SoundServer::waitPlayer(near, 20000));
        std::this_thread::sleep_for(300ms);
    }
    const auto snapshot = client.latestSnapshot();
    client.stop();
    ::unsetenv("PULSE_SERVER");
    ::setenv("OSTREL_TEST_WORKER_DEVICES", "fake", 1);

    std::lock_guard guard(lock);
    for (auto n : notices)
        ADD_FAILURE() << "notice " << workerNoticeName(n);
    ASSERT_TRUE(snapshot.diagnostics);
    ASSERT_TRUE(snapshot.diagnostics->microphone.nativeFormat);
    EXPECT_EQ(snapshot.diagnostics->microphone.nativeFormat->sampleRate, format.rate);
    const double recorded = double(mic.size()) / 16000.0;
    const auto heard = activity(mic);
    std::printf("microphone: %.2f s of sound in %.2f s (spoken %.2f s)\n", heard.seconds, recorded, spoken);
    if (format.tone) {
        // The tone sounds throughout.
        EXPECT_GT(recorded, 3.0);
        EXPECT_GT(heard.seconds, 0.9 * recorded);
    } else {
        EXPECT_GT(heard.seconds, 0.5 * spoken);
        EXPECT_LT(heard.seconds, 1.2 * spoken);
    }
}

INSTANTIATE_TEST_SUITE_P(PulseCapture, MicrophoneFormats,
                         ::testing::Values(test::MicrophoneFormat{44100, 1, "float32le", true},
                                           test::MicrophoneFormat{48000, 1, "float32le", true},
                                           test::MicrophoneFormat{44100, 1, "float32le"},
                                           test::MicrophoneFormat{44100, 2, "s16le"},
                                           test::MicrophoneFormat{96000, 1, "s32le"}),
                         [](const auto &info) {
                             return std::string(info.param.tone ? "tone" : info.param.format) +
                                    std::to_string(info.param.rate) + "Hz" + std::to_string(info.param.channels) + "ch";
                         });

} // namespace
} // namespace ostrel::audio

namespace ostrel::audio {
namespace {

// The person picks another default input while a meeting records: the recording goes on from
// the new input, and what was recorded before stays. An output's monitor made the default is no
// microphone: the one in use goes on. Both inputs are tones (440 Hz and 660 Hz), which deliver at
// once, so the track shows which input each stretch came from and that none of it is missing.
TEST(PulseCaptureRoute, ChangingTheDefaultInputGoesOnRecordingFromTheNewOne)
{
    if (!std::getenv("OSTREL_AUDIO_E2E"))
        GTEST_SKIP() << "set OSTREL_AUDIO_E2E=1 to record through a private sound server";
    test::SoundServer server(test::MicrophoneFormat{48000, 1, "float32le", true});
    if (!server.isRunning())
        GTEST_SKIP() << "no private PulseAudio daemon could be started";
    ::setenv("PULSE_SERVER", server.address().c_str(), 1);
    ::setenv("OSTREL_TEST_WORKER_DEVICES", "pulse", 1);
    ASSERT_TRUE(server.pactl({"load-module", "module-sine-source", "source_name=tone660", "frequency=660", "rate=44100"}));

    std::mutex lock;
    std::vector<LiveAudioFrame> frames;
    std::vector<AudioWorkerNotice> notices;
    AudioCaptureWorkerClient client(std::string("/proc/self/exe"));
    client.onAudio = [&](const LiveAudioFrame &frame) {
        std::lock_guard guard(lock);
        frames.push_back(frame);
    };
    client.onNotice = [&](AudioWorkerNotice notice) {
        std::lock_guard guard(lock);
        notices.push_back(notice);
    };
    client.onWorkerLog = [](const std::string &line) { std::printf("worker: %s\n", line.c_str()); };
    const auto warning = client.launch(AudioWorkerStart{"S-route", {2}, AudioWorkerMode::meeting, std::nullopt}, 15);
    EXPECT_FALSE(warning) << *warning;
    const auto choose = [&](const std::string &source) { EXPECT_TRUE(server.pactl({"set-default-source", source})); };
    std::this_thread::sleep_for(1500ms);
    const double toSecond = monotonicSeconds();
    choose("tone660");
    std::this_thread::sleep_for(2000ms);
    const double toMonitor = monotonicSeconds();
    choose("speakers.monitor");
    std::this_thread::sleep_for(2000ms);
    // Twice in quick succession, ending on the second input.
    const double quickPair = monotonicSeconds();
    choose("tonemic");
    choose("tone660");
    std::this_thread::sleep_for(2000ms);
    const double back = monotonicSeconds();
    choose("tonemic");
    std::this_thread::sleep_for(2000ms);
    const double stoppedAt = monotonicSeconds();
    const auto snapshot = client.latestSnapshot();
    client.stop();
    ::unsetenv("PULSE_SERVER");
    ::setenv("OSTREL_TEST_WORKER_DEVICES", "fake", 1);

    std::lock_guard guard(lock);
    for (auto n : notices)
        ADD_FAILURE() << "notice " << workerNoticeName(n);
    ASSERT_TRUE(snapshot.diagnostics);
    EXPECT_EQ(snapshot.diagnostics->status, AudioCaptureDiagnostics::Status::capturing);
    EXPECT_GE(snapshot.diagnostics->routeChanges, 3);
    ASSERT_FALSE(frames.empty());

    // One unbroken track from the start to the stop, as long as the time it covers.
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].range.start, frames[i - 1].range.end) << "frame " << i;
    const double recorded = double(frames.back().range.end - frames.front().range.start) / 16000.0;
    const double wall = stoppedAt - frames.front().capturedAt;
    std::printf("recorded %.2f s of %.2f s; route changes %lld\n", recorded, wall,
                (long long)snapshot.diagnostics->routeChanges);
    EXPECT_GT(recorded, wall - 0.5);

    // The microphone track's pitch between two host times, from its zero crossings.
    const auto pitchBetween = [&](double from, double to) {
        std::int64_t crossings = 0;
        std::int64_t samples = 0;
        float previous = 0;
        for (const auto &frame : frames)
            for (std::size_t s = 0; s + 4 <= frame.pcm.size(); s += 4) {
                const double at = frame.capturedAt + double(s / 4) / 16000.0;
                if (at < from || at >= to)
                    continue;
                const float x = float(std::int16_t(frame.pcm[s] | frame.pcm[s + 1] << 8)) / 32768.0f;
                if (samples++ > 0 && (previous < 0) != (x < 0))
                    ++crossings;
                previous = x;
            }
        return samples ? double(crossings) / 2 / (double(samples) / 16000.0) : 0.0;
    };
    EXPECT_NEAR(pitchBetween(0, toSecond), 440, 20) << "the first input";
    EXPECT_NEAR(pitchBetween(toSecond + 0.5, toMonitor), 660, 20) << "the second input after the change";
    EXPECT_NEAR(pitchBetween(toMonitor, quickPair), 660, 20) << "the second input while a monitor is the default";
    EXPECT_NEAR(pitchBetween(quickPair + 0.5, back), 660, 20) << "the second input after two quick changes";
    EXPECT_NEAR(pitchBetween(back + 0.5, stoppedAt), 440, 20) << "the first input again";
}

} // namespace
} // namespace ostrel::audio
