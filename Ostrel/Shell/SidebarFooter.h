#pragma once

// The sidebar's footer button: an icon and a title on the row pill, in the accent's ink while active.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SidebarColors.h"

#include <optional>

class QLabel;

namespace ostrel {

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
