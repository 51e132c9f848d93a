#pragma once

// The always-visible handle of a meeting capture: a compact button in the toolbar or a full-width
// row in the meetings sidebar with the state icon and text; a click opens the session popover.
// The caller builds the status, owns the presented flag (`presentedChanged` asks it to change)
// and supplies the actions.

#include "Ostrel/Capture/MeetingSessionPopover.h"
#include "Ostrel/Design/DynamicColor.h"

#include <QtWidgets/QAbstractButton>

namespace ostrel::capture {

namespace SessionLook {
QString stateSymbol(const MeetingSessionStatus &status);
// Red while recording unpaused, orange with a warning, else the muted label colour.
DynamicColor tint(const MeetingSessionStatus &status);
// The label, then " · " and the running time when there is one.
QString accessibilityValue(const MeetingSessionStatus &status);
} // namespace SessionLook

class MeetingSessionControl : public QAbstractButton {
    Q_OBJECT
public:
    enum class Placement { toolbar, sidebar };

    MeetingSessionControl(Placement placement, QWidget *parent = nullptr);

    void setStatus(const MeetingSessionStatus &status);
    const std::optional<MeetingSessionStatus> &status() const { return m_status; }
    void setActions(MeetingSessionActions actions) { m_actions = std::move(actions); }
    // The caller's flag; shows or hides the popover.
    void setPresented(bool presented);
    bool presented() const { return m_presented; }
    MeetingSessionPopover *popover() const { return m_popover; }
    // Where the consent reminder's flags live (the standard defaults when unset).
    void setDefaults(UserDefaults *defaults) { m_defaults = defaults; }

    QSize sizeHint() const override;

signals:
    // Asks the owner of the flag to set it; without an owner the control follows itself.
    void presentedChanged(bool presented);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Return and Enter open or close the popover as Space does.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void requestPresented(bool presented);
    void showPopover();
    void hidePopover();
    QString stateText() const;

    Placement m_placement;
    std::optional<MeetingSessionStatus> m_status;
    MeetingSessionActions m_actions;
    bool m_presented = false;
    UserDefaults *m_defaults = nullptr;
    QPointer<QWidget> m_window;
    QPointer<MeetingSessionPopover> m_popover;
};

} // namespace ostrel::capture
