/*
 * Reduces each packet to one channel and feeds it to a resampler that lives as long as the object.
 * convert checks the whole packet before the resampler sees it, so a refused packet leaves the
 * filter state alone. Both convert and finish go through run, where a null input means the stream
 * has ended. After finish no more sound is taken.
 */
#include "audio/OstrelAudioDevices/AudioPCMConverter.h"

#include <soxr.h>

#include <cmath>

namespace ostrel::audio {

namespace {
constexpr std::size_t kFlushCapacity = 4096;
// Bounds the output buffer for low source rates: 24000 frames at 8000 Hz need 52096 samples and
// pass, while at 1000 Hz they would need 388096 and are refused.
constexpr std::size_t kMaximumCapacity = 196608;
[[noreturn]] void refuse(AudioCleanupFailure failure) { throw AudioCleanupError(failure); }
} // namespace

AudioPCMConverter::AudioPCMConverter(AudioSource source, double sourceRate) : m_source(source), m_sourceRate(sourceRate)
{
    if (!std::isfinite(sourceRate) || sourceRate < 1000 || sourceRate > 768000)
        refuse(AudioCleanupFailure::invalidFormat);
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    // One channel is enough, because mixing or picking happens before the resampler.
    m_soxr = soxr_create(sourceRate, AudioProcessingFormat::sampleRateDouble, 1, &error, &io, &quality, &runtime);
    if (error || !m_soxr)
        refuse(AudioCleanupFailure::invalidFormat);
}

AudioPCMConverter::~AudioPCMConverter() { soxr_delete(m_soxr); }

std::vector<float> AudioPCMConverter::convert(const std::vector<std::vector<float>> &channels)
{
    if (m_ended || channels.empty() || channels.size() > 8)
        refuse(AudioCleanupFailure::invalidFormat);
    const std::size_t length = channels.front().size();
    if (length < 1 || length > 24000)
        refuse(AudioCleanupFailure::invalidFormat);
    for (const auto &channel : channels) {
        if (channel.size() != length)
            refuse(AudioCleanupFailure::invalidFormat);
        for (float x : channel)
            if (!std::isfinite(x))
                refuse(AudioCleanupFailure::invalidFormat);
    }

    // A microphone with several channels gives only its first; the others are checked but not
    // used.
    if (channels.size() == 1 || m_source == AudioSource::microphone)
        return run(channels.front().data(), length);

    // System sound: the average of the channels, unless they cancel each other out.
    const float share = 1.0f / float(channels.size());
    // A member, so its storage is reused from packet to packet.
    m_mono.assign(length, 0.0f);
    for (const auto &channel : channels)
        for (std::size_t j = 0; j < length; ++j)
            m_mono[j] += channel[j] * share;
    double loudest = 0;
    for (const auto &channel : channels) {
        double energy = 0;
        for (float x : channel)
            energy += double(x) * double(x);
        if (energy > loudest)
            loudest = energy;
    }
    double mixed = 0;
    for (float x : m_mono)
        mixed += double(x) * double(x);
    // Two opposite channels of 0.5 and -0.5 mix to nothing and are refused. A single active
    // channel among eight still keeps 1/64 of its energy, above the 1/100 limit, so silent
    // channels alone do not trip this. The first test lets near-silence through.
    if (loudest > 0.000001 && mixed < 0.01 * loudest)
        refuse(AudioCleanupFailure::unsupportedStereo);
    return run(m_mono.data(), length);
}

std::vector<float> AudioPCMConverter::finish()
{
    if (m_ended)
        return {};
    // Set before draining, so convert stays refused even if the drain throws.
    m_ended = true;
    return run(nullptr, 0);
}

std::vector<float> AudioPCMConverter::run(const float *input, std::size_t frames)
{
    // 480 frames at 48 kHz give 160 + 4096 = 4256. The extra room takes samples the resampler held
    // back from earlier packets.
    const std::size_t capacity =
        input ? std::size_t(std::ceil(double(frames) * AudioProcessingFormat::sampleRateDouble / m_sourceRate)) + 4096
              : kFlushCapacity;
    if (capacity > kMaximumCapacity)
        refuse(AudioCleanupFailure::invalidFormat);
    std::vector<float> out(capacity);
    std::size_t produced = 0;
    std::size_t consumed = 0;
    // The resampler may take input in several steps; it always has room to write.
    for (int round = 0; round < 64; ++round) {
        std::size_t inDone = 0;
        std::size_t outDone = 0;
        const soxr_error_t error = soxr_process(m_soxr, input ? input + consumed : nullptr, input ? frames - consumed : 0,
                                                &inDone, out.data() + produced, capacity - produced, &outDone);
        if (error)
            refuse(AudioCleanupFailure::processingFailed);
        consumed += inDone;
        produced += outDone;
        // With input, stop once all of it is taken; when draining, stop once nothing more comes or
        // the buffer is full.
        if (input ? consumed >= frames : outDone == 0 || produced >= capacity)
            break;
    }
    // Frames still left after the last round are an error, since dropping them would shift all
    // later sound against the clock.
    if (input && consumed < frames)
        refuse(AudioCleanupFailure::processingFailed);
    out.resize(produced);
    for (float x : out)
        if (!std::isfinite(x))
            refuse(AudioCleanupFailure::nonFiniteSamples);
    return out;
}

} // namespace ostrel::audio
