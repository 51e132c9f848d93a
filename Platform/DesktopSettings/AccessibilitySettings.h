#pragma once

// Where the desktop's assistive-technology switch is set (its state: AccessibilityStatus).

#include "Platform/DesktopSettings/NotificationSettings.h"

namespace ostrel::platform {

// The command that opens the accessibility settings of `desktops` (as for notifications).
std::optional<SettingsCommand> accessibilitySettingsCommand(const QString &desktops,
                                                            const std::function<QString(const QString &)> &find);

// Opens them for this session's desktop; false when the desktop is not known or the program
// would not start.
bool openAccessibilitySettings();

} // namespace ostrel::platform
