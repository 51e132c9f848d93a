#pragma once

// Drift of a source's sample clock against the host clock, and the stretching of the reference
// sound by the drift between the two sources.

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::audio {

class AudioClockTracker {
public:
    // The drift in parts per million; throws AudioCaptureError(unsafeClock) for implausible timing.
    double observe(std::int64_t frames, double hostSeconds, double rate);
    double correctionPPM() const { return m_correctionPPM; }

private:
    std::optional<double> m_firstTime;
    std::optional<double> m_previousTime;
    std::int64_t m_previousFrames = 0;
    std::optional<double> m_rate;
    std::int64_t m_frames = 0;
    double m_correctionPPM = 0;
};

class AudioReferenceRateCorrector {
public:
    // Throws AudioCaptureError(unsafeClock) and changes nothing when refused.
    std::vector<float> process(const std::vector<float> &samples, double ppm);
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    std::vector<float> m_pending;
    double m_phase = 0;
};

} // namespace ostrel::audio
