// The signed-in program left alone with a real Evolution Data Server holding a calendar, a task
// list and an address book: the store is read when it changes, when a window asks for a range it
// does not hold and on the refresh timer, so an idle program sends the store next to nothing, its
// memory and the store's stay flat, and it uses next to no processor time. The default run idles
// for two minutes; OSTREL_LONG_TESTS=1 idles for ten.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/Shell/AppSection.h"
#include "Ostrel/Window/WindowState.h"
#include "Ostrel/App/WindowContent.h"

#include "tests/e2e/notes/DesktopStoreLife.h"
#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/ChildTest.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestScale.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QMap>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <gtest/gtest.h>

#include <unistd.h>

#include <iostream>

namespace ostrel::test {
namespace {

using desktopstore::icsTime;

const QString kMeeting = QStringLiteral("Soak standup");

bool gridShows(calendar::TimeGridCanvas *canvas, const QString &title)
{
    canvas->rebuild();
    for (const calendar::GridItemSpec &item : canvas->spec().items)
        if (item.kind == calendar::GridItemSpec::Kind::event && item.title == title)
            return true;
    return false;
}

TEST(DesktopSoakLife, Run)
{
    const QString step = lifeValue("OSTREL_SOAK_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by DesktopStoreSoak only";
    if (step == QLatin1String("seed")) {
        // A daily meeting whose next time is an hour from now, a one-off tomorrow, and a task list
        // with a task. The series began a day before that next time, so that one of its times
        // falls in this week whatever hour of the week, zone and first weekday it is.
        const qint64 start = qint64(Date::now().unixSeconds()) / 60 * 60 + 3600;
        const qint64 first = start - 86400;
        const QString team = desktopstore::calendar(QStringLiteral("Team"), QStringLiteral("#3366cc"));
        desktopstore::put(team, false,
                          QStringLiteral("BEGIN:VEVENT\r\nUID:soak-daily\r\nDTSTAMP:%1\r\nDTSTART:%1\r\nDTEND:%2\r\nSUMMARY:%3\r\n"
                                         "RRULE:FREQ=DAILY;COUNT=30\r\nATTENDEE;CN=Ann Lee:mailto:ann@example.com\r\nEND:VEVENT\r\n")
                              .arg(icsTime(first), icsTime(first + 900), kMeeting));
        desktopstore::put(team, false,
                          QStringLiteral("BEGIN:VEVENT\r\nUID:soak-review\r\nDTSTAMP:%1\r\nDTSTART:%1\r\nDTEND:%2\r\nSUMMARY:Soak review\r\nEND:VEVENT\r\n")
                              .arg(icsTime(start + 86400), icsTime(start + 86400 + 1800)));
        const QString chores = desktopstore::taskList(QStringLiteral("Chores"));
        desktopstore::put(chores, true, QStringLiteral("BEGIN:VTODO\r\nUID:soak-task\r\nDTSTAMP:%1\r\nSUMMARY:Water the plants\r\nEND:VTODO\r\n")
                                            .arg(icsTime(start)));
    }

    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_SOAK_EMAIL"), lifeValue("OSTREL_SOAK_PASSWORD"), QSize(1300, 860), false));
    app::MainWindow *window = life.window();
    if (step == QLatin1String("seed")) {
        ASSERT_NO_FATAL_FAILURE(showDesktopCalendars(window));
        life.quit();
        return;
    }

    // Left on the Calendar page's week, where the grid reads the desktop's events.
    window->shell()->state().applyCalendarRollout(true);
    window->shell()->state().switchSection(AppSection::calendar);
    calendar::CalendarPage *page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (page = window->findChild<calendar::CalendarPage *>()) && page->isVisible(); }, 30000));
    for (const char *name : {"calendar.mode.week", "calendar.today"}) {
        auto *button = page->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    calendar::TimeGridCanvas *canvas = page->view()->canvas();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gridShows(canvas, kMeeting); }, 60000)) << "the desktop meeting never showed";
    // What starting the program reads settles before the idle time is measured.
    QTest::qWait(5000);
    std::cout << "soak-ready" << std::endl;

    // Idle until the parent has measured; nothing here touches the window meanwhile. The wait wakes
    // for the parent's word only (a watch on its folder, and one deadline): a wait that looked
    // every 10 ms was a hundred wake-ups a second of this test's own in what the parent measures.
    const QString done = lifeValue("OSTREL_SOAK_DONE");
    const int idleSeconds = lifeValue("OSTREL_SOAK_SECONDS").toInt();
    QEventLoop idle;
    QFileSystemWatcher watch({QFileInfo(done).absolutePath()});
    QObject::connect(&watch, &QFileSystemWatcher::directoryChanged, &idle, [&] {
        if (QFile::exists(done))
            idle.quit();
    });
    QTimer::singleShot((idleSeconds + 120) * 1000, &idle, &QEventLoop::quit);
    if (!QFile::exists(done))
        idle.exec();
    ASSERT_TRUE(QFile::exists(done)) << "the parent never finished measuring";
    EXPECT_TRUE(gridShows(canvas, kMeeting)) << "the desktop meeting left the week after the idle time";
    std::cout << "soak-done" << std::endl;
    life.quit();
}

