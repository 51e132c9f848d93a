#pragma once

// The "Set up permissions" step of the first run: the microphone (with a live level meter while it
// is allowed and the program is in front), the other programs' sound (tested with a short chime
// while a system-audio-only probe listens), the accessibility bus for speaker names, and
// notifications. Nothing here is required to move on.

#include "Ostrel/Capture/PermissionsService.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

class NotificationPermissionModel;
class InputLevelMeter;
class AuthenticationFeedback;
namespace capture {
class MicrophoneLevelMonitor;
}

struct PermissionRowSpec {
    enum class Control { check, button };
    QString symbol;
    QString title;
    QString status;
    QString purpose;
    Control control = Control::button;
    QString buttonLabel;
    bool buttonEnabled = true;
    // Takes no press but stays a Tab stop (a test playing): the keyboard stays on it.
    bool buttonInert = false;
    bool meter = false;
};

struct PermissionsInput {
    capture::PermissionsService::Access mic = capture::PermissionsService::Access::unknown;
    capture::PermissionsService::Access systemAudio = capture::PermissionsService::Access::unknown;
    bool speakerNamesAllowed = false;
    bool liveProbeFailed = false;
    int notificationStatus = 0;
    bool notificationBusy = false;
    bool microphoneFailed = false;
    QString inputDeviceName;
    bool testingAudio = false;
};

class OnboardingPermissions : public QWidget {
    Q_OBJECT
public:
    struct Services {
        capture::PermissionsService *permissions = nullptr;
        NotificationPermissionModel *notifications = nullptr;
        std::function<std::unique_ptr<capture::MicrophoneLevelMonitor>()> makeMonitor;
        // Plays the test chime until done or `stop` turns true; false when no sound server took it.
        std::function<QCoro::Task<bool>(std::shared_ptr<std::atomic_bool> stop)> playChime;
        std::function<void()> openSoundSettings;
        std::function<void()> openNotificationSettings;
        std::function<bool()> appActive;
        // The two choices of this computer, asked here and never made for the person: starting
        // at login (answers whether it is on afterwards) and sharing usage data.
        std::function<bool()> startsAtLogin;
        std::function<bool(bool)> setStartAtLogin;
        std::function<bool()> sharesUsage;
        std::function<void(bool)> setSharesUsage;
    };

    // Without services: the program's shared ones.
    explicit OnboardingPermissions(Services services, QWidget *parent = nullptr);
    OnboardingPermissions() : OnboardingPermissions(Services{}) {}
    ~OnboardingPermissions() override;

    static std::vector<PermissionRowSpec> rows(const PermissionsInput &input);
    static bool notificationsAllowed(int status);
    // The chime: 0.8 seconds of two soft notes, 44.1 kHz mono, 16-bit.
    static std::vector<std::int16_t> chimeSamples();
    // Through the sound server, off the GUI thread.
    static QCoro::Task<bool> playChimeThroughServer(std::shared_ptr<std::atomic_bool> stop);

    const std::vector<PermissionRowSpec> &shownRows() const { return m_rows; }
    bool testingAudio() const { return m_testingAudio; }

    void microphoneAction();
    void startAudioTest();
    void notificationAction();
    void accessibilityAction();
    QCoro::Task<void> refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QCoro::Task<void> runAudioTest();
    void updateMonitoring();
    void render();
    void build();
    void tearDown();

    Services m_services;
    std::unique_ptr<capture::MicrophoneLevelMonitor> m_microphone;
    std::vector<PermissionRowSpec> m_rows;
    QString m_inputDeviceName;
    bool m_appActive = true;
    bool m_testingAudio = false;
    // Set while the test's probe stops: its field changes draw nothing until it has.
    bool m_holdingRows = false;
    bool m_monitoring = false;
    std::optional<Uuid> m_audioTestProbeID;
    std::shared_ptr<std::atomic_bool> m_stopChime;
    void buildChoices();
    QWidget *m_content = nullptr;
    InputLevelMeter *m_meter = nullptr;
};

} // namespace ostrel
