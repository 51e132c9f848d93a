#pragma once

// The Meetings page: the permission rows, meeting reminders and call detection with the time
// between call reminders, automatic stopping, and a troubleshooting group with the audio test and
// the diagnostics report. Every control writes the shared settings store at once.

#include "Ostrel/Design/SettingsControls.h"
#include "OstrelKit/Settings/SettingsCatalog.h"

#include <QtCore/QPointer>

class QComboBox;
class QLabel;

namespace ostrel {

class AppDisclosureGroup;
namespace live {
struct MeetingPermissionsSettings;
}

class SettingsStore;
class SettingsWindowModel;
namespace app {
class AppState;
}
namespace capture {
class PermissionsService;
}

class MeetingsSettingsForm : public SettingsForm {
    Q_OBJECT
public:
    struct Options {
        app::AppState *appState = nullptr;
        SettingsStore *settings = nullptr;
        capture::PermissionsService *permissions = nullptr;
        SettingsWindowModel *window = nullptr;
        std::function<void()> testAudio;
        std::function<void()> saveDiagnostics;
        // Opens the desktop's sound settings (its control centre or the sound server's mixer).
        std::function<void()> openSoundSettings;
    };
    explicit MeetingsSettingsForm(Options options, QWidget *parent = nullptr);

    static const std::vector<int> &cooldownChoices();

    bool troubleshootingExpanded() const { return m_expanded; }
    void setTroubleshootingExpanded(bool expanded);
    QComboBox *cooldownPicker() const { return m_cooldown; }
    SettingsGroupRow *cooldownRow() const { return m_cooldownRow; }
    QPushButton *testAudioButton() const { return m_testAudio; }
    QLabel *busyNote() const { return m_busyNote; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void refreshPermissions();
    void buildPermissions();
    void updatePermissions();
    live::MeetingPermissionsSettings permissionSettings() const;
    void revealChanged();

    Options m_options;
    struct PermissionRow {
        SettingsGroupRow *row = nullptr;
        QWidget *status = nullptr;
        QLabel *icon = nullptr;
        QLabel *text = nullptr;
        SettingsButton *button = nullptr;
    };
    std::vector<PermissionRow> m_permissionRows;
    QWidget *m_helpDivider = nullptr;
    QWidget *m_helpContent = nullptr;
    QLabel *m_permissionsNote = nullptr;
    SettingsSwitch *m_reminders = nullptr;
    SettingsSwitch *m_calls = nullptr;
    SettingsSwitch *m_autoStop = nullptr;
    QComboBox *m_cooldown = nullptr;
    SettingsGroupRow *m_cooldownRow = nullptr;
    QWidget *m_troubleshootingContent = nullptr;
    AppDisclosureGroup *m_disclosure = nullptr;
    QPushButton *m_testAudio = nullptr;
    QLabel *m_busyNote = nullptr;
    bool m_expanded = false;
    std::optional<QUuid> m_seenReveal;
};

} // namespace ostrel
