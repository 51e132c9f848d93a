#pragma once

#include <QtWidgets/QFrame>

#include <functional>

class QHBoxLayout;
class QLabel;

namespace ostrel {
class DetailActionButton;
}

namespace ostrel::calendar {

// The frame of an event panel (editor, details, changes, cancellation): its model starts work
// when the panel shows and stops it when the panel hides, and Escape leaves the panel.
class EventPanelFrame : public QFrame {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> shown;
        std::function<void()> hidden;
        std::function<void()> escape;
    };

protected:
    explicit EventPanelFrame(QWidget *parent = nullptr);
    void setPanelHooks(Hooks hooks);
    // The header row: the title in the panels' heading face, and a close button that does what
    // Escape does. `owner` parents the widgets; the label (named after the panel plus ".title")
    // and the button are handed back.
    QHBoxLayout *panelHeader(const QString &title, QWidget *owner, QLabel **titleLabel = nullptr,
                             DetailActionButton **closeButton = nullptr);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Hooks m_hooks;
};

} // namespace ostrel::calendar
