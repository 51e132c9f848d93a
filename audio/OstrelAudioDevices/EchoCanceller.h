#pragma once

// Echo cancelling of the microphone against the other applications' sound, 160-sample frames at
// 16 kHz, with WebRTC audio processing 0.3.

#include "audio/OstrelAudioCore/AudioProcessingTypes.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace ostrel::audio {

class EchoCancelling {
public:
    virtual ~EchoCancelling() = default;
    // 160 render and 160 capture samples in, 160 cleaned out; throws AudioCleanupError.
    virtual std::vector<float> process(const std::vector<float> &render, const std::vector<float> &capture) = 0;
    virtual void reset() = 0;
};

// The engine behind the canceller: owns the library instance, fixes its configuration and guards
// every frame. A failure latches until reset.
struct EchoEngine;
EchoEngine *echo_engine_create();
bool echo_engine_process(EchoEngine *engine, const float *render, const float *capture, float *output, int count);
bool echo_engine_reset(EchoEngine *engine);
void echo_engine_free(EchoEngine *engine);

class WebRTCEchoCanceller : public EchoCancelling {
public:
    static constexpr int frameSamples = 160;
    static constexpr int sampleRate = 16000;

    WebRTCEchoCanceller(); // throws AudioCleanupError(engineUnavailable)
    ~WebRTCEchoCanceller() override;
    std::vector<float> process(const std::vector<float> &render, const std::vector<float> &capture) override;
    void reset() override;

private:
    std::mutex m_lock;
    EchoEngine *m_engine = nullptr;
};

} // namespace ostrel::audio
