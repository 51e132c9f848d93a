// Crash safety of the write path. A worker process (this program, re-run as SyncCrashWorker.Run)
// makes mixed changes through the operation queue and the document saves and reports each
// accepted one on its standard output; the harness kills it with SIGKILL at seeded random
// moments, restarts it over the same folder, and it goes on from the first
// change it had not reported. Then everything is drained against the stand-in, which must hold
// exactly the accepted changes.
//
// Environment: OSTREL_SYNC_CRASH_SEED picks the seed (printed either way). The default run makes
// 40 changes and 6 kills (each kill costs a start of this program, so the default run stays short;
// the seed changes from run to run, and with it where the kills land); OSTREL_LONG_TESTS=1 runs
// 1,000 changes and 200 kills. The harness of kills during drains with service faults makes 40
// changes and 6 kills (2,000 and 400 long).

#include "tests/e2e/sync/SyncScript.h"
#include "tests/support/ChildTest.h"
#include "tests/support/ServerTestBed.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestScale.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Models/TaskListOut.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace ostrel::test {
namespace {

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// What a harness tells its worker.
struct WorkerPlan {
    QString folder;
    QString url;
    QString token;
    std::uint64_t seed = 0;
    int total = 0;
    std::int64_t listID = 0;
    int start = 0;        // the first change not yet reported
    bool drain = false;   // send everything and stop, instead of making changes
    bool dispatch = false;   // the real drain runs while changes are made (and drains at the end)
};

QProcessEnvironment workerEnvironment(const WorkerPlan &plan)
{
    QProcessEnvironment e = ostrel::test::childTestEnvironment();
    e.insert(QStringLiteral("OSTREL_SYNC_WORKER"), QStringLiteral("1"));
    e.insert(QStringLiteral("OSTREL_SYNC_FOLDER"), plan.folder);
    e.insert(QStringLiteral("OSTREL_SYNC_URL"), plan.url);
    e.insert(QStringLiteral("OSTREL_SYNC_TOKEN"), plan.token);
    e.insert(QStringLiteral("OSTREL_SYNC_SEED"), QString::number(plan.seed));
    e.insert(QStringLiteral("OSTREL_SYNC_TOTAL"), QString::number(plan.total));
    e.insert(QStringLiteral("OSTREL_SYNC_LIST"), QString::number(plan.listID));
    e.insert(QStringLiteral("OSTREL_SYNC_START"), QString::number(plan.start));
    e.insert(QStringLiteral("OSTREL_SYNC_DRAIN"), plan.drain ? QStringLiteral("1") : QStringLiteral("0"));
    e.insert(QStringLiteral("OSTREL_SYNC_DISPATCH"), plan.dispatch ? QStringLiteral("1") : QStringLiteral("0"));
    return e;
}

std::unique_ptr<QProcess> startWorker(const WorkerPlan &plan)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(workerEnvironment(plan));
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setProgram(QCoreApplication::applicationFilePath());
    process->setArguments({QStringLiteral("--gtest_filter=SyncCrashWorker.Run")});
    process->start();
    return process;
}

} // namespace

// The worker's side: runs only when started by the harness.
TEST(SyncCrashWorker, Run)
{
    if (env("OSTREL_SYNC_WORKER") != QLatin1String("1"))
        GTEST_SKIP() << "started by SyncCrash only";
    FakeServerNeighbours fakes{QUrl(env("OSTREL_SYNC_URL"))};
    fakes.auth->token = env("OSTREL_SYNC_TOKEN");
    fakes.install();
    SyncScript script(env("OSTREL_SYNC_SEED").toULongLong(), env("OSTREL_SYNC_TOTAL").toInt(),
                      env("OSTREL_SYNC_LIST").toLongLong(), QStringLiteral("crash-"));
    auto stores = SyncScript::open(env("OSTREL_SYNC_FOLDER"));
    const int start = env("OSTREL_SYNC_START").toInt();
    for (int i = 0; i < start; ++i)
        script.markAccepted(i);
    const bool dispatch = env("OSTREL_SYNC_DISPATCH") == QLatin1String("1");
    if (dispatch)
        stores.dispatch = std::make_unique<OpHubDispatch>(*stores.hub);
    if (env("OSTREL_SYNC_DRAIN") == QLatin1String("1")) {
        if (dispatch)
            runTask(SyncScript::drainThroughDispatcher(stores));
        else
            runTask(SyncScript::drainAll(stores));
        std::printf("drained\n");
        std::fflush(stdout);
        return;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = start; i < script.total(); ++i) {
        // A change kept on disk by a life that was killed before it could report it.
        if (!script.present(i, stores))
            script.apply(i, stores);
        script.markAccepted(i);
        std::printf("accepted %d\n", i);
        std::fflush(stdout);
        if (dispatch) {
            stores.hub->startDrain();   // a pass parked by a fault goes again with the next change
            QTest::qWait(2);            // the drain sends while changes are being made
        } else {
            QCoreApplication::processEvents();
        }
    }
    std::printf("done\n");
    std::fflush(stdout);
}

