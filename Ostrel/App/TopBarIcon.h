#pragma once

#include "Ostrel/Window/WindowToolbarSpec.h"

#include <QtCore/QPointer>
#include <QtWidgets/QToolButton>

#include <optional>

namespace ostrel {
class MotionProgress;
class RailTooltip;
}

namespace ostrel::app {

// The small icon button of the main window's toolbar: brightens, grows a little and gains a
// rounded plate while the pointer is over it (and it can be used). A change of the active hover
// eases out over 0.14 seconds from the look on screen, at once under reduce motion.
class TopBarIcon : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kMotionMilliseconds = 140;
    explicit TopBarIcon(const TopBarButtonSpec &spec, QWidget *parent = nullptr);
    void apply(const TopBarButtonSpec &spec);
    // The look the button settles on.
    TopBarIconLook look() const;
    // The look drawn now, part of the way there while the hover's change eases.
    TopBarIconLook shownLook();
    MotionProgress &motion() { return *m_motion; }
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
    // Return and Enter press it as Space does.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateTooltip();

    TopBarButtonSpec m_spec;
    bool m_hovered = false;
    QPointer<RailTooltip> m_tip;
    MotionProgress *m_motion = nullptr;
    TopBarIconLook m_from;
    TopBarIconLook m_shown;
    std::optional<bool> m_activeKey;
};

} // namespace ostrel::app
