#include "Platform/HotKey/GlobalHotKey.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <X11/Xatom.h>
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

// Whether a window manager that follows the desktop conventions runs on the display.
bool hasWindowManager(Display *display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                          &remaining, &data);
    const bool found = status == Success && type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    return found;
}

} // namespace

void GlobalHotKey::activate(QWindow *window, unsigned long timestamp)
{
    Display *display = x11Display();
    if (!display || !window || timestamp == 0)
        return;
    const auto id = ::Window(window->winId());
    XErrorHandler previous = XSetErrorHandler(ignoreError);
    if (hasWindowManager(display)) {
        // Asked of the window manager, as the program the user just pressed a key for.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;
        event.xclient.data.l[1] = long(timestamp);
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        XSetInputFocus(display, id, RevertToParent, timestamp);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
}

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

#include "moc_GlobalHotKey.cpp"
