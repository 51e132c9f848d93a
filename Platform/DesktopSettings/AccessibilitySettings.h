#pragma once

// The desktop's assistive-technology switch. The accessibility bus runs on most desktops whether
// or not the switch is on (any Qt or GTK program starts it), so only its "IsEnabled" status says
// whether the desktop lets other programs read this one's windows.

#include "Platform/DesktopSettings/NotificationSettings.h"

class QDBusConnection;

namespace ostrel::platform {

// The "IsEnabled" status of the accessibility bus on `bus`; false when nothing answers.
bool desktopAccessibilityEnabled(const QDBusConnection &bus);

// Whether an assistive technology wants this program's windows read: Qt's always-on switch
// (QT_LINUX_ACCESSIBILITY_ALWAYS_ON), the desktop's switch or a running screen reader (the bus's
// "IsEnabled" or "ScreenReaderEnabled" status).
bool assistiveTechnologyRequested(const QDBusConnection &bus);

// The command that opens the accessibility settings of `desktops` (as for notifications).
std::optional<SettingsCommand> accessibilitySettingsCommand(const QString &desktops,
                                                            const std::function<QString(const QString &)> &find);

// Opens them for this session's desktop; false when the desktop is not known or the program
// would not start.
bool openAccessibilitySettings();

} // namespace ostrel::platform
