#pragma once

// A settings panel of the desktop, chosen by the desktop the session names (XDG_CURRENT_DESKTOP):
// freedesktop settings have no common address.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>

namespace ostrel::platform {

struct SettingsCommand {
    QString program;
    QStringList arguments;
    bool operator==(const SettingsCommand &) const = default;
};

// A desktop's name as sessions set it (case-insensitive), and the command of its panel.
struct DesktopPanel {
    const char *desktop;
    const char *program;
    std::initializer_list<const char *> arguments;
};

// The command of the first of `desktops` (the colon-separated list of XDG_CURRENT_DESKTOP) that
// `panels` knows; none when no listed desktop is known or its program is not installed. `find`
// resolves a program name to its path (empty when missing).
std::optional<SettingsCommand> desktopPanelCommand(std::span<const DesktopPanel> panels, const QString &desktops,
                                                   const std::function<QString(const QString &)> &find);

// Opens the panel for this session's desktop; false when the desktop is not known or the
// program would not start.
bool openDesktopPanel(std::span<const DesktopPanel> panels);

} // namespace ostrel::platform
