/*
 * Joins the call detector and the app state by filling callbacks on both sides. User actions go
 * into the detector's auto-stop machine, and the effects it returns are handed at once to
 * handleAutoStopEffect; the detector's hooks come back as nudges and as arming, cancelling or
 * stopping in the app state. Both objects are held through QPointer, so a callback that outlives
 * its target does nothing or answers with false or zero.
 */
#include "Ostrel/Capture/CaptureWiring.h"

#include "Ostrel/Recording/AppState.h"
#include "Ostrel/Capture/CallDetector.h"
#include "Ostrel/Capture/JobStore.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "audio/OstrelAudioCore/MonotonicClock.h"

#include <QtCore/QPointer>

namespace ostrel::capture {

app::CaptureBackend makeCaptureBackend(std::shared_ptr<JobStore> jobs, RecordingSession::Environment environment,
                                       std::function<std::shared_ptr<app::LiveTranscriptState>()> makeLiveTranscript)
{
    app::CaptureBackend backend;
    backend.jobs = std::move(jobs);
    backend.makeLiveTranscript = std::move(makeLiveTranscript);
    // The closure owns the environment because it is called after this function has returned. The
    // lambda is not mutable, so one session cannot change what the next one is created with.
    backend.makeSession = [environment = std::move(environment)](const app::Job &job,
                                                                 std::shared_ptr<app::LiveTranscriptState> live) {
        return std::static_pointer_cast<app::RecordingSession>(RecordingSession::create(job, std::move(live), environment));
    };
    return backend;
}

void installCallDetectorNeighbours(app::CaptureNeighbours &n, CallDetector &detector)
{
    QPointer<CallDetector> weak(&detector);
    n.beginAutoStopMonitoring = [weak](bool manual) {
        if (weak)
            weak->beginAutoStopMonitoring(manual);
    };
    n.stopCallDetection = [weak] {
        if (weak)
            weak->endAutoStopMonitoring();
    };
    // The date that comes with the request is ignored: the machine counts in monotonic seconds, so
    // a changed wall clock does not affect it.
    n.holdAutoStopVeto = [weak](bool held, Date) {
        if (weak)
            weak->handleAutoStopEffect(weak->autoStop.holdVeto(held, weak->monotonicNow()));
    };
    n.keepRecordingAfterMicPrompt = [weak] {
        if (weak)
            weak->handleAutoStopEffect(weak->autoStop.keepRecordingAfterPrompt());
    };
    n.confirmMicOnlyStop = [weak] {
        if (weak)
            weak->handleAutoStopEffect(weak->autoStop.confirmStop());
    };
}

void connectCallDetector(CallDetector &detector, app::AppState &state)
{
    QPointer<app::AppState> self(&state);
    QPointer<CallDetector> weak(&detector);
    auto &settings = SettingsStore::shared();
    detector.isRecordingProvider = [self] { return self && self->isCaptureBusy(); };
    detector.isEnabledProvider = [&settings] { return settings.callDetectionEnabled(); };
    // Minutes become seconds here: a setting of 5 gives 300.0.
    detector.cooldownProvider = [&settings] { return double(settings.callNudgeCooldownMinutes()) * 60.0; };
    detector.autoStopEnabledProvider = [&settings] { return settings.autoStopEnabled(); };
    // Without a scheduled end the answer stays false; with an end of 10:00:00 it turns true at
    // that very second.
    detector.calendarEndedProvider = [self] {
        return self && self->activeMeetingScheduledEnd() && Date::now() >= *self->activeMeetingScheduledEnd();
    };
    // No session or no snapshot counts as zero silence, so missing data cannot look like a quiet
    // microphone.
    detector.micSilenceSecondsProvider = [self] {
        if (!self || !self->session())
            return 0.0;
        const auto snapshot = self->session()->latestSnapshot();
        return snapshot ? snapshot->micSilenceSeconds : 0.0;
    };
    detector.onCallDetected = [self](const QString &name) {
        if (self)
            self->nudges().showCallNudge(name);
    };
    detector.onArmAutoStop = [self] {
        if (self)
            self->armAutoStop();
    };
    detector.onCancelAutoStop = [self] {
        if (self)
            self->cancelAutoStop();
    };
    detector.onAutoStop = [self] {
        if (self)
            self->stopCapture(true);
    };
    // The detector is the connection's context, so Qt drops the connection when either object
    // goes.
    QObject::connect(&state, &app::AppState::pausedChanged, &detector, [self, weak] {
        if (self && weak)
            weak->handleAutoStopEffect(self->isPaused() ? weak->autoStop.suspendForPause() : weak->autoStop.resumeAfterPause());
    });
    QObject::connect(&state, &app::AppState::autoStopArmedChanged, &detector, [self, weak] {
        // The user kept recording from the pending stop; a stop withdrawn by the machine itself
        // has already left the armed phase, and this changes nothing then.
        if (self && weak && !self->autoStopArmed())
            weak->handleAutoStopEffect(weak->autoStop.keepRecording());
    });
}

} // namespace ostrel::capture
