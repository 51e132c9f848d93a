#pragma once

// The quick-capture hot key, Ctrl+Alt+Space, grabbed on the X11 root window for every
// combination of the lock keys, so that it reaches us whichever program has the keyboard. A grab
// another client holds is not reported (the panel stays reachable from the menu and the window).
// Without X11 (native Wayland) nothing is grabbed; the README tells how to bind a desktop
// shortcut to the capture link instead.

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <cstdint>
#include <functional>
#include <vector>

class QWindow;

namespace ostrel {

class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // A key pressed while the keyboard was held for the panel, as the widgets take it.
    struct HeldKey {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };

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

    // Asked at each press of the key: whether to hold the keyboard until `handOverHeldKeys`. A
    // person types at once after the key, before the panel can have the keyboard; held, those
    // keys come to us instead of the program that had it. Without this nothing is held.
    void setHoldsKeys(std::function<bool()> holds) { m_holdsKeys = std::move(holds); }
    bool isHolding() const { return m_holding; }
    // Gives the keyboard back and hands every key held since the press, in order, to `deliver`,
    // then each one still on its way from the X server.
    void handOverHeldKeys(std::function<void(const HeldKey &)> deliver);
    // Gives the keyboard back; the held keys are dropped.
    void dropHeldKeys();

Q_SIGNALS:
    // Delivered on a later turn of the event loop, with the X server's time of the key press.
    void activated(unsigned long timestamp);

private:
    void hold(unsigned long timestamp);
    void releaseKeyboard();
    void take(const HeldKey &key);

    unsigned int m_keycode = 0;
    std::function<bool()> m_holdsKeys;
    bool m_holding = false;
    std::vector<HeldKey> m_held;
    std::function<void(const HeldKey &)> m_deliver;
    std::uint64_t m_handOver = 0;
    // The keyboard is never kept from the desktop for long, whatever becomes of the panel.
    QTimer m_holdLimit;
};

} // namespace ostrel
