// The audio module's entry: the sound server's sources and recorder, its recording streams and
// hardware (see audio/OstrelAudio/AudioModule.h).

#include "audio/OstrelAudio/AudioModule.h"
#include "audio/OstrelAudioDevices/PulseCaptureDevices.h"
#include "audio/OstrelAudioDevices/PulseInputActivity.h"
#include "audio/OstrelAudioDevices/PulseSource.h"

namespace ostrel::audio {
namespace {

std::unique_ptr<InputActivity> makePulseInputActivity() { return std::make_unique<PulseInputActivity>(); }

const AudioModule::Functions audioModuleFunctions{pulseCaptureDevices, makePulseInputActivity, pulseHardwareSnapshot};

} // namespace
} // namespace ostrel::audio

extern "C" __attribute__((visibility("default"))) const ostrel::audio::AudioModule::Functions *ostrelAudioFunctions()
{
    return &ostrel::audio::audioModuleFunctions;
}
