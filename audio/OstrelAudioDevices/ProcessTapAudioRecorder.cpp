/*
 * Turns the packets of two capture sources into one cleaned stream, and restarts or fails the
 * capture when a device drops out. On a source's thread, admitPacket passes each packet through
 * the admission gate to m_worker, where processPacket slices it for the processor; cleaned blocks
 * come back through the constructor's callback to noteCleanedAudio and m_output. Lifecycle steps
 * hold m_control and bracket each run of the sources with beginEpoch and endEpoch. Diagnostics and
 * failure flags sit under m_stateLock, taken after m_control where both are needed and released
 * before the owner's callbacks run.
 */
#include "audio/OstrelAudioDevices/ProcessTapAudioRecorder.h"

#include "audio/OstrelAudioDevices/PulseSource.h"
#include "audio/OstrelAudioCore/MonotonicClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ostrel::audio {

namespace {
using Status = AudioCaptureDiagnostics::Status;

void logHold(const std::string &reason)
{
    std::fprintf(stderr, "paired process-tap capture held: %s\n", reason.c_str());
}
} // namespace

// The returned number is the only one admit accepts from here on, so a packet still under way from
// an earlier start no longer matches. The first epoch is 1. m_pending is not reset, because queued
// work still releases its own share.
std::uint64_t AudioPacketAdmission::open()
{
    std::lock_guard lock(m_lock);
    m_accepting = true;
    return ++m_generation;
}

// Leaves the generation as it is: packets are turned away by m_accepting now, and by the number
// once open has run again.
void AudioPacketAdmission::close()
{
    std::lock_guard lock(m_lock);
    m_accepting = false;
}

std::uint64_t AudioPacketAdmission::currentGeneration() const
{
    std::lock_guard lock(m_lock);
    return m_generation;
}

// A late packet is an ordinary effect of stopping and is only counted; a rejected one means too
// much audio is waiting or the duration is unusable, and admitPacket turns that into an exception.
AudioPacketAdmission::Result AudioPacketAdmission::admit(double duration, std::uint64_t generation,
                                                         const std::function<void()> &enqueue)
{
    std::lock_guard lock(m_lock);
    if (!m_accepting || generation != m_generation) {
        m_ignoredLatePackets = saturatingAdd(m_ignoredLatePackets, 1);
        return Result::ignored;
    }
    // With 0.7 s pending, a packet of 0.2 s is admitted and leaves 0.9 s; a further 0.2 s would
    // make 1.1 s and is rejected. Zero, negative, infinite and NaN durations are rejected too, so
    // they can't corrupt the sum.
    if (std::isfinite(duration) && duration > 0 && m_pending + duration <= maximumPendingSeconds) {
        m_pending += duration;
        m_maximumPending = std::max(m_maximumPending, m_pending);
        // The mutex is not recursive, so `enqueue` must not call back into this object on the same
        // thread.
        enqueue();
        return Result::admitted;
    }
    m_rejectedPackets = saturatingAdd(m_rejectedPackets, 1);
    return Result::rejected;
}

// Called after processing, so the limit covers the packet being worked on as well as those
// waiting. The clamp keeps rounding in the repeated additions and subtractions from leaving a
// negative balance.
void AudioPacketAdmission::release(double duration)
{
    std::lock_guard lock(m_lock);
    m_pending = std::max(0.0, m_pending - duration);
}

AudioCaptureDiagnostics::Queue AudioPacketAdmission::queueSnapshot() const
{
    std::lock_guard lock(m_lock);
    return {m_pending, m_maximumPending, m_rejectedPackets, m_ignoredLatePackets};
}

ProcessTapAudioRecorder::ProcessTapAudioRecorder(RecorderSetup setup, HardwareSurvey survey,
                                                 AudioCleanupPipeline::Factory echo)
    : m_microphone(std::move(setup.microphone)), m_system(std::move(setup.system)),
      m_observesRoutes(setup.observeRoutes), m_survey(std::move(survey)), m_output(std::move(setup.output)),
      m_speakers(std::move(setup.speakers))
{
    m_diagnostics.processIsolated = true;
    if (m_observesRoutes && m_survey)
        m_diagnostics.hardware = m_survey();
    m_lastMicrophonePacket = monotonicSeconds();
    m_processor = std::make_unique<AudioCaptureProcessor>(
        setup.configuration,
        [this](const AudioCleanupOutput &block, double at) {
            // The speaker timeline learns of the block before the owner receives it. The callback
            // holds a plain `this`, which works because the processor is a member of this object.
            noteCleanedAudio(block, at);
            m_output(block, at);
        },
        std::move(echo));
}

