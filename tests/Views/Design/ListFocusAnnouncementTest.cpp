// What a screen reader hears from an organizer list whose current row moves: the focus only while
// the list has the keyboard. The accessibility bridge comes on only on a real display with an
// accessibility bus, so the test runs itself again under Xvfb with one.

#include "Ostrel/Design/OrganizerDrag.h"

#include "tests/support/DBusSession.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <vector>

namespace ostrel::test {
namespace {

constexpr auto kChildMark = "OSTREL_LIST_FOCUS_CHILD";

std::vector<int> &heardRows()
{
    static std::vector<int> rows;
    return rows;
}

QObject *&listenedList()
{
    static QObject *list = nullptr;
    return list;
}

void hear(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::Focus && event->object() == listenedList())
        heardRows().push_back(event->child());
}

// Runs this test again in a child on a private X server with an accessibility bus; its result is
// the child's.
void runUnderAccessibilityBus(const char *testName)
{
    const QString busLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    if (!XvfbDisplay::available() || !QFile::exists(busLauncher))
        GTEST_SKIP() << "no Xvfb or at-spi2-core";
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    DBusSession session;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(session.address()));
    QProcess launcher;
    launcher.setProcessEnvironment(env);
    launcher.start(busLauncher, {QStringLiteral("--launch-immediately")});
    ASSERT_TRUE(launcher.waitForStarted(10000));
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("list-focus-bus"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return bus.interface() && bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")); }, 15000))
            << "the accessibility bus did not start";
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("list-focus-bus"));
    QProcess child;
    QProcessEnvironment childEnv = env;
    childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    childEnv.insert(QStringLiteral("OSTREL_TEST_OWN_SESSION_BUS"), QStringLiteral("1"));
    childEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    childEnv.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
    child.setProcessEnvironment(childEnv);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QString::fromLatin1(testName)});
    EXPECT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    launcher.terminate();
    if (!launcher.waitForFinished(5000))
        launcher.kill();
    launcher.waitForFinished(5000);
}

TEST(OrganizerDragList, AnnouncesItsCurrentRowAsTheFocusOnlyWhileItHasTheKeyboard)
{
    if (!qEnvironmentVariableIsSet(kChildMark)) {
        runUnderAccessibilityBus("OrganizerDragList.AnnouncesItsCurrentRowAsTheFocusOnlyWhileItHasTheKeyboard");
        return;
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000)) << "the accessibility bridge did not come on";

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *title = new QLineEdit;
    auto *list = new OrganizerDragList;
    layout->addWidget(title);
    layout->addWidget(list);
    const auto fill = [list] {
        list->clear();
        for (const char *name : {"Inbox", "Work", "Home", "Errands"})
            list->addItem(QString::fromLatin1(name));
    };
    fill();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    title->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([title] { return title->hasFocus(); }));

    listenedList() = list;
    heardRows().clear();
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(hear);
    int currentItemChanges = 0;
    QObject::connect(list, &QListWidget::currentItemChanged, [&currentItemChanges] { ++currentItemChanges; });

    // The keyboard stays in the title field while the list is drawn anew and its row is put back.
    list->setCurrentRow(1);
    fill();
    list->setCurrentRow(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(heardRows().empty()) << "heard " << heardRows().size() << " focus events from a list without the keyboard";
    EXPECT_TRUE(title->hasFocus());
    // The row still becomes current and selected, and says so to its host.
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_TRUE(list->item(2)->isSelected());
    EXPECT_GE(currentItemChanges, 2);

    // With the keyboard in the list, moving the row is heard as the focus on that row.
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->hasFocus(); }));
    heardRows().clear();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_FALSE(heardRows().empty());
    if (!heardRows().empty())
        EXPECT_EQ(heardRows().back(), 3);

    QAccessible::installUpdateHandler(previous);
    listenedList() = nullptr;
}

} // namespace
} // namespace ostrel::test
