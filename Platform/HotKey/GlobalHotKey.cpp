#include "Platform/HotKey/GlobalHotKey.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <optional>
#include <utility>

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

constexpr int kHoldLimitMs = 2000;

Qt::KeyboardModifiers modifiersOf(unsigned int state)
{
    Qt::KeyboardModifiers modifiers;
    if (state & ShiftMask)
        modifiers |= Qt::ShiftModifier;
    if (state & ControlMask)
        modifiers |= Qt::ControlModifier;
    if (state & Mod1Mask)
        modifiers |= Qt::AltModifier;
    if (state & Mod4Mask)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

// The key and its text as of the press, with the modifiers and layout group the event carries.
std::optional<GlobalHotKey::HeldKey> heldKey(Display *display, const xcb_key_press_event_t *event)
{
    XKeyEvent x{};
    x.type = KeyPress;
    x.display = display;
    x.window = event->event;
    x.root = event->root;
    x.time = event->time;
    x.state = event->state;
    x.keycode = event->detail;
    KeySym sym = NoSymbol;
    char ignored[16];
    XLookupString(&x, ignored, sizeof ignored, &sym, nullptr);
    if (sym == NoSymbol || IsModifierKey(sym))
        return std::nullopt;
    GlobalHotKey::HeldKey key;
    key.modifiers = modifiersOf(event->state);
    struct Named {
        KeySym sym;
        int key;
        const char *text;
    };
    static constexpr Named kNamed[] = {
        {XK_Return, Qt::Key_Return, "\r"},    {XK_KP_Enter, Qt::Key_Enter, "\r"}, {XK_BackSpace, Qt::Key_Backspace, "\b"},
        {XK_Tab, Qt::Key_Tab, "\t"},          {XK_ISO_Left_Tab, Qt::Key_Backtab, ""}, {XK_Escape, Qt::Key_Escape, "\x1b"},
        {XK_Delete, Qt::Key_Delete, "\x7f"},  {XK_Left, Qt::Key_Left, ""},          {XK_Right, Qt::Key_Right, ""},
        {XK_Up, Qt::Key_Up, ""},               {XK_Down, Qt::Key_Down, ""},          {XK_Home, Qt::Key_Home, ""},
        {XK_End, Qt::Key_End, ""},
    };
    for (const Named &named : kNamed) {
        if (named.sym == sym) {
            key.key = named.key;
            key.text = QString::fromLatin1(named.text);
            return key;
        }
    }
    char utf8[8] = {};
    const int size = xkb_keysym_to_utf8(xkb_keysym_t(sym), utf8, sizeof utf8);
    if (size <= 1)
        return std::nullopt;
    const QString text = QString::fromUtf8(utf8, size - 1);
    const char32_t code = text.toUcs4().value(0);
    key.key = int(QChar::toUpper(code));
    // With Control or the logo key held it is a command, not text to insert.
    if (!(key.modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        key.text = text;
    return key;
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

GlobalHotKey::GlobalHotKey(QObject *parent) : QObject(parent)
{
    m_holdLimit.setSingleShot(true);
    m_holdLimit.setInterval(kHoldLimitMs);
    // What was held stays for a later hand-over.
    connect(&m_holdLimit, &QTimer::timeout, this, &GlobalHotKey::releaseKeyboard);
}

GlobalHotKey::~GlobalHotKey()
{
    releaseKeyboard();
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
        // The keyboard waits after the key's press until we answer, so that no key typed right after
        // it is reported to another program before the hold is in place.
        XGrabKey(display, keycode, kModifiers | lock, DefaultRootWindow(display), False, GrabModeAsync, GrabModeSync);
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
    const auto type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    Display *display = x11Display();
    if (!display)
        return false;
    const unsigned int state = key->state & ~(LockMask | Mod2Mask);
    if (type == XCB_KEY_PRESS && key->detail == m_keycode && state == kModifiers) {
        const unsigned long time = key->time;
        if (!m_holding && m_holdsKeys && m_holdsKeys())
            hold(time);
        // Every press must free the keyboard again, held or not.
        XAllowEvents(display, AsyncKeyboard, time);
        XFlush(display);
        // Acted on after the X event is finished with.
        QMetaObject::invokeMethod(this, [this, time] { Q_EMIT activated(time); }, Qt::QueuedConnection);
        return true;
    }
    // Keys reported on the root window reach us only through the hold, or on their way when it ended.
    if (key->event != DefaultRootWindow(display) || (!m_holding && !m_deliver))
        return false;
    if (type == XCB_KEY_PRESS) {
        if (const std::optional<HeldKey> held = heldKey(display, key))
            take(*held);
    }
    return true;
}

void GlobalHotKey::hold(unsigned long timestamp)
{
    Display *display = x11Display();
    if (!display)
        return;
    XErrorHandler previous = XSetErrorHandler(ignoreError);
    const int status = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, timestamp);
    XSetErrorHandler(previous);
    m_held.clear();
    m_deliver = nullptr;
    if (status != GrabSuccess)
        return;
    m_holding = true;
    m_holdLimit.start();
}

void GlobalHotKey::releaseKeyboard()
{
    m_holdLimit.stop();
    if (!m_holding)
        return;
    m_holding = false;
    if (Display *display = x11Display()) {
        XUngrabKeyboard(display, CurrentTime);
        XFlush(display);
    }
}

void GlobalHotKey::take(const HeldKey &key)
{
    if (m_deliver)
        m_deliver(key);
    else
        m_held.push_back(key);
}

void GlobalHotKey::handOverHeldKeys(std::function<void(const HeldKey &)> deliver)
{
    releaseKeyboard();
    m_deliver = std::move(deliver);
    const std::vector<HeldKey> held = std::exchange(m_held, {});
    const std::uint64_t handOver = ++m_handOver;
    for (const HeldKey &key : held) {
        // A key handed over may end the panel (Escape, Return); what follows it was not meant for it.
        if (handOver != m_handOver || !m_deliver)
            return;
        m_deliver(key);
    }
}

void GlobalHotKey::dropHeldKeys()
{
    releaseKeyboard();
    m_held.clear();
    m_deliver = nullptr;
    ++m_handOver;
}

} // namespace ostrel

#include "moc_GlobalHotKey.cpp"
