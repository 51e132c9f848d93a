#include "Platform/DesktopSettings/NotificationSettings.h"

namespace ostrel::platform {

namespace {

// Desktop names as the sessions set them, with each one's notification panel.
const DesktopPanel kPanels[] = {
    {"GNOME", "gnome-control-center", {"notifications"}},
    {"Unity", "gnome-control-center", {"notifications"}},
    {"Budgie", "gnome-control-center", {"notifications"}},
    {"KDE", "systemsettings", {"kcm_notifications"}},
    {"XFCE", "xfce4-notifyd-config", {}},
    {"X-Cinnamon", "cinnamon-settings", {"notifications"}},
    {"MATE", "mate-notification-properties", {}},
    {"LXQt", "lxqt-config-notificationd", {}},
};

} // namespace

std::optional<SettingsCommand> notificationSettingsCommand(const QString &desktops,
                                                           const std::function<QString(const QString &)> &find)
{
    return desktopPanelCommand(kPanels, desktops, find);
}

bool openNotificationSettings()
{
    return openDesktopPanel(kPanels);
}

} // namespace ostrel::platform
