#include "Platform/HotKey/GlobalHotKey.h"

#include <QtGui/QGuiApplication>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace ostrel {

namespace {

constexpr unsigned int kModifiers = ControlMask | Mod1Mask;
// Caps Lock and Num Lock must not stop the key from working.
constexpr unsigned int kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

Display *x11Display()
{
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->display();
    return nullptr;
}

} // namespace

GlobalHotKey::GlobalHotKey(QObject *parent) : QObject(parent) {}

GlobalHotKey::~GlobalHotKey()
{
    if (m_keycode == 0)
        return;
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    if (Display *display = x11Display()) {
        for (unsigned int lock : kLockVariants)
            XUngrabKey(display, int(m_keycode), kModifiers | lock, DefaultRootWindow(display));
        XFlush(display);
    }
}

bool GlobalHotKey::registerKey()
{
    if (m_keycode != 0)
        return true;
    Display *display = x11Display();
    if (!display)
        return false;
    const KeyCode keycode = XKeysymToKeycode(display, XK_space);
    if (keycode == 0)
        return false;
    // A grab another client holds fails with BadAccess; that must not end the program.
    XErrorHandler previous = XSetErrorHandler(ignoreError);
    for (unsigned int lock : kLockVariants)
        XGrabKey(display, keycode, kModifiers | lock, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    XSetErrorHandler(previous);
    m_keycode = keycode;
    qGuiApp->installNativeEventFilter(this);
    return true;
}

bool GlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_keycode == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    const unsigned int state = key->state & ~(LockMask | Mod2Mask);
    if (key->detail != m_keycode || state != kModifiers)
        return false;
    const unsigned long time = key->time;
    // Acted on after the X event is finished with.
    QMetaObject::invokeMethod(this, [this, time] { Q_EMIT activated(time); }, Qt::QueuedConnection);
    return true;
}

} // namespace ostrel
