#include "audio/OstrelAudio/AudioWorkerService.h"

#include "audio/OstrelAudioCore/MonotonicClock.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace ostrel::audio {

namespace {
void logOperationFailure(const std::exception *error)
{
    // Standard error reaches the application's log through the client, and a person running the
    // worker by hand.
    const auto *workerError = dynamic_cast<const AudioWorkerError *>(error);
    const std::string text = workerError ? std::string(audioWorkerErrorName(workerError->kind))
                             : error     ? std::string(error->what())
                                         : std::string("unknown error");
    std::fprintf(stderr, "isolated audio operation failed: %s\n", text.c_str());
}

std::vector<SpeakerAttributionSegment> clipSegments(const std::vector<SpeakerAttributionSegment> &segments,
                                                    double from, double to)
{
    std::vector<SpeakerAttributionSegment> out;
    for (auto segment : segments) {
        segment.start = std::max(segment.start, from);
        segment.end = std::min(segment.end, to);
        if (segment.end > segment.start)
            out.push_back(std::move(segment));
    }
    return out;
}
} // namespace

AudioWorkerService::AudioWorkerService(AudioWorkerOutput &output, CaptureDevices devices, pid_t parent,
                                       std::function<void(int)> exitProcess)
    : m_output(output), m_devices(std::move(devices)), m_parent(parent), m_exit(std::move(exitProcess))
{
}

AudioWorkerService::~AudioWorkerService()
{
    std::unique_lock lock(m_restartLock);
    m_destroying = true;
    m_restartsDone.wait(lock, [&] { return m_restarts == 0; });
}

void AudioWorkerService::reply(const AudioWorkerCommand &command, bool succeeded, std::optional<std::string> warning)
{
    AudioWorkerMessage message;
    message.replyTo = command.id;
    message.succeeded = succeeded;
    if (succeeded)
        message.warning = std::move(warning);
    message.snapshot = snapshot();
    m_output.sendMessage(message);
}

void AudioWorkerService::handle(const AudioWorkerCommand &command)
{
    try {
        handleOrThrow(command);
    } catch (const std::exception &error) {
        logOperationFailure(&error);
        reply(command, false);
        if (command.action == AudioWorkerAction::start)
            shutdown();
    } catch (...) {
        logOperationFailure(nullptr);
        reply(command, false);
        if (command.action == AudioWorkerAction::start)
            shutdown();
    }
}

void AudioWorkerService::handleOrThrow(const AudioWorkerCommand &command)
{
    switch (command.action) {
    case AudioWorkerAction::start: {
        std::shared_ptr<CaptureRecorder> recorder;
        {
            std::lock_guard lock(m_lock);
            if (m_recorder || m_levelMicrophone || m_levelSystem || !command.start ||
                !command.start->configuration.isSupported() || command.start->sessionID.empty())
                throw AudioWorkerError(AudioWorkerErrorKind::invalidMessage);
            const auto &start = *command.start;
            m_mode = start.mode;
            if (start.mode == AudioWorkerMode::microphoneMeter || start.mode == AudioWorkerMode::systemAudioProbe) {
                startLevelSource(start.mode);
            } else {
                if (!m_devices.makeMicrophone || !m_devices.makeSystemTap || !m_devices.makeRecorder)
                    throw AudioWorkerError(AudioWorkerErrorKind::unavailable);
                RecorderSetup setup;
                setup.sessionID = start.sessionID;
                setup.configuration = start.configuration;
                setup.microphone = m_devices.makeMicrophone();
                setup.system = m_devices.makeSystemTap({m_parent});
                setup.observeRoutes = true;
                setup.observeSpeakers = start.mode == AudioWorkerMode::meeting;
                if (setup.observeSpeakers && m_devices.makeSpeakerObservation)
                    setup.speakers = m_devices.makeSpeakerObservation(start.noteTakerName);
                setup.noteTakerName = start.noteTakerName;
                if (start.mode == AudioWorkerMode::meeting)
                    setup.output = [this](const AudioCleanupOutput &block, double at) { m_output.appendAudio(block, at); };
                else
                    setup.output = [](const AudioCleanupOutput &, double) {};
                m_recorder = m_devices.makeRecorder(std::move(setup));
                if (!m_recorder)
                    throw AudioWorkerError(AudioWorkerErrorKind::unavailable);
                auto &output = m_output;
                m_recorder->onFailure = [&output] { output.sendNotice(AudioWorkerNotice::captureFailure); };
                m_recorder->onCleanupHeld = [&output] { output.sendNotice(AudioWorkerNotice::cleanupHeld); };
                m_recorder->onSilentInput = [&output] { output.sendNotice(AudioWorkerNotice::micSilence); };
                m_recorder->onResumeSilence = [&output] { output.sendNotice(AudioWorkerNotice::resumeSilence); };
                m_recorder->onSystemAudioLost = [&output] { output.sendNotice(AudioWorkerNotice::systemLost); };
                m_recorder->onSystemAudioRestored = [&output] { output.sendNotice(AudioWorkerNotice::systemRestored); };
                recorder = m_recorder;
            }
        }
        std::optional<std::string> warning;
        if (recorder)
            warning = recorder->start();
        reply(command, true, std::move(warning));
        return;
    }
    case AudioWorkerAction::pause: {
        std::shared_ptr<CaptureRecorder> recorder;
        {
            std::lock_guard lock(m_lock);
            recorder = m_recorder;
        }
        if (!recorder)
            throw AudioWorkerError(AudioWorkerErrorKind::operationFailed);
        recorder->pause();
        m_output.flushAudio();
        {
            std::lock_guard lock(m_lock);
            publishSpeakerEvidence(true);
            m_paused = true;
        }
        reply(command, true);
        return;
    }
    case AudioWorkerAction::resume: {
        std::shared_ptr<CaptureRecorder> recorder;
        {
            std::lock_guard lock(m_lock);
            recorder = m_recorder;
        }
        if (!recorder)
            throw AudioWorkerError(AudioWorkerErrorKind::operationFailed);
        recorder->resume();
        {
            std::lock_guard lock(m_lock);
            m_paused = false;
        }
        reply(command, true);
        return;
    }
    case AudioWorkerAction::stop: {
        stopEverything();
        reply(command, true);
        return;
    }
    }
}

