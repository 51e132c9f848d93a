#include "tests/support/accessibility/AccessibilityBus.h"

#include "tests/support/DBusSession.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace ostrel::test {

namespace {

constexpr auto kChildMark = "OSTREL_ACCESSIBILITY_BUS_CHILD";
const QString kBusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

} // namespace

bool inAccessibilityBusChild()
{
    return qEnvironmentVariableIsSet(kChildMark);
}

void runUnderAccessibilityBus(const char *testName)
{
    if (!XvfbDisplay::available() || !QFile::exists(kBusLauncher))
        GTEST_SKIP() << "no Xvfb or at-spi2-core";
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    DBusSession session;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(session.address()));
    QProcess launcher;
    launcher.setProcessEnvironment(env);
    launcher.start(kBusLauncher, {QStringLiteral("--launch-immediately")});
    ASSERT_TRUE(launcher.waitForStarted(10000));
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("accessibility-bus-wait"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return bus.interface() && bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")); }, 15000))
            << "the accessibility bus did not start";
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("accessibility-bus-wait"));
    QProcess child;
    QProcessEnvironment childEnv = env;
    childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    childEnv.insert(QStringLiteral("OSTREL_TEST_OWN_SESSION_BUS"), QStringLiteral("1"));
    childEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    childEnv.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
    // The child runs the one test it is given, whichever shard of a sharded program asked for it.
    for (const char *shard : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
        childEnv.remove(QString::fromLatin1(shard));
    child.setProcessEnvironment(childEnv);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QString::fromLatin1(testName)});
    EXPECT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    launcher.terminate();
    if (!launcher.waitForFinished(5000))
        launcher.kill();
    launcher.waitForFinished(5000);
}

bool waitForAccessibilityBridge()
{
    return QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000);
}

FocusAnnouncements *FocusAnnouncements::s_listening = nullptr;

FocusAnnouncements::FocusAnnouncements()
{
    s_listening = this;
    m_previous = QAccessible::installUpdateHandler(&FocusAnnouncements::hear);
}

FocusAnnouncements::~FocusAnnouncements()
{
    QAccessible::installUpdateHandler(m_previous);
    s_listening = nullptr;
}

void FocusAnnouncements::hear(QAccessibleEvent *event)
{
    if (!s_listening || event->type() != QAccessible::Focus)
        return;
    const auto *widget = qobject_cast<QWidget *>(event->object());
    s_listening->m_heard.push_back({event->object(), event->child(), widget && widget->hasFocus()});
}

std::vector<int> FocusAnnouncements::rowsOf(const QObject *object) const
{
    std::vector<int> rows;
    for (const Heard &heard : m_heard)
        if (heard.object == object)
            rows.push_back(heard.child);
    return rows;
}

int FocusAnnouncements::withoutFocus(const QObject *object) const
{
    int count = 0;
    for (const Heard &heard : m_heard)
        count += heard.object == object && !heard.hadFocus;
    return count;
}

NamesSaid *NamesSaid::s_listening = nullptr;

NamesSaid::NamesSaid()
{
    s_listening = this;
    m_previous = QAccessible::installUpdateHandler(&NamesSaid::hear);
}

NamesSaid::~NamesSaid()
{
    QAccessible::installUpdateHandler(m_previous);
    s_listening = nullptr;
}

void NamesSaid::hear(QAccessibleEvent *event)
{
    if (!s_listening)
        return;
    if (event->type() == QAccessible::NameChanged && event->child() < 0) {
        QAccessibleInterface *read = event->accessibleInterface();
        s_listening->m_said.push_back({event->object(), read ? read->text(QAccessible::Name) : QString()});
    }
    if (s_listening->m_previous)
        s_listening->m_previous(event);
}

int NamesSaid::count(const QObject *object) const
{
    return int(std::count_if(m_said.begin(), m_said.end(), [object](const Said &said) { return said.object == object; }));
}

} // namespace ostrel::test
