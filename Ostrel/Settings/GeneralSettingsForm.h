#pragma once

// The General page: start at login, notifications, software updates (when the updater is set up)
// and usage analytics.

#include "Ostrel/Window/UpdateReadiness.h"
#include "Ostrel/Design/SettingsControls.h"

#include <QtCore/QPointer>

class QLabel;

namespace ostrel {

class NotificationPermissionModel;

class UserDefaults;
class LoginItemRegistration;
class SettingsSwitch;

class GeneralSettingsForm : public SettingsForm {
    Q_OBJECT
public:
    struct Options {
        UserDefaults *defaults = nullptr;
        LoginItemRegistration *loginItem = nullptr;
        // Whether the updater has a feed and a key (the Updates section shows only then).
        bool updaterConfigured = false;
        // Opens the desktop's notification settings; false when none could be opened.
        std::function<bool()> openNotificationSettings;
        // The notification permission shown and asked for under the rows; none leaves it out.
        NotificationPermissionModel *notifications = nullptr;
        // Hand a change of the two update switches to the running updater.
        std::function<void(bool)> automaticChecksChanged;
        std::function<void(bool)> automaticDownloadsChanged;
    };
    // The keys the updater reads its two automatic settings from.
    static constexpr const char *kAutomaticChecksKey = app::kAutomaticChecksKey;
    static constexpr const char *kAutomaticDownloadsKey = app::kAutomaticDownloadsKey;

    explicit GeneralSettingsForm(Options options, QWidget *parent = nullptr);

    SettingsSwitch *startupSwitch() const { return m_startup; }
    SettingsSwitch *analyticsSwitch() const { return m_analytics; }
    QLabel *startupFailure() const { return m_failure; }
    QLabel *notificationsNote() const { return m_notificationsNote; }
    // Reads the login item again (the page came back into view).
    void refreshLoginItem(bool clearFailure);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setStartAtLogin(bool requested);
    void renderLoginItem();

    Options m_options;
    SettingsSwitch *m_startup = nullptr;
    SettingsSwitch *m_analytics = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_notificationsNote = nullptr;
    bool m_launchAtLogin = false;
    std::optional<QString> m_startupFailure;
};

} // namespace ostrel
