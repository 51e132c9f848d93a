#include "audio/OstrelAudio/PulseCaptureDevices.h"

#include "audio/OstrelAudio/ProcessTapAudioRecorder.h"
#include "audio/OstrelAudio/PulseSource.h"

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
