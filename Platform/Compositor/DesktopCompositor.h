#pragma once

#include <optional>

class QScreen;

namespace ostrel {

// Whether a compositing manager draws the screen's windows, so that a window's transparent
// pixels show what lies below it; without one they show black. Asked anew at each call: a
// compositor can start or stop while the program runs.
class DesktopCompositor {
public:
    // X11: the owner of the screen's _NET_WM_CM_S<n> selection. Wayland always composites; other
    // platforms (offscreen) count as composited.
    static bool isActive(const QScreen *screen);
    // Tests and the gallery force an answer; nullopt asks the display again.
    static void overrideForTesting(std::optional<bool> active);
};

} // namespace ostrel
