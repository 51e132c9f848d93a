#pragma once

// The stage a capture document shows after a recording: what the service is doing with it, how
// it ended, and the title and detail lines of each stage. Pure functions, QtCore only.

#include "Ostrel/Recording/CapturePorts.h"
#include "Ostrel/Window/WindowToolbarSpec.h"
#include "OstrelKit/Base/Date.h"

#include <QtCore/QString>

#include <optional>

namespace ostrel {

enum class MeetingProcessingState { queued, transcribing, writing, finalizing, slow, failed, noConversation, ready };

namespace MeetingProcessing {

struct Input {
    bool hasJob = false;
    bool isCurrentCapture = false;
    // The session status of the current capture, when there is one now.
    std::optional<app::MeetingStatusKind> status;
    bool processingQueued = false;
    // The stage of a processing phase; none in any other phase.
    std::optional<app::PipelineStage> processingStage;
    bool phaseRecording = false;
    std::optional<app::CaptureOutcome> outcome;
};

// None while there is nothing to report (no job, a capture starting or recording, written notes).
std::optional<MeetingProcessingState> state(const Input &input);

// The stage shown at `now`: an in-progress stage running 120 seconds or more is `slow`.
MeetingProcessingState displayed(MeetingProcessingState state, std::optional<Date> startedAt, Date now);

bool inProgress(MeetingProcessingState state);

struct Texts {
    QString title;
    QString detail;
    friend bool operator==(const Texts &, const Texts &) = default;
};
Texts texts(MeetingProcessingState state, bool transcriptReady);

} // namespace MeetingProcessing
} // namespace ostrel