void AudioWorkerService::startLevelSource(AudioWorkerMode mode)
{
    auto &output = m_output;
    if (mode == AudioWorkerMode::microphoneMeter) {
        if (!m_devices.makeMicrophone)
            throw AudioWorkerError(AudioWorkerErrorKind::unavailable);
        std::shared_ptr<CaptureSource> microphone = m_devices.makeMicrophone();
        microphone->onCaptureError = [&output](const std::string &) { output.sendNotice(AudioWorkerNotice::captureFailure); };
        microphone->onRouteChange = [this] { scheduleRestart(); };
        m_levelMicrophone = microphone;
        microphone->start([](const AudioCapturePacket &) {});
        return;
    }
    if (!m_devices.makeSystemTap)
        throw AudioWorkerError(AudioWorkerErrorKind::unavailable);
    std::shared_ptr<CaptureSource> tap = m_devices.makeSystemTap({});
    m_probePackets = std::make_shared<std::atomic<bool>>(false);
    tap->onCaptureError = [&output](const std::string &) { output.sendNotice(AudioWorkerNotice::captureFailure); };
    tap->onRouteChange = [this] { scheduleRestart(); };
    m_levelSystem = tap;
    tap->start([packets = m_probePackets](const AudioCapturePacket &) { packets->store(true); });
}

void AudioWorkerService::stopLevelSources()
{
    if (m_levelMicrophone) {
        m_levelMicrophone->stop();
        m_levelMicrophone.reset();
    }
    if (m_levelSystem) {
        m_levelSystem->stop();
        m_levelSystem.reset();
    }
}

void AudioWorkerService::scheduleRestart()
{
    {
        std::lock_guard lock(m_restartLock);
        if (m_destroying)
            return;
        ++m_restarts;
    }
    std::thread([this] {
        restartLevelSource();
        std::lock_guard lock(m_restartLock);
        --m_restarts;
        m_restartsDone.notify_all();
    }).detach();
}

void AudioWorkerService::restartLevelSource()
{
    std::lock_guard lock(m_lock);
    if (!m_mode || (!m_levelMicrophone && !m_levelSystem))
        return;
    stopLevelSources();
    try {
        startLevelSource(*m_mode);
    } catch (...) {
        stopLevelSources();
        m_output.sendNotice(AudioWorkerNotice::captureFailure);
    }
}

AudioWorkerSnapshot AudioWorkerService::snapshot()
{
    std::lock_guard lock(m_lock);
    return snapshotLocked();
}

