#pragma once

// The Appearance page: the colour scheme tiles, the frosted background with its pictures (the
// user's own among them), the glass opacity, the accent colour, and Restore Defaults.

#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SettingsControls.h"
#include "OstrelKit/Appearance/FrostedAppearance.h"

#include <functional>

class QLabel;
class QSlider;

namespace ostrel {

class UserDefaults;
class FrostedSettings;
class FrostedAppearanceSettings;

class AppearanceSettingsForm : public SettingsForm {
    Q_OBJECT
public:
    AppearanceSettingsForm(UserDefaults &defaults, QWidget *parent = nullptr);

    // Whether every setting the page offers is at its default (Restore Defaults is off then).
    bool atDefaults() const;
    QWidget *schemeTile(const QString &mode) const;
    // The font a scheme tile draws its mode's title in.
    static QFont schemeCaptionFont(const QWidget *tile);
    QAbstractButton *restoreButton() const { return m_restore; }
    FrostedAppearanceSettings *frostedPane() const { return m_pane; }

private:
    void render();

    UserDefaults &m_defaults;
    FrostedSettings &m_frosted;
    std::vector<QWidget *> m_tiles;
    FrostedAppearanceSettings *m_pane = nullptr;
    QuietActionButton *m_restore = nullptr;
};

} // namespace ostrel
