#include "Ostrel/Design/AppearanceMonitor.h"
#include "tests/support/DBusSession.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusVirtualObject>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

// The (ddd) accent colour as the portal sends it.
struct PortalAccent {
    double r = 0, g = 0, b = 0;
};
Q_DECLARE_METATYPE(PortalAccent)

QDBusArgument &operator<<(QDBusArgument &arg, const PortalAccent &a)
{
    arg.beginStructure();
    arg << a.r << a.g << a.b;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, PortalAccent &a)
{
    arg.beginStructure();
    arg >> a.r >> a.g >> a.b;
    arg.endStructure();
    return arg;
}

namespace ostrel::test {

namespace {

// A desktop portal's Settings interface holding three appearance values.
class FakePortal : public QDBusVirtualObject {
public:
    explicit FakePortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

    uint colorScheme = 1;
    uint contrast = 0;
    bool hasAccent = true;
    bool onlyOldRead = false;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const bool readOne = message.member() == QStringLiteral("ReadOne");
        if ((readOne && onlyOldRead) || (!readOne && message.member() != QStringLiteral("Read"))) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QStringLiteral("no")));
            return true;
        }
        const QString key = message.arguments().value(1).toString();
        QVariant value = valueOf(key);
        if (!readOne)
            value = QVariant::fromValue(QDBusVariant(value));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        return true;
    }

    QVariant valueOf(const QString &key) const
    {
        if (key == QStringLiteral("color-scheme"))
            return colorScheme;
        if (key == QStringLiteral("contrast"))
            return contrast;
        return QVariant::fromValue(hasAccent ? PortalAccent{1.0, 0.5, 0.0} : PortalAccent{-1.0, -1.0, -1.0});
    }

    void announce(const QString &key)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << key << QVariant::fromValue(QDBusVariant(valueOf(key)));
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
};

} // namespace

TEST(AppearanceMonitor, FollowsThePortal)
{
    qDBusRegisterMetaType<PortalAccent>();
    DBusSession session(false);
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("portal-test"));
    ASSERT_TRUE(bus.isConnected());
    FakePortal portal(bus);
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    QDBusConnection client = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("portal-client"));
    AppearanceMonitor monitor(client);
    EXPECT_TRUE(monitor.portalAvailable());
    EXPECT_TRUE(monitor.current().dark);
    EXPECT_FALSE(monitor.current().highContrast);
    EXPECT_EQ(monitor.current().systemAccent, RGB24(0xFF8000));

    // The user's mode wins over the desktop.
    monitor.setMode(SystemAppearance::Mode::light);
    EXPECT_FALSE(monitor.current().dark);
    monitor.setMode(SystemAppearance::Mode::system);

    QSignalSpy changed(&monitor, &AppearanceMonitor::changed);
    portal.contrast = 1;
    portal.announce(QStringLiteral("contrast"));
    ASSERT_TRUE(changed.wait(3000));
    EXPECT_TRUE(monitor.current().highContrast);
    EXPECT_TRUE(monitor.current().increasedContrast);

    portal.hasAccent = false;
    portal.colorScheme = 2;
    portal.onlyOldRead = true;   // an older portal: Read() with a nested variant
    monitor.reload();
    EXPECT_FALSE(monitor.current().dark);
    EXPECT_FALSE(monitor.current().systemAccent.has_value());
    EXPECT_TRUE(monitor.current().highContrast);
    bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

TEST(AppearanceMonitor, WithoutPortalIsLightAndNormal)
{
    DBusSession session(false);
    QDBusConnection client = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("no-portal"));
    AppearanceMonitor monitor(client);
    EXPECT_FALSE(monitor.portalAvailable());
    EXPECT_EQ(monitor.current(), Appearance::light());
    monitor.setMode(SystemAppearance::Mode::dark);
    EXPECT_TRUE(monitor.current().dark);
}

} // namespace ostrel::test
