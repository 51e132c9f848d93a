/*
 * Fills a CaptureDevices with factories that build a new microphone source, system-sound source or
 * recorder on each call; the system tap's process ids are ignored, because a sink's monitor
 * carries the whole mix.
 */
#include "audio/OstrelAudioDevices/PulseCaptureDevices.h"

#include "audio/OstrelAudioDevices/ProcessTapAudioRecorder.h"
#include "audio/OstrelAudioDevices/PulseSource.h"

namespace ostrel::audio {

CaptureDevices pulseCaptureDevices()
{
    CaptureDevices devices;
    devices.makeMicrophone = [] { return std::make_unique<MicRecorder>(); };
    devices.makeSystemTap = [](std::vector<pid_t>) { return std::make_unique<ProcessTapRecorder>(); };
    devices.makeRecorder = [](RecorderSetup setup) {
        return std::make_shared<ProcessTapAudioRecorder>(std::move(setup), pulseHardwareSnapshot);
    };
    return devices;
}

} // namespace ostrel::audio
