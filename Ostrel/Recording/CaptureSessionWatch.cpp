/*
 * Turns the reports of a running recording session into changes of the recording's state.
 * install() hands the session a set of callbacks; each queues its work on the main thread, where
 * it runs only if the capture is still the one it was made for. The work then shows a warning,
 * starts a poll that waits for the microphone to be heard, stops a failed capture, or opens and
 * closes a gap in the job's system audio. Gaps are timed on the capture clock, kept in the active
 * job and saved with it.
 */
#include "Ostrel/Recording/CaptureSessionWatch.h"

#include "Ostrel/Recording/AppState.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

namespace ostrel::app {

namespace S = ostrel::Strings;

// Matches in two ways: by request while m_startingRequest still holds it, and by job id once a
// session is in place. A failure reported before m_session is set still gets through this way.
bool CaptureSessionWatch::owns(const Uuid &requestID, const QString &jobID) const
{
    return m_state.m_startingRequest == requestID || (m_state.m_session && m_state.m_session->job.id == jobID);
}

void CaptureSessionWatch::install(RecordingSession &session, Uuid requestID, const QString &jobID,
                                  std::shared_ptr<CaptureStartBarrier> barrier)
{
    // The session may report after the state is destroyed; the pointer is null by then and the
    // queued work does nothing.
    QPointer<AppState> self(&m_state);
    // Every callback hops to the main thread first, and acts only for the capture it belongs
    // to: a late report of an ended session must not touch the next one.
    const auto onMain = [self, requestID, jobID](std::function<void(CaptureSessionWatch &)> work) {
        return [self, requestID, jobID, work] {
            QMetaObject::invokeMethod(
                qApp,
                [self, requestID, jobID, work] {
                    // Checked when the queued call runs, not when the report was made: the capture
                    // may have ended while the call waited.
                    if (self && self->m_watch.owns(requestID, jobID))
                        work(self->m_watch);
                },
                Qt::QueuedConnection);
        };
    };
    session.onCaptureFailure = onMain([barrier](CaptureSessionWatch &w) { w.captureFailed(barrier); });
    session.onCleanupHeld = onMain([](CaptureSessionWatch &w) { w.m_state.setCaptureWarning(S::App::audioCleanupNeedsACheck()); });
    session.onMicSilence = onMain([](CaptureSessionWatch &w) { w.micSilent(S::Capture::yourMicIsSilentSo(), S::Capture::yourMicIsSilentSoYour()); });
    session.onResumeSilence = onMain([](CaptureSessionWatch &w) {
        w.micSilent(S::Capture::yourMicCameBackSilent(), S::Capture::yourMicCameBackSilentClick());
    });
    session.onSystemAudioLost = onMain([](CaptureSessionWatch &w) {
        w.warn(S::Capture::yourAudioDeviceChangedAnd(), S::Capture::yourAudioDeviceChangedAndThe());
        w.openSystemAudioGap();
    });
    session.onSystemAudioRestored = onMain([](CaptureSessionWatch &w) { w.closeSystemAudioGap(); });
}

// Shows the warning before the poll starts, because the poll ends as soon as the warning on show
// is not a microphone one.
void CaptureSessionWatch::micSilent(const QString &warning, const QString &notification)
{
    warn(warning, notification);
    // The new number ends an older poll: after a second report the count goes from 1 to 2, and the
    // poll that holds 1 returns at its next wake-up.
    const std::uint64_t generation = ++m_micWatch;
    QPointer<AppState> watcher(&m_state);
    AppTask::start([watcher, generation](std::shared_ptr<AppTask>) -> QCoro::Task<> {
        if (watcher)
            co_await watcher->m_watch.watchForMicVoice(generation);
    });
}

// Warnings are told apart by their text alone, so a new input warning must be added here to count
// as one.
bool CaptureSessionWatch::isLiveInputWarning(const QString &warning)
{
    return warning == S::Capture::yourMicIsSilentSo() || warning == S::Capture::yourMicCameBackSilent() ||
           warning == S::Capture::yourAudioDeviceChangedAnd() || warning == S::Capture::systemAudioDidntComeBack();
}

QCoro::Task<> CaptureSessionWatch::watchForMicVoice(std::uint64_t generation)
{
    QPointer<AppState> self(&m_state);
    const auto micWarning = [](const std::optional<QString> &w) {
        return w && (*w == S::Capture::yourMicIsSilentSo() || *w == S::Capture::yourMicCameBackSilent());
    };
    // Without a sleep function the loop would have nothing to wait on; the warning then stays
    // until something else replaces it.
    if (!m_n.sleep)
        co_return;
    for (;;) {
        co_await m_n.sleep(1);
        // self comes first: the state, and this object with it, may have gone during the wait, and
        // the other tests read members.
        if (!self || generation != m_micWatch || !m_state.m_session || !micWarning(m_state.m_captureWarning))
            co_return;
        // A paused recording is not judged by its silence; the poll goes on and looks again a
        // second later.
        if (m_state.m_session->isPaused())
            continue;
        const std::optional<WorkerSnapshot> snapshot = m_state.m_session->latestSnapshot();
        // With 0.4 seconds of silence the warning goes; with 3.0, or with no report yet, the poll
        // waits another second.
        if (snapshot && snapshot->micSilenceSeconds < 1.0) {
            m_state.setCaptureWarning(std::nullopt);
            if (m_n.removeNotifications)
                m_n.removeNotifications(QStringLiteral("capture-problem"));
            co_return;
        }
    }
}

void CaptureSessionWatch::warn(const QString &warning, const std::optional<QString> &notification)
{
    m_state.setCaptureWarning(warning);
    if (notification && m_n.postCaptureProblem)
        m_n.postCaptureProblem(*notification);
}

// The warning is set at every failure, but the barrier lets only the first one stop the capture.
// While `active` is false just the flag is left, for the start to read.
void CaptureSessionWatch::captureFailed(std::shared_ptr<CaptureStartBarrier> barrier)
{
    m_state.setCaptureWarning(S::App::thisMeetingCouldntContinueCheck());
    if (barrier->failed)
        return;
    barrier->failed = true;
    if (barrier->active)
        m_state.stopCapture();
}

void CaptureSessionWatch::openSystemAudioGap()
{
    if (!m_state.m_activeJob || !m_state.m_captureClock)
        return;
    Job job = *m_state.m_activeJob;
    // A last gap without restoredAt is still open, so a second loss before the audio returns adds
    // nothing.
    auto gaps = job.systemAudioGaps.value_or(std::vector<SystemAudioGap>{});
    if (!gaps.empty() && !gaps.back().restoredAt)
        return;
    const double lostAt = m_state.m_captureClock->activeElapsed(m_state.now());
    gaps.push_back({lostAt, std::nullopt});
    job.systemAudioGaps = gaps;
    m_state.assignAlways(m_state.m_activeJob, std::optional<Job>(job), &AppState::jobsChanged);
    try {
        m_state.m_backend.jobs->save(job);
    } catch (...) {
        // The gap stays in the active job and is written with the job's next save.
        qCCritical(Log::audio()) << "job record not saved at a system audio gap";
    }
    qCCritical(Log::audio()) << "system audio gap opened at" << lostAt;
}

void CaptureSessionWatch::closeSystemAudioGap()
{
    const std::optional<Job> &active = m_state.m_activeJob;
    if (!active || !m_state.m_captureClock || !active->systemAudioGaps || active->systemAudioGaps->empty()
        || active->systemAudioGaps->back().restoredAt)
        return;
    Job job = *active;
    auto &gap = job.systemAudioGaps->back();
    // The end is kept from falling before the start: a gap lost at 12.5 and read back at 12.4
    // closes at 12.5, with length zero.
    gap.restoredAt = std::max(m_state.m_captureClock->activeElapsed(m_state.now()), gap.lostAt);
    const double restoredAt = *gap.restoredAt;
    m_state.assignAlways(m_state.m_activeJob, std::optional<Job>(job), &AppState::jobsChanged);
    try {
        m_state.m_backend.jobs->save(job);
    } catch (...) {
        // The gap stays in the active job and is written with the job's next save.
        qCCritical(Log::audio()) << "job record not saved at a system audio gap";
    }
    qCCritical(Log::audio()) << "system audio gap closed at" << restoredAt;
}

} // namespace ostrel::app
