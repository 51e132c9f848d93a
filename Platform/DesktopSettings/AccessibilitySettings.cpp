#include "Platform/DesktopSettings/AccessibilitySettings.h"

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

namespace ostrel::platform {

namespace {

struct AccessibilityPanel {
    const char *desktop;
    const char *program;
    std::initializer_list<const char *> arguments;
};

const AccessibilityPanel kAccessibilityPanels[] = {
    {"GNOME", "gnome-control-center", {"universal-access"}},
    {"Unity", "gnome-control-center", {"universal-access"}},
    {"Budgie", "gnome-control-center", {"universal-access"}},
    {"KDE", "systemsettings", {"kcm_access"}},
    {"XFCE", "xfce4-accessibility-settings", {}},
    {"X-Cinnamon", "cinnamon-settings", {"universal-access"}},
    {"MATE", "mate-at-properties", {}},
};

} // namespace

bool desktopAccessibilityEnabled(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<SettingsCommand> accessibilitySettingsCommand(const QString &desktops,
                                                            const std::function<QString(const QString &)> &find)
{
    for (const QString &name : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        for (const AccessibilityPanel &panel : kAccessibilityPanels) {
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

bool openAccessibilitySettings()
{
    const auto command = accessibilitySettingsCommand(
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP")),
        [](const QString &program) { return QStandardPaths::findExecutable(program); });
    return command && QProcess::startDetached(command->program, command->arguments);
}

} // namespace ostrel::platform
