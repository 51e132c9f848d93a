// The capture path's cost: 60 s of 48 kHz stereo microphone and system sound through conversion,
// echo cancelling and framing into the worker's audio frames. Reported against the audio's own
// duration (the share of a core per second of audio) and against a plain copy of the same
// samples into the same frames, measured in the same run.

#include "audio/OstrelAudioDevices/AudioCaptureProcessor.h"
#include "audio/OstrelAudio/AudioWorkerOutput.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <random>

namespace {

using namespace ostrel::audio;

constexpr int kRate = 48000;
constexpr int kSeconds = 60;
// The packets the sound server's sources hand over: 20 ms of microphone, 50 ms of system sound.
constexpr int kMicrophoneFrames = 960;
constexpr int kSystemFrames = 2400;
constexpr int kBlockFrames = 4800; // 100 ms: two packets of one and five of the other

// Speech-like material, made before any clock runs: a far end, its echo and a quieter near end,
// one second of blocks played in a loop.
struct Material {
    struct Block {
        std::vector<std::vector<float>> far = std::vector<std::vector<float>>(2, std::vector<float>(kBlockFrames));
        std::vector<std::vector<float>> mic = std::vector<std::vector<float>>(2, std::vector<float>(kBlockFrames));
    };
    std::vector<Block> blocks = std::vector<Block>(std::size_t(kRate / kBlockFrames));
    std::size_t at = 0;
    std::vector<std::vector<float>> far;
    std::vector<std::vector<float>> mic;

    Material()
    {
        std::mt19937 random{7};
        std::normal_distribution<float> noise{0.0f, 0.05f};
        std::int64_t n = 0;
        for (Block &block : blocks)
            for (int i = 0; i < kBlockFrames; ++i, ++n) {
                const float voice = 0.3f * float(std::sin(0.013 * double(n)) * std::sin(0.0007 * double(n))) + noise(random);
                block.far[0][std::size_t(i)] = block.far[1][std::size_t(i)] = voice;
                block.mic[0][std::size_t(i)] = block.mic[1][std::size_t(i)] = 0.4f * voice + 0.2f * noise(random);
            }
    }
    void next()
    {
        far = blocks[at].far;
        mic = blocks[at].mic;
        at = (at + 1) % blocks.size();
    }
};

std::vector<std::vector<float>> slice(const std::vector<std::vector<float>> &channels, int from, int count)
{
    std::vector<std::vector<float>> out;
    for (const auto &channel : channels)
        out.emplace_back(channel.begin() + from, channel.begin() + from + count);
    return out;
}

double cpuNow() { return double(std::clock()) / CLOCKS_PER_SEC; }

// The pipeline's CPU seconds for kSeconds of audio.
double pipelineSeconds(int sink)
{
    AudioWorkerOutput output(sink);
    AudioCaptureProcessor processor(AudioCleanupConfiguration{2},
                                    [&](const AudioCleanupOutput &block, double at) { output.appendAudio(block, at); });
    Material material;
    const double begin = cpuNow();
    double t = 1000.0;
    for (int b = 0; b < kSeconds * kRate / kBlockFrames; ++b, t += double(kBlockFrames) / kRate) {
        material.next();
        for (int o = 0; o < kBlockFrames; o += kSystemFrames)
            processor.ingest(AudioSource::system, slice(material.far, o, kSystemFrames), t + double(o) / kRate, kRate);
        for (int o = 0; o < kBlockFrames; o += kMicrophoneFrames)
            processor.ingest(AudioSource::microphone, slice(material.mic, o, kMicrophoneFrames), t + double(o) / kRate, kRate);
        // The writer thread keeps pace; a real reader would, too.
        if (b % 2 == 0)
            output.drain();
    }
    processor.finish();
    output.flushAudio();
    output.drain();
    benchmark::DoNotOptimize(processor.progress().cleanedFrames);
    return cpuNow() - begin;
}

// The baseline: the same packets cut the same way, every third microphone sample taken as it is
// (no conversion, no echo cancelling) into the same frames.
double copySeconds(int sink)
{
    AudioWorkerOutput output(sink);
    Material material;
    std::int64_t next = 0;
    const double begin = cpuNow();
    double t = 1000.0;
    for (int b = 0; b < kSeconds * kRate / kBlockFrames; ++b, t += double(kBlockFrames) / kRate) {
        material.next();
        for (int o = 0; o < kBlockFrames; o += kSystemFrames)
            benchmark::DoNotOptimize(slice(material.far, o, kSystemFrames));
        for (int o = 0; o < kBlockFrames; o += kMicrophoneFrames) {
            const auto packet = slice(material.mic, o, kMicrophoneFrames);
            AudioCleanupOutput block;
            block.startSample = next;
            for (int i = 0; i < kMicrophoneFrames; i += 3)
                block.samples.push_back(packet[0][std::size_t(i)]);
            block.render = std::vector<float>(block.samples.size(), 0.0f);
            next += std::int64_t(block.samples.size());
            output.appendAudio(block, t + double(o) / kRate);
        }
        if (b % 2 == 0)
            output.drain();
    }
    output.flushAudio();
    output.drain();
    return cpuNow() - begin;
}

void BM_CapturePipeline(benchmark::State &state)
{
    // Frames go to /dev/null through the worker's own output.
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    double pipeline = 0;
    double copy = 0;
    double audio = 0;
    for (auto _ : state) {
        copy += copySeconds(sink);
        pipeline += pipelineSeconds(sink);
        audio += kSeconds;
    }
    ::close(sink);
    state.counters["cost_ratio"] = pipeline / audio;
    state.counters["vs_copy"] = copy > 0 ? pipeline / copy : 0;
    state.counters["audio_seconds"] = audio;
}
BENCHMARK(BM_CapturePipeline)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