// ---- the parent ----

struct Usage {
    qint64 rssKiB = 0;
    // Without swap only this part stays resident however short of memory the machine is: the
    // growth that counts. (The rest, mapped files, the kernel drops and reads back at will.)
    qint64 anonymousKiB = 0;
    qint64 cpuTicks = 0;
    qint64 systemTicks = 0;
    qint64 majorFaults = 0; // pages read back from disk: what a machine short of memory costs
    qint64 mainThreadWakes = 0; // the main thread's voluntary switches: each a sleep it woke from
};

Usage usageOf(qint64 pid)
{
    Usage usage;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                usage.rssKiB = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            else if (line.startsWith("RssAnon:"))
                usage.anonymousKiB = line.mid(8).trimmed().split(' ').value(0).toLongLong();
            else if (line.startsWith("voluntary_ctxt_switches:"))
                usage.mainThreadWakes = line.mid(24).trimmed().toLongLong();
        }
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // After the command's closing parenthesis: state is field 3, utime 14 and stime 15.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12) {
            usage.majorFaults = fields[9].toLongLong();
            usage.cpuTicks = fields[11].toLongLong() + fields[12].toLongLong();
            usage.systemTicks = fields[12].toLongLong();
        }
    }
    return usage;
}

// The store's processes of this bus, by name (as the kernel shortens it, "evolution-calen" for the
// calendar factory and its helpers): those whose environment names the bus (the bus daemon
// hands it to the services it starts; they are not its children once started).
QMap<qint64, QString> storeProcesses(const QByteArray &busAddress)
{
    const QByteArray bus = busAddress.split(',').value(0);
    QMap<qint64, QString> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile comm(QStringLiteral("/proc/%1/comm").arg(entry)), environ(QStringLiteral("/proc/%1/environ").arg(entry));
        if (!number || !comm.open(QIODevice::ReadOnly) || !environ.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll().trimmed());
        if (!name.startsWith(QLatin1String("evolution")))
            continue;
        for (const QByteArray &variable : environ.readAll().split('\0'))
            if (variable.startsWith("DBUS_SESSION_BUS_ADDRESS=" + bus) || variable.startsWith("DBUS_STARTER_ADDRESS=" + bus)) {
                found.insert(pid, name);
                break;
            }
    }
    return found;
}

