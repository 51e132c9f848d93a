#include "Platform/DesktopSettings/AccessibilitySettings.h"
#include "Platform/DesktopSettings/AccessibilityStatus.h"
#include "tests/support/DBusSession.h"

#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>

using namespace ostrel::platform;

namespace {

// The accessibility bus's launcher: registered whatever the switch says; it answers a status read
// only once the test lets it, so a caller that waited for it would be seen waiting.
class FakeA11yBus : public QDBusVirtualObject {
public:
    FakeA11yBus(const std::atomic_bool &on, QSemaphore &answers) : enabled(on), allowed(answers) {}
    const std::atomic_bool &enabled;
    QSemaphore &allowed;
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") || message.member() != QLatin1String("GetAll")
            || message.arguments().value(0).toString() != QLatin1String("org.a11y.Status"))
            return false;
        if (!allowed.tryAcquire(1, 10000))
            return true;
        const QVariantMap status{{QStringLiteral("IsEnabled"), bool(enabled)}, {QStringLiteral("ScreenReaderEnabled"), false}};
        connection.send(message.createReply(QVariant::fromValue(status)));
        return true;
    }
};

class A11yBusThread : public QThread {
public:
    explicit A11yBusThread(QString address) : m_address(std::move(address)) {}
    std::atomic_bool enabled = false;
    QSemaphore answers;
    QSemaphore ready;

    void announce(const QVariantMap &changed)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        signal << QStringLiteral("org.a11y.Status") << changed << QStringList();
        QDBusConnection(QStringLiteral("a11y-bus")).send(signal);
    }

protected:
    void run() override
    {
        {
            // Made in this thread, so that its calls are answered here while the test's run.
            FakeA11yBus fake(enabled, answers);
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

bool waitForChange(AccessibilityStatus &status, int changesBefore, const int &changes)
{
    return QTest::qWaitFor([&] { return changes > changesBefore; }, 5000) && status.answered();
}

} // namespace

TEST(AccessibilitySettings, TheStatusIsAskedWithoutWaitingAndFollowsTheSwitch)
{
    ostrel::test::DBusSession session(false);
    QDBusConnection client = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("a11y-client"));
    {
        // Nothing answers: the switch reads off.
        AccessibilityStatus nobody(client);
        ASSERT_TRUE(QTest::qWaitFor([&] { return nobody.answered(); }, 5000));
        EXPECT_FALSE(nobody.desktopEnabled());
    }

    A11yBusThread thread(QString::fromUtf8(session.address()));
    thread.start();
    thread.ready.acquire();
    {
        int changes = 0;
        AccessibilityStatus status(client);
        QObject::connect(&status, &AccessibilityStatus::changed, [&] { ++changes; });
        // The launcher has not answered yet, and the constructor did not wait for it.
        EXPECT_FALSE(status.answered());
        thread.answers.release();
        ASSERT_TRUE(waitForChange(status, 0, changes));
        EXPECT_FALSE(status.desktopEnabled()); // the bus runs, the switch is off

        thread.enabled = true;
        status.refresh();
        EXPECT_FALSE(status.desktopEnabled());
        thread.answers.release();
        ASSERT_TRUE(waitForChange(status, 1, changes));
        EXPECT_TRUE(status.desktopEnabled());
        EXPECT_TRUE(status.assistiveTechnologyRequested());

        // Switched off, then a screen reader starts: the launcher's signals alone carry it.
        thread.announce({{QStringLiteral("IsEnabled"), false}});
        ASSERT_TRUE(waitForChange(status, 2, changes));
        EXPECT_FALSE(status.desktopEnabled());
        thread.announce({{QStringLiteral("ScreenReaderEnabled"), true}});
        ASSERT_TRUE(waitForChange(status, 3, changes));
        EXPECT_FALSE(status.desktopEnabled());
        EXPECT_TRUE(status.screenReaderEnabled());
        EXPECT_EQ(changes, 4);
    }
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