// The watchdog thread uses a plain `this`, so it has to be joined before the members go; stop does
// that even if the capture never started.
ProcessTapAudioRecorder::~ProcessTapAudioRecorder()
{
    stop();
}

// Once hold has latched m_captureFailed, no later pause, resume or stop can replace the failed
// status. The caller holds m_stateLock.
void ProcessTapAudioRecorder::setStatusLocked(Status status)
{
    m_diagnostics.status = m_captureFailed ? Status::failed : status;
}

// Keeps the first reason in m_failure, which stop later hands to the processor; later reasons
// reach only the diagnostics. The caller holds m_stateLock and calls onCleanupHeld itself after
// releasing it. Recording a failure doesn't end the capture: only hold does.
bool ProcessTapAudioRecorder::recordFailureLocked(const std::string &reason)
{
    m_diagnostics.recordFailure(diagnosticsFailureFromText(reason));
    m_diagnostics.cleanupHeld = true;
    if (!m_failure)
        m_failure = reason;
    const bool first = !m_warned;
    m_warned = true;
    return first;
}

// A recorder runs once: after a stop or a failed start this throws. It must be owned by a
// shared_ptr, since the source callbacks reach it through weak_from_this. Returns a warning when
// only the microphone could be started.
std::optional<std::string> ProcessTapAudioRecorder::start()
{
    std::lock_guard control(m_control);
    if (m_active || m_finished)
        throw AudioCaptureError(AudioCaptureErrorKind::incompleteCapture);
    m_active = true;
    {
        std::lock_guard lock(m_stateLock);
        setStatusLocked(Status::starting);
    }
    // The sources reach the recorder weakly: a late callback after its end does nothing.
    const std::weak_ptr<ProcessTapAudioRecorder> weak = weak_from_this();
    // The callbacks are set before beginEpoch starts either source, so an early error or route
    // change already finds them.
    for (auto *source : {m_microphone.get(), m_system.get()}) {
        const bool microphone = source == m_microphone.get();
        const std::string reason = microphone ? "microphonePacketFailed" : "systemPacketFailed";
        source->onRouteChange = [weak] {
            if (auto self = weak.lock())
                self->routeChange(1);
        };
        source->onCaptureError = [weak, reason, microphone](const std::string &error) {
            if (auto self = weak.lock()) {
                std::fprintf(stderr, "capture source rejected packet: source=%s code=%s\n",
                             microphone ? "microphone" : "system", error.c_str());
                self->hold(reason);
            }
        };
    }
    if (auto *mic = dynamic_cast<PulseSource *>(m_microphone.get())) {
        mic->onSilentInput = [weak] {
            if (auto self = weak.lock(); self && self->onSilentInput)
                self->onSilentInput();
        };
        mic->onResumeSilence = [weak] {
            if (auto self = weak.lock(); self && self->onResumeSilence)
                self->onResumeSilence();
        };
        // Zeros from the microphone while the other applications play judge it dead sooner.
        mic->systemPeakProvider = [system = std::weak_ptr<CaptureSource>(m_system)]() -> std::optional<float> {
            if (auto source = system.lock())
                return source->latestLevel();
            return std::nullopt;
        };
    }

    std::optional<std::string> warning;
    try {
        warning = beginEpoch();
    } catch (...) {
        // One source may already be running, so both are stopped and the queue drained before the
        // processor is finished. The recorder then counts as finished, and a later stop returns
        // early.
        endEpoch();
        finishProcessor(std::string("captureStartFailed"));
        m_active = false;
        m_finished = true;
        {
            std::lock_guard lock(m_stateLock);
            m_diagnostics.status = Status::failed;
            m_diagnostics.recordFailure(AudioCaptureDiagnostics::Failure::captureStartFailed);
        }
        m_worker.sync([this] { refreshDiagnostics(); });
        throw;
    }
    // Started only after the epoch is running, so a failed start leaves no thread to join.
    m_watchdog = std::thread([this] { runWatchdog(); });
    startSpeakers();
    {
        std::lock_guard lock(m_stateLock);
        setStatusLocked(Status::capturing);
    }
    m_worker.async([this] { refreshDiagnostics(); });
    if (warning)
        scheduleRecovery(1);
    return warning;
}