TEST(DesktopStoreSoak, AnIdleProgramLeavesTheStoreAloneAndStaysFlat)
{
    const int idleSeconds = longTestsRequested() ? 600 : 120;
    // The program's clock at noon, for the stand-in and every life: the week the idle program
    // shows is the one its seeding saw.
    const TestClock clock(TestClock::midday());
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("desktop-soak@example.com"),
                                                          QStringLiteral("desktop soak password 1"));
    service.request("PUT", QStringLiteral("/__test__/analytics/flags/ostrel-calendar-app"), R"({"enabled":true})");
    DesktopStoreBus bus(home);
    const QString base = service.baseUrl().toString();
    const QString done = home.file(QStringLiteral("soak-measured"));
    QProcessEnvironment env = bus.environment(base);
    env.insert(QStringLiteral("OSTREL_INFO_OSTREL_FEATURE_FLAGS_HOST"), base);
    env.insert(QStringLiteral("OSTREL_INFO_OSTREL_FEATURE_FLAGS_PROJECT_TOKEN"), QStringLiteral("otk_desktop_soak"));
    env.insert(QStringLiteral("OSTREL_SOAK_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_SOAK_PASSWORD"), account.password);
    env.insert(QStringLiteral("OSTREL_SOAK_DONE"), done);
    env.insert(QStringLiteral("OSTREL_SOAK_SECONDS"), QString::number(idleSeconds));

    // The address book gets its cards as the vocabulary life's do; then the calendar, the task
    // list and their entries, the sign-in and the desktop's calendars switched on.
    QProcessEnvironment seedBook = env;
    seedBook.insert(QStringLiteral("OSTREL_VOCABULARY_SEED"), QStringLiteral("1"));
    runLife(seedBook, QStringLiteral("VocabularySeed.Run"), QStringLiteral("address book"));
    QProcessEnvironment seed = env;
    seed.insert(QStringLiteral("OSTREL_SOAK_LIFE"), QStringLiteral("seed"));
    TestClock::passTo(seed);
    runLife(seed, QStringLiteral("DesktopSoakLife.Run"), QStringLiteral("seed"));
    ASSERT_FALSE(HasFailure());

    QProcessEnvironment idle = env;
    idle.insert(QStringLiteral("OSTREL_SOAK_LIFE"), QStringLiteral("idle"));
    TestClock::passTo(idle);
    // A sanitized build keeps freed memory aside (its quarantine, 256 MB) to catch late uses: that
    // would read as growth here. The idle program frees at once.
    const QString sanitizer = idle.value(QStringLiteral("ASAN_OPTIONS"));
    idle.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer + (sanitizer.isEmpty() ? "" : ":") + QStringLiteral("quarantine_size_mb=0"));
    QProcess program;
    program.setProcessEnvironment(idle);
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DesktopSoakLife.Run")});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray said;
    const auto saidReady = [&] {
        said += program.readAllStandardOutput();
        return said.contains("soak-ready");
    };
    QElapsedTimer starting;
    starting.start();
    while (!saidReady() && program.state() == QProcess::Running && starting.elapsed() < 240000)
        program.waitForReadyRead(1000);
    ASSERT_TRUE(saidReady()) << said.toStdString() << "\n" << program.readAllStandardError().right(6000).toStdString();

    // Every method call on the bus from here on, one header line each.
    QProcess monitor;
    monitor.setStandardOutputFile(home.file(QStringLiteral("monitor.txt")));
    monitor.start(QStringLiteral("dbus-monitor"), {QStringLiteral("--address"), QString::fromUtf8(bus.address()), QStringLiteral("type='method_call'")});
    ASSERT_TRUE(monitor.waitForStarted(10000));
    QTest::qWait(500); // the monitor's own calls come before it listens

    const qint64 ticksPerSecond = sysconf(_SC_CLK_TCK);
    const QMap<qint64, QString> store = storeProcesses(bus.address());
    const auto storeUsage = [&](const QString &part) {
        Usage sum;
        for (auto it = store.cbegin(); it != store.cend(); ++it)
            if (it.value().contains(part)) {
                const Usage u = usageOf(it.key());
                sum.rssKiB += u.rssKiB;
                sum.anonymousKiB += u.anonymousKiB;
                sum.cpuTicks += u.cpuTicks;
            }
        return sum;
    };
    const Usage programBefore = usageOf(program.processId());
    const Usage calendarBefore = storeUsage(QStringLiteral("evolution-calen"));
    QElapsedTimer idleTime;
    idleTime.start();
    // The program must stay up the whole time: an end before it is a failure.
    EXPECT_FALSE(program.waitForFinished(idleSeconds * 1000)) << "the program ended while idle";
    const double seconds = double(idleTime.elapsed()) / 1000.0;
    const Usage programAfter = usageOf(program.processId());
    const Usage calendarAfter = storeUsage(QStringLiteral("evolution-calen"));
    const QMap<qint64, QString> storeAfter = storeProcesses(bus.address());
    monitor.terminate();
    monitor.waitForFinished(5000);

    QFile log(home.file(QStringLiteral("monitor.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    int storeCalls = 0, allCalls = 0;
    QMap<QByteArray, int> byMember;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (!line.startsWith("method call "))
            continue;
        ++allCalls;
        const qsizetype at = line.indexOf("member=");
        const QByteArray member = at < 0 ? QByteArray() : line.mid(at + 7);
        ++byMember[member];
        if (line.contains("evolution") || member == "GetNameOwner")
            ++storeCalls;
    }
    QFile::remove(log.fileName());

    const double programGrowthMiB = double(programAfter.anonymousKiB - programBefore.anonymousKiB) / 1024.0;
    const double calendarGrowthMiB = double(calendarAfter.anonymousKiB - calendarBefore.anonymousKiB) / 1024.0;
    const double programCpu = 100.0 * double(programAfter.cpuTicks - programBefore.cpuTicks) / double(ticksPerSecond) / seconds;
    const double calendarCpu = 100.0 * double(calendarAfter.cpuTicks - calendarBefore.cpuTicks) / double(ticksPerSecond) / seconds;
    QStringList members;
    for (auto it = byMember.cbegin(); it != byMember.cend(); ++it)
        members << QString::fromUtf8(it.key()) + QLatin1Char('=') + QString::number(it.value());
    std::cout << "soak: " << seconds << " s idle; store calls " << storeCalls << " (" << double(storeCalls) / seconds
              << "/s), all method calls " << allCalls << " [" << members.join(QLatin1Char(' ')).toStdString() << "]\n"
              << "soak: program RSS " << programBefore.rssKiB / 1024 << " -> " << programAfter.rssKiB / 1024 << " MiB, of it anonymous "
              << programBefore.anonymousKiB / 1024 << " -> " << programAfter.anonymousKiB / 1024 << " MiB (" << programGrowthMiB << "), CPU " << programCpu << "% of a core ("
              << 100.0 * double(programAfter.systemTicks - programBefore.systemTicks) / double(ticksPerSecond) / seconds
              << "% in the kernel), " << programAfter.majorFaults - programBefore.majorFaults << " pages read back, main thread woke "
              << double(programAfter.mainThreadWakes - programBefore.mainThreadWakes) / seconds << " times a second\n"
              << "soak: calendar factory RSS " << calendarBefore.rssKiB / 1024 << " -> " << calendarAfter.rssKiB / 1024
              << " MiB, of it anonymous " << calendarBefore.anonymousKiB / 1024 << " -> " << calendarAfter.anonymousKiB / 1024 << " MiB ("
              << calendarGrowthMiB << "), CPU " << calendarCpu << "% of a core\n"
              << "soak: store processes " << QStringList(store.values()).join(QLatin1Char(',')).toStdString() << std::endl;

    EXPECT_GT(calendarBefore.rssKiB, 0) << "no calendar factory was found on the bus";
    EXPECT_EQ(storeAfter.keys(), store.keys()) << "a store process ended or started while the program was idle";
    EXPECT_LT(double(storeCalls) / seconds, 1.0);
    EXPECT_LT(programGrowthMiB, 20.0);
    EXPECT_LT(calendarGrowthMiB, 50.0);
    EXPECT_LT(programCpu, 2.0);

    QFile measured(done);
    ASSERT_TRUE(measured.open(QIODevice::WriteOnly));
    measured.close();
    const bool ended = program.waitForFinished(120000);
    if (!ended)
        program.kill();
    said += program.readAllStandardOutput();
    const QByteArray complaints = program.readAllStandardError().right(6000);
    EXPECT_TRUE(ended) << "the program did not end after the idle time\n" << said.toStdString() << "\n" << complaints.toStdString();
    EXPECT_TRUE(ended && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0)
        << said.toStdString() << "\n" << complaints.toStdString();
    EXPECT_TRUE(said.contains("soak-done")) << said.toStdString();
}

} // namespace
} // namespace ostrel::test
