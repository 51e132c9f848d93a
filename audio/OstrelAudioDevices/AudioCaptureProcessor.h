#pragma once

// The single entry of capture processing: every microphone and system packet goes in, one
// continuous stream of cleaned 16 kHz microphone blocks with their reference comes out, each
// stamped with its sample index and host time. Not thread-safe: its owner calls it from one thread.

#include "audio/OstrelAudioDevices/AudioCleanupPipeline.h"
#include "audio/OstrelAudioDevices/AudioPCMConverter.h"
#include "audio/OstrelAudioCore/AudioClockTracking.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ostrel::audio {

class AudioCaptureProcessor {
public:
    using Output = std::function<void(const AudioCleanupOutput &, double hostSeconds)>;
    static constexpr std::int64_t maximumLeadingFrames = 96000;
    static constexpr std::size_t maximumLeadingPackets = 100;

    // Throws AudioCaptureError(invalidConfiguration) unless the version is supported. The factory
    // defaults to the WebRTC canceller.
    AudioCaptureProcessor(AudioCleanupConfiguration configuration, Output onOutput,
                          AudioCleanupPipeline::Factory factory = {});

    void ingest(AudioSource source, const std::vector<std::vector<float>> &channels, double hostSeconds, double rate);
    void pause();
    void resume();
    void finish(std::optional<std::string> failure = std::nullopt);

    const AudioCaptureProgress &progress() const { return m_progress; }
    const std::optional<std::string> &failure() const { return m_failure; }
    AudioProcessingMetrics metrics() const { return m_pipeline.metrics(); }

private:
    struct Track {
        std::int64_t originalFrames = 0;
        std::unique_ptr<AudioPCMConverter> converter;
        double rate = 0;
        std::size_t channels = 0;
        AudioClockTracker clock;
        AudioReferenceRateCorrector correction;
        std::int64_t nextFrame = 0;
    };
    struct HeldPacket {
        std::vector<std::vector<float>> channels;
        double hostSeconds;
        double rate;
    };

    void ingestChecked(AudioSource source, const std::vector<std::vector<float>> &channels, double hostSeconds,
                       double rate);
    void accept(AudioSource source, const std::vector<std::vector<float>> &channels, double hostSeconds, double rate);
    void push(AudioSource source, Track &track, const std::vector<float> &samples);
    void deliver(const std::vector<AudioCleanupOutput> &outputs, bool final);
    void endEpoch();
    double relativeSystemDrift(double systemDrift) const;

    AudioCaptureProgress m_progress;
    AudioCleanupPipeline m_pipeline;
    Output m_onOutput;
    std::map<AudioSource, Track> m_tracks;
    std::uint64_t m_epoch = 1;
    std::optional<double> m_origin;
    std::int64_t m_baseFrame = 0;
    std::vector<HeldPacket> m_leadingSystem;
    std::int64_t m_leadingFrames = 0;
    bool m_finished = false;
    bool m_paused = false;
    std::int64_t m_epochProcessedFrames = 0;
    std::optional<std::string> m_failure;
};

// The text a processing failure is recorded by: the case name of our own failures.
std::string captureFailureText(const std::exception &error);

} // namespace ostrel::audio
