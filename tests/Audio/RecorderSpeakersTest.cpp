#include "audio/OstrelAudioDevices/EchoCanceller.h"
#include "audio/OstrelAudioDevices/ProcessTapAudioRecorder.h"
#include "audio/OstrelAudioCore/MonotonicClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <thread>

namespace ostrel::audio {
namespace {

// 10 ms packets of 48 kHz stereo at about real time, stamped with the monotonic clock.
class PacedSource : public CaptureSource {
public:
    explicit PacedSource(bool microphone, double restartDelay = 0) : m_microphone(microphone), m_restartDelay(restartDelay) {}
    ~PacedSource() override { stop(); }
    void start(PacketHandler handler) override
    {
        stop();
        // A device that takes a while to open again after a route change.
        if (m_started++ > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(m_restartDelay));
        m_running = true;
        m_thread = std::thread([this, handler = std::move(handler)] {
            double next = monotonicSeconds();
            while (m_running) {
                AudioCapturePacket packet;
                packet.source = m_microphone ? AudioSource::microphone : AudioSource::system;
                packet.hostSeconds = next;
                packet.sampleRate = 48000;
                packet.channels = std::vector(2, std::vector<float>(480, m_microphone ? 0.1f : 0.05f));
                handler(packet);
                next += 0.01;
                std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, next - monotonicSeconds())));
            }
        });
    }
    void stop() override
    {
        m_running = false;
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }
    float latestLevel() const override { return 0.1f; }
    bool isMicrophone() const override { return m_microphone; }

private:
    bool m_microphone;
    double m_restartDelay;
    int m_started = 0;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

// Keeps the test about timing, not about echo cancelling under a loaded sanitizer build.
struct PassThroughCanceller : EchoCancelling {
    std::vector<float> process(const std::vector<float> &, const std::vector<float> &capture) override { return capture; }
    void reset() override {}
};

class ScriptedSpeakers : public SpeakerObservation {
public:
    std::function<void(const TimelineSnapshot &)> report;
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    void start(std::function<void(const TimelineSnapshot &)> onSnapshot) override
    {
        report = std::move(onSnapshot);
        ++starts;
    }
    void stop() override { ++stops; }
    std::optional<std::string> currentStatus() const override { return std::string("observed"); }
};

std::shared_ptr<ProcessTapAudioRecorder> makeRecorder(std::unique_ptr<SpeakerObservation> speakers,
                                                     double systemRestartDelay = 0,
                                                     CleanupOutputHandler output = {})
{
    RecorderSetup setup;
    setup.sessionID = "S";
    setup.configuration = AudioCleanupConfiguration{2};
    setup.microphone = std::make_unique<PacedSource>(true);
    setup.system = std::make_unique<PacedSource>(false, systemRestartDelay);
    setup.observeRoutes = false;
    setup.observeSpeakers = true;
    setup.speakers = std::move(speakers);
    setup.output = output ? std::move(output) : [](const AudioCleanupOutput &, double) {};
    return std::make_shared<ProcessTapAudioRecorder>(std::move(setup), nullptr,
                                                     [] { return std::make_unique<PassThroughCanceller>(); });
}

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

