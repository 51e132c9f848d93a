#include "Ostrel/App/ProgramRoles.h"

#include "Ostrel/Live/Speakers/MeetingSpeakerFeed.h"
#include "audio/OstrelAudio/AudioCaptureWorker.h"
#include "audio/OstrelAudio/AudioModule.h"

#include <cstring>

namespace ostrel::app {

bool isCaptureWorkerRole(int argc, const char *const *argv)
{
    for (int i = 0; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], kCaptureWorkerSwitch) == 0)
            return true;
    return false;
}

int runAudioCaptureWorker()
{
    // Without the audio module the worker starts without devices and reports each capture failed.
    audio::CaptureDevices devices = audio::AudioModule::captureDevices();
    devices.makeSpeakerObservation = live::desktopSpeakerObservations();
    audio::runAudioCaptureWorker(std::move(devices));
}

} // namespace ostrel::app
