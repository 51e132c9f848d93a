/*
 * Runs a private D-Bus session bus for the desktop calendar store, with a keyring daemon beside
 * it, and drives the settings window until the store's calendars are switched on. The constructor
 * works in a fixed order: service files and configuration, then the bus, then the address it
 * prints, then the keyring, which needs that address. A parent process passes the same address to
 * its children through `environment()`. In a child, `showDesktopCalendars()` clicks through the
 * window by polling, since the widgets it needs appear and are redrawn while the event loop runs.
 */
#include "tests/e2e/notes/DesktopStoreLife.h"

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/Window/UrlRouter.h"
#include "Ostrel/Settings/SettingsWindow.h"
#include "Ostrel/Window/WindowState.h"
#include "Ostrel/App/WindowContent.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Support/SettingsStore.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ostrel::test {

namespace {

// Asks the bus daemon itself through a short-lived dbus-send, so the question starts no service.
// The address goes in through the environment because `--session` reads it from there. A probe
// that cannot start, fails or overruns its 5 seconds leaves no "boolean true" in the output and
// counts as not owned.
bool nameOwned(const QByteArray &address, const char *name)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
                 QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                 QStringLiteral("string:") + QString::fromLatin1(name)});
    probe.waitForFinished(5000);
    return probe.readAllStandardOutput().contains("boolean true");
}

} // namespace

// Keeps a reference to `home`, which must outlive this object. Failures are thrown: the destructor
// body does not run then, but the QProcess members already built kill their processes as they are
// destroyed.
DesktopStoreBus::DesktopStoreBus(const TempFolder &home) : m_home(home)
{
    // The store's services and nothing else start on demand; the services inherit the bus's
    // environment, so everything they keep lies below the life's home. No systemd user session
    // is needed: the service files' Exec lines start the factories directly.
    const QString services = m_config.filePath(QStringLiteral("services"));
    QDir().mkpath(services);
    const QStringList names = QDir(QStringLiteral("/usr/share/dbus-1/services"))
                                  .entryList({QStringLiteral("org.gnome.evolution.dataserver.*.service")});
    if (names.isEmpty())
        throw std::runtime_error("evolution-data-server is not installed");
    for (const QString &name : names)
        QFile::copy(QStringLiteral("/usr/share/dbus-1/services/") + name, services + QLatin1Char('/') + name);
    QFile config(m_config.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the bus configuration");
    // The socket gets a generated name under /tmp, so the address is known only once the daemon
    // prints it. The one servicedir replaces the standard ones, which limits activation to the
    // files copied above. The eavesdrop rules let a monitor see calls meant for others, as a test
    // that counts the store's calls needs.
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth><servicedir>");
    config.write(services.toUtf8());
    config.write("</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    // Closing flushes Qt's write buffer; the daemon must find the whole file when it starts.
    config.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.file(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.file(QStringLiteral("state")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.file(QStringLiteral("runtime")));
    // Settings stay in each process's memory instead of going to dconf, and GIO does without the
    // gvfs daemons, for which this bus has no service files.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    env.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_bus.setProcessEnvironment(env);
    // `--nofork` keeps the daemon as this QProcess's own child, so that the destructor can stop
    // it.
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                                                 QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(10000))
        throw std::runtime_error("dbus-daemon did not start");
    // A read may deliver part of the line, so output is gathered until its newline arrives. The 10
    // seconds apply to each wait, not to the whole loop.
    while (!m_address.contains('\n')) {
        if (!m_bus.waitForReadyRead(10000))
            throw std::runtime_error("dbus-daemon printed no address");
        m_address += m_bus.readAllStandardOutput();
    }
    m_address = m_address.trimmed();

    // The program keeps its sign-in in the Secret Service: a keyring of its own on this bus.
    QDir().mkpath(home.file(QStringLiteral("keyring/data")));
    QDir().mkpath(home.file(QStringLiteral("keyring/run")));
    // A runtime directory must be accessible to its owner alone, by the XDG rules.
    QFile::setPermissions(home.file(QStringLiteral("keyring/run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // `env` has no bus address, so the copy must be given the one just read.
    QProcessEnvironment keyring = env;
    keyring.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(m_address));
    keyring.insert(QStringLiteral("HOME"), home.file(QStringLiteral("keyring")));
    keyring.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("keyring/data")));
    keyring.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.file(QStringLiteral("keyring/run")));
    m_keyring.setProcessEnvironment(keyring);
    m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(10000))
        throw std::runtime_error("gnome-keyring-daemon did not start");
    // With `--unlock` the daemon reads the password from standard input up to its end. Hence no
    // newline, which would count as part of the password, and hence the closed channel below,
    // without which it would keep waiting.
    m_keyring.write("test-keyring-password");
    m_keyring.waitForBytesWritten(5000);
    m_keyring.closeWriteChannel();
    // Started does not mean ready: the name appears later. 100 rounds of 100 ms give it at least
    // 10 seconds, plus the time the probes take. The check after the loop tells success from
    // running out of rounds.
    for (int i = 0; i < 100 && !nameOwned(m_address, "org.freedesktop.secrets"); ++i)
        QThread::msleep(100);
    if (!nameOwned(m_address, "org.freedesktop.secrets"))
        throw std::runtime_error("the Secret Service did not appear on the store's bus");
}

