// The program's memory as a person leaves it: signed in with a large account (10,000 tasks and
// 5,000 notes) already cached, every section shown once, then Notes with a note open in the
// editor, left to settle. The figure is the resident memory (Rss) summed over the program and
// every process below it (the web engine's), beside the same program on an almost empty account
// (one note, so that the editor runs too) in the same state, measured in the same repetition.
//
// Sections and the note are reached by the program's own links, handed over as a second start
// would (ostrel://app/notes, ostrel://note/ID...). A run whose web engine never started a page
// process is an error, never a smaller figure.
//
// Run it from a Release build: ostrel-memory-bench [--settle_seconds=60] [--benchmark_repetitions=N].
// It starts a private Xvfb for the window; with QT_QPA_PLATFORM set it uses that platform (and
// DISPLAY) instead. Figures are MiB (1,048,576 bytes), as /proc counts them.

#include "bench/startup/StartupBenchSetup.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtCore/QEventLoop>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using ostrel::test::SecretServiceSession;
using ostrel::test::StandInAccount;
using ostrel::test::StandInService;
using ostrel::bench::commandLine;
using ostrel::bench::hasPageProcess;
using ostrel::bench::processTree;
using ostrel::test::TempFolder;
using ostrel::test::XvfbDisplay;

constexpr double kBarMiB = 300;
// The seeded account's notes have fixed ids: this one, the newest, heads the notes list.
const QString kLargeNoteID = QStringLiteral("5eed0003-0000-4000-8000-000000001387");
const QString kSmallNoteID = QStringLiteral("5b0f3c3e-9a51-4d2e-8f3a-1c7b2e4d6a90");

struct Account {
    QString name;
    QProcessEnvironment env;
    QString noteID;
};

struct Setup {
    StandInService *service = nullptr;
    QString configFolder;
    Account large;
    Account small;
    int settleSeconds = 60;
};

Setup g_setup;
bool g_failed = false;

struct ProcessMemory {
    qint64 pid = 0;
    QByteArray command;
    long rssKiB = 0;
    long pssKiB = 0;
};

struct Measured {
    qint64 root = 0;
    std::vector<ProcessMemory> processes;
    std::optional<std::string> error;

    long rssKiB() const
    {
        long sum = 0;
        for (const auto &p : processes)
            sum += p.rssKiB;
        return sum;
    }
    long pssKiB() const
    {
        long sum = 0;
        for (const auto &p : processes)
            sum += p.pssKiB;
        return sum;
    }
};

// Rss and Pss in KiB from smaps_rollup: every mapping, shared and private, as the kernel counts it.
std::optional<ProcessMemory> memoryOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    ProcessMemory m;
    m.pid = pid;
    m.command = commandLine(pid);
    bool rss = false;
    bool pss = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Rss:")) {
            m.rssKiB = line.mid(4).trimmed().split(' ').front().toLong();
            rss = true;
        } else if (line.startsWith("Pss:")) {
            m.pssKiB = line.mid(4).trimmed().split(' ').front().toLong();
            pss = true;
        }
    }
    if (!rss || !pss)
        return std::nullopt;
    return m;
}

// The started program with all it printed so far.
class Program {
public:
    explicit Program(const QProcessEnvironment &env) { m_process.setProcessEnvironment(env); }
    ~Program() { stop(); }

    bool start()
    {
        m_process.start(QStringLiteral(OSTREL_APP_BINARY), {});
        return m_process.waitForStarted(10000);
    }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    // What became of it, for an error: still running, ended, or crashed.
    std::string fate() const
    {
        if (running())
            return "still running";
        if (m_process.exitStatus() == QProcess::CrashExit)
            return "the program crashed";
        return "the program ended with " + std::to_string(m_process.exitCode());
    }

    // Whether the program printed `text` after the first `from` bytes of its output.
    bool waitFor(const QByteArray &text, int ms, qsizetype from = 0)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_out.indexOf(text, from) < 0 && running() && timer.elapsed() < ms) {
            m_process.waitForReadyRead(20);
            m_out += m_process.readAllStandardOutput();
        }
        return m_out.indexOf(text, from) >= 0;
    }

    // Handed over as a person's click on a link would: a second start that passes it on. On a
    // loaded machine a hand-over can miss; the same link again only shows the same place.
    bool open(const QString &link)
    {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            m_out += m_process.readAllStandardOutput();
            const qsizetype from = m_out.size();
            QProcess second;
            second.setProcessEnvironment(m_process.processEnvironment());
            second.start(QStringLiteral(OSTREL_APP_BINARY), {link});
            const bool ended = second.waitForFinished(60000);
            if (waitFor("routed " + link.toUtf8(), 30000, from))
                return true;
            if (!ended)
                second.kill();
            second.waitForFinished(5000);
            std::fprintf(stderr, "memory bench: handing over %s (attempt %d) ended with %d: %.400s\n", qPrintable(link), attempt,
                         second.exitCode(), second.readAllStandardError().right(400).constData());
            if (!running())
                return false;
        }
        return false;
    }

    void stop()
    {
        if (!running())
            return;
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QByteArray m_out;
};

