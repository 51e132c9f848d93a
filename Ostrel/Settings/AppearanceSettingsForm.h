#pragma once

// The Appearance page: the colour scheme tiles, the frosted background with its pictures (the
// user's own among them), the glass opacity, the accent colour, and Restore Defaults.

#include "Ostrel/Settings/SettingsControls.h"
#include "OstrelKit/Appearance/FrostedAppearance.h"

#include <functional>

class QLabel;
class QSlider;

namespace ostrel {

class UserDefaults;
class FrostedSettings;

class AppearanceSettingsForm : public SettingsForm {
    Q_OBJECT
public:
    AppearanceSettingsForm(UserDefaults &defaults, QWidget *parent = nullptr);

    // Whether every setting the page offers is at its default (Restore Defaults is off then).
    bool atDefaults() const;
    QWidget *schemeTile(const QString &mode) const;
    QPushButton *restoreButton() const { return m_restore; }
    QLabel *imageMessage() const { return m_message; }
    // Runs the import of a chosen picture (off the main thread); `done` follows on this thread.
    void importImage(const QString &path, std::function<void()> done = {});

private:
    void render();

    UserDefaults &m_defaults;
    FrostedSettings &m_frosted;
    std::vector<QWidget *> m_tiles;
    std::vector<QPushButton *> m_backgrounds;
    std::vector<QPushButton *> m_accents;
    SettingsSwitch *m_enabled = nullptr;
    QSlider *m_opacity = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_choose = nullptr;
    bool m_importing = false;
};

} // namespace ostrel
