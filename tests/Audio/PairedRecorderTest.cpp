#include "audio/OstrelAudioDevices/ProcessTapAudioRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace ostrel::audio {
namespace {

// A source that delivers nothing, and refuses to start while told to.
class RefusingSource : public CaptureSource {
public:
    explicit RefusingSource(bool microphone) : m_microphone(microphone) {}
    void start(PacketHandler handler) override
    {
        if (refuse)
            throw std::runtime_error("device gone");
        deliver = std::move(handler);
    }
    // Hands the recorder a quarter second of a steady tone at 48 kHz from `at` host seconds.
    void play(double at)
    {
        AudioCapturePacket packet;
        packet.source = m_microphone ? AudioSource::microphone : AudioSource::system;
        packet.hostSeconds = at;
        packet.sampleRate = 48000;
        packet.channels = {std::vector<float>(12000, 0.1f)};
        deliver(packet);
    }
    PacketHandler deliver;
    void stop() override {}
    float latestLevel() const override { return 0; }
    bool isMicrophone() const override { return m_microphone; }
    std::atomic<bool> refuse{false};

private:
    bool m_microphone;
};

struct UnchangedCapture : EchoCancelling {
    std::vector<float> process(const std::vector<float> &, const std::vector<float> &capture) override { return capture; }
    void reset() override {}
};

struct HeldRecorder {
    RefusingSource *microphone = nullptr;
    RefusingSource *system = nullptr;
    std::atomic<bool> outputRefuses{false};
    std::shared_ptr<ProcessTapAudioRecorder> recorder;
    std::atomic<int> failures{0};
    std::atomic<int> cleanupHeld{0};

    HeldRecorder()
    {
        RecorderSetup setup;
        setup.sessionID = "S";
        setup.configuration = AudioCleanupConfiguration{2};
        auto mic = std::make_unique<RefusingSource>(true);
        microphone = mic.get();
        setup.microphone = std::move(mic);
        auto sys = std::make_unique<RefusingSource>(false);
        system = sys.get();
        setup.system = std::move(sys);
        setup.observeRoutes = false;
        setup.output = [this](const AudioCleanupOutput &, double) {
            if (outputRefuses)
                throw std::runtime_error("the output is gone");
        };
        recorder = std::make_shared<ProcessTapAudioRecorder>(std::move(setup), nullptr,
                                                             [] { return std::make_unique<UnchangedCapture>(); });
        recorder->onFailure = [this] { ++failures; };
        recorder->onCleanupHeld = [this] { ++cleanupHeld; };
    }
    AudioCaptureDiagnostics diagnostics() const { return recorder->state().diagnostics; }
    std::int64_t count(AudioCaptureDiagnostics::Failure kind) const
    {
        for (const auto &f : diagnostics().failures)
            if (f.failure == kind)
                return f.count;
        return 0;
    }
};

bool waitUntilTrue(const std::function<bool()> &condition)
{
    for (int i = 0; i < 200 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

// A resume whose microphone cannot start holds the capture: the owner is told once, the record
// says failed, and a later resume is refused as the capture is held.
TEST(PairedRecorder, AResumeThatCannotRestartTheMicrophoneHoldsTheCapture)
{
    HeldRecorder r;
    r.recorder->start();
    r.recorder->pause();
    r.microphone->refuse = true;
    EXPECT_THROW(r.recorder->resume(), std::exception);
    EXPECT_TRUE(waitUntilTrue([&] { return r.failures.load() == 1; }));
    EXPECT_EQ(r.cleanupHeld.load(), 1);
    EXPECT_EQ(r.diagnostics().status, AudioCaptureDiagnostics::Status::failed);
    EXPECT_EQ(r.count(AudioCaptureDiagnostics::Failure::audioResumeFailed), 1);

    r.microphone->refuse = false;
    EXPECT_THROW(r.recorder->resume(), AudioCaptureError);
    EXPECT_EQ(r.count(AudioCaptureDiagnostics::Failure::audioResumeFailed), 2) << "a further record";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(r.failures.load(), 1) << "the owner is told once";
    EXPECT_EQ(r.cleanupHeld.load(), 1);
    r.recorder->stop();
    EXPECT_EQ(r.diagnostics().status, AudioCaptureDiagnostics::Status::failed);
}

// The end status follows the processor too: a capture that never took in a microphone frame
// ends failed though nothing held it.
TEST(PairedRecorder, ACaptureWithoutMicrophoneAudioEndsFailed)
{
    HeldRecorder r;
    r.recorder->start();
    r.recorder->stop();
    EXPECT_EQ(r.diagnostics().status, AudioCaptureDiagnostics::Status::failed);
    EXPECT_EQ(r.failures.load(), 0);
}

// A delivery error holds the capture once: its log lines name the source and the reason, and a
// second error only adds to the count.
TEST(PairedRecorder, ADeliveryErrorHoldsOnceAndSaysWhichSourceFailed)
{
    HeldRecorder r;
    r.recorder->start();
    testing::internal::CaptureStderr();
    r.microphone->onCaptureError("the sound server went away");
    EXPECT_TRUE(waitUntilTrue([&] { return r.failures.load() == 1; }));
    r.microphone->onCaptureError("the sound server went away");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.failures.load(), 1);
    EXPECT_EQ(r.cleanupHeld.load(), 1);
    EXPECT_EQ(r.count(AudioCaptureDiagnostics::Failure::microphonePacketFailed), 2);
    const std::string rejected = "capture source rejected packet: source=microphone code=the sound server went away\n";
    const std::string held = "paired process-tap capture held: microphonePacketFailed\n";
    EXPECT_NE(log.find(rejected), std::string::npos) << log;
    EXPECT_EQ(log.find(held), log.rfind(held)) << log;
    EXPECT_NE(log.find(held), std::string::npos) << log;
    r.recorder->stop();
}

// The last audio failing to leave at the end is the capture's first failure: its owner hears of
// it once, and the record ends failed.
TEST(PairedRecorder, AFinishThatFailsIsTheFirstFailureReported)
{
    HeldRecorder r;
    r.recorder->start();
    for (int i = 0; i < 4; ++i) {
        r.system->play(100 + 0.25 * i);
        r.microphone->play(100 + 0.25 * i);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ASSERT_EQ(r.cleanupHeld.load(), 0);
    r.outputRefuses = true;
    r.recorder->stop();
    EXPECT_EQ(r.count(AudioCaptureDiagnostics::Failure::finalizationFailed), 1);
    EXPECT_EQ(r.cleanupHeld.load(), 1);
    EXPECT_EQ(r.diagnostics().status, AudioCaptureDiagnostics::Status::failed);
}

// After the end a late delivery error is recorded but is no capture failure to report.
TEST(PairedRecorder, AnErrorAfterTheEndTellsTheOwnerNothing)
{
    HeldRecorder r;
    r.recorder->start();
    r.recorder->stop();
    r.microphone->onCaptureError("the sound server went away");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(r.count(AudioCaptureDiagnostics::Failure::microphonePacketFailed), 1);
    EXPECT_EQ(r.failures.load(), 0);
}

} // namespace
} // namespace ostrel::audio