// Starts the program on `account`, walks it through every section, opens the note and reads the
// memory of its process tree once it has settled.
Measured measure(const Account &account)
{
    Measured result;
    ostrel::bench::leaveWindowAt(g_setup.configFolder, QJsonObject{{QStringLiteral("section"), QStringLiteral("meetings")}});
    g_setup.service->request("DELETE", QStringLiteral("/__test__/requests"));
    Program program(account.env);
    if (!program.start() || !program.waitFor("main window shown", 60000)) {
        result.error = account.name.toStdString() + ": the window never showed (" + program.fate() + ")";
        return result;
    }
    QElapsedTimer waited;
    waited.start();
    bool signedIn = ostrel::bench::sawSignedInRequest(*g_setup.service);
    while (!signedIn && program.running() && waited.elapsed() < 30000) {
        QThread::msleep(100);
        signedIn = ostrel::bench::sawSignedInRequest(*g_setup.service);
    }
    if (!signedIn) {
        result.error = account.name.toStdString() + ": the program was not signed in";
        return result;
    }
    const QString note = QStringLiteral("ostrel://note/") + account.noteID;
    // Notes and a note in it, then each other section once, then back to the note.
    for (const QString &link : {QStringLiteral("ostrel://app/notes"), note, QStringLiteral("ostrel://app/tasks"),
                                QStringLiteral("ostrel://app/tasks/calendar"), QStringLiteral("ostrel://app/meetings"),
                                QStringLiteral("ostrel://app/notes"), note}) {
        if (!program.open(link)) {
            result.error = account.name.toStdString() + ": " + link.toStdString() + " never reached the window (" + program.fate() + ")";
            return result;
        }
        // Long enough for the section to read its lists and paint.
        QThread::sleep(2);
    }
    waited.restart();
    while (!hasPageProcess(processTree(program.pid())) && program.running() && waited.elapsed() < 60000)
        QThread::msleep(100);
    if (!hasPageProcess(processTree(program.pid()))) {
        result.error = account.name.toStdString() + ": the web engine never started the editor's page process";
        return result;
    }
    QThread::sleep(g_setup.settleSeconds);
    if (!program.running()) {
        result.error = account.name.toStdString() + ": the program ended while settling";
        return result;
    }
    const std::set<qint64> tree = processTree(program.pid());
    // Read again after settling: a page process that went away is no editor.
    if (!hasPageProcess(tree)) {
        result.error = account.name.toStdString() + ": the editor's page process was gone after settling";
        return result;
    }
    result.root = program.pid();
    for (qint64 pid : tree)
        if (const auto m = memoryOf(pid))
            result.processes.push_back(*m);
    program.stop();
    return result;
}

double mib(long kib)
{
    return double(kib) / 1024.0;
}

void printProcesses(const char *label, const Measured &m)
{
    for (const auto &p : m.processes)
        std::fprintf(stderr, "memory bench: %s pid %lld rss %.1f MiB pss %.1f MiB: %.100s\n", label, static_cast<long long>(p.pid),
                     mib(p.rssKiB), mib(p.pssKiB), p.command.constData());
}

void BM_LargeAccountResident(benchmark::State &state)
{
    for (auto _ : state) {
        // Alternated within a repetition, so a busy machine weighs on both alike.
        const Measured small = measure(g_setup.small);
        const Measured large = small.error ? Measured{} : measure(g_setup.large);
        const auto error = small.error ? small.error : large.error;
        if (error) {
            g_failed = true;
            std::fprintf(stderr, "memory bench: %s\n", error->c_str());
            state.SkipWithError(error->c_str());
            break;
        }
        printProcesses("large", large);
        printProcesses("empty", small);
        long programKiB = 0;
        for (const auto &p : large.processes)
            if (p.pid == large.root)
                programKiB = p.rssKiB;
        state.counters["resident_mb"] = mib(large.rssKiB());
        state.counters["proportional_mb"] = mib(large.pssKiB());
        state.counters["program_mb"] = mib(programKiB);
        state.counters["web_engine_mb"] = mib(large.rssKiB() - programKiB);
        state.counters["processes"] = double(large.processes.size());
        state.counters["empty_resident_mb"] = mib(small.rssKiB());
        state.counters["vs_empty"] = double(large.rssKiB()) / double(std::max(1L, small.rssKiB()));
        state.counters["bar_mb"] = kBarMiB;
    }
    state.SetLabel("bar: resident_mb under 300 (program and web engine summed)");
}

double spread(const std::vector<double> &v)
{
    if (v.empty())
        return 0;
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    return *high - *low;
}

// Our own flag, taken out before Google Benchmark reads the rest.
int takeSettleSeconds(int &argc, char **argv)
{
    int seconds = 60;
    const char *flag = "--settle_seconds=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
            seconds = std::max(1, std::atoi(argv[i] + std::strlen(flag)));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return seconds;
}

