// The capture path's cost: 60 s of 48 kHz stereo microphone and system sound through conversion,
// echo cancelling and framing into the worker's audio frames, against the audio's own duration.

#include "audio/OstrelAudioDevices/AudioCaptureProcessor.h"
#include "audio/OstrelAudio/AudioWorkerOutput.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <random>

namespace {

using namespace ostrel::audio;

void BM_CapturePipeline(benchmark::State &state)
{
    constexpr int rate = 48000;
    constexpr int packetFrames = 480;
    constexpr int seconds = 60;
    // Speech-like material: a far end, its echo and a quieter near end.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<std::vector<float>> far(2, std::vector<float>(packetFrames));
    std::vector<std::vector<float>> mic(2, std::vector<float>(packetFrames));

    // Frames go to /dev/null through the worker's own output.
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    double audioSeconds = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        AudioWorkerOutput output(sink);
        AudioCaptureProcessor processor(AudioCleanupConfiguration{2},
                                        [&](const AudioCleanupOutput &block, double at) { output.appendAudio(block, at); });
        const auto cpuBegin = std::clock();
        double t = 1000.0;
        std::int64_t n = 0;
        for (int p = 0; p < seconds * rate / packetFrames; ++p, t += double(packetFrames) / rate) {
            for (int i = 0; i < packetFrames; ++i, ++n) {
                const float voice = 0.3f * float(std::sin(0.013 * double(n)) * std::sin(0.0007 * double(n))) + noise(random);
                far[0][std::size_t(i)] = far[1][std::size_t(i)] = voice;
                mic[0][std::size_t(i)] = mic[1][std::size_t(i)] = 0.4f * voice + 0.2f * noise(random);
            }
            processor.ingest(AudioSource::system, far, t, rate);
            processor.ingest(AudioSource::microphone, mic, t, rate);
            // The writer thread keeps pace; a real reader would, too.
            if (p % 20 == 0)
                output.drain();
        }
        processor.finish();
        output.flushAudio();
        output.drain();
        benchmark::DoNotOptimize(processor.progress().cleanedFrames);
        cpuSeconds += double(std::clock() - cpuBegin) / CLOCKS_PER_SEC;
        audioSeconds += seconds;
    }
    ::close(sink);
    state.counters["cost_ratio"] = cpuSeconds / audioSeconds;
    state.counters["audio_seconds"] = audioSeconds;
}
BENCHMARK(BM_CapturePipeline)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
