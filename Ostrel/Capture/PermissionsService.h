#pragma once

// Whether this program may record: the microphone (on Linux: the sound server answers and has
// an input), the other applications' sound (established by a live probe through a capture
// worker and remembered), and the accessibility bus the speaker names need. Main thread.

#include "OstrelKit/Base/Uuid.h"
#include "audio/OstrelAudioCore/AudioWorkerProtocol.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {
class UserDefaults;
}

namespace ostrel::capture {

// What the probe uses of a capture worker.
class AudioLevelCapture {
public:
    virtual ~AudioLevelCapture() = default;
    std::function<void(audio::AudioWorkerNotice)> onNotice;
    // Throws when the worker cannot start its capture.
    virtual QCoro::Task<> start(audio::AudioWorkerStart start, double timeoutSeconds) = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual audio::AudioWorkerSnapshot latestSnapshot() const = 0;
};

// A capture worker of this program, its blocking calls run off the main thread.
std::shared_ptr<AudioLevelCapture> makeWorkerLevelCapture();

class PermissionsService : public QObject {
    Q_OBJECT
public:
    enum class Access { granted, denied, notDetermined, unknown };
    static constexpr auto kSystemAudioConfirmed = "permissions.systemAudioConfirmed";

    struct System {
        // The microphone's state as the sound server tells it.
        std::function<Access()> microphoneAccess;
        // The accessibility bus's last known state: read without waiting on the bus.
        std::function<bool()> accessibilityAllowed;
        // Asks the bus again; the answer comes through `watchAccessibility`'s call.
        std::function<void()> refreshAccessibility;
        // Calls `onChange` (in `context`'s thread) whenever the known state changes.
        std::function<void(QObject *context, std::function<void()> onChange)> watchAccessibility;
        std::function<QString()> defaultInputName;
        // Where the person turns assistive technologies on.
        std::function<void()> openAccessibilitySettings;
    };
    static System linuxSystem();

    PermissionsService(std::function<std::shared_ptr<AudioLevelCapture>()> makeProbe = makeWorkerLevelCapture,
                       std::function<QCoro::Task<>()> requestMicrophoneAccess = {}, UserDefaults *defaults = nullptr,
                       System system = linuxSystem(), QObject *parent = nullptr);
    static PermissionsService &shared();

    Access mic() const { return m_mic; }
    Access systemAudio() const { return m_systemAudio; }
    // System audio was heard in this run (a test or a recording), not only remembered from before.
    bool systemAudioConfirmedNow() const { return m_systemAudioConfirmedNow; }
    bool speakerNamesAllowed() const { return m_speakerNamesAllowed; }
    bool liveProbeStarted() const { return m_liveProbeStarted; }
    bool liveProbeSystemOnly() const { return m_liveProbeSystemOnly; }
    const std::optional<Uuid> &liveProbeID() const { return m_liveProbeID; }
    bool isLiveProbing() const { return m_isLiveProbing; }
    bool liveProbeFailed() const { return m_liveProbeFailed; }
    const std::shared_ptr<AudioLevelCapture> &liveWorker() const { return m_liveWorker; }

    void refreshMicrophoneStatus();
    // Asks again whether the accessibility bus is on (the person may have switched it since); the
    // answer comes later, with `changed`.
    void refreshSpeakerNames();
    // There is no prompt on Linux: the state is read again.
    QCoro::Task<> requestMicrophone();
    void requestAccessibility();
    QCoro::Task<std::optional<Uuid>> startLiveProbe(bool systemOnly, std::function<void(Uuid)> onProbeID);
    void stopLiveProbe(const Uuid &id);
    // A recording captured system audio: remembered like a probe that did (the settings say it is
    // checked when notes are taken).
    void confirmSystemAudio();

    float liveMicLevel() const;
    float liveSystemLevel() const;
    bool liveCapturesSystemAudio() const;
    bool liveSystemAudioFlowing() const;
    QString defaultInputDeviceName() const;

Q_SIGNALS:
    void changed();

private:
    template <typename T> void assign(T &member, const T &value);
    void settleSystemAudio(Access access, bool confirmedNow);
    void readSpeakerNames();
    void endWithFailure();
    void handleCaptureFailure(const Uuid &id);

    std::function<std::shared_ptr<AudioLevelCapture>()> m_makeProbe;
    std::function<QCoro::Task<>()> m_requestMicrophoneAccess;
    UserDefaults *m_defaults;
    System m_system;
    Access m_mic = Access::unknown;
    Access m_systemAudio = Access::unknown;
    bool m_systemAudioConfirmedNow = false;
    bool m_speakerNamesAllowed = false;
    std::shared_ptr<AudioLevelCapture> m_liveWorker;
    bool m_liveProbeStarted = false;
    bool m_liveProbeSystemOnly = false;
    std::optional<Uuid> m_liveProbeID;
    bool m_isLiveProbing = false;
    bool m_liveProbeFailed = false;
};

} // namespace ostrel::capture