void ProcessTapAudioRecorder::startSpeakers()
{
    if (m_speakers)
        m_speakers->start([weak = weak_from_this()](const TimelineSnapshot &snapshot) {
            if (auto self = weak.lock())
                self->m_timeline.record(snapshot);
        });
}

// Opens the gate and starts both sources. Losing the system sound is tolerated and returned as a
// warning, while a microphone that fails to start throws; the caller then runs endEpoch to undo
// what was started.
std::optional<std::string> ProcessTapAudioRecorder::beginEpoch()
{
    {
        std::lock_guard lock(m_stateLock);
        if (m_captureFailed)
            throw AudioCaptureError(AudioCaptureErrorKind::incompleteCapture);
    }
    // Opened before the sources start, so their first packets are accepted; the handlers below
    // carry this number for as long as they live.
    const std::uint64_t generation = m_admission.open();
    {
        std::lock_guard lock(m_stateLock);
        // Restarts the watchdog's count. Otherwise a pause of 60 s would look like a microphone
        // silent for 60 s as soon as the capture resumed.
        m_lastMicrophonePacket = monotonicSeconds();
        m_epochSystemFrames = 0;
    }
    const std::weak_ptr<ProcessTapAudioRecorder> weak = weak_from_this();
    const auto handler = [weak, generation](AudioSource source) {
        return [weak, generation, source](const AudioCapturePacket &packet) {
            if (auto self = weak.lock())
                self->admitPacket(source, generation, packet);
        };
    };
    std::optional<std::string> warning;
    bool restored = false;
    bool lost = false;
    bool firstFailure = false;
    try {
        {
            std::lock_guard lock(m_stateLock);
            m_silentReference = false;
        }
        // The system source goes first, so m_silentReference is settled before the first
        // microphone packet of this epoch is processed.
        m_system->start(handler(AudioSource::system));
        std::lock_guard lock(m_stateLock);
        m_referenceActive = true;
        restored = std::exchange(m_systemLost, false);
    } catch (...) {
        m_system->stop();
        {
            std::lock_guard lock(m_stateLock);
            m_silentReference = true;
            firstFailure = recordFailureLocked("missingSystemAudio");
        }
        // m_systemLost outlives the epoch, so the owner hears of a change only: a retry that fails
        // again doesn't report the loss twice, and the restored callback needs an earlier loss.
        lost = !std::exchange(m_systemLost, true);
        warning = std::string(systemAudioUnavailable);
    }
    if (firstFailure && onCleanupHeld)
        onCleanupHeld();
    if (lost && onSystemAudioLost)
        onSystemAudioLost();
    if (restored && onSystemAudioRestored)
        onSystemAudioRestored();
    {
        // The system source may have caused a hold since the first check; the microphone is then
        // not started.
        std::lock_guard lock(m_stateLock);
        if (m_captureFailed)
            throw AudioCaptureError(AudioCaptureErrorKind::incompleteCapture);
    }
    m_microphone->start(handler(AudioSource::microphone));
    return warning;
}

// The gate closes first, so whatever the sources deliver while stopping is counted as late. The
// processor is not flushed here: pause, recover and stop do that afterwards and close the speaker
// stretch again for the tail.
void ProcessTapAudioRecorder::endEpoch()
{
    m_admission.close();
    {
        std::lock_guard lock(m_stateLock);
        m_referenceActive = false;
    }
    m_microphone->stop();
    m_system->stop();
    // Every packet admitted before is processed when this returns.
    m_worker.sync([] {});
    closeOpenEpoch();
}

