/*
 * Keeps the access state of the microphone, system audio and speaker names, and runs a live probe
 * that settles system audio by listening. Facts about the desktop come through the functions in
 * System, and the service checks each for being empty before calling it. Each probe has its own
 * id; starting, stopping and failing all compare it with m_liveProbeID, so a late result of an
 * ended probe changes nothing. State changes go out through one changed() signal, sent at once for
 * each field, so a slot can run in the middle of a sequence and call back in.
 */
#include "Ostrel/Capture/PermissionsService.h"

#include "OstrelKit/Strings/Strings.h"

#include "Ostrel/Capture/RecordingSession.h"
#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"
#include "Platform/DesktopSettings/AccessibilitySettings.h"
#include "Platform/DesktopSettings/AccessibilityStatus.h"
#include "audio/OstrelAudio/AudioCaptureWorkerClient.h"
#include "audio/OstrelAudio/AudioModule.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

namespace ostrel::capture {

namespace {

// Adapts the blocking worker client to coroutines by running launch and stop each on a thread of
// its own.
class WorkerLevelCapture final : public AudioLevelCapture {
public:
    WorkerLevelCapture() : m_client(std::make_shared<audio::AudioCaptureWorkerClient>(RecordingSession::Environment::defaultExecutable()))
    {
    }
    // onNotice must be assigned before this call; a handler set afterwards does not reach the
    // client. The request is taken by value because the launch reads it on another thread.
    QCoro::Task<> start(audio::AudioWorkerStart start, double timeoutSeconds) override
    {
        // The client may outlive this object while it stops: it gets its own copy of the handler,
        // set before its reading thread exists.
        m_client->onNotice = onNotice;
        // Its own thread, not the shared pool: a launch must not wait behind another's stop.
        // The call is named before it is awaited: GCC mishandles lambda temporaries that own
        // strings inside a co_await expression.
        auto client = m_client;
        auto launch = [client, start, timeoutSeconds] { client->launch(start, timeoutSeconds); };
        co_await onOwnThread(std::move(launch));
    }
    QCoro::Task<> stop() override
    {
        // The copy keeps the client alive on the other thread even if this object is released
        // meanwhile.
        auto client = m_client;
        auto stopping = [client] { client->stop(); };
        co_await onOwnThread(std::move(stopping));
    }
    audio::AudioWorkerSnapshot latestSnapshot() const override { return m_client->latestSnapshot(); }

private:
    std::shared_ptr<audio::AudioCaptureWorkerClient> m_client;
};

} // namespace

std::shared_ptr<AudioLevelCapture> makeWorkerLevelCapture() { return std::make_shared<WorkerLevelCapture>(); }

PermissionsService::System PermissionsService::linuxSystem()
{
    System system;
    // No permission prompt guards the microphone on a Linux desktop: what can be known is
    // whether the sound server answers and has a default input to record from. An output's
    // monitor as the default input is refused by the capture, so it is no microphone here either.
    system.microphoneAccess = [] {
        const auto server = audio::AudioModule::inputActivity();
        // A server that does not answer proves nothing about the microphone, so the result is
        // unknown rather than denied.
        if (!server || !server->start({}))
            return Access::unknown;
        const std::string name = server->defaultInputName();
        return name.empty() || audio::isMonitorSourceName(name) ? Access::denied : Access::granted;
    };
    system.accessibilityAllowed = [] { return platform::AccessibilityStatus::session().desktopEnabled(); };
    system.refreshAccessibility = [] { platform::AccessibilityStatus::session().refresh(); };
    // The connection is tied to the context object, so the callback is not called after that
    // object is destroyed.
    system.watchAccessibility = [](QObject *context, std::function<void()> onChange) {
        QObject::connect(&platform::AccessibilityStatus::session(), &platform::AccessibilityStatus::changed, context, std::move(onChange));
    };
    system.openAccessibilitySettings = [] { platform::openAccessibilitySettings(); };
    system.defaultInputName = [] {
        const auto server = audio::AudioModule::inputActivity();
        if (!server || !server->start({}))
            return Strings::App::noInputDevice();
        // People see the device's description, not the server's name for it.
        const auto description = server->defaultInputDescription();
        // No description at all means the input is unknown; an empty one means there is no input
        // device.
        if (!description)
            return Strings::App::unknownInput();
        return description->empty() ? Strings::App::noInputDevice() : QString::fromStdString(*description);
    };
    return system;
}

PermissionsService::PermissionsService(std::function<std::shared_ptr<AudioLevelCapture>()> makeProbe,
                                       std::function<QCoro::Task<>()> requestMicrophoneAccess, UserDefaults *defaults,
                                       System system, QObject *parent)
    : QObject(parent), m_makeProbe(std::move(makeProbe)), m_requestMicrophoneAccess(std::move(requestMicrophoneAccess)),
      m_defaults(defaults ? defaults : &UserDefaults::standard()), m_system(std::move(system))
{
    // Only a stored true is believed. A stored false and a missing value both start as unknown, so
    // a denial lasts no longer than the run that found it.
    m_systemAudio = m_defaults->boolValue(QString::fromLatin1(kSystemAudioConfirmed)).value_or(false) ? Access::granted
                                                                                                       : Access::unknown;
    refreshMicrophoneStatus();
    m_speakerNamesAllowed = m_system.accessibilityAllowed && m_system.accessibilityAllowed();
    if (m_system.watchAccessibility)
        m_system.watchAccessibility(this, [this] { readSpeakerNames(); });
}

PermissionsService &PermissionsService::shared()
{
    // Never deleted, so its destructor cannot run during static destruction at exit, when the
    // application object may be gone.
    static auto *service = new PermissionsService();
    return *service;
}

// Signals right after the assignment, before the caller sets its next field. A caller that depends
// on its state must therefore check it again after a group of these.
template <typename T> void PermissionsService::assign(T &member, const T &value)
{
    if (member == value)
        return;
    member = value;
    Q_EMIT changed();
}

void PermissionsService::settleSystemAudio(Access access, bool confirmedNow)
{
    // One notice for the pair: the state and whether this run heard it.
    if (m_systemAudio == access && m_systemAudioConfirmedNow == confirmedNow)
        return;
    m_systemAudio = access;
    m_systemAudioConfirmedNow = confirmedNow;
    Q_EMIT changed();
}

void PermissionsService::refreshMicrophoneStatus()
{
    assign(m_mic, m_system.microphoneAccess ? m_system.microphoneAccess() : Access::unknown);
}

void PermissionsService::readSpeakerNames()
{
    assign(m_speakerNamesAllowed, bool(m_system.accessibilityAllowed && m_system.accessibilityAllowed()));
}

// Reads the value already known, then asks for a refresh; a change that the refresh brings arrives
// through watchAccessibility.
void PermissionsService::refreshSpeakerNames()
{
    readSpeakerNames();
    if (m_system.refreshAccessibility)
        m_system.refreshAccessibility();
}

// There is no prompt to show, so it only reads the state again. It is a coroutine so that
// startLiveProbe() can await it in place of a supplied request.
QCoro::Task<> PermissionsService::requestMicrophone()
{
    refreshMicrophoneStatus();
    co_return;
}

void PermissionsService::requestAccessibility()
{
    refreshSpeakerNames();
    if (!m_speakerNamesAllowed && m_system.openAccessibilitySettings)
        m_system.openAccessibilitySettings();
}

// Runs one probe at a time and returns its id once the worker has started. None means that another
// probe was running, this one was stopped while starting, the start failed, or the service was
// destroyed. onProbeID hands over the id before the first wait, so the caller can stop a probe
// that is still starting.
QCoro::Task<std::optional<Uuid>> PermissionsService::startLiveProbe(bool systemOnly, std::function<void(Uuid)> onProbeID)
{
    if (m_isLiveProbing)
        co_return std::nullopt;
    QPointer<PermissionsService> self(this);
    const Uuid id = Uuid::random();
    assign(m_liveProbeID, std::optional<Uuid>(id));
    assign(m_liveProbeStarted, false);
    assign(m_liveProbeSystemOnly, systemOnly);
    assign(m_isLiveProbing, true);
    assign(m_liveProbeFailed, false);
    // An earlier denial is withdrawn, in memory and in the defaults, so that this probe decides
    // afresh. A grant is kept.
    if (m_systemAudio == Access::denied) {
        assign(m_systemAudio, Access::unknown);
        m_defaults->remove(QString::fromLatin1(kSystemAudioConfirmed));
    }
    if (onProbeID)
        onProbeID(id);
    // The callback, or a slot on one of the signals above, may already have stopped this probe.
    if (m_liveProbeID != std::optional<Uuid>(id)) {
        stopLiveProbe(id);
        co_return std::nullopt;
    }
    // A probe of system audio alone does not touch the microphone, so its access is not asked for.
    if (!systemOnly) {
        if (m_requestMicrophoneAccess)
            co_await m_requestMicrophoneAccess();
        else
            co_await requestMicrophone();
        // The service may have been destroyed during the wait; no member may be read before this
        // check.
        if (!self)
            co_return std::nullopt;
        if (m_liveProbeID != std::optional<Uuid>(id)) {
            stopLiveProbe(id);
            co_return std::nullopt;
        }
    }

    std::shared_ptr<AudioLevelCapture> worker;
    std::exception_ptr failure;
    try {
        // An empty factory throws here too, and is then handled as a failed start.
        worker = m_makeProbe();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        worker->onNotice = [self, id](audio::AudioWorkerNotice notice) {
            if (notice != audio::AudioWorkerNotice::captureFailure)
                return;
            QMetaObject::invokeMethod(qApp, [self, id] {
                if (self)
                    self->handleCaptureFailure(id);
            }, Qt::QueuedConnection);
        };
        // Published before the launch is awaited, so that stopLiveProbe() can reach a worker that
        // is still starting.
        assign(m_liveWorker, worker);
        audio::AudioWorkerStart start;
        start.sessionID = Uuid::random().uuidString().toStdString();
        start.configuration.version = 2;
        start.mode = systemOnly ? audio::AudioWorkerMode::systemAudioProbe : audio::AudioWorkerMode::probe;
        try {
            co_await worker->start(start, 15);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        // A probe that was stopped while launching may fail as a result; that failure is neither
        // shown nor reported.
        if (m_liveProbeID == std::optional<Uuid>(id)) {
            endWithFailure();
            FailureScope::shared().report(FailureOperation::captureStart, failure);
            qCCritical(Log::audio()) << "isolated audio probe failed to start";
        }
        co_return std::nullopt;
    }
    if (m_liveProbeID == std::optional<Uuid>(id)) {
        assign(m_liveProbeStarted, true);
        co_return id;
    }
    // The probe was stopped during the launch. The stop sent then may have reached the client
    // before the launch was complete, so the worker is stopped again.
    co_await worker->stop();
    co_return std::nullopt;
}

// Clears the probe without judging system audio: a worker that failed says nothing about access.
// It only drops the reference to the worker, so a caller that must stop it takes a copy first.
void PermissionsService::endWithFailure()
{
    assign(m_liveWorker, std::shared_ptr<AudioLevelCapture>());
    assign(m_liveProbeID, std::optional<Uuid>());
    assign(m_isLiveProbing, false);
    assign(m_liveProbeFailed, true);
    assign(m_liveProbeStarted, false);
}

void PermissionsService::handleCaptureFailure(const Uuid &id)
{
    if (m_liveProbeID != std::optional<Uuid>(id))
        return;
    // Copied before endWithFailure() clears the member.
    auto worker = m_liveWorker;
    endWithFailure();
    if (worker)
        [](std::shared_ptr<AudioLevelCapture> w) -> QCoro::Task<> { co_await w->stop(); }(worker);
}

// Ends the probe and draws its verdict on system audio. An id that is not the current one is
// ignored, so a second call does nothing.
void PermissionsService::stopLiveProbe(const Uuid &id)
{
    if (m_liveProbeID != std::optional<Uuid>(id) || !m_isLiveProbing)
        return;
    auto worker = m_liveWorker;
    std::optional<audio::AudioWorkerSnapshot> snapshot;
    // Taken before the worker is let go, and only after a completed start; a probe stopped earlier
    // gives no verdict.
    if (worker && m_liveProbeStarted)
        snapshot = worker->latestSnapshot();
    assign(m_liveWorker, std::shared_ptr<AudioLevelCapture>());
    assign(m_liveProbeID, std::optional<Uuid>());
    assign(m_isLiveProbing, false);
    assign(m_liveProbeStarted, false);
    refreshMicrophoneStatus();
    if (snapshot) {
        // Three outcomes: audio was heard, so access is granted; system audio was not being
        // captured, so it is denied; it was being captured but nothing was heard, so the state
        // stays as it was. With capturesSystemAudio true and capturedSystemAudio false, unknown
        // remains unknown.
        if (snapshot->capturedSystemAudio) {
            settleSystemAudio(Access::granted, true);
            m_defaults->set(QString::fromLatin1(kSystemAudioConfirmed), true);
        } else if (!snapshot->capturesSystemAudio) {
            settleSystemAudio(Access::denied, false);
            m_defaults->set(QString::fromLatin1(kSystemAudioConfirmed), false);
        }
    }
    if (worker)
        [](std::shared_ptr<AudioLevelCapture> w) -> QCoro::Task<> { co_await w->stop(); }(worker);
}

// Grants access on the caller's word, without a probe, and stores it so that the next run starts
// as granted.
void PermissionsService::confirmSystemAudio()
{
    settleSystemAudio(Access::granted, true);
    m_defaults->set(QString::fromLatin1(kSystemAudioConfirmed), true);
}

// Every call reads a new snapshot; without a live worker the level is 0.
float PermissionsService::liveMicLevel() const { return m_liveWorker ? m_liveWorker->latestSnapshot().micLevel : 0.0f; }
float PermissionsService::liveSystemLevel() const { return m_liveWorker ? m_liveWorker->latestSnapshot().systemLevel : 0.0f; }
bool PermissionsService::liveCapturesSystemAudio() const
{
    return m_liveWorker && m_liveWorker->latestSnapshot().capturesSystemAudio;
}
bool PermissionsService::liveSystemAudioFlowing() const
{
    if (!m_liveWorker)
        return false;
    // One snapshot serves both tests, so the two flags belong to the same moment.
    const auto snapshot = m_liveWorker->latestSnapshot();
    return snapshot.capturesSystemAudio && !snapshot.systemDeadAfterResume;
}
QString PermissionsService::defaultInputDeviceName() const
{
    return m_system.defaultInputName ? m_system.defaultInputName() : Strings::App::noInputDevice();
}

} // namespace ostrel::capture

#include "moc_PermissionsService.cpp"
