#include "Platform/DesktopSettings/AccessibilitySettings.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

namespace ostrel::platform {

namespace {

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

namespace {

bool busStatus(const QDBusConnection &bus, const QString &property)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.a11y.Status") << property;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace

bool desktopAccessibilityEnabled(const QDBusConnection &bus)
{
    return busStatus(bus, QStringLiteral("IsEnabled"));
}

bool assistiveTechnologyRequested(const QDBusConnection &bus)
{
    const QByteArray alwaysOn = qgetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    if (!alwaysOn.isEmpty() && alwaysOn != "0")
        return true;
    return busStatus(bus, QStringLiteral("IsEnabled")) || busStatus(bus, QStringLiteral("ScreenReaderEnabled"));
}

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
