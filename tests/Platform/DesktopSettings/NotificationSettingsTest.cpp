#include "Platform/DesktopSettings/NotificationSettings.h"

#include <gtest/gtest.h>

using namespace ostrel::platform;

TEST(NotificationSettings, TheSessionsDesktopChoosesAnInstalledPanel)
{
    // Programs "installed" in this fake: the GNOME and KDE panels only.
    const auto find = [](const QString &program) {
        return program == QLatin1String("gnome-control-center") || program == QLatin1String("systemsettings")
                   ? QStringLiteral("/usr/bin/") + program
                   : QString();
    };
    struct Case {
        const char *desktops;
        std::optional<SettingsCommand> command;
    };
    const SettingsCommand gnome{QStringLiteral("/usr/bin/gnome-control-center"), {QStringLiteral("notifications")}};
    const SettingsCommand kde{QStringLiteral("/usr/bin/systemsettings"), {QStringLiteral("kcm_notifications")}};
    const Case cases[] = {
        {"GNOME", gnome},
        {"ubuntu:GNOME", gnome},  // the first known name of the list counts
        {"gnome", gnome},
        {"KDE", kde},
        {"XFCE", std::nullopt},   // known, but its panel is not installed
        {"XFCE:GNOME", gnome},
        {"openbox", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(notificationSettingsCommand(QString::fromLatin1(c.desktops), find), c.command) << c.desktops;
}
