/*
 * Wraps WebRTC audio processing as a canceller for single mono frames of fixed size. The
 * echo_engine functions report failure by null or false, and the class turns that into
 * AudioCleanupError and serialises process and reset with its lock. A processing failure sticks to
 * the engine until a reset replaces the WebRTC instance. The class owns the engine from
 * constructor to destructor.
 */
#include "audio/OstrelAudioDevices/EchoCanceller.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <algorithm>
#include <cmath>

namespace ostrel::audio {

// failed blocks further frames because a call that broke off may have taken in the reference
// without the matching microphone frame.
struct EchoEngine {
    std::unique_ptr<webrtc::AudioProcessing> apm;
    bool failed = false;
};

namespace {
// The canceller of this library version is the older AEC; its extended filter and delay-agnostic
// mode cope with the unknown delay between what is played and what the microphone hears.
std::unique_ptr<webrtc::AudioProcessing> makeProcessing()
{
    webrtc::Config config;
    // The config takes ownership of the objects passed to Set.
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
    std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create(config));
    if (!apm)
        return nullptr;
    const webrtc::StreamConfig mono(WebRTCEchoCanceller::sampleRate, 1, false);
    // Input, output and both reverse streams share one mono format, so WebRTC has no rates or
    // channels to convert between them.
    const webrtc::ProcessingConfig processing{{mono, mono, mono, mono}};
    if (apm->Initialize(processing) != webrtc::AudioProcessing::kNoError)
        return nullptr;
    // Only the high-pass filter and the canceller run. Drift compensation is off, so the two
    // streams must already run at the same rate; AudioCaptureProcessor corrects the reference
    // before it gets here. A single refused setting rejects the whole instance.
    if (apm->high_pass_filter()->Enable(true) != 0 || apm->echo_cancellation()->Enable(true) != 0 ||
        apm->echo_cancellation()->enable_drift_compensation(false) != 0 ||
        apm->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kLowSuppression) != 0 ||
        apm->noise_suppression()->Enable(false) != 0 || apm->gain_control()->Enable(false) != 0 ||
        apm->level_estimator()->Enable(false) != 0 || apm->voice_detection()->Enable(false) != 0)
        return nullptr;
    return apm;
}
} // namespace

EchoEngine *echo_engine_create()
{
    auto apm = makeProcessing();
    if (!apm)
        return nullptr;
    auto *engine = new EchoEngine;
    engine->apm = std::move(apm);
    return engine;
}

bool echo_engine_process(EchoEngine *engine, const float *render, const float *capture, float *output, int count)
{
    // Refusals up to the end of the copy loop do not set failed, as the canceller has not been
    // touched yet.
    if (!engine || !render || !capture || !output || count != WebRTCEchoCanceller::frameSamples || engine->failed)
        return false;
    // Working copies: WebRTC writes its result in place, and the caller's buffers must stay as
    // they are. Values are limited on the way in, so 1.3 becomes 1.0.
    float far[WebRTCEchoCanceller::frameSamples];
    float near[WebRTCEchoCanceller::frameSamples];
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(render[i]) || !std::isfinite(capture[i]))
            return false;
        far[i] = std::clamp(render[i], -1.0f, 1.0f);
        near[i] = std::clamp(capture[i], -1.0f, 1.0f);
    }
    const webrtc::StreamConfig mono(WebRTCEchoCanceller::sampleRate, 1, false);
    const float *farChannels[] = {far};
    float *farOut[] = {far};
    float *nearChannels[] = {near};
    // The played sound goes in first, so the canceller knows it before it meets its echo in the
    // microphone frame. Each later step runs only if the one before succeeded.
    bool ok = engine->apm->ProcessReverseStream(farChannels, mono, mono, farOut) == webrtc::AudioProcessing::kNoError;
    // The delay is estimated by the canceller itself; the call is still required before each frame.
    ok = ok && engine->apm->set_stream_delay_ms(0) == webrtc::AudioProcessing::kNoError;
    ok = ok && engine->apm->ProcessStream(nearChannels, mono, mono, nearChannels) == webrtc::AudioProcessing::kNoError;
    for (int i = 0; ok && i < count; ++i)
        ok = std::isfinite(near[i]) && std::fabs(near[i]) <= 1.0f;
    if (!ok) {
        engine->failed = true;
        return false;
    }
    // Output is written only on success; after a failure the caller's buffer is unchanged.
    std::copy(near, near + count, output);
    return true;
}

bool echo_engine_reset(EchoEngine *engine)
{
    if (!engine)
        return false;
    // The replacement is built first: if that fails, the old instance and its failed flag stay as
    // they were.
    auto apm = makeProcessing();
    if (!apm)
        return false;
    engine->apm = std::move(apm);
    engine->failed = false;
    return true;
}

void echo_engine_free(EchoEngine *engine) { delete engine; }

WebRTCEchoCanceller::WebRTCEchoCanceller() : m_engine(echo_engine_create())
{
    // The destructor does not run after this throw, but with a null engine there is nothing to
    // free.
    if (!m_engine)
        throw AudioCleanupError(AudioCleanupFailure::engineUnavailable);
}

WebRTCEchoCanceller::~WebRTCEchoCanceller() { echo_engine_free(m_engine); }

std::vector<float> WebRTCEchoCanceller::process(const std::vector<float> &render, const std::vector<float> &capture)
{
    if (render.size() != std::size_t(frameSamples) || capture.size() != std::size_t(frameSamples))
        throw AudioCleanupError(AudioCleanupFailure::invalidFormat);
    // The engine function checks this too, but only here does the caller learn the exact reason;
    // there it would end as processingFailed.
    for (std::size_t i = 0; i < render.size(); ++i)
        if (!std::isfinite(render[i]) || !std::isfinite(capture[i]))
            throw AudioCleanupError(AudioCleanupFailure::nonFiniteSamples);
    std::vector<float> output(std::size_t(frameSamples), 0.0f);
    std::lock_guard lock(m_lock);
    if (!echo_engine_process(m_engine, render.data(), capture.data(), output.data(), frameSamples))
        throw AudioCleanupError(AudioCleanupFailure::processingFailed);
    return output;
}

void WebRTCEchoCanceller::reset()
{
    std::lock_guard lock(m_lock);
    // AudioCleanupPipeline answers this error by dropping the object and building another after a
    // later reset.
    if (!echo_engine_reset(m_engine))
        throw AudioCleanupError(AudioCleanupFailure::engineUnavailable);
}

} // namespace ostrel::audio