// The account's seed, with room for a loaded machine: filling 27,000 records can take minutes.
int seedLargeAccount(const QUrl &base, const QString &owner)
{
    QNetworkAccessManager network;
    QUrl url = base;
    url.setPath(QStringLiteral("/__test__/seed/account"));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(600000);
    QNetworkReply *reply =
        network.post(request, QJsonDocument(QJsonObject{{QStringLiteral("owner"), owner}}).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    g_setup.settleSeconds = takeSettleSeconds(argc, argv);
    const bool repetitionsGiven = std::any_of(argv + 1, argv + argc, [](const char *a) {
        return std::strncmp(a, "--benchmark_repetitions", 23) == 0;
    });
    TempFolder home;
    ostrel::bench::usePrivateHome(home);
    // A display of its own unless told otherwise: offscreen, the window and the page paint less
    // and read some 20 MB lower than on a display.
    std::optional<XvfbDisplay> display;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (XvfbDisplay::available())
            display.emplace(QSize(1440, 900));
        if (display && display->isRunning()) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            qputenv("DISPLAY", display->name().toUtf8());
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The session's secrets are kept in a keyring the program can reach: a private one, as a desktop's.
    qputenv("DBUS_SESSION_BUS_ADDRESS", SecretServiceSession::shared().busAddress());

    StandInService service(home.file(QStringLiteral("service")));
    if (!service.isRunning()) {
        std::fprintf(stderr, "memory bench: the stand-in service did not start\n");
        return 1;
    }
    qputenv("OSTREL_INFO_QSTServerURL", service.baseUrl().toString().toUtf8());
    g_setup.service = &service;
    g_setup.configFolder = home.file(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Ostrel");

    const StandInAccount small = StandInAccount::signUp(service, QStringLiteral("small@example.com"), QStringLiteral("a long bench password"));
    const StandInAccount large = StandInAccount::signUp(service, QStringLiteral("large@example.com"), QStringLiteral("a long bench password"));
    if (small.refreshToken.isEmpty() || large.refreshToken.isEmpty()) {
        std::fprintf(stderr, "memory bench: signing up failed\n");
        return 1;
    }
    if (seedLargeAccount(service.baseUrl(), large.userID) != 200) {
        std::fprintf(stderr, "memory bench: making the large account failed\n");
        return 1;
    }
    service.seed(QStringLiteral("notes"),
                 QJsonArray{QJsonObject{{QStringLiteral("id"), kSmallNoteID},
                                        {QStringLiteral("title"), QStringLiteral("Left open")},
                                        {QStringLiteral("body_md"), QStringLiteral("# Left open\n\nTwo sentences here. And another.\n")}}},
                 small.userID);

    // A new account has the Calendar page: the program reads that flag from the stand-in.
    if (service.request("PUT", QStringLiteral("/__test__/analytics/flags/ostrel-calendar-app"), R"({"enabled":true})").status != 204) {
        std::fprintf(stderr, "memory bench: the stand-in refused the calendar's flag\n");
        return 1;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OSTREL_REPORT_STARTUP"), QStringLiteral("1"));
    env.insert(QStringLiteral("OSTREL_INFO_OSTREL_FEATURE_FLAGS_HOST"), service.baseUrl().toString());
    env.insert(QStringLiteral("OSTREL_INFO_OSTREL_FEATURE_FLAGS_PROJECT_TOKEN"), QStringLiteral("otk_memory_bench"));
    g_setup.small = {QStringLiteral("empty account"), env, kSmallNoteID};
    g_setup.small.env.insert(QStringLiteral("OSTREL_SUPPORT_DIR"), ostrel::bench::supportFolderWithSession(home, QStringLiteral("support-small"), small));
    g_setup.large = {QStringLiteral("large account"), env, kLargeNoteID};
    g_setup.large.env.insert(QStringLiteral("OSTREL_SUPPORT_DIR"), ostrel::bench::supportFolderWithSession(home, QStringLiteral("support-large"), large));

    // A first run of each reads its account from the service and caches it, as a person's first
    // day does; the measured runs start warm.
    for (const Account *account : {&g_setup.small, &g_setup.large}) {
        Program first(account->env);
        if (!first.start() || !first.waitFor("main window shown", 60000)) {
            std::fprintf(stderr, "memory bench: the %s's first run never showed its window\n", qPrintable(account->name));
            return 1;
        }
        QThread::sleep(20);
    }

    benchmark::AddCustomContext("platform", qEnvironmentVariable("QT_QPA_PLATFORM").toStdString());
    benchmark::AddCustomContext("bar", "resident_mb under 300 (the program and its web engine, summed Rss)");
    auto *bench = benchmark::RegisterBenchmark("BM_LargeAccountResident", BM_LargeAccountResident)
                      ->Iterations(1)
                      ->Unit(benchmark::kSecond)
                      ->ComputeStatistics("spread", spread, benchmark::kTime);
    // Five unless asked otherwise: a median needs more than one.
    if (!repetitionsGiven)
        bench->Repetitions(5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_failed) {
        std::fprintf(stderr, "memory bench: no figure: a run failed (see above)\n");
        return 1;
    }
    return 0;
}
