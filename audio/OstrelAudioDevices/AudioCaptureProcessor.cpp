/*
 * Brings microphone and system packets, which arrive separately, onto one sample numbering and
 * hands on the cleaned blocks. The first microphone packet of an epoch sets the time origin;
 * system packets before it are held. After that accept converts a packet, push numbers its samples
 * for the pipeline, and deliver checks each returned block before the callback sees it. pause and
 * finish drain through endEpoch, which leaves the numbering where the output stopped so the next
 * epoch continues it. A failure during ingest is kept and blocks every later ingest.
 */
#include "audio/OstrelAudioDevices/AudioCaptureProcessor.h"

#include "audio/OstrelAudio/AudioCapturePacket.h"

#include <cmath>

namespace ostrel::audio {

namespace {
// The pipeline calls the factory at the first frame pair, so an engine that cannot be made shows
// up there as bypassed sound and not as a constructor error.
AudioCleanupPipeline::Factory defaultFactory(AudioCleanupPipeline::Factory factory)
{
    if (factory)
        return factory;
    return [] { return std::make_unique<WebRTCEchoCanceller>(); };
}

// Runs while the member list is being initialised, ahead of the pipeline's own version check, so
// callers get AudioCaptureError and not AudioCleanupError.
std::int64_t validatedVersion(const AudioCleanupConfiguration &configuration)
{
    if (!configuration.isSupported())
        throw AudioCaptureError(AudioCaptureErrorKind::invalidConfiguration);
    return configuration.version;
}
} // namespace

std::string captureFailureText(const std::exception &error)
{
    if (const auto *cleanup = dynamic_cast<const AudioCleanupError *>(&error))
        return std::string(cleanupFailureName(cleanup->failure));
    return error.what();
}

AudioCaptureProcessor::AudioCaptureProcessor(AudioCleanupConfiguration configuration, Output onOutput,
                                             AudioCleanupPipeline::Factory factory)
    : m_pipeline(validatedVersion(configuration), defaultFactory(std::move(factory))), m_onOutput(std::move(onOutput))
{
}

void AudioCaptureProcessor::ingest(AudioSource source, const std::vector<std::vector<float>> &channels,
                                   double hostSeconds, double rate)
{
    // Kept outside the try below: a packet that arrives while paused is refused without marking
    // the capture as failed.
    if (m_finished || m_paused || m_failure)
        throw AudioCaptureError(AudioCaptureErrorKind::incompleteCapture);
    try {
        ingestChecked(source, channels, hostSeconds, rate);
    } catch (const std::exception &error) {
        m_failure = captureFailureText(error);
        m_progress.state = AudioCaptureProgress::State::failed;
        throw;
    }
}

void AudioCaptureProcessor::ingestChecked(AudioSource source, const std::vector<std::vector<float>> &channels,
                                          double hostSeconds, double rate)
{
    AudioCapturePacket::validate(channels, hostSeconds, rate);
    const auto frames = std::int64_t(channels.front().size());
    // At 48 kHz a packet of 12000 frames is exactly 0.25 s and passes; 12001 frames are refused.
    if (double(frames) / rate > 0.25)
        throw AudioCleanupError(AudioCleanupFailure::queueLimit);
    if (m_origin) {
        accept(source, channels, hostSeconds, rate);
        return;
    }
    if (source == AudioSource::microphone) {
        m_origin = hostSeconds;
        auto held = std::move(m_leadingSystem);
        m_leadingSystem.clear();
        m_leadingFrames = 0;
        // System sound from before the microphone's first packet is only worth its last moments
        // as a reference; older packets are dropped, not a failure. The joiner holds this window
        // unpaired, and more system sound with it until the microphone's first converted samples
        // arrive (its 60 ms fragments, the resampler's bursts, a busy machine's delay): at 0.4 s
        // a 96 kHz microphone reached 0.49 of the half second it allows, and failed under load.
        constexpr double window = 0.2;
        // With the microphone starting at 10.0 s, a packet stamped 9.85 is replayed and one
        // stamped 9.75 is dropped. The replay comes before the microphone's own packet so that its
        // reference is already queued.
        for (const auto &packet : held)
            if (hostSeconds - packet.hostSeconds <= window)
                accept(AudioSource::system, packet.channels, packet.hostSeconds, packet.rate);
        accept(source, channels, hostSeconds, rate);
        return;
    }
    // A microphone that starts late must not fail the capture: the held system sound is kept as a
    // window of the most recent packets instead of growing until it is refused.
    m_leadingSystem.push_back({channels, hostSeconds, rate});
    m_leadingFrames += frames;
    // The frame limit counts source frames, so 96000 is two seconds at 48 kHz but one at 96 kHz.
    // The count always matches the held packets, so it reaches 0 with the last one and the loop
    // ends.
    while (m_leadingFrames > maximumLeadingFrames || m_leadingSystem.size() > maximumLeadingPackets) {
        m_leadingFrames -= std::int64_t(m_leadingSystem.front().channels.front().size());
        m_leadingSystem.erase(m_leadingSystem.begin());
    }
}

// Microphone samples are never rate-corrected, so the reference has to follow the microphone's
// clock and not the host's: a system drift of 50 with a microphone correction of 20 leaves 30.
// Without a microphone track the drift is used as it is.
double AudioCaptureProcessor::relativeSystemDrift(double systemDrift) const
{
    const auto microphone = m_tracks.find(AudioSource::microphone);
    return systemDrift - (microphone == m_tracks.end() ? 0.0 : microphone->second.clock.correctionPPM());
}

void AudioCaptureProcessor::accept(AudioSource source, const std::vector<std::vector<float>> &channels,
                                   double hostSeconds, double rate)
{
    if (!m_origin)
        throw AudioCaptureError(AudioCaptureErrorKind::unsafeClock);
    auto found = m_tracks.find(source);
    if (found == m_tracks.end()) {
        // Distance from the origin in 16 kHz samples: system sound starting 0.05 s early gives
        // -800 and its track begins 800 samples before m_baseFrame. For the microphone this is 0,
        // as its first packet is the origin. The limit below also bounds the silence allocated
        // further down.
        const double offset = std::round((hostSeconds - *m_origin) * AudioProcessingFormat::sampleRateDouble);
        if (std::fabs(offset) > double(AudioProcessingFormat::maximumPendingSamples))
            throw AudioCaptureError(AudioCaptureErrorKind::unsafeClock);
        Track track;
        track.rate = rate;
        track.channels = channels.size();
        track.converter = std::make_unique<AudioPCMConverter>(source, rate);
        track.nextFrame = m_baseFrame + (source == AudioSource::system ? std::int64_t(offset) : 0);
        found = m_tracks.emplace(source, std::move(track)).first;
        // System sound that begins after the microphone: until its first packet there was nothing
        // to cancel, so the reference is silence there (rather than the microphone's first
        // samples being left uncleaned, which would fail the capture).
        if (source == AudioSource::system && offset > 0) {
            // For a start 0.1 s late, 1600 zeros go in from m_baseFrame, and push leaves nextFrame
            // at m_baseFrame + 1600, where the first real sample belongs.
            Track &system = found->second;
            system.nextFrame = m_baseFrame;
            push(source, system, std::vector<float>(std::size_t(offset), 0.0f));
        }
    }
    Track &track = found->second;
    // The resampler was built for the first packet's rate, so the format must hold for the whole
    // epoch. endEpoch drops the tracks, so a different format is accepted after a pause.
    if (track.rate != rate || track.channels != channels.size())
        throw AudioCleanupError(AudioCleanupFailure::streamChanged);
    const auto frames = std::int64_t(channels.front().size());
    // The clock is observed in source frames, before conversion. The microphone's result is not
    // used here, but its tracker feeds relativeSystemDrift.
    const double drift = track.clock.observe(frames, hostSeconds, rate);
    track.originalFrames += frames;
    auto samples = track.converter->convert(channels);
    if (source == AudioSource::system) {
        samples = track.correction.process(samples, relativeSystemDrift(drift));
        m_progress.systemFrames = saturatingAdd(m_progress.systemFrames, frames);
    } else {
        m_progress.microphoneFrames = saturatingAdd(m_progress.microphoneFrames, frames);
    }
    push(source, track, samples);
}

void AudioCaptureProcessor::push(AudioSource source, Track &track, const std::vector<float> &samples)
{
    // The converter may return nothing for a short packet. Numbering advances by samples handed
    // over, not by host time, so a track stays contiguous within its epoch.
    if (!samples.empty()) {
        const auto joinerSource =
            source == AudioSource::microphone ? AudioFrameJoiner::Source::capture : AudioFrameJoiner::Source::render;
        deliver(m_pipeline.push(joinerSource, m_epoch, track.nextFrame, samples), false);
    }
    track.nextFrame += std::int64_t(samples.size());
}

void AudioCaptureProcessor::deliver(const std::vector<AudioCleanupOutput> &outputs, bool final)
{
    for (const auto &output : outputs) {
        // A gap, overlap or change of order ends the capture: with 320 samples cleaned so far, a
        // block starting at 480 is refused.
        if (output.startSample != m_progress.cleanedFrames)
            throw AudioCaptureError(AudioCaptureErrorKind::incompleteCleanup);
        const auto count = std::int64_t(output.samples.size());
        const bool bypass = output.state == AudioCleanupState::bypass;
        if (!bypass)
            m_epochProcessedFrames += count;
        const auto system = m_tracks.find(AudioSource::system);
        // Only the closing drain may pass on uncleaned microphone sound, and only a short tail
        // whose reference ended first, in an epoch that had system sound and at least one cleaned
        // or warm-up block.
        const bool excused = final && count <= AudioProcessingFormat::tailSamples &&
                             output.failure == AudioCleanupFailure::missingRender && system != m_tracks.end() &&
                             system->second.originalFrames > 0 && m_epochProcessedFrames > 0;
        if (bypass && !excused)
            throw AudioCaptureError(AudioCaptureErrorKind::incompleteCleanup);
        // Sample indices run on across pauses while each epoch has its own origin, hence the
        // subtraction: with m_baseFrame 32000 and origin 50.0 s, sample 33600 is stamped 50.1 s.
        if (m_origin)
            m_onOutput(output, *m_origin + double(output.startSample - m_baseFrame) / AudioProcessingFormat::sampleRateDouble);
        m_progress.record(count, !bypass, excused);
    }
}

void AudioCaptureProcessor::endEpoch()
{
    // System first, so the last of the reference is queued before the microphone samples that need
    // it. It also needs the microphone's track for the drift, so the tracks are cleared only after
    // the loop.
    for (const auto source : {AudioSource::system, AudioSource::microphone}) {
        const auto found = m_tracks.find(source);
        if (found == m_tracks.end())
            continue;
        Track &track = found->second;
        auto rest = track.converter->finish();
        if (source == AudioSource::system)
            rest = track.correction.process(rest, relativeSystemDrift(track.clock.correctionPPM()));
        push(source, track, rest);
    }
    deliver(m_pipeline.finish(), true);
    // Read after the final delivery, which still moves the count and still needs the old base and
    // origin for its time stamps.
    m_baseFrame = m_progress.cleanedFrames;
    m_epochProcessedFrames = 0;
    m_tracks.clear();
    m_origin.reset();
    m_leadingSystem.clear();
    m_leadingFrames = 0;
}

void AudioCaptureProcessor::pause()
{
    if (m_finished || m_paused)
        return;
    endEpoch();
    m_paused = true;
    m_progress.state = AudioCaptureProgress::State::paused;
}

void AudioCaptureProcessor::resume()
{
    if (m_finished || !m_paused)
        return;
    // The new number separates coming samples from those before the pause. The origin stays unset
    // until the next microphone packet, since host time went on meanwhile.
    ++m_epoch;
    m_paused = false;
    m_progress.state = AudioCaptureProgress::State::capturing;
}

void AudioCaptureProcessor::finish(std::optional<std::string> failure)
{
    if (m_finished)
        return;
    // A reason given by the caller replaces one recorded earlier, and an error from the drain
    // below replaces both.
    if (failure)
        m_failure = std::move(failure);
    if (!m_paused) {
        try {
            endEpoch();
        } catch (const std::exception &error) {
            m_failure = captureFailureText(error);
            m_progress.state = AudioCaptureProgress::State::failed;
            // Set on this path too, so a second finish returns quietly and does not drain again.
            m_finished = true;
            throw;
        }
    }
    // Counted over all epochs, so microphone sound from before a pause is enough. When there was
    // none, this reason replaces any other.
    if (m_progress.microphoneFrames == 0)
        m_failure = "missingMicrophone";
    m_progress.state = m_failure ? AudioCaptureProgress::State::failed : AudioCaptureProgress::State::stopped;
    m_finished = true;
}

} // namespace ostrel::audio
