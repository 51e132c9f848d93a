// Each main action with the keyboard alone: the program's real window on a private X server, in a
// child of this test program, signed in to a seeded account on the stand-in; keys go through the X
// server as a person's do, and each life checks what the program did.

#include "tests/e2e/keyboard/KeyboardLives.h"

#include "Ostrel/App/MainWindow.h"
#include "tests/e2e/notes/ProgramLife.h"
#include "tests/e2e/notes/ScreenPointer.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClock.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace ostrel::test {

void pressKeys(const QStringList &keys)
{
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
    xdotool(arguments + keys);
    QTest::qWait(150);
}

void typeText(const QString &text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    QTest::qWait(200);
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

bool within(const QWidget *w, const QString &objectName)
{
    for (; w; w = w->parentWidget())
        if (w->objectName() == objectName)
            return true;
    return false;
}

QString describeFocus()
{
    QWidget *w = focused();
    if (!w)
        return QStringLiteral("(nothing)");
    QStringList names;
    for (QWidget *p = w; p && names.size() < 3; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            names << p->objectName();
    return QStringLiteral("%1 '%2' in %3").arg(QString::fromLatin1(w->metaObject()->className()), w->accessibleName(), names.join(QLatin1Char('<')));
}

bool pressUntil(const QString &key, const std::function<bool(QWidget *)> &reached, int limit, QString *path)
{
    for (int i = 0; i <= limit; ++i) {
        if (focused() && reached(focused()))
            return true;
        if (path)
            *path += describeFocus() + QLatin1Char('\n');
        if (i < limit)
            pressKeys({key});
    }
    return false;
}

void tabTo(const QString &objectName, int limit)
{
    QString path;
    ASSERT_TRUE(pressUntil(QStringLiteral("Tab"), [&](QWidget *w) { return within(w, objectName); }, limit, &path))
        << "Tab never reached " << objectName.toStdString() << "; it went through:\n" << path.toStdString();
}

QString screenReaderView()
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(OSTREL_ACCESSIBLE_TEXT_READER), QCoreApplication::applicationName()});
    EXPECT_TRUE(waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 60000)) << "the reader did not end";
    const QString out = QString::fromUtf8(reader.readAllStandardOutput());
    EXPECT_EQ(reader.exitCode(), 0) << out.toStdString() << reader.readAllStandardError().toStdString();
    return out;
}

namespace {

std::vector<KeyboardLife> allKeyboardLives()
{
    std::vector<KeyboardLife> lives = shellKeyboardLives();
    for (KeyboardLife &life : calendarKeyboardLives())
        lives.push_back(std::move(life));
    return lives;
}

TEST(KeyboardLife, Run)
{
    const QString name = lifeValue("OSTREL_KEYS_LIFE");
    if (name.isEmpty())
        GTEST_SKIP() << "started by KeyboardEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_KEYS_EMAIL"), lifeValue("OSTREL_KEYS_PASSWORD"), QSize(1300, 860)));
    life.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(life.window(), 10000));
    QTest::qWait(1500);
    KeyboardContext context{&life, life.window()};
    for (const KeyboardLife &one : allKeyboardLives())
        if (one.name == name) {
            one.run(context);
            return;
        }
    FAIL() << "no keyboard life " << name.toStdString();
}

TEST(KeyboardEndToEnd, EachMainActionFromTheKeyboard)
{
    if (!XvfbDisplay::available())
        GTEST_SKIP() << "no Xvfb";
    // The seed puts events 9 to 14 hours after the service's now: started just after midnight,
    // they fall in the morning of the day the calendar life walks. A fixed day, so that neither
    // the run's date nor its hour can move them.
    const TestClock clock(Date::fromQDateTime(QDateTime(QDate(2026, 6, 10), QTime(0, 30))));
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("keys@example.com"), QStringLiteral("keyboard password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    const QJsonObject counts{{QStringLiteral("owner"), account.userID},   {QStringLiteral("task_lists"), 2},
                             {QStringLiteral("tasks"), 10},               {QStringLiteral("note_categories"), 3},
                             {QStringLiteral("notes"), 6},                {QStringLiteral("meetings"), 4},
                             {QStringLiteral("work_sessions"), 4},        {QStringLiteral("events"), 8}};
    const ControlReply seeded = service.request("POST", QStringLiteral("/__test__/seed/account"), QJsonDocument(counts).toJson());
    ASSERT_EQ(seeded.status, 200) << seeded.body.toStdString();
    ASSERT_NO_FATAL_FAILURE(addImportToHistory(service.baseUrl().toString(), account.accessToken));

    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";
    QProcessEnvironment env = lifeEnvironment(home, service.baseUrl().toString());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("OSTREL_KEYS_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_KEYS_PASSWORD"), account.password);
    env.insert(QStringLiteral("OSTREL_KEYS_SERVER"), service.baseUrl().toString());
    env.insert(QStringLiteral("OSTREL_KEYS_TOKEN"), account.accessToken);
    const QString only = qEnvironmentVariable("OSTREL_KEYS_ONLY");
    for (const KeyboardLife &life : allKeyboardLives()) {
        if (!only.isEmpty() && life.name != only)
            continue;
        SCOPED_TRACE(life.name.toStdString());
        QProcessEnvironment lifeEnv = env;
        lifeEnv.insert(QStringLiteral("OSTREL_KEYS_LIFE"), life.name);
        // A screen reader's desktop: the accessibility bus on the life's session bus, and Qt's
        // bridge on.
        QProcess launcher;
        if (life.screenReader) {
            const QString busLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
            if (!QFile::exists(busLauncher)) {
                ADD_FAILURE() << "at-spi2-core is not installed";
                continue;
            }
            launcher.setProcessEnvironment(lifeEnv);
            launcher.start(busLauncher, {QStringLiteral("--launch-immediately")});
            ASSERT_TRUE(launcher.waitForStarted(10000));
            QDBusConnection bus = QDBusConnection::connectToBus(lifeEnv.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("keys-life-bus"));
            ASSERT_TRUE(waitUntil([&] { return bus.interface() && bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")); }, 15000))
                << "the accessibility bus did not start";
            QDBusConnection::disconnectFromBus(QStringLiteral("keys-life-bus"));
            lifeEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        }
        runLife(lifeEnv, QStringLiteral("KeyboardLife.Run"), life.name);
        if (launcher.state() != QProcess::NotRunning) {
            launcher.terminate();
            if (!launcher.waitForFinished(5000))
                launcher.kill();
            launcher.waitForFinished(5000);
        }
    }
}

} // namespace
} // namespace ostrel::test