// Joins consecutive blocks into one stretch that maps host time to audio time. Without a speaker
// observation nothing needs the mapping, and a block without samples or a finite time is skipped.
void ProcessTapAudioRecorder::noteCleanedAudio(const AudioCleanupOutput &block, double capturedAt)
{
    if (!m_speakers || block.samples.empty() || !std::isfinite(capturedAt))
        return;
    constexpr double rate = 16000;
    // A block of 1600 samples starting at sample 16000 and captured at 50.0 s covers audio 1.0 to
    // 1.1 s and host time 50.0 to 50.1 s. A next block at 50.3 s still extends the stretch, as the
    // gap is 0.2 s; one at 53.0 s closes it and opens another.
    const double audioStart = double(block.startSample) / rate;
    const double audioEnd = double(block.startSample + std::int64_t(block.samples.size())) / rate;
    const double hostEnd = capturedAt + double(block.samples.size()) / rate;
    std::lock_guard lock(m_epochLock);
    // A jump in host time (a pause, a flush after the sources stopped) starts a new stretch.
    if (m_openEpoch && (std::fabs(capturedAt - m_openEpoch->hostEnd) > 0.5 || audioStart < m_openEpoch->audioEnd)) {
        m_timeline.addEpoch(m_openEpoch->hostStart, m_openEpoch->hostEnd, m_openEpoch->audioStart, m_openEpoch->audioEnd);
        m_openEpoch.reset();
    }
    if (!m_openEpoch)
        m_openEpoch = SpeakerAttributionTimeline::Epoch{capturedAt, hostEnd, audioStart, audioEnd};
    else {
        m_openEpoch->hostEnd = hostEnd;
        m_openEpoch->audioEnd = audioEnd;
    }
}

// Hands the stretch to the timeline once; with none open it does nothing, so it can follow every
// flush.
void ProcessTapAudioRecorder::closeOpenEpoch()
{
    std::lock_guard lock(m_epochLock);
    if (m_openEpoch)
        m_timeline.addEpoch(m_openEpoch->hostStart, m_openEpoch->hostEnd, m_openEpoch->audioStart, m_openEpoch->audioEnd);
    m_openEpoch.reset();
}

void ProcessTapAudioRecorder::routeChange(int attempt)
{
    // Read on the caller's thread, before the new one waits for m_control. If both sources report
    // one device change in epoch 4, the first recovery opens epoch 5 and the second, still
    // carrying 4, is dropped.
    const auto generation = m_admission.currentGeneration();
    const std::weak_ptr<ProcessTapAudioRecorder> weak = weak_from_this();
    // Never on the source's own thread: restarting stops that source.
    std::thread([weak, generation, attempt] {
        if (auto self = weak.lock())
            self->recover(generation, attempt);
    }).detach();
}

// Tries twice more for the system sound: attempt 1 waits 200 ms and recovers as attempt 2, which
// on another warning waits 400 ms and recovers as attempt 3; after that the microphone goes on
// alone.
void ProcessTapAudioRecorder::scheduleRecovery(int attempt)
{
    if (attempt > 2)
        return;
    const auto generation = m_admission.currentGeneration();
    const std::weak_ptr<ProcessTapAudioRecorder> weak = weak_from_this();
    std::thread([weak, generation, attempt] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
        auto self = weak.lock();
        if (self && self->m_admission.currentGeneration() == generation)
            self->routeChange(attempt + 1);
    }).detach();
}

void ProcessTapAudioRecorder::recover(std::uint64_t generation, int attempt)
{
    std::lock_guard control(m_control);
    {
        std::lock_guard lock(m_stateLock);
        // Checked only once m_control is held, as a pause, stop or other recovery may have run
        // meanwhile. A paused capture needs no recovery, since resume starts both sources afresh.
        if (!m_active || m_paused || m_finished || m_captureFailed || generation != m_admission.currentGeneration())
            return;
    }
    endEpoch();
    {
        std::lock_guard lock(m_stateLock);
        m_diagnostics.routeChanges = saturatingAdd(m_diagnostics.routeChanges, 1);
    }
    if (m_observesRoutes && m_survey) {
        auto hardware = m_survey();
        std::lock_guard lock(m_stateLock);
        m_diagnostics.hardware = std::move(hardware);
    }
    std::optional<std::string> warning;
    try {
        // Runs between the two epochs, with the queue drained and the gate closed, so no packet
        // meets a paused processor.
        m_worker.sync([this] {
            m_processor->pause();
            // The pause flushes a tail; the restarted audio must not extend its stretch across the
            // devices' gap, or later speakers land late by that gap.
            closeOpenEpoch();
            m_processor->resume();
        });
        warning = beginEpoch();
    } catch (...) {
        endEpoch();
        hold("audioRouteRecoveryFailed");
        return;
    }
    if (warning)
        scheduleRecovery(attempt);
}

