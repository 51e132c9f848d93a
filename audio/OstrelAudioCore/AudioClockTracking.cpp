/*
 * Measures how far a source's sample clock drifts from the host clock, and resamples a reference
 * signal by a drift given in parts per million. Both classes carry state from one block to the
 * next, so blocks must arrive in stream order. A refused block throws before any member changes.
 */
#include "audio/OstrelAudioCore/AudioClockTracking.h"

#include "audio/OstrelAudioCore/AudioProcessingTypes.h"

#include <algorithm>
#include <cmath>

namespace ostrel::audio {

namespace {
[[noreturn]] void unsafeClock() { throw AudioCaptureError(AudioCaptureErrorKind::unsafeClock); }
} // namespace

double AudioClockTracker::observe(std::int64_t n, double t, double rate)
{
    if (!std::isfinite(t) || n < 1 || n > 192000 || !(rate >= 8000 && rate <= 192000))
        unsafeClock();
    if (m_rate && *m_rate != rate)
        unsafeClock();
    // A block must start where the previous one ended, within two samples or 0.1 % of that block's
    // length, whichever is longer: 480 frames at 48000 Hz allow about 42 µs.
    if (m_previousTime) {
        const double expected = *m_previousTime + double(m_previousFrames) / rate;
        const double tolerance = std::max(2.0 / rate, 0.001 * double(m_previousFrames) / rate);
        if (std::fabs(t - expected) > tolerance)
            unsafeClock();
    }
    double correction = m_correctionPPM;
    // Drift is judged only after more than one second of frames. m_frames leaves out this block
    // because t marks its start: 480000 frames over 10.001 s give 100 ppm.
    if (m_frames > std::int64_t(rate)) {
        const double drift = ((t - *m_firstTime) / (double(m_frames) / rate) - 1.0) * 1000000.0;
        if (std::fabs(drift) > 500)
            unsafeClock();
        correction = drift;
    }
    if (!m_firstTime) {
        m_firstTime = t;
        m_rate = rate;
    }
    m_correctionPPM = correction;
    m_previousTime = t;
    m_previousFrames = n;
    m_frames += n;
    return m_correctionPPM;
}

std::vector<float> AudioReferenceRateCorrector::process(const std::vector<float> &samples, double ppm)
{
    if (!std::isfinite(ppm) || std::fabs(ppm) > 500 || samples.size() > 8000 ||
        !std::all_of(samples.begin(), samples.end(), [](float x) { return std::isfinite(x); }))
        unsafeClock();
    m_pending.insert(m_pending.end(), samples.begin(), samples.end());
    std::vector<float> out;
    out.reserve(samples.size() + 2);
    double position = m_phase;
    // A positive ppm makes the step shorter than one sample, so more samples come out than go in.
    const double step = 1.0 / (1.0 + ppm / 1000000.0);
    for (;;) {
        const auto i = std::size_t(position);
        if (i >= m_pending.size())
            break;
        const float f = float(position - double(i));
        if (f == 0.0f) {
            out.push_back(m_pending[i]);
        } else {
            // Interpolation needs the following sample too, so the last one stays pending and
            // m_phase keeps the position for the next call.
            if (i + 1 >= m_pending.size())
                break;
            out.push_back((1.0f - f) * m_pending[i] + f * m_pending[i + 1]);
        }
        position += step;
    }
    const auto drop = std::min(m_pending.size(), std::size_t(position));
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(drop));
    m_phase = position - double(drop);
    return out;
}

} // namespace ostrel::audio
