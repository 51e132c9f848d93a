#pragma once

#include "Ostrel/App/WindowToolbarSpec.h"

#include <QtWidgets/QToolButton>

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

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    TopBarButtonSpec m_spec;
    bool m_hovered = false;
};

} // namespace ostrel::app
