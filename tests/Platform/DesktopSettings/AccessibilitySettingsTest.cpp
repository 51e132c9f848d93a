#include "Platform/DesktopSettings/AccessibilitySettings.h"
#include "tests/support/DBusSession.h"

#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>
#include <gtest/gtest.h>

#include <atomic>

using namespace ostrel::platform;

namespace {

// The accessibility bus's launcher: registered whatever the switch says, answering its status.
class FakeA11yBus : public QDBusVirtualObject {
public:
    explicit FakeA11yBus(const std::atomic_bool &on) : enabled(on) {}
    const std::atomic_bool &enabled;
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") || message.member() != QLatin1String("Get")
            || message.arguments().value(0).toString() != QLatin1String("org.a11y.Status")
            || message.arguments().value(1).toString() != QLatin1String("IsEnabled"))
            return false;
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(bool(enabled)))));
        return true;
    }
};

class A11yBusThread : public QThread {
public:
    explicit A11yBusThread(QString address) : m_address(std::move(address)) {}
    std::atomic_bool enabled = false;
    QSemaphore ready;

protected:
    void run() override
    {
        {
            // Made in this thread, so that its calls are answered here while the test's block.
            FakeA11yBus fake(enabled);
            QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("a11y-bus"));
            bus.registerVirtualObject(QStringLiteral("/org/a11y/bus"), &fake);
            bus.registerService(QStringLiteral("org.a11y.Bus"));
            ready.release();
            exec();
            bus.unregisterService(QStringLiteral("org.a11y.Bus"));
            bus.unregisterObject(QStringLiteral("/org/a11y/bus"));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y-bus"));
    }

private:
    QString m_address;
};

} // namespace

TEST(AccessibilitySettings, TheDesktopsSwitchDecidesNotTheRunningBus)
{
    ostrel::test::DBusSession session(false);
    QDBusConnection client = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("a11y-client"));
    EXPECT_FALSE(desktopAccessibilityEnabled(client)); // no bus at all

    A11yBusThread thread(QString::fromUtf8(session.address()));
    thread.start();
    thread.ready.acquire();
    EXPECT_FALSE(desktopAccessibilityEnabled(client)); // the bus runs, the switch is off
    thread.enabled = true;
    EXPECT_TRUE(desktopAccessibilityEnabled(client));
    thread.quit();
    thread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("a11y-client"));
}

TEST(AccessibilitySettings, TheSessionsDesktopChoosesAnInstalledPanel)
{
    const auto find = [](const QString &program) {
        return program == QLatin1String("gnome-control-center") ? QStringLiteral("/usr/bin/") + program : QString();
    };
    const SettingsCommand gnome{QStringLiteral("/usr/bin/gnome-control-center"), {QStringLiteral("universal-access")}};
    EXPECT_EQ(accessibilitySettingsCommand(QStringLiteral("ubuntu:GNOME"), find), gnome);
    EXPECT_EQ(accessibilitySettingsCommand(QStringLiteral("KDE"), find), std::nullopt); // not installed
    EXPECT_EQ(accessibilitySettingsCommand(QStringLiteral("openbox"), find), std::nullopt);
}