DesktopStoreBus::~DesktopStoreBus()
{
    // The keyring goes first, while its bus still runs. Each process has 5 seconds to end before
    // it is killed.
    for (QProcess *process : {&m_keyring, &m_bus}) {
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
    }
    // The store's services end with their bus; give them a moment to let go of the home.
    QThread::msleep(200);
}

QProcessEnvironment DesktopStoreBus::environment(const QString &serverURL) const
{
    QProcessEnvironment env = lifeEnvironment(m_home, serverURL);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(m_address));
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    env.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
    return env;
}

void showDesktopCalendars(app::MainWindow *window, const QStringList &only)
{
    WindowState &shell = window->shell()->state();
    // Read before the route is posted, as opening the settings may change the section.
    const AppSection before = shell.displayedAppSection();
    NotificationCenter::defaultCenter().post(app::UrlRouter::kOpenRoute, nullptr,
                                             {{QStringLiteral("url"), QStringLiteral("ostrel://settings/calendars")}});
    SettingsWindow *settings = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        settings = window->findChild<SettingsWindow *>();
        return settings && settings->isVisible() && settings->page() && settings->page()->isVisible();
    }, 10000)) << "the calendar settings never showed";
    // Looks the button up afresh on each call, so no pointer outlives a redraw, and gives null for
    // one that is hidden or disabled and could not take a click.
    const auto named = [&](const QString &name) -> QAbstractButton * {
        auto *button = settings->findChild<QAbstractButton *>(name);
        return button && button->isVisible() && button->isEnabled() ? button : nullptr;
    };
    QWidget *toggle = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // A request that found no store yet says so on the card: asked again, as a person would.
        if (QAbstractButton *again = named(QStringLiteral("calendarSettings.desktop.notice")); again && again->text() == QStringLiteral("Try Again")) {
            QTest::mouseClick(again, Qt::LeftButton);
            return false;
        }
        toggle = settings->findChild<QWidget *>(QStringLiteral("calendarSettings.desktop.toggle"));
        if (toggle && toggle->isVisible())
            return true;
        if (QAbstractButton *enable = named(QStringLiteral("calendarSettings.desktop.enable")))
            QTest::mouseClick(enable, Qt::LeftButton);
        return false;
    }, 30000)) << "the desktop calendars were never switched on";
    // The visible toggle is not enough: the stored setting must agree.
    ASSERT_TRUE(waitUntil([] { return SettingsStore::shared().macCalendarsEnabled(); }, 10000));
    if (!only.isEmpty()) {
        QAbstractButton *selected = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (selected = named(QStringLiteral("calendarSettings.desktop.selected"))) != nullptr; }, 20000))
            << "the calendars of this computer are not listed";
        if (!selected->isChecked())
            QTest::mouseClick(selected, Qt::LeftButton);
        // Each listed calendar ticked exactly when it is one of `only`; a tick redraws the card.
        ASSERT_TRUE(waitUntil([&] {
            // A click may replace the boxes, so the pass ends after one and the next searches
            // again. With `only` = {"Team"}, "Team" unticked and "Personal" ticked, two passes
            // click and a third finds nothing to change.
            for (QCheckBox *box : settings->findChildren<QCheckBox *>()) {
                if (!box->objectName().startsWith(QStringLiteral("calendarSettings.desktop.calendar.")) || !box->isVisible())
                    continue;
                // `only` holds titles, compared exactly and with case against each box's
                // accessible name.
                if (box->isChecked() != only.contains(box->accessibleName())) {
                    QTest::mouseClick(box, Qt::LeftButton);
                    return false;
                }
            }
            // Matching boxes alone do not end the wait, since a pass that finds none listed would
            // match too; the settings must also hold at least one watched calendar.
            QStringList watched = SettingsStore::shared().watchedCalendarIDs();
            return !watched.isEmpty();
        }, 20000)) << "the chosen calendars were never the only ones ticked";
    }
    // Reached only when the waits above succeeded, because a failed ASSERT returns from the
    // function at once.
    shell.switchSection(before);
}

} // namespace ostrel::test
