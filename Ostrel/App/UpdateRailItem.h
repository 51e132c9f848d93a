#pragma once

#include "Ostrel/Shell/AppRail.h"
#include "Ostrel/Window/UpdateReadiness.h"

#include <QtCore/QPointer>

#include <functional>

namespace ostrel {
class RailTooltip;
}

namespace ostrel::app {

// The rail's update item: absent while nothing is to be had, "Update available" (press checks),
// "Update ready" (press installs and relaunches); disabled while a meeting is busy or an
// installation runs, and saying why. A rail item in the accent colour with a badge; its title and
// the hint show beside it while the pointer is over it or it has the keyboard.
class UpdateRailItem : public RailUtilityButton {
    Q_OBJECT
public:
    UpdateRailItem(UpdateReadiness &readiness, std::function<bool()> meetingBusy, std::function<void()> onInstall,
                   std::function<void()> onCheck, QWidget *parent = nullptr);

    static QString hint(bool meetingBusy, bool installing, UpdateReadiness::Availability availability);
    static QString label(UpdateReadiness::Availability availability);
    void refresh();
    void press();
    // The card beside the item; none before it was first shown.
    RailTooltip *tooltip() const { return m_tip; }

protected:
    QPixmap iconPixmap(const QColor &faceColor) const override;
    void paintOverlay(QPainter &painter) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTooltip();

    UpdateReadiness &m_readiness;
    std::function<bool()> m_meetingBusy;
    std::function<void()> m_onInstall;
    std::function<void()> m_onCheck;
    bool m_pointerInside = false;
    QPointer<RailTooltip> m_tip;
};

} // namespace ostrel::app
