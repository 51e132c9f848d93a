#include "Platform/Compositor/DesktopCompositor.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace ostrel {

namespace {

std::optional<bool> &forced()
{
    static std::optional<bool> value;
    return value;
}

bool x11SelectionOwned(QNativeInterface::QX11Application *x11)
{
    xcb_connection_t *connection = x11->connection();
    Display *display = x11->display();
    if (!connection || !display)
        return false;
    // Qt puts every output of the display on its default X screen.
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return owned;
}

} // namespace

bool DesktopCompositor::isActive(const QScreen *)
{
    if (forced())
        return *forced();
    if (!qGuiApp)
        return true;
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return x11SelectionOwned(x11);
    return true;
}

void DesktopCompositor::overrideForTesting(std::optional<bool> active)
{
    forced() = active;
}

} // namespace ostrel
