#pragma once

class QWindow;

namespace ostrel {

// Keeps a program's own panels (menus, notices, the capture panel) out of the desktop's taskbar and
// pager: a frameless tool window is otherwise listed there as a window of its own.
class DesktopTaskbar {
public:
    // X11: adds the skip-taskbar and skip-pager states to the window before it is mapped (the
    // window manager reads them at the map; Qt keeps states it did not set). Elsewhere nothing.
    static void keepOff(QWindow *window);
    // X11: asks the window manager to show the window on every desktop (workspace), read at the
    // map as the skip states are. Elsewhere nothing.
    static void onAllDesktops(QWindow *window);
};

} // namespace ostrel
