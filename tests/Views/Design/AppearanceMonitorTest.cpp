#include "Ostrel/Design/AppearanceMonitor.h"
#include "tests/support/DBusSession.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusVirtualObject>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>
#include <atomic>
#include <cstdio>
#include <cstdlib>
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

    std::atomic<uint> colorScheme = 1;
    std::atomic<uint> contrast = 0;
    std::atomic<bool> hasAccent = true;
    std::atomic<bool> onlyOldRead = false;
    // The desktop's animations switch: -1 when the desktop has none.
    std::atomic<int> animations = -1;
    QObject *context = nullptr;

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
            return uint(colorScheme);
        if (key == QStringLiteral("contrast"))
            return uint(contrast);
        if (key == QStringLiteral("enable-animations") && animations >= 0)
            return animations == 1;
        return QVariant::fromValue(hasAccent ? PortalAccent{1.0, 0.5, 0.0} : PortalAccent{-1.0, -1.0, -1.0});
    }

private:
    QDBusConnection m_bus;
};

// The portal answers from a thread of its own, as a separate process would while the monitor's
// calls block.
class PortalThread : public QThread {
public:
    explicit PortalThread(QString address) : m_address(std::move(address)) {}
    // A case that stops early still ends the thread before it goes.
    ~PortalThread() override
    {
        quit();
        wait();
    }
    FakePortal *portal = nullptr;
    QSemaphore ready;

protected:
    void run() override
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("portal-test"));
        FakePortal fake(bus);
        QObject context;
        fake.context = &context;
        bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &fake);
        bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
        portal = &fake;
        ready.release();
        exec();
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-test"));
    }

private:
    QString m_address;
};

// A named connection lives as long as the process unless it is closed: a repeated case would
// otherwise get back the connection to the bus of its first run, long gone.
struct ClientBus {
    ClientBus(const QByteArray &address, QString name)
        : name(std::move(name)), connection(QDBusConnection::connectToBus(QString::fromUtf8(address), this->name))
    {
    }
    ~ClientBus() { QDBusConnection::disconnectFromBus(name); }
    QString name;
    QDBusConnection connection;
};

} // namespace

TEST(AppearanceMonitor, FollowsThePortal)
{
    qDBusRegisterMetaType<PortalAccent>();
    DBusSession session(false);
    PortalThread thread(QString::fromUtf8(session.address()));
    thread.start();
    thread.ready.acquire();
    FakePortal &portal = *thread.portal;

    ClientBus bus(session.address(), QStringLiteral("portal-client"));
    QDBusConnection client = bus.connection;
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
    monitor.reload();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(monitor.current().highContrast);
    EXPECT_TRUE(monitor.current().increasedContrast);

    // The desktop's animations switch: off asks for less motion; an answer that is no true or
    // false (here the fake's accent) changes nothing.
    EXPECT_FALSE(monitor.current().reduceMotion);
    portal.animations = 0;
    monitor.reload();
    EXPECT_TRUE(monitor.current().reduceMotion);
    portal.animations = 1;
    monitor.reload();
    EXPECT_FALSE(monitor.current().reduceMotion);

    portal.hasAccent = false;
    portal.colorScheme = 2;
    portal.onlyOldRead = true;   // an older portal: Read() with a nested variant
    monitor.reload();
    EXPECT_FALSE(monitor.current().dark);
    EXPECT_FALSE(monitor.current().systemAccent.has_value());
    EXPECT_TRUE(monitor.current().highContrast);
    thread.quit();
    thread.wait();
}

// The desktop announces a change as the portal does: SettingChanged(namespace, key, variant).
TEST(AppearanceMonitor, FollowsThePortalsChangeSignal)
{
    qDBusRegisterMetaType<PortalAccent>();
    DBusSession session(false);
    PortalThread thread(QString::fromUtf8(session.address()));
    thread.start();
    thread.ready.acquire();

    ClientBus bus(session.address(), QStringLiteral("signal-client"));
    QDBusConnection client = bus.connection;
    AppearanceMonitor monitor(client);
    ASSERT_TRUE(monitor.current().dark);
    QSignalSpy changed(&monitor, &AppearanceMonitor::changed);

    QDBusConnection portalBus(QStringLiteral("portal-test"));
    auto announce = [&](const QString &nameSpace, const QString &key, const QVariant &value) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        ASSERT_TRUE(portalBus.send(signal));
    };

    // Another namespace first: ignored, so the next change is the first one counted.
    announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), uint(2));
    announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), uint(2));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(monitor.current().dark);

    announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"), uint(1));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_TRUE(monitor.current().highContrast);

    announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
             QVariant::fromValue(PortalAccent{0.0, 0.0, 1.0}));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(monitor.current().systemAccent, RGB24(0x0000FF));

    announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_TRUE(monitor.current().reduceMotion);

    // The user's mode still wins over a later desktop change.
    monitor.setMode(SystemAppearance::Mode::dark);
    const int before = changed.count();
    announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), uint(0));
    announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"), uint(0));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(changed.count(), before + 1);
    EXPECT_TRUE(monitor.current().dark);
    EXPECT_FALSE(monitor.current().highContrast);
    thread.quit();
    thread.wait();
}

// The program makes its monitor before anything in the process has used QDBusVariant, which the
// cases above cannot show once an earlier case has: a thread-safe death test runs this one in a
// fresh run of the test program, and the child's exit code says whether the change arrived.
[[noreturn]] void followOneChangeAndExit()
{
    qDBusRegisterMetaType<PortalAccent>();
    bool followed = false;
    {
        DBusSession session(false);
        PortalThread thread(QString::fromUtf8(session.address()));
        thread.start();
        thread.ready.acquire();
        ClientBus bus(session.address(), QStringLiteral("fresh-client"));
        QDBusConnection client = bus.connection;
        AppearanceMonitor monitor(client);
        QSignalSpy changed(&monitor, &AppearanceMonitor::changed);
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme") << QVariant::fromValue(QDBusVariant(uint(2)));
        QDBusConnection(QStringLiteral("portal-test")).send(signal);
        followed = changed.wait(5000) && !monitor.current().dark;
        thread.quit();
        thread.wait();
    }
    // The bus daemon has ended with the session: it no longer holds the death test's pipe open.
    std::fputs(followed ? "followed\n" : "the change signal never reached the monitor\n", stderr);
    std::fflush(stderr);
    std::_Exit(followed ? 0 : 1);
}

TEST(AppearanceMonitorDeathTest, FollowsTheChangeSignalInAFreshProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(followOneChangeAndExit(), testing::ExitedWithCode(0), "followed");
}

TEST(AppearanceMonitor, WithoutPortalIsLightAndNormal)
{
    DBusSession session(false);
    ClientBus bus(session.address(), QStringLiteral("no-portal"));
    QDBusConnection client = bus.connection;
    AppearanceMonitor monitor(client);
    EXPECT_FALSE(monitor.portalAvailable());
    EXPECT_EQ(monitor.current(), Appearance::light());
    monitor.setMode(SystemAppearance::Mode::dark);
    EXPECT_TRUE(monitor.current().dark);
}

} // namespace ostrel::test
