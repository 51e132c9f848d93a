#pragma once

// Puts the capture side together for the program: the job store in the recordings folder,
// recording sessions over the capture worker with the given live transcription client, and the
// call detector driving the app state's nudges and automatic stop.

#include "Ostrel/Recording/CapturePorts.h"
#include "Ostrel/Capture/LiveTranscriber.h"
#include "Ostrel/Capture/RecordingSession.h"

namespace ostrel::app {
class AppState;
}

namespace ostrel::capture {

class CallDetector;
class JobStore;

app::CaptureBackend makeCaptureBackend(std::shared_ptr<JobStore> jobs, RecordingSession::Environment environment,
                                       std::function<std::shared_ptr<app::LiveTranscriptState>()> makeLiveTranscript);

// The neighbours the app state asks of the detector: begin and end of automatic-stop
// monitoring, and the user holding the pending stop back.
void installCallDetectorNeighbours(app::CaptureNeighbours &neighbours, CallDetector &detector);
// The detector's providers and hooks, from and to the app state (held weakly). Follows the
// state's pause and its pending stop so the automatic stop hears of them.
void connectCallDetector(CallDetector &detector, app::AppState &state);

} // namespace ostrel::capture
