#include "audio/OstrelAudio/AudioCapturePacket.h"
#include "audio/OstrelAudioDevices/AudioPCMConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel::audio {
namespace {

AudioCleanupFailure failureOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const AudioCleanupError &error) {
        return error.failure;
    }
    ADD_FAILURE() << "no AudioCleanupError";
    return AudioCleanupFailure::processingFailed;
}

std::vector<float> tone(double rate, std::size_t frames, double hz, double amplitude, std::size_t offset = 0)
{
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = float(amplitude * std::sin(2 * M_PI * hz * double(i + offset) / rate));
    return out;
}

TEST(Conversion, StreamsAToneTo16kHzWithoutLosingSamplesOrLevel)
{
    AudioPCMConverter converter(AudioSource::microphone, 48000);
    std::vector<float> out;
    // Twenty 10 ms packets of a 1 kHz tone at 48 kHz, stereo (the microphone takes the first channel).
    for (std::size_t p = 0; p < 20; ++p) {
        const auto left = tone(48000, 480, 1000, 0.5, p * 480);
        const auto chunk = converter.convert({left, std::vector<float>(480, 0.9f)});
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    const auto rest = converter.finish();
    out.insert(out.end(), rest.begin(), rest.end());
    EXPECT_NEAR(double(out.size()), 3200.0, 2.0);
    // After the filter's settling, the tone keeps its amplitude and its frequency.
    double peak = 0;
    int crossings = 0;
    for (std::size_t i = 800; i < 2800; ++i) {
        peak = std::max(peak, double(std::fabs(out[i])));
        crossings += (out[i - 1] < 0) != (out[i] < 0);
    }
    EXPECT_NEAR(peak, 0.5, 0.02);
    EXPECT_NEAR(crossings, 2 * 1000 * 2000 / 16000, 2);

    EXPECT_EQ(failureOf([&] { converter.convert({tone(48000, 480, 1000, 0.5)}); }), AudioCleanupFailure::invalidFormat);
    EXPECT_TRUE(converter.finish().empty());
}

TEST(Conversion, SystemStereoIsMixedUnlessTheChannelsCancel)
{
    AudioPCMConverter system(AudioSource::system, 48000);
    const auto left = tone(48000, 480, 500, 0.5);
    std::vector<float> negated(left);
    for (auto &x : negated)
        x = -x;
    EXPECT_EQ(failureOf([&] { system.convert({left, negated}); }), AudioCleanupFailure::unsupportedStereo);
    const auto silent = system.convert({std::vector<float>(480, 0), std::vector<float>(480, 0)});
    for (float x : silent)
        EXPECT_EQ(x, 0.0f);
}

TEST(Conversion, RefusesMalformedChannels)
{
    AudioPCMConverter converter(AudioSource::system, 44100);
    const std::vector<float> ok(480, 0.1f);
    std::vector<float> nan(ok);
    nan[5] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<std::vector<float>>> cases = {
        {ok, std::vector<float>(479, 0.1f)}, std::vector<std::vector<float>>(9, ok), {std::vector<float>(24001, 0)},
        {nan}, {}};
    for (const auto &channels : cases)
        EXPECT_EQ(failureOf([&] { converter.convert(channels); }), AudioCleanupFailure::invalidFormat);
    EXPECT_EQ(failureOf([] { AudioPCMConverter(AudioSource::system, std::nan("")); }), AudioCleanupFailure::invalidFormat);
}

TEST(CapturePacket, ReadsIntegerAndFloatSamplesInterleaved)
{
    const std::int16_t int16[] = {-32768, 16384, 0, -16384};
    const auto a = AudioCapturePacket::fromInterleaved(AudioSource::microphone, int16, 2, 2,
                                                       AudioCapturePacket::SampleFormat::int16, 48000, 1.0);
    EXPECT_EQ(a.channels[0], (std::vector<float>{-1.0f, 0.0f}));
    EXPECT_EQ(a.channels[1], (std::vector<float>{0.5f, -0.5f}));
    const std::int32_t int32[] = {2147483647};
    const auto b = AudioCapturePacket::fromInterleaved(AudioSource::system, int32, 1, 1,
                                                       AudioCapturePacket::SampleFormat::int32, 48000, 1.0);
    EXPECT_LT(b.channels[0][0], 1.0f + 1e-6f);
    EXPECT_GT(b.channels[0][0], 0.999f);
    EXPECT_EQ(failureOf([&] {
                  AudioCapturePacket::fromInterleaved(AudioSource::system, int16, 2, 2,
                                                      AudioCapturePacket::SampleFormat::int16, 7000, 1.0);
              }),
              AudioCleanupFailure::invalidFormat);
}

} // namespace
} // namespace ostrel::audio
