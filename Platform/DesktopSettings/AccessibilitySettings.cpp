/*
 * Keeps one table of desktops with their settings programs and arguments, and passes it to the
 * shared panel helpers both to look a command up and to open the panel.
 */
#include "Platform/DesktopSettings/AccessibilitySettings.h"

namespace ostrel::platform {

namespace {

// An empty list is for a program started without arguments; the other rows name the page to show.
const DesktopPanel kAccessibilityPanels[] = {
    {"GNOME", "gnome-control-center", {"universal-access"}},
    {"Unity", "gnome-control-center", {"universal-access"}},
    {"Budgie", "gnome-control-center", {"universal-access"}},
    {"KDE", "systemsettings", {"kcm_access"}},
    {"XFCE", "xfce4-accessibility-settings", {}},
    {"X-Cinnamon", "cinnamon-settings", {"universal-access"}},
    {"MATE", "mate-at-properties", {}},
};

} // namespace

std::optional<SettingsCommand> accessibilitySettingsCommand(const QString &desktops,
                                                            const std::function<QString(const QString &)> &find)
{
    return desktopPanelCommand(kAccessibilityPanels, desktops, find);
}

bool openAccessibilitySettings()
{
    return openDesktopPanel(kAccessibilityPanels);
}

} // namespace ostrel::platform
