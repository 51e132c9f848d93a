#pragma once

namespace ostrel::app {

inline constexpr auto kCaptureWorkerSwitch = "--audio-capture-worker";

// True when any argument is exactly the capture-worker switch (position does not matter).
bool isCaptureWorkerRole(int argc, const char *const *argv);

// The capture worker: commands on standard input, frames on standard output; never returns.
[[noreturn]] int runAudioCaptureWorker();

} // namespace ostrel::app
