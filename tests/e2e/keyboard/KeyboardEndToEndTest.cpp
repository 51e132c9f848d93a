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

#include <algorithm>
#include <memory>

namespace ostrel::test {

// All the keys go in one xdotool call: Tab and Return become "key --delay 40 Tab Return", with 40
// ms between them. xdotool only hands the keys to the X server, so the wait afterwards gives this
// process's event loop time to receive and handle them before a caller looks at the result.
void pressKeys(const QStringList &keys)
{
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
    xdotool(arguments + keys);
    QTest::qWait(150);
}

// The text is a single argument, so its spaces reach xdotool as typed.
void typeText(const QString &text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    QTest::qWait(200);
}

// Null while no widget of this program has the keyboard, so callers test the result before they
// use it.
QWidget *focused()
{
    return QApplication::focusWidget();
}

// The walk starts at the widget itself and goes up through parentWidget(), which also leads from a
// dialog to its parent window. A null widget gives false, so the result of focused() can be passed
// in unchecked.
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
    // Unnamed ancestors are passed over without counting, so up to three names are listed,
    // innermost first: a field in a named panel reads "field<panel<window".
    for (QWidget *p = w; p && names.size() < 3; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            names << p->objectName();
    // The three values go into one arg() call, so a "%1" inside an accessible name is not taken
    // for a placeholder.
    return QStringLiteral("%1 '%2' in %3").arg(QString::fromLatin1(w->metaObject()->className()), w->accessibleName(), names.join(QLatin1Char('<')));
}

// The focus is tested before the first press, so a focus that already satisfies the condition
// costs no key. With a limit of 3 there are four tests and three presses, the last press being
// followed by a test; a limit of 0 only looks.
bool pressUntil(const QString &key, const std::function<bool(QWidget *)> &reached, int limit, QString *path)
{
    for (int i = 0; i <= limit; ++i) {
        // The condition is never called with null; with no focus the loop goes on pressing, as the
        // next key may give the keyboard to a widget.
        if (focused() && reached(focused()))
            return true;
        if (path)
            *path += describeFocus() + QLatin1Char('\n');
        if (i < limit)
            pressKeys({key});
    }
    return false;
}

// Reaching a child of the named widget counts as arriving. The assertion returns from this
// function only, so a caller that must stop on failure wraps the call in ASSERT_NO_FATAL_FAILURE.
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
    // The reader asks this very process for its texts, so a blocking waitForFinished() would leave
    // it waiting for answers that the event loop could not give.
    EXPECT_TRUE(waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 60000)) << "the reader did not end";
    const QString out = QString::fromUtf8(reader.readAllStandardOutput());
    EXPECT_EQ(reader.exitCode(), 0) << out.toStdString() << reader.readAllStandardError().toStdString();
    return out;
}

namespace {

// Both sides use this list: the parent makes one test per entry, and the child looks its life up
// by name. Names must therefore be unique, since each lookup takes the first match.
std::vector<KeyboardLife> allKeyboardLives()
{
    std::vector<KeyboardLife> lives = shellKeyboardLives();
    for (KeyboardLife &life : calendarKeyboardLives())
        lives.push_back(std::move(life));
    return lives;
}

// The child's side: KeyboardEndToEnd starts this test in a process of its own, with the life's
// name and the account in the environment. In an ordinary run the name is empty and the test skips
// itself.
TEST(KeyboardLife, Run)
{
    const QString name = lifeValue("OSTREL_KEYS_LIFE");
    if (name.isEmpty())
        GTEST_SKIP() << "started by KeyboardEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_KEYS_EMAIL"), lifeValue("OSTREL_KEYS_PASSWORD"), QSize(1300, 860)));
    life.window()->activateWindow();
    // Keys go to the active window, so no life may begin before this one is active.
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