namespace {

// Runs workers over one folder until every change was reported, killing them at seeded random
// moments.
void runKillLoop(WorkerPlan plan, int kills, std::uint64_t seed, int maxPauseMs)
{
    QRandomGenerator random(quint32(seed ^ (seed >> 32)));
    int killed = 0;
    QElapsedTimer clock;
    clock.start();
    while (plan.start < plan.total) {
        auto worker = startWorker(plan);
        ASSERT_TRUE(worker->waitForStarted(20000));
        bool ready = false, done = false;
        // Kill after a random pause once the worker is up, while kills remain; a fast life is killed
        // once it has made its share of what is left, so that no life ends with kills to spare.
        const int pauseMs = int(random.bounded(maxPauseMs));
        const int lifeStart = plan.start;
        const int share = std::max(1, (plan.total - plan.start) / (kills - killed + 1));
        QElapsedTimer life;
        while (worker->state() != QProcess::NotRunning) {
            worker->waitForReadyRead(5);
            while (worker->canReadLine()) {
                const QByteArray line = worker->readLine().trimmed();
                if (line == "ready" && !ready) {
                    ready = true;
                    life.start();
                } else if (line.startsWith("accepted ")) {
                    const int index = line.mid(9).toInt();
                    ASSERT_EQ(index, plan.start) << "changes must be reported in order";
                    plan.start = index + 1;
                } else if (line == "done") {
                    done = true;
                }
            }
            if (ready && killed < kills && !done && (life.elapsed() >= pauseMs || plan.start - lifeStart >= share)) {
                ::kill(pid_t(worker->processId()), SIGKILL);
                worker->waitForFinished(10000);
                ++killed;
                break;
            }
        }
        worker->waitForFinished(30000);
        while (worker->canReadLine()) {
            const QByteArray line = worker->readLine().trimmed();
            if (line.startsWith("accepted ") && line.mid(9).toInt() == plan.start)
                plan.start = line.mid(9).toInt() + 1;
        }
        ASSERT_LT(clock.elapsed(), 20 * 60 * 1000) << "the harness ran too long; seed " << seed;
    }
    EXPECT_EQ(killed, kills);
    std::printf("sync crash harness: %d kills, %d changes\n", killed, plan.total);
    std::fflush(stdout);
}

// The meeting a script renames, on the service before the script starts.
void seedMeeting(ServerTestBed &bed, const SyncScript &script)
{
    bed.seed(QStringLiteral("meetings"), QJsonArray{QJsonObject{{QStringLiteral("id"), script.meetingID()},
                                                                {QStringLiteral("title"), SyncScript::meetingStartTitle()},
                                                                {QStringLiteral("started_at"), QStringLiteral("2026-12-01T09:00:00.000000Z")}}});
}

std::uint64_t harnessSeed(const char *what)
{
    const std::uint64_t seed = env("OSTREL_SYNC_CRASH_SEED").isEmpty() ? QRandomGenerator::global()->generate64()
                                                                       : env("OSTREL_SYNC_CRASH_SEED").toULongLong();
    std::printf("%s seed: %llu (OSTREL_SYNC_CRASH_SEED=%llu to repeat)\n", what, (unsigned long long)seed,
                (unsigned long long)seed);
    std::fflush(stdout);
    return seed;
}

void drainAndCheck(WorkerPlan plan, std::uint64_t seed, std::int64_t listID)
{
    // Every change was accepted; the drain then sends everything.
    plan.drain = true;
    plan.start = plan.total;
    auto drainer = startWorker(plan);
    ASSERT_TRUE(drainer->waitForFinished(300000));
    ASSERT_EQ(drainer->exitCode(), 0) << drainer->readAllStandardError().toStdString();

    SyncScript script(seed, plan.total, listID, QStringLiteral("crash-"));
    for (int i = 0; i < plan.total; ++i)
        script.markAccepted(i);
    const QStringList problems = runTask(script.check());
    EXPECT_TRUE(problems.isEmpty()) << "seed " << seed << ": " << problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST(SyncCrash, KilledAtRandomTheServiceEndsWithExactlyTheAcceptedChanges)
{
    const std::uint64_t seed = harnessSeed("sync crash harness");
    RecordProperty("seed", std::to_string(seed));

    ServerTestBed bed;
    const TaskListOut list = runTask(ServerClient().createTaskList(QStringLiteral("crash list"), QStringLiteral("list"),
                                                                   std::nullopt, std::nullopt));
    TempFolder folder(false);
    WorkerPlan plan{folder.path(), bed.service.baseUrl().toString(), bed.account.accessToken, seed,
                    testRounds(40, 1000), list.id, 0, false};
    seedMeeting(bed, SyncScript(seed, plan.total, list.id, QStringLiteral("crash-")));
    runKillLoop(plan, testRounds(6, 200), seed, 40);
    drainAndCheck(plan, seed, list.id);
}

// The same with the real drain sending while changes are made, so kills land in the middle of
// deliveries, and the stand-in failing writes at random (503, 426, 421, drops before and after
// storing, delays). The service must still end with every accepted change exactly once.
TEST(SyncCrash, KilledDuringDrainsWithServiceFaults)
{
    const std::uint64_t seed = harnessSeed("sync drain crash harness");
    RecordProperty("seed", std::to_string(seed));

    ServerTestBed bed;
    const TaskListOut list = runTask(ServerClient().createTaskList(QStringLiteral("crash list"), QStringLiteral("list"),
                                                                   std::nullopt, std::nullopt));
    const QByteArray chaos = QStringLiteral(R"({"seed":%1,"rate":0.3,"path_prefix":"/api/"})").arg(quint32(seed)).toUtf8();
    ASSERT_EQ(bed.service.request("POST", QStringLiteral("/__test__/chaos"), chaos).status, 204);
    TempFolder folder(false);
    WorkerPlan plan{folder.path(), bed.service.baseUrl().toString(), bed.account.accessToken, seed,
                    testRounds(40, 2000), list.id, 0, false, true};
    seedMeeting(bed, SyncScript(seed, plan.total, list.id, QStringLiteral("crash-")));
    runKillLoop(plan, testRounds(6, 400), seed, 15);
    // The last drain also meets faults, and gets past them.
    drainAndCheck(plan, seed, list.id);
    bed.service.request("DELETE", QStringLiteral("/__test__/chaos"));
}

// The n-th file write fails (n = 1, 2, 3, ...): a change whose write failed is refused, the
// others are kept; after a restart from disk and a drain the service holds exactly the accepted ones.
TEST(SyncWriteFault, TheNthFailedWriteLosesNothingAcceptedAndAddsNothingRefused)
{
    ServerTestBed bed;
    const TaskListOut list = runTask(ServerClient().createTaskList(QStringLiteral("fault list"), QStringLiteral("list"),
                                                                   std::nullopt, std::nullopt));
    const int changes = testRounds(14, 28);
    // Count the writes one clean run makes, then fail each of them in turn.
    int writes = 0;
    {
        TempFolder folder(false);
        AtomicFileFaults::set([&](const char *step, const QString &) {
            writes += std::string_view(step) == "write";
            return false;
        });
        SyncScript script(1, changes, list.id, QStringLiteral("count-"));
        seedMeeting(bed, script);
        auto stores = SyncScript::open(folder.path());
        for (int i = 0; i < changes; ++i) {
            script.apply(i, stores);
            script.markAccepted(i);
        }
        AtomicFileFaults::clear();
    }
    ASSERT_GT(writes, changes);
    for (int n = 1; n <= writes; ++n) {
        SCOPED_TRACE(n);
        TempFolder folder(false);
        const QString prefix = QStringLiteral("fault%1-").arg(n);
        SyncScript script(std::uint64_t(n), changes, list.id, prefix);
        seedMeeting(bed, script);
        {
            int seen = 0;
            AtomicFileFaults::set([&](const char *step, const QString &) {
                return std::string_view(step) == "write" && ++seen == n;
            });
            auto stores = SyncScript::open(folder.path());
            for (int i = 0; i < changes; ++i) {
                try {
                    script.apply(i, stores);
                    script.markAccepted(i);
                } catch (const std::exception &) {
                }
            }
            AtomicFileFaults::clear();
        }
        // A restart: what is on disk is all there is.
        auto stores = SyncScript::open(folder.path());
        runTask(SyncScript::drainAll(stores));
        const QStringList problems = runTask(script.check());
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace ostrel::test