AudioWorkerSnapshot AudioWorkerService::snapshotLocked()
{
    AudioWorkerSnapshot s;
    s.workerPID = std::int32_t(::getpid());
    if (m_levelMicrophone) {
        s.micLevel = m_levelMicrophone->latestLevel();
        return s;
    }
    if (m_levelSystem) {
        s.systemLevel = m_levelSystem->latestLevel();
        s.capturesSystemAudio = true;
        s.capturedSystemAudio = m_probePackets->load();
        return s;
    }
    if (!m_recorder)
        return s;
    auto state = m_recorder->state();
    state.diagnostics.processIsolated = true;
    auto *microphone = m_recorder->microphone();
    auto *system = m_recorder->system();
    const bool micIsRecorder = microphone && microphone->isMicrophone();
    s.micLevel = m_paused || !micIsRecorder ? 0.0f : microphone->latestLevel();
    s.systemLevel = m_paused || !state.referenceActive || !system || system->isMicrophone() ? 0.0f : system->latestLevel();
    s.capturesSystemAudio = state.referenceActive;
    s.capturedSystemAudio = state.totalSystemFrames > 0;
    s.systemDeadAfterResume = state.epochSystemFrames == 0;
    s.isPaused = m_paused;
    if (micIsRecorder) {
        const double silence = microphone->silentSeconds();
        s.micSilenceSeconds = std::isfinite(silence) && silence > 0 ? silence : 0;
    }
    s.diagnostics = std::move(state.diagnostics);
    return s;
}

void AudioWorkerService::tick()
{
    std::lock_guard lock(m_lock);
    if (!m_recorder && !m_levelMicrophone && !m_levelSystem)
        return;
    const double now = monotonicSeconds();
    if (m_mode == AudioWorkerMode::microphoneMeter || now - m_lastPublish >= 0.2) {
        m_lastPublish = now;
        AudioWorkerMessage report;
        report.snapshot = snapshotLocked();
        m_output.sendMessage(report);
        publishSpeakerEvidence(false);
    }
}

AudioWorkerService::Clipped AudioWorkerService::clipSpeakerEvidence(const SpeakerAttributionFile &file, double cursor,
                                                                    bool final)
{
    double largest = cursor;
    bool any = false;
    for (const auto *list : {&file.segments, &file.remoteFallbacks})
        for (const auto &segment : *list) {
            largest = any ? std::max(largest, segment.end) : segment.end;
            any = true;
        }
    const double bound = final ? largest : (cursor <= largest - 1.0 ? largest - 1.0 : cursor);
    Clipped clipped;
    clipped.bound = bound;
    clipped.file.version = 1;
    clipped.file.segments = clipSegments(file.segments, cursor, bound);
    clipped.file.remoteFallbacks = clipSegments(file.remoteFallbacks, cursor, bound);
    return clipped;
}

void AudioWorkerService::publishSpeakerEvidence(bool final)
{
    const double now = monotonicSeconds();
    if (m_mode != AudioWorkerMode::meeting || !m_recorder || (!final && now - m_lastSpeakerPublish < 2.0))
        return;
    const auto file = m_recorder->speakerAttributionFile();
    if (!file)
        return;
    m_lastSpeakerPublish = now;
    auto clipped = clipSpeakerEvidence(*file, m_speakerCursor, final);
    if (clipped.file.segments.empty() && clipped.file.remoteFallbacks.empty())
        return;
    AudioWorkerMessage message;
    message.speakerEvidence = std::move(clipped.file);
    m_output.sendMessage(message);
    m_speakerCursor = clipped.bound;
}

void AudioWorkerService::stopEverything()
{
    std::shared_ptr<CaptureRecorder> recorder;
    {
        std::lock_guard lock(m_lock);
        stopLevelSources();
        recorder = m_recorder;
    }
    if (!recorder)
        return;
    recorder->stop();
    try {
        m_output.flushAudio();
    } catch (...) {
        // Audio that cannot be written at the end is lost; the stop itself goes on.
    }
    std::lock_guard lock(m_lock);
    publishSpeakerEvidence(true);
}

void AudioWorkerService::shutdown()
{
    std::call_once(m_shutdownOnce, [this] {
        stopEverything();
        m_output.drain();
        if (m_exit)
            m_exit(0);
    });
}

} // namespace ostrel::audio
