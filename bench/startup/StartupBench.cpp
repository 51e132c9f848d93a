// Start-up time of the program against a minimal Qt Widgets program, in the same run: each is
// started several times under the offscreen platform until its main window is shown; the
// medians, their ratio and the program's resident memory after start are printed last.
//
// The program starts with a stored session (as after an earlier sign-in) against a local stand-in
// service with an account made here; no figure is printed unless every start of the program was
// signed in. A second account, of 10,000 tasks and 5,000 notes, starts warm (its read cache filled
// by a first run); its start is printed against the empty account's, first on the meetings page
// and then with both windows left on the tasks page. Run it from a Release
// build: ostrel-startup-bench [runs]

#include "bench/startup/StartupBenchSetup.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtCore/QUrlQuery>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using ostrel::test::SecretServiceSession;
using ostrel::test::StandInAccount;
using ostrel::test::StandInService;
using ostrel::test::TempFolder;

struct Run {
    double ms = -1;
    long rssKiB = -1;
    long settledRssKiB = -1;
    bool signedIn = false;
};

long residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// With a service, the run also says whether the program was signed in: it waits (after the
// figures are taken) for the program's first request with an access token. `linger` keeps the
// program running that long after its window showed (a first run that fills the read cache);
// `settle` reads the resident memory again that long after the sign-in was seen.
Run launch(const QString &binary, const QProcessEnvironment &env, StandInService *service = nullptr, int linger = 0,
           int settle = 0)
{
    if (service)
        service->request("DELETE", QStringLiteral("/__test__/requests"));
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(binary, {});
    if (!process.waitForStarted(10000))
        return {};
    QByteArray out;
    while (!out.contains("main window shown") && process.state() == QProcess::Running && timer.elapsed() < 30000) {
        process.waitForReadyRead(5);
        out += process.readAllStandardOutput();
    }
    Run run;
    if (out.contains("main window shown")) {
        run.ms = double(timer.nsecsElapsed()) / 1e6;
        // Let the start-up tasks scheduled right after the window settle before reading memory.
        QThread::msleep(300);
        run.rssKiB = residentKiB(process.processId());
        if (service) {
            QElapsedTimer waited;
            waited.start();
            run.signedIn = ostrel::bench::sawSignedInRequest(*service);
            while (!run.signedIn && process.state() == QProcess::Running && waited.elapsed() < 15000) {
                QThread::msleep(50);
                run.signedIn = ostrel::bench::sawSignedInRequest(*service);
            }
        }
        if (settle > 0 && process.state() == QProcess::Running) {
            QThread::msleep(settle);
            run.settledRssKiB = residentKiB(process.processId());
        }
    }
    if (linger > 0)
        process.waitForFinished(linger);
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(2000);
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

double spread(const std::vector<double> &v)
{
    if (v.empty())
        return -1;
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    return *high - *low;
}

// The least and the greatest, as "min-max".
std::string range(const std::vector<double> &v)
{
    if (v.empty())
        return "-";
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.1f-%.1f", *low, *high);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    TempFolder home;
    ostrel::bench::usePrivateHome(home);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // The session's secrets are kept in a keyring the program can reach: a private one, as a desktop's.
    qputenv("DBUS_SESSION_BUS_ADDRESS", SecretServiceSession::shared().busAddress());
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    StandInService service(home.file(QStringLiteral("service")));
    if (!service.isRunning()) {
        std::fprintf(stderr, "startup bench: the stand-in service did not start\n");
        return 1;
    }
    const QString server = service.baseUrl().toString();
    qputenv("OSTREL_INFO_QSTServerURL", server.toUtf8());

    // The program starts with a stored session of its own, as after an earlier sign-in.
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("bench@example.com"), QStringLiteral("a long bench password"));
    if (account.refreshToken.isEmpty()) {
        std::fprintf(stderr, "startup bench: signing up failed\n");
        return 1;
    }
    const QString support = ostrel::bench::supportFolderWithSession(home, QStringLiteral("support"), account);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OSTREL_REPORT_STARTUP"), QStringLiteral("1"));
    env.insert(QStringLiteral("OSTREL_SUPPORT_DIR"), support);

    // The large account, in a support folder of its own.
    const StandInAccount large = StandInAccount::signUp(service, QStringLiteral("large@example.com"), QStringLiteral("a long bench password"));
    const QByteArray seed = QJsonDocument(QJsonObject{{QStringLiteral("owner"), large.userID}}).toJson(QJsonDocument::Compact);
    if (large.refreshToken.isEmpty() || service.request("POST", QStringLiteral("/__test__/seed/account"), seed).status != 200) {
        std::fprintf(stderr, "startup bench: making the large account failed\n");
        return 1;
    }
    const QString largeSupport = ostrel::bench::supportFolderWithSession(home, QStringLiteral("support-large"), large);
    QProcessEnvironment largeEnv = env;
    largeEnv.insert(QStringLiteral("OSTREL_SUPPORT_DIR"), largeSupport);
    // A first run reads the account from the service and caches it.
    if (!launch(QStringLiteral(OSTREL_APP_BINARY), largeEnv, &service, 15000).signedIn) {
        std::fprintf(stderr, "startup bench: the large account's first run was not signed in\n");
        return 1;
    }

    std::vector<double> program;
    std::vector<double> baseline;
    std::vector<double> largeProgram;
    long rss = -1;
    long baselineRss = -1;
    long largeRss = -1;
    // Alternate the two, so a busy machine slows both alike.
    for (int i = 0; i < runs; ++i) {
        const Run a = launch(QStringLiteral(OSTREL_APP_BINARY), env, &service);
        const Run b = launch(QStringLiteral(OSTREL_MINIMAL_WINDOW_BINARY), env);
        const Run c = launch(QStringLiteral(OSTREL_APP_BINARY), largeEnv, &service);
        if (a.ms < 0 || b.ms < 0 || c.ms < 0) {
            std::fprintf(stderr, "startup bench: a window never showed\n");
            return 1;
        }
        // A signed-out start shows the sign-in screen: its time is not the figure asked for.
        if (!a.signedIn || !c.signedIn) {
            std::fprintf(stderr, "startup bench: start %d of the program was not signed in\n", i + 1);
            return 1;
        }
        program.push_back(a.ms);
        baseline.push_back(b.ms);
        largeProgram.push_back(c.ms);
        largeRss = std::max(largeRss, c.rssKiB);
        rss = std::max(rss, a.rssKiB);
        baselineRss = std::max(baselineRss, b.rssKiB);
    }
    // The same two starts on the tasks page's today list, where a large account's cached tasks
    // are read for the first view.
    std::vector<double> tasksProgram;
    std::vector<double> tasksLarge;
    std::vector<double> tasksRss;
    std::vector<double> tasksLargeRss;
    const QString configFolder = home.file(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Ostrel");
    const QJsonObject tasksToday{{QStringLiteral("section"), QStringLiteral("tasks")}, {QStringLiteral("tasksList"), QStringLiteral("today")}};
    for (int i = 0; i < runs; ++i) {
        ostrel::bench::leaveWindowAt(configFolder, tasksToday);
        // Resident memory a few seconds in, once the reads begun at start have settled.
        const Run a = launch(QStringLiteral(OSTREL_APP_BINARY), env, &service, 0, 3000);
        ostrel::bench::leaveWindowAt(configFolder, tasksToday);
        const Run c = launch(QStringLiteral(OSTREL_APP_BINARY), largeEnv, &service, 0, 3000);
        if (a.ms < 0 || c.ms < 0 || !a.signedIn || !c.signedIn) {
            std::fprintf(stderr, "startup bench: a start on the tasks page failed or was not signed in\n");
            return 1;
        }
        tasksProgram.push_back(a.ms);
        tasksLarge.push_back(c.ms);
        tasksRss.push_back(double(a.settledRssKiB));
        tasksLargeRss.push_back(double(c.settledRssKiB));
    }

    const double p = median(program);
    const double b = median(baseline);
    std::printf("runs %d\n", runs);
    std::printf("rss_kib %ld\n", rss);
    std::printf("baseline_rss_kib %ld\n", baselineRss);
    std::printf("startup_ms %.1f\n", p);
    std::printf("baseline_ms %.1f\n", b);
    std::printf("ratio %.2f\n", b > 0 ? p / b : -1.0);
    // The same start with 10,000 tasks and 5,000 notes cached, against the empty account's.
    const double l = median(largeProgram);
    std::printf("large_rss_kib %ld\n", largeRss);
    std::printf("large_startup_ms %.1f\n", l);
    // Bar: <= 1.5, here and on the tasks page.
    std::printf("large_ratio %.2f\n", p > 0 ? l / p : -1.0);
    std::printf("startup_spread_ms %.1f (%s)\n", spread(program), range(program).c_str());
    std::printf("large_spread_ms %.1f (%s)\n", spread(largeProgram), range(largeProgram).c_str());
    const double tp = median(tasksProgram);
    const double tl = median(tasksLarge);
    std::printf("tasks_startup_ms %.1f (spread %.1f, %s)\n", tp, spread(tasksProgram), range(tasksProgram).c_str());
    std::printf("tasks_large_startup_ms %.1f (spread %.1f, %s)\n", tl, spread(tasksLarge), range(tasksLarge).c_str());
    std::printf("tasks_large_ratio %.2f\n", tp > 0 ? tl / tp : -1.0);
    // The program's own process (the web engine's are not counted), settled, large over empty.
    const double rp = median(tasksRss);
    const double rl = median(tasksLargeRss);
    std::printf("tasks_settled_rss_kib %.0f\n", rp);
    std::printf("tasks_large_settled_rss_kib %.0f (spread %.0f)\n", rl, spread(tasksLargeRss));
    std::printf("tasks_large_rss_ratio %.2f\n", rp > 0 ? rl / rp : -1.0);
    return 0;
}
