#pragma once

// Notices calls: when the default microphone starts being used and, three seconds later, a call
// program or browser still records from it while nothing is being captured, it asks for the
// record nudge. While a capture runs it polls every two seconds and drives the automatic stop.
// Lives on the main thread; everything it needs comes in through providers and goes out
// through hooks that the app state sets.

#include "OstrelKit/Base/Date.h"
#include "audio/OstrelAudio/InputActivity.h"
#include "audio/OstrelAudioCore/AutoStopMachine.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace ostrel {
class UserDefaults;
}

namespace ostrel::capture {

// Who records from the default input. `onChanged` is called on the main thread.
class AudioInputWatch {
public:
    virtual ~AudioInputWatch() = default;
    virtual void start() = 0;
    virtual QString defaultInputName() = 0;
    virtual bool isInputRunning() = 0;
    virtual std::vector<audio::InputRecorder> inputRecorders() = 0;
    std::function<void()> onChanged;
};

// The sound server's recording streams (through the audio module, loaded on start); changes are
// gathered and delivered on the main thread.
std::shared_ptr<AudioInputWatch> makePulseInputWatch();

class CallDetector : public QObject {
    Q_OBJECT
public:
    explicit CallDetector(std::shared_ptr<AudioInputWatch> input, UserDefaults *defaults = nullptr, QObject *parent = nullptr);
    ~CallDetector() override;

    // The display name of a call program or browser, from what the server knows of the process.
    static std::optional<QString> callApplicationName(const audio::InputRecorder &recorder);

    std::function<void(const QString &name)> onCallDetected;
    std::function<bool()> isRecordingProvider = [] { return false; };
    std::function<bool()> isEnabledProvider = [] { return true; };
    std::function<double()> cooldownProvider = [] { return 0.0; };
    std::function<bool(Date)> calendarNudgedRecently = [](Date) { return false; };
    std::function<void(Date)> recordCallNudge = [](Date) {};
    std::function<bool()> autoStopEnabledProvider = [] { return true; };
    std::function<bool()> calendarEndedProvider = [] { return false; };
    std::function<double()> micSilenceSecondsProvider = [] { return 0.0; };
    std::function<void()> onArmAutoStop;
    std::function<void()> onCancelAutoStop;
    std::function<void()> onAutoStop;
    std::function<void()> onMicOnlyPrompt;
    // Wall-clock time (nudge dates) and the monotonic seconds the automatic stop counts in.
    std::function<Date()> now = [] { return Date::now(); };
    std::function<double()> monotonicNow;

    std::chrono::milliseconds debounce{3000};
    std::chrono::milliseconds stopPollInterval{2000};
    audio::AutoStopMachine autoStop;

    void start();
    void beginAutoStopMonitoring(bool manualStart);
    void endAutoStopMonitoring();
    void handleAutoStopEffect(const audio::AutoStopMachine::Effects &effects);

    std::optional<QString> activeCallApplication();
    bool promptedThisSession() const { return m_promptedThisSession; }
    bool isEvaluating() const { return m_debounceTimer.isActive(); }
    bool isPolling() const { return m_pollTimer.isActive(); }

private:
    void attachToDefaultInput();
    void inputChanged();
    void inputRunningChanged();
    void evaluateCall();
    void pollAutoStop();
    Date lastCallNudgeDate() const;

    std::shared_ptr<AudioInputWatch> m_input;
    UserDefaults *m_defaults;
    QString m_device;
    bool m_attached = false;
    bool m_promptedThisSession = false;
    QTimer m_debounceTimer;
    QTimer m_pollTimer;
};

} // namespace ostrel::capture