// One account, service and X server for every life; each life is a test of its own, so that the
// lives can be spread over shards run side by side.
class KeyboardEndToEnd : public ::testing::TestWithParam<QString> {
public:
    // Two outcomes are kept apart: without Xvfb the shared state stays null and each test is
    // skipped, while a later step that fails leaves its reason in the state and each test fails
    // with it.
    static void SetUpTestSuite()
    {
        if (!XvfbDisplay::available())
            return;
        // This comes before the first possible fail(), which writes into the shared state.
        s = new Shared;
        // The seed puts events 9 to 14 hours after the service's now: started just after midnight,
        // they fall in the morning of the day the calendar life walks. A fixed day, so that neither
        // the run's date nor its hour can move them.
        s->clock = std::make_unique<TestClock>(Date::fromQDateTime(QDateTime(QDate(2026, 6, 10), QTime(0, 30))));
        makeLifeHome(s->home);
        s->service = std::make_unique<StandInService>(s->home.file(QStringLiteral("service")));
        if (!s->service->isRunning())
            return fail("the stand-in did not start");
        const StandInAccount account =
            StandInAccount::signUp(*s->service, QStringLiteral("keys@example.com"), QStringLiteral("keyboard password 1"));
        if (account.accessToken.isEmpty())
            return fail("the account was not made");
        const QJsonObject counts{{QStringLiteral("owner"), account.userID},   {QStringLiteral("task_lists"), 2},
                                 {QStringLiteral("tasks"), 10},               {QStringLiteral("note_categories"), 3},
                                 {QStringLiteral("notes"), 6},                {QStringLiteral("meetings"), 4},
                                 {QStringLiteral("work_sessions"), 4},        {QStringLiteral("events"), 8}};
        const ControlReply seeded =
            s->service->request("POST", QStringLiteral("/__test__/seed/account"), QJsonDocument(counts).toJson());
        if (seeded.status != 200)
            return fail("the seed was refused: " + seeded.body.toStdString());
        // The import history life opens a day in the settings' history, so the account needs an
        // import there.
        addImportToHistory(s->service->baseUrl().toString(), account.accessToken);
        s->display = std::make_unique<XvfbDisplay>();
        if (!s->display->isRunning())
            return fail("Xvfb did not start");
        QProcessEnvironment env = lifeEnvironment(s->home, s->service->baseUrl().toString());
        // The child is bound to the private X server even when the tests are started from a
        // Wayland desktop.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), s->display->name());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("OSTREL_KEYS_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_KEYS_PASSWORD"), account.password);
        env.insert(QStringLiteral("OSTREL_KEYS_SERVER"), s->service->baseUrl().toString());
        env.insert(QStringLiteral("OSTREL_KEYS_TOKEN"), account.accessToken);
        s->env = env;
        // Set last, so an early return above leaves it false.
        s->ready = true;
    }
    static void TearDownTestSuite()
    {
        delete s;
        s = nullptr;
    }

protected:
    // Members are destroyed in reverse order, so the display and the service go before the home
    // folder that holds the service's files, and the clock goes last.
    struct Shared {
        std::unique_ptr<TestClock> clock;
        TempFolder home{false};
        std::unique_ptr<StandInService> service;
        std::unique_ptr<XvfbDisplay> display;
        QProcessEnvironment env;
        bool ready = false;
        std::string failure;
    };
    static inline Shared *s = nullptr;
    static void fail(const std::string &why) { s->failure = why; }
};

TEST_P(KeyboardEndToEnd, EachMainActionFromTheKeyboard)
{
    if (!s)
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(s->ready) << s->failure;
    const QString only = qEnvironmentVariable("OSTREL_KEYS_ONLY");
    if (!only.isEmpty() && GetParam() != only)
        GTEST_SKIP() << "OSTREL_KEYS_ONLY names another life";
    const std::vector<KeyboardLife> lives = allKeyboardLives();
    const auto life = std::find_if(lives.begin(), lives.end(), [](const KeyboardLife &l) { return l.name == GetParam(); });
    ASSERT_NE(life, lives.end());
    // A copy for each life, so the accessibility setting added below does not carry over to the
    // next one.
    QProcessEnvironment lifeEnv = s->env;
    lifeEnv.insert(QStringLiteral("OSTREL_KEYS_LIFE"), life->name);
    // A screen reader's desktop: the accessibility bus on the life's session bus, and Qt's
    // bridge on.
    QProcess launcher;
    if (life->screenReader) {
        const QString busLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
        ASSERT_TRUE(QFile::exists(busLauncher)) << "at-spi2-core is not installed";
        launcher.setProcessEnvironment(lifeEnv);
        launcher.start(busLauncher, {QStringLiteral("--launch-immediately")});
        ASSERT_TRUE(launcher.waitForStarted(10000));
        QDBusConnection bus = QDBusConnection::connectToBus(lifeEnv.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("keys-life-bus"));
        // The program starts only after this name is registered, so the bus is there when Qt's
        // bridge looks for it.
        ASSERT_TRUE(waitUntil([&] { return bus.interface() && bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")); }, 15000))
            << "the accessibility bus did not start";
        QDBusConnection::disconnectFromBus(QStringLiteral("keys-life-bus"));
        lifeEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }
    runLife(lifeEnv, QStringLiteral("KeyboardLife.Run"), life->name);
    // For a life without a screen reader the launcher was never started, and this block is passed
    // over.
    if (launcher.state() != QProcess::NotRunning) {
        launcher.terminate();
        if (!launcher.waitForFinished(5000))
            launcher.kill();
        launcher.waitForFinished(5000);
    }
}

QStringList lifeNames()
{
    QStringList names;
    for (const KeyboardLife &life : allKeyboardLives())
        names << life.name;
    return names;
}

// GoogleTest takes only letters, digits and underscores in a test name, so "calendar week edge"
// becomes "calendar_week_edge". OSTREL_KEYS_ONLY is compared with the life's own name, spaces
// included.
INSTANTIATE_TEST_SUITE_P(Lives, KeyboardEndToEnd, ::testing::ValuesIn(lifeNames()), [](const auto &info) {
    std::string name;
    for (const QChar c : info.param)
        name += c.isLetterOrNumber() ? char(c.toLatin1()) : '_';
    return name;
});

} // namespace
} // namespace ostrel::test