// Fails the capture for good. It may be called from a source's thread, the worker or a lifecycle
// step, so it only latches the failure and closes the gate here and leaves the stopping to another
// thread.
void ProcessTapAudioRecorder::hold(const std::string &reason)
{
    bool first = false;
    bool firstHold = false;
    {
        std::lock_guard lock(m_stateLock);
        // The two flags differ when a milder failure came before: after "missingSystemAudio" a
        // hold is not the first failure, so onCleanupHeld is not repeated, but it is the first
        // hold and still ends the capture.
        first = recordFailureLocked(reason);
        firstHold = !m_captureFailed;
        m_captureFailed = true;
        m_diagnostics.status = Status::failed;
    }
    if (first && onCleanupHeld)
        onCleanupHeld();
    if (!firstHold)
        return;
    logHold(reason);
    m_admission.close();
    const std::weak_ptr<ProcessTapAudioRecorder> weak = weak_from_this();
    // The follow-up stops the sources, so it never runs on a source's thread.
    std::thread([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        {
            // Waits for the lifecycle step in progress. m_active stays true afterwards, so the
            // owner's stop still finishes the processor. The lock is released before onFailure.
            std::lock_guard control(self->m_control);
            // A hold after the end is only a record: the capture it would fail is over.
            if (!self->m_active || self->m_finished)
                return;
            self->endEpoch();
        }
        if (self->onFailure)
            self->onFailure();
    }).detach();
}

void ProcessTapAudioRecorder::admitPacket(AudioSource, std::uint64_t generation, const AudioCapturePacket &packet)
{
    const double duration = packet.duration();
    const std::weak_ptr<ProcessTapAudioRecorder> weak = weak_from_this();
    const auto result = m_admission.admit(duration, generation, [&] {
        // The job holds its own copy of the packet, because the source's reference need not
        // outlive this call.
        m_worker.async([weak, packet, duration] {
            if (auto self = weak.lock()) {
                self->processPacket(packet);
                self->m_admission.release(duration);
            }
        });
    });
    // The exception goes back into the source that delivered the packet; an ignored packet returns
    // normally.
    if (result == AudioPacketAdmission::Result::rejected)
        throw AudioCleanupError(AudioCleanupFailure::queueLimit);
}

void ProcessTapAudioRecorder::processPacket(const AudioCapturePacket &packet)
{
    const auto frames = packet.frames();
    float peak = 0;
    for (const auto &channel : packet.channels)
        for (float x : channel)
            peak = std::max(peak, std::fabs(x));
    {
        std::lock_guard lock(m_stateLock);
        auto &source = packet.source == AudioSource::microphone ? m_diagnostics.microphone : m_diagnostics.system;
        AudioCaptureDiagnostics::recordPacket(
            source, AudioCaptureDiagnostics::NativeFormat{packet.sampleRate, std::int64_t(packet.channels.size())},
            frames, peak, referenceDateNow());
    }
    bool silentReference = false;
    {
        std::lock_guard lock(m_stateLock);
        silentReference = packet.source == AudioSource::microphone && m_silentReference;
    }
    bool failed = false;
    // Slices last a quarter of a second: at 48000 Hz, 30000 frames go in as 12000, 12000 and 6000,
    // the second stamped 0.25 s after the packet. The minimum of one frame keeps the loop
    // advancing at very low rates.
    const auto chunk = std::max<std::int64_t>(1, std::int64_t(0.25 * packet.sampleRate));
    for (std::int64_t offset = 0; offset < frames; offset += chunk) {
        const auto end = std::min(frames, offset + chunk);
        std::vector<std::vector<float>> slice;
        slice.reserve(packet.channels.size());
        // Relies on every channel holding at least `frames` samples.
        for (const auto &channel : packet.channels)
            slice.emplace_back(channel.begin() + offset, channel.begin() + end);
        try {
            const double at = packet.hostSeconds + double(offset) / packet.sampleRate;
            // Without system sound the microphone is cleaned against silence, so the capture goes
            // on with the microphone alone instead of failing for want of a reference.
            if (silentReference)
                m_processor->ingest(AudioSource::system, {std::vector<float>(std::size_t(end - offset), 0.0f)}, at,
                                    packet.sampleRate);
            m_processor->ingest(packet.source, slice, at, packet.sampleRate);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "capture source rejected packet: source=%s code=%s\n",
                         std::string(audioSourceName(packet.source)).c_str(), captureFailureText(error).c_str());
            // The rest of the packet is dropped, and its frames are not added to the totals.
            hold("audioProcessingFailed");
            failed = true;
            break;
        }
    }
    if (!failed) {
        bool first = false;
        {
            std::lock_guard lock(m_stateLock);
            if (packet.source == AudioSource::system) {
                m_totalSystemFrames = saturatingAdd(m_totalSystemFrames, frames);
                m_epochSystemFrames = saturatingAdd(m_epochSystemFrames, frames);
            } else {
                // Set after processing rather than on arrival, so the watchdog notices a
                // microphone whose packets no longer get through as well as one that sends none.
                m_lastMicrophonePacket = monotonicSeconds();
            }
            // Missing reference audio marks the cleanup as held but lets the capture go on.
            if (m_processor->progress().unresolvedFrames > 0)
                first = recordFailureLocked("incompleteReference");
        }
        if (first && onCleanupHeld)
            onCleanupHeld();
    }
    refreshDiagnostics();
}

