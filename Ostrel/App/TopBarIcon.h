#pragma once

#include "Ostrel/App/WindowToolbarSpec.h"

#include <QtCore/QPointer>
#include <QtWidgets/QToolButton>

namespace ostrel {
class RailTooltip;
}

namespace ostrel::app {

// The small icon button of the main window's toolbar: brightens, grows a little and gains a
// rounded plate while the pointer is over it (and it can be used).
class TopBarIcon : public QToolButton {
    Q_OBJECT
public:
    explicit TopBarIcon(const TopBarButtonSpec &spec, QWidget *parent = nullptr);
    void apply(const TopBarButtonSpec &spec);
    TopBarIconLook look() const;
    bool hovered() const { return m_hovered; }
    // The bubble under the button, shown while the hover is active; none before the first hover.
    RailTooltip *tooltip() const { return m_tip; }
    // The bundled symbol the toolbar's icon name stands for.
    static QString symbol(const QString &icon);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTooltip();

    TopBarButtonSpec m_spec;
    bool m_hovered = false;
    QPointer<RailTooltip> m_tip;
};

} // namespace ostrel::app
