// What the program costs while nobody uses it: the window with a note open in the editor, left
// alone for ten seconds, against the minimal Qt Widgets window left alone as long, in the same
// run. The CPU time counts the program and every process it started (the web engine's).
//
// The program starts with a stored session (as after an earlier sign-in) against a local stand-in
// service with a note made here; the note's link opens it in the editor. Run it
// from a Release build: ostrel-idle-bench [seconds]. The program's figure should stay at most
// 0.1 CPU seconds for 10 seconds (1% of a core).

#include "bench/startup/StartupBenchSetup.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <csignal>
#include <cstdio>
#include <set>
#include <unistd.h>

namespace {

using ostrel::test::SecretServiceSession;
using ostrel::test::StandInAccount;
using ostrel::test::StandInService;
using ostrel::bench::hasPageProcess;
using ostrel::bench::processTree;
using ostrel::test::TempFolder;

const QString kNoteID = QStringLiteral("5b0f3c3e-9a51-4d2e-8f3a-1c7b2e4d6a90");

// User and system CPU seconds of the processes (their own, not their reaped children's).
double cpuSeconds(const std::set<qint64> &pids)
{
    double ticks = 0;
    for (qint64 pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            ticks += fields[11].toDouble() + fields[12].toDouble();
    }
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

bool waitForOutput(QProcess &process, const QByteArray &line, int ms)
{
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (!out.contains(line) && process.state() == QProcess::Running && timer.elapsed() < ms) {
        process.waitForReadyRead(20);
        out += process.readAllStandardOutput();
    }
    return out.contains(line);
}

// The CPU seconds the started program and its processes use in `seconds` of idleness, after
// `settle` seconds to finish starting; -1 when it did not come up.
double idleCost(const QString &binary, const QStringList &args, const QProcessEnvironment &env, bool needsPage, int settle,
                int seconds)
{
    QProcess process;
    process.setProcessEnvironment(env);
    // One log a program: the baseline's run must not overwrite the program's.
    if (qEnvironmentVariableIsSet("OSTREL_IDLE_BENCH_LOG"))
        process.setStandardErrorFile(qEnvironmentVariable("OSTREL_IDLE_BENCH_LOG") + QLatin1Char('.') + QFileInfo(binary).fileName());
    process.start(binary, {});
    if (!process.waitForStarted(10000) || !waitForOutput(process, "main window shown", 60000))
        return -1;
    if (needsPage) {
        // Handed over as a person's click on a link would: the notes, then the note.
        for (const QString &link : args) {
            QProcess second;
            second.setProcessEnvironment(env);
            second.start(binary, {link});
            second.waitForFinished(30000);
            if (second.exitCode() != 0)
                std::fprintf(stderr, "idle bench: handing over %s ended with %d: %s\n", qPrintable(link), second.exitCode(),
                             second.readAllStandardError().right(400).constData());
        }
        // The note's link reached the window.
        if (!waitForOutput(process, "routed ostrel://note/", 30000)) {
            std::fprintf(stderr, "idle bench: the note's link never reached the window\n");
            ::kill(pid_t(process.processId()), SIGTERM);
            process.waitForFinished(10000);
            return -1;
        }
        // The editor's page runs in a process of its own.
        QElapsedTimer waited;
        waited.start();
        while (!hasPageProcess(processTree(process.processId())) && waited.elapsed() < 60000)
            QThread::msleep(100);
        // Without the page's process there is no editor to measure: no figure rather than a wrong one.
        if (!hasPageProcess(processTree(process.processId()))) {
            std::fprintf(stderr, "idle bench: the editor's page never started\n");
            ::kill(pid_t(process.processId()), SIGTERM);
            process.waitForFinished(10000);
            return -1;
        }
    }
    QThread::sleep(settle);
    const std::set<qint64> tree = processTree(process.processId());
    std::fprintf(stderr, "idle bench: %zu processes measured\n", tree.size());
    const double before = cpuSeconds(tree);
    QThread::sleep(seconds);
    const double used = cpuSeconds(tree) - before;
    const bool alive = process.state() == QProcess::Running;
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(2000);
    return alive ? used : -1;
}

} // namespace

int main(int argc, char **argv)
{
    TempFolder home;
    ostrel::bench::usePrivateHome(home);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // The session is kept in a keyring the program can reach: a private one, as a desktop's.
    qputenv("DBUS_SESSION_BUS_ADDRESS", SecretServiceSession::shared().busAddress());
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    StandInService service(home.file(QStringLiteral("service")));
    if (!service.isRunning()) {
        std::fprintf(stderr, "idle bench: the stand-in service did not start\n");
        return 1;
    }
    qputenv("OSTREL_INFO_QSTServerURL", service.baseUrl().toString().toUtf8());
    // The program starts with a stored session of its own, as after an earlier sign-in.
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("idle@example.com"), QStringLiteral("a long idle password"));
    if (account.refreshToken.isEmpty()) {
        std::fprintf(stderr, "idle bench: signing up failed\n");
        return 1;
    }
    const QString support = ostrel::bench::supportFolderWithSession(home, QStringLiteral("support"), account);
    service.seed(QStringLiteral("notes"),
                 QJsonArray{QJsonObject{{QStringLiteral("id"), kNoteID},
                                        {QStringLiteral("title"), QStringLiteral("Left open")},
                                        {QStringLiteral("body_md"), QStringLiteral("# Left open\n\nTwo sentences here. And another.\n\n- one\n- two\n")}}},
                 account.userID);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OSTREL_REPORT_STARTUP"), QStringLiteral("1"));
    env.insert(QStringLiteral("OSTREL_SUPPORT_DIR"), support);
    const double program = idleCost(QStringLiteral(OSTREL_APP_BINARY),
                                    {QStringLiteral("ostrel://app/notes"), QStringLiteral("ostrel://note/") + kNoteID}, env, true, 5, seconds);
    const double baseline = idleCost(QStringLiteral(OSTREL_MINIMAL_WINDOW_BINARY), {}, env, false, 1, seconds);
    if (program < 0 || baseline < 0) {
        std::fprintf(stderr, "idle bench: a window never showed or did not last\n");
        return 1;
    }
    std::printf("idle_seconds %d\n", seconds);
    std::printf("editor_open_cpu_seconds %.3f\n", program);
    std::printf("baseline_cpu_seconds %.3f\n", baseline);
    std::printf("share_of_a_core %.4f\n", program / seconds);
    return 0;
}