// Runs on m_worker, where the processor is used. The three readings are taken before m_stateLock,
// so no other component is called while it is held, and a missing speaker status leaves the last
// one in place.
void ProcessTapAudioRecorder::refreshDiagnostics()
{
    const auto metrics = m_processor->metrics();
    const auto queue = m_admission.queueSnapshot();
    auto speakers = m_speakers ? m_speakers->currentStatus() : std::nullopt;
    std::lock_guard lock(m_stateLock);
    m_diagnostics.processing = metrics;
    m_diagnostics.queue = queue;
    if (speakers)
        m_diagnostics.speakerNamesStatus = std::move(speakers);
    m_diagnostics.updatedAt = referenceDateNow();
}

// Looks first after 5 s and then every second, against fixed times, so a slow look doesn't shift
// the later ones.
void ProcessTapAudioRecorder::runWatchdog()
{
    std::unique_lock lock(m_watchdogLock);
    auto next = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        if (m_watchdogWake.wait_until(lock, next, [&] { return m_watchdogStop; }))
            return;
        next += std::chrono::seconds(1);
        // Released for the look, which may wait long for m_control, so that stop can set its flag
        // meanwhile.
        lock.unlock();
        bool stalled = false;
        {
            std::lock_guard control(m_control);
            if (m_active && !m_paused) {
                std::lock_guard state(m_stateLock);
                // With the last packet at 100.0 s, a look at 104.8 s passes and one at 105.8 s
                // reports a stall.
                stalled = monotonicSeconds() - m_lastMicrophonePacket > watchdogSeconds;
            }
        }
        // Called with both locks released, because hold takes m_stateLock itself.
        if (stalled)
            hold("microphoneStoppedDelivering");
        lock.lock();
    }
}

void ProcessTapAudioRecorder::pause()
{
    std::lock_guard control(m_control);
    if (!m_active || m_finished)
        throw AudioCaptureError(AudioCaptureErrorKind::incompleteCapture);
    if (m_paused)
        return;
    // No look lands after the speakers are closed.
    if (m_speakers)
        m_speakers->stop();
    endEpoch();
    // The pause flushes a tail through the output callback, which can open a stretch again; hence
    // the second close.
    m_worker.sync([this] { m_processor->pause(); });
    closeOpenEpoch();
    m_timeline.closeSpeakers(monotonicSeconds());
    m_paused = true;
    {
        std::lock_guard lock(m_stateLock);
        m_epochSystemFrames = 0;
        setStatusLocked(Status::paused);
    }
    m_worker.sync([this] { refreshDiagnostics(); });
}

