#pragma once

#include "audio/OstrelAudio/CaptureSources.h"

namespace ostrel::audio {

// The sources and recorder of this machine's sound server (PulseAudio, or PipeWire's pulse
// server): the default source as the microphone, the default sink's monitor as system audio.
CaptureDevices pulseCaptureDevices();

} // namespace ostrel::audio
