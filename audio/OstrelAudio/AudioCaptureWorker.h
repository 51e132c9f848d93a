#pragma once

#include "audio/OstrelAudio/CaptureSources.h"

namespace ostrel::audio {

// The capture worker process: commands from standard input, frames to standard output, a state
// report timer. Never returns; the process ends with status 0 once its input has ended and
// everything queued is written.
[[noreturn]] void runAudioCaptureWorker(CaptureDevices devices);

} // namespace ostrel::audio
