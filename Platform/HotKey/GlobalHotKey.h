#pragma once

// The quick-capture hot key, Ctrl+Alt+Space, grabbed on the X11 root window for every
// combination of the lock keys, so that it reaches us whichever program has the keyboard. A grab
// another client holds is not reported (the panel stays reachable from the menu and the window).
// Without X11 (native Wayland) nothing is grabbed; the README tells how to bind a desktop
// shortcut to the capture link instead.

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QObject>

class QWindow;

namespace ostrel {

class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit GlobalHotKey(QObject *parent = nullptr);
    ~GlobalHotKey() override;

    // Once; later calls do nothing. True when the grab request was made (not whether it held).
    bool registerKey();
    bool isRegistered() const { return m_keycode != 0; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // Gives the shown `window` the keyboard as of the key press at `timestamp`. The X server
    // ignores a focus request older than its last focus change, and Qt's own request carries the
    // time of the last event Qt handled, which the grabbed key never is. Does nothing off X11.
    static void activate(QWindow *window, unsigned long timestamp);

Q_SIGNALS:
    // Delivered on a later turn of the event loop, with the X server's time of the key press.
    void activated(unsigned long timestamp);

private:
    unsigned int m_keycode = 0;
};

} // namespace ostrel
