#pragma once

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QFrame>

#include <functional>

namespace ostrel {

// A popover that a screen reader can read as a whole: a frameless tool window of the program, so
// it is listed among the program's windows with its role, its name and its controls as children
// (a popup window is left out of them, and only its focus changes are heard). It closes as a popup
// does: on a press anywhere else in the program, when the program or the popover loses the
// keyboard, on Escape, and when the window it was opened from moves, hides or closes; the keyboard
// then goes back to that window, to the control it was opened from.
class AccessiblePopover : public QFrame {
    Q_OBJECT
public:
    AccessiblePopover(QWidget *owner, const QString &name, QAccessible::Role role = QAccessible::Dialog);
    ~AccessiblePopover() override;

    // Shows it with its top left corner at `globalTopLeft` and gives it the keyboard.
    void popUp(const QPoint &globalTopLeft);
    // The control it was opened from: a press there leaves it to that control (a second click
    // closes it there instead of opening it again).
    void setAnchor(QWidget *anchor) { m_anchor = anchor; }
    QWidget *anchor() const { return m_anchor; }
    // Told the control the keyboard went back to once closed with the keyboard in it (a control
    // that draws its own parts, as a page does, then puts it on the part that opened it).
    void setKeyboardReturned(std::function<void(QWidget *to)> returned) { m_keyboardReturned = std::move(returned); }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape closes it, as it closes a popup.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void watch(bool on);
    // Closes without taking the keyboard back: it has gone elsewhere.
    void closeLeavingKeyboard();
    bool pointerOnAnchor() const;

    QPointer<QWidget> m_ownerWindow;
    QPointer<QWidget> m_returnFocus;
    QPointer<QWidget> m_anchor;
    std::function<void(QWidget *)> m_keyboardReturned;
    bool m_watching = false;
    bool m_keepKeyboard = false;
};

} // namespace ostrel
