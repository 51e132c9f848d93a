#include "Platform/DesktopSettings/DesktopPanel.h"

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStandardPaths>

namespace ostrel::platform {

std::optional<SettingsCommand> desktopPanelCommand(std::span<const DesktopPanel> panels, const QString &desktops,
                                                   const std::function<QString(const QString &)> &find)
{
    for (const QString &name : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        for (const DesktopPanel &panel : panels) {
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

bool openDesktopPanel(std::span<const DesktopPanel> panels)
{
    const auto command = desktopPanelCommand(
        panels, QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP")),
        [](const QString &program) { return QStandardPaths::findExecutable(program); });
    return command && QProcess::startDetached(command->program, command->arguments);
}

} // namespace ostrel::platform
