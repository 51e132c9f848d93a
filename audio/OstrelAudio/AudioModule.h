#pragma once

// The sound server's client, resampling and echo cancelling (libpulse, libsoxr,
// webrtc-audio-processing and their codecs) live in a module beside the program, loaded on
// first use: the window's start needs none of them, the capture worker loads it at once.

#include "audio/OstrelAudio/CaptureSources.h"
#include "audio/OstrelAudio/InputActivity.h"

#include <memory>
#include <string>

namespace ostrel::audio::AudioModule {

struct Functions {
    CaptureDevices (*captureDevices)();
    std::unique_ptr<InputActivity> (*inputActivity)();
    AudioCaptureDiagnostics::Hardware (*hardwareSnapshot)();
};

inline constexpr auto kEntry = "ostrelAudioFunctions";
using Entry = const Functions *(*)();

// "libostrel-audio.so" in the running program's folder.
std::string defaultPath();

// The module's functions: those of a process that links them (the tests), else the module's,
// loaded on the first call. Null when it does not load (told once on standard error).
const Functions *functions();

// Through the module; without it: no devices, no input activity, an empty snapshot.
CaptureDevices captureDevices();
std::unique_ptr<InputActivity> inputActivity();
AudioCaptureDiagnostics::Hardware hardwareSnapshot();

} // namespace ostrel::audio::AudioModule
