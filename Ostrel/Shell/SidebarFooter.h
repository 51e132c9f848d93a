#pragma once

// The colours of sidebar rows and the sidebar's footer button, and the footer button itself: an
// icon and a title on the row pill, in the accent's ink while active.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/RowChrome.h"

#include <optional>

class QLabel;

namespace ostrel {

namespace SidebarColors {
// The label colour at 65 %, at 85 % in high contrast.
DynamicColor quietLabel();
// The accent choice's pair: the dark value in a dark appearance, the light one otherwise.
DynamicColor activeFooterInk();
// The icon colour of an organizer row: softened at rest; emphasised, the neutral and quiet
// colours become the label colour and others stay.
QColor rowTint(const QColor &color, bool emphasised, const Appearance &appearance);

struct FooterInput {
    bool active = false;
    std::optional<QColor> iconColor;
    std::optional<QColor> textColor;
};
struct FooterColors {
    QColor text;
    QColor icon;
};
FooterColors footer(const FooterInput &in, const Appearance &appearance);
} // namespace SidebarColors

class SidebarFooterButton : public RowPillWidget {
    Q_OBJECT
public:
    SidebarFooterButton(QString title, QString icon, bool compact, QWidget *parent = nullptr);
    void setActive(bool active);
    void setColors(std::optional<QColor> icon, std::optional<QColor> text);
    bool active() const { return m_input.active; }
    SidebarColors::FooterColors currentColors() const;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refresh();

    QString m_icon;
    bool m_compact = false;
    SidebarColors::FooterInput m_input;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_title = nullptr;
};

} // namespace ostrel
