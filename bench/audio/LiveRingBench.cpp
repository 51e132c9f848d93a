// The live audio ring's lookups at the live edge, as the send pump makes them on every pass (the
// ring's state, the next run and the next frame at the send cursor), with the ring full (two
// minutes of 10 ms frames: the relay away, nothing confirmed) against one second of audio held,
// measured in the same run. The lookups must not grow with what the ring holds.

#include "audio/OstrelAudioCore/LiveAudioRing.h"
#include "bench/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace ostrel::audio;

constexpr std::int64_t kFrameSamples = 160;
constexpr int kPasses = 20000;

std::unique_ptr<LiveAudioRing> filled(std::int64_t frames)
{
    auto ring = std::make_unique<LiveAudioRing>();
    for (std::int64_t i = 0; i < frames; ++i) {
        LiveAudioFrame frame;
        frame.sequence = std::uint64_t(i);
        frame.range = {i * kFrameSamples, (i + 1) * kFrameSamples};
        frame.capturedAt = 1;
        frame.pcm.assign(std::size_t(4 * kFrameSamples), 0x11);
        ring->append(frame, 1);
    }
    return ring;
}

double edgeSeconds(LiveAudioRing &ring)
{
    const std::int64_t cursor = ring.nextSample() - kFrameSamples;
    return ostrel::bench::fastestSeconds(5, [&] {
        for (int pass = 0; pass < kPasses; ++pass) {
            benchmark::DoNotOptimize(ring.state(2));
            benchmark::DoNotOptimize(ring.nextRange(cursor, 3200, 2));
            benchmark::DoNotOptimize(ring.frameAfter(cursor, 2));
        }
    });
}

void BM_LiveRingEdgeLookup(benchmark::State &state)
{
    const auto small = filled(100);
    const auto full = filled(LiveAudioFormat::maximumRetainedFrames);
    double few = 0;
    double many = 0;
    for (auto _ : state) {
        few += edgeSeconds(*small);
        many += edgeSeconds(*full);
    }
    state.counters["full_vs_second"] = few > 0 ? many / few : 0;
    state.counters["full_pass_us"] = many / double(state.iterations()) / kPasses * 1e6;
}
BENCHMARK(BM_LiveRingEdgeLookup)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
