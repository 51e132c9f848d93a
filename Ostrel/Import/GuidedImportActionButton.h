#pragma once

// The guided import's step actions: the prominent look without a hover change at the large control
// height; the primary action's label in the body text at medium weight on a radius of 8, padded as
// an empty state's action. Inside the first-run setup both kinds wear the sign-in button's look.

#include "Ostrel/Design/SettingsControls.h"

namespace ostrel {

class GuidedImportActionButton : public SettingsButton {
    Q_OBJECT
public:
    enum class Kind { primary, secondary };
    GuidedImportActionButton(const QString &title, Kind kind, QWidget *parent = nullptr);
    Kind kind() const { return m_kind; }
    void setOnboarding(bool onboarding);
    bool onboarding() const { return m_onboarding; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    Kind m_kind;
    bool m_onboarding = false;
    bool m_pointerOver = false;
};

} // namespace ostrel