// Does nothing when not paused. On failure m_paused stays true, so the watchdog and recover leave
// the capture alone.
void ProcessTapAudioRecorder::resume()
{
    std::lock_guard control(m_control);
    if (!m_active || m_finished)
        throw AudioCaptureError(AudioCaptureErrorKind::incompleteCapture);
    if (!m_paused)
        return;
    std::optional<std::string> warning;
    try {
        // The processor resumes before the sources start, so the first packet finds it ready.
        m_worker.sync([this] { m_processor->resume(); });
        warning = beginEpoch();
    } catch (...) {
        endEpoch();
        try {
            m_worker.sync([this] { m_processor->pause(); });
        } catch (...) {
            // The capture is held below; the resume's own error is the one reported.
        }
        // A capture that cannot come back is held: its owner is told, and it stays paused.
        hold("audioResumeFailed");
        throw;
    }
    m_paused = false;
    startSpeakers();
    if (auto *mic = dynamic_cast<PulseSource *>(m_microphone.get()))
        mic->beginResumeValidation();
    {
        std::lock_guard lock(m_stateLock);
        setStatusLocked(Status::capturing);
    }
    if (warning)
        scheduleRecovery(1);
}

// Records a failure of the processor instead of throwing it, so that stop can complete its
// remaining steps. The synchronous call keeps the captured references valid.
bool ProcessTapAudioRecorder::finishProcessor(std::optional<std::string> reason)
{
    bool first = false;
    m_worker.sync([this, &reason, &first] {
        try {
            m_processor->finish(std::move(reason));
        } catch (...) {
            std::lock_guard lock(m_stateLock);
            first = recordFailureLocked("finalizationFailed");
        }
    });
    return first;
}

void ProcessTapAudioRecorder::stop()
{
    // The watchdog takes the control lock: it is stopped before this takes it.
    std::thread watchdog;
    {
        std::lock_guard control(m_control);
        watchdog = std::move(m_watchdog);
    }
    {
        std::lock_guard lock(m_watchdogLock);
        m_watchdogStop = true;
    }
    m_watchdogWake.notify_all();
    // Joined without m_control, which the watchdog may be waiting for. A second stop finds an
    // empty thread and skips this.
    if (watchdog.joinable())
        watchdog.join();

    if (m_speakers)
        m_speakers->stop();
    std::lock_guard control(m_control);
    // Stopping a recorder that never started also uses it up: a later start throws.
    if (m_finished || !m_active) {
        m_finished = true;
        return;
    }
    endEpoch();
    m_timeline.closeSpeakers(monotonicSeconds());
    std::optional<std::string> reason;
    {
        std::lock_guard lock(m_stateLock);
        // Any recorded failure counts, not just a hold: a meeting that ran on the microphone alone
        // finishes with "missingSystemAudio".
        reason = m_failure;
    }
    if (finishProcessor(reason) && onCleanupHeld)
        onCleanupHeld();
    // Finishing may put out a last block, so the stretch is closed only now.
    closeOpenEpoch();
    m_active = false;
    m_finished = true;
    {
        std::lock_guard lock(m_stateLock);
        const bool processorFailed = m_processor->progress().state == AudioCaptureProgress::State::failed;
        setStatusLocked(processorFailed ? Status::failed : Status::stopped);
    }
    m_worker.sync([this] { refreshDiagnostics(); });
}

std::optional<SpeakerAttributionFile> ProcessTapAudioRecorder::speakerAttributionFile()
{
    // Without a speaker observation there is no evidence at all (not an empty file).
    if (!m_speakers)
        return std::nullopt;
    // The open stretch is copied and passed along, so evidence requested during a meeting includes
    // the audio up to now without closing it.
    std::optional<SpeakerAttributionTimeline::Epoch> open;
    {
        std::lock_guard lock(m_epochLock);
        open = m_openEpoch;
    }
    try {
        return m_timeline.evidence(open);
    } catch (const SpeakerAttributionError &) {
        std::fprintf(stderr, "speaker evidence failed validation\n");
        return std::nullopt;
    }
}

// One lock covers all four values, so they belong to the same moment.
CaptureRecorder::State ProcessTapAudioRecorder::state() const
{
    std::lock_guard lock(m_stateLock);
    return {m_diagnostics, m_referenceActive, m_totalSystemFrames, m_epochSystemFrames};
}

} // namespace ostrel::audio
