#pragma once

// The desktop's own notification settings, chosen by the desktop the session names
// (XDG_CURRENT_DESKTOP); freedesktop notifications have no common settings address.

#include "Platform/DesktopSettings/DesktopPanel.h"

namespace ostrel::platform {

// The command that opens the notification settings of `desktops` (the colon-separated list of
// XDG_CURRENT_DESKTOP); none when no listed desktop is known or its program is not installed.
// `find` resolves a program name to its path (empty when missing).
std::optional<SettingsCommand> notificationSettingsCommand(const QString &desktops,
                                                           const std::function<QString(const QString &)> &find);

// Opens them for this session's desktop; false when the desktop is not known or the program
// would not start.
bool openNotificationSettings();

} // namespace ostrel::platform
