#include "Platform/DesktopSettings/NotificationSettings.h"

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStandardPaths>

namespace ostrel::platform {

namespace {

struct DesktopPanel {
    const char *desktop;
    const char *program;
    std::initializer_list<const char *> arguments;
};

// Desktop names as the sessions set them (case-insensitive), with each one's notification panel.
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
    for (const QString &name : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        for (const DesktopPanel &panel : kPanels) {
            if (name.compare(QLatin1String(panel.desktop), Qt::CaseInsensitive) != 0)
                continue;
            const QString path = find(QString::fromLatin1(panel.program));
            if (path.isEmpty())
                break;
            SettingsCommand command{path, {}};
            for (const char *argument : panel.arguments)
                command.arguments << QString::fromLatin1(argument);
            return command;
        }
    }
    return std::nullopt;
}

bool openNotificationSettings()
{
    const auto command = notificationSettingsCommand(
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP")),
        [](const QString &program) { return QStandardPaths::findExecutable(program); });
    return command && QProcess::startDetached(command->program, command->arguments);
}

} // namespace ostrel::platform