TEST(RecorderSpeakers, WhoTalkedBecomesEvidenceInCapturedAudioTime)
{
    auto owned = std::make_unique<ScriptedSpeakers>();
    ScriptedSpeakers *speakers = owned.get();
    const auto recorder = makeRecorder(std::move(owned));
    recorder->start();
    ASSERT_TRUE(speakers->report);
    sleepSeconds(0.9); // the speaker's lead stays inside the captured stretch
    const TimelineSpeaker ada{monotonicSeconds(), "zoom", "zoom:ada", "Ada", false};
    const double from = ada.hostSeconds - 0.5; // the lead given to an active speaker
    speakers->report({ada.hostSeconds, ada, std::nullopt, TimelineSnapshot::Status::observed});
    sleepSeconds(0.6);
    const double until = monotonicSeconds();
    speakers->report({until, std::nullopt, std::nullopt, TimelineSnapshot::Status::noActiveSpeaker});
    // While capturing: the stretch in progress counts, once processing has caught up with it.
    std::optional<SpeakerAttributionFile> file;
    for (int i = 0; i < 100; ++i) {
        sleepSeconds(0.05);
        file = recorder->speakerAttributionFile();
        if (file && file->segments.size() == 1 && file->segments[0].end - file->segments[0].start >= until - from - 0.1)
            break;
    }
    ASSERT_TRUE(file);
    ASSERT_EQ(file->segments.size(), 1u);
    const SpeakerAttributionSegment live = file->segments[0];
    EXPECT_EQ(live.name, "Ada");
    EXPECT_EQ(live.source, "system");
    // Host and audio time run together within one stretch, up to processing delay.
    EXPECT_NEAR(live.end - live.start, until - from, 0.15);
    EXPECT_GT(live.start, 0.1);

    // A pause stops the looks and a resume starts them again.
    recorder->pause();
    EXPECT_EQ(speakers->stops.load(), 1);
    recorder->resume();
    EXPECT_EQ(speakers->starts.load(), 2);
    sleepSeconds(0.3);
    recorder->stop();
    EXPECT_EQ(speakers->stops.load(), 2);
    EXPECT_EQ(recorder->state().diagnostics.speakerNamesStatus, "observed");
    file = recorder->speakerAttributionFile();
    ASSERT_TRUE(file);
    ASSERT_EQ(file->segments.size(), 1u); // the closed stretch keeps the same segment
    EXPECT_NEAR(file->segments[0].start, live.start, 1e-6);
    EXPECT_NEAR(file->segments[0].end, live.end, 0.05);
}

TEST(RecorderSpeakers, AfterARouteChangeWhoTalkedLandsAtTheAudioOfItsMoment)
{
    // The devices come back 0.3 s after a route change: that stretch of host time has no audio.
    std::mutex blocksLock;
    std::optional<std::pair<std::int64_t, double>> lastBlock; // (start sample, host seconds)
    auto owned = std::make_unique<ScriptedSpeakers>();
    ScriptedSpeakers *speakers = owned.get();
    const auto recorder = makeRecorder(std::move(owned), 0.3, [&](const AudioCleanupOutput &block, double at) {
        std::lock_guard lock(blocksLock);
        if (!block.samples.empty())
            lastBlock = {{block.startSample, at}};
    });
    recorder->start();
    sleepSeconds(0.6);
    recorder->routeChange(1);
    for (int i = 0; i < 100 && recorder->state().diagnostics.routeChanges == 0; ++i)
        sleepSeconds(0.02);
    ASSERT_EQ(recorder->state().diagnostics.routeChanges, 1);
    sleepSeconds(1.2); // the speaker's lead stays after the restart
    const TimelineSpeaker ada{monotonicSeconds(), "zoom", "zoom:ada", "Ada", false};
    const double from = ada.hostSeconds - 0.5;
    speakers->report({ada.hostSeconds, ada, std::nullopt, TimelineSnapshot::Status::observed});
    sleepSeconds(0.4);
    speakers->report({monotonicSeconds(), std::nullopt, std::nullopt, TimelineSnapshot::Status::noActiveSpeaker});
    sleepSeconds(0.2);
    recorder->stop();

    const auto file = recorder->speakerAttributionFile();
    ASSERT_TRUE(file);
    ASSERT_EQ(file->segments.size(), 1u);
    std::lock_guard lock(blocksLock);
    ASSERT_TRUE(lastBlock);
    // Within the restarted stretch host and audio time run together from any of its blocks.
    const double audioOfFrom = double(lastBlock->first) / 16000 + (from - lastBlock->second);
    EXPECT_NEAR(file->segments[0].start, audioOfFrom, 0.05);
}

TEST(RecorderSpeakers, WithoutAnObservationThereIsNoEvidence)
{
    const auto recorder = makeRecorder(nullptr);
    recorder->start();
    sleepSeconds(0.1);
    EXPECT_FALSE(recorder->speakerAttributionFile());
    recorder->stop();
    EXPECT_FALSE(recorder->state().diagnostics.speakerNamesStatus);
}

} // namespace
} // namespace ostrel::audio
