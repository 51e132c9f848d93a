// Echo return loss enhancement of the cleanup path on speech: far-end speech, its echo (delayed,
// attenuated, with a reflection) mixed into the microphone with near-end speech.

#include "SoundServer.h"

#include "audio/OstrelAudioDevices/AudioCleanupPipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace ostrel::audio {
namespace {

double energy(const std::vector<float> &x, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i)
        sum += double(x[i]) * double(x[i]);
    return sum;
}

TEST(EchoCancelling, RemovesTheFarEndFromSpeechAndKeepsTheNearEnd)
{
    const auto folder = std::filesystem::temp_directory_path() / ("ostrel-echo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto farFile = (folder / "far.wav").string();
    const auto nearFile = (folder / "near.wav").string();
    if (!test::speak("The quarterly numbers look strong and we should ship the release on Friday after the review.",
                     farFile) ||
        !test::speak("Could you send me the slides before lunch please.", nearFile))
        GTEST_SKIP() << "espeak-ng is not available";
    const auto farSpeech = test::to16k(test::readWave(farFile));
    const auto nearSpeech = test::to16k(test::readWave(nearFile));
    std::filesystem::remove_all(folder);
    ASSERT_GT(farSpeech.size(), 16000u * 3);

    // Far end talks three times in a row; the near end talks once, over the last repetition.
    std::vector<float> far;
    for (int i = 0; i < 3; ++i)
        far.insert(far.end(), farSpeech.begin(), farSpeech.end());
    far.resize((far.size() / 160 + 1) * 160, 0.0f);
    const std::size_t nearStart = 2 * farSpeech.size();
    std::vector<float> mic(far.size(), 0.0f);
    for (std::size_t i = 0; i < mic.size(); ++i) {
        const float direct = i >= 640 ? far[i - 640] : 0.0f;    // 40 ms, -6 dB
        const float reflection = i >= 1120 ? far[i - 1120] : 0.0f; // 70 ms, -14 dB
        mic[i] = 0.5f * direct + 0.2f * reflection;
        if (i >= nearStart && i - nearStart < nearSpeech.size())
            mic[i] += 0.5f * nearSpeech[i - nearStart];
    }

    AudioCleanupPipeline pipeline(2, [] { return std::make_unique<WebRTCEchoCanceller>(); });
    std::vector<float> out(mic.size(), 0.0f);
    for (std::size_t at = 0; at < mic.size(); at += 160) {
        pipeline.push(AudioFrameJoiner::Source::capture, 1, std::int64_t(at),
                      std::vector<float>(mic.begin() + std::ptrdiff_t(at), mic.begin() + std::ptrdiff_t(at + 160)));
        for (const auto &o : pipeline.push(AudioFrameJoiner::Source::render, 1, std::int64_t(at),
                                           std::vector<float>(far.begin() + std::ptrdiff_t(at),
                                                              far.begin() + std::ptrdiff_t(at + 160)))) {
            ASSERT_NE(o.state, AudioCleanupState::bypass);
            std::copy(o.samples.begin(), o.samples.end(), out.begin() + o.startSample);
        }
    }

    // Far end alone, after the first repetition (the canceller has converged).
    const std::size_t from = farSpeech.size();
    const std::size_t to = nearStart;
    const double erle = 10 * std::log10(energy(mic, from, to) / std::max(energy(out, from, to), 1e-12));
    std::printf("erle_db: %.1f\n", erle);
    EXPECT_GE(erle, 15.0);

    // The near end survives: its energy in the output is within 6 dB of what was said.
    const std::size_t nearEnd = nearStart + nearSpeech.size();
    std::vector<float> nearOnly(mic.size(), 0.0f);
    for (std::size_t i = nearStart; i < nearEnd && i < mic.size(); ++i)
        nearOnly[i] = 0.5f * nearSpeech[i - nearStart];
    const double kept = 10 * std::log10(energy(out, nearStart, nearEnd) / energy(nearOnly, nearStart, nearEnd));
    std::printf("near_end_kept_db: %.1f\n", kept);
    EXPECT_GT(kept, -6.0);
}

} // namespace
} // namespace ostrel::audio
