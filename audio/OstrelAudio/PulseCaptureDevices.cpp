#include "audio/OstrelAudio/PulseCaptureDevices.h"

namespace ostrel::audio {

CaptureDevices pulseCaptureDevices()
{
    // The PulseAudio sources are not wired in yet: a meeting start is refused as unavailable.
    return {};
}

} // namespace ostrel::audio
