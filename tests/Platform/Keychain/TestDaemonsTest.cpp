#include "tests/support/ChildTest.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/StandInService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

} // namespace

// Run by the next case in a program of its own: starts the daemons, names them, and is killed.
TEST(TestDaemons, StartedThenKilled)
{
    if (!qEnvironmentVariableIsSet("OSTREL_DAEMONS_CHILD"))
        GTEST_SKIP() << "run by TestDaemons.EndWithAKilledTestProgram";
    ostrel::test::SecretServiceSession secrets;
    ostrel::test::StandInService service;
    std::printf("daemons: %lld %lld %lld\n", secrets.busId(), secrets.daemonId(), service.processId());
    std::fflush(stdout);
    raise(SIGKILL);
}

// A test program killed by a timeout or a crash leaves none of its daemons running (they would
// keep its output and any lock it ran under).
TEST(TestDaemons, EndWithAKilledTestProgram)
{
    // The killed child cleans up nothing: its temp folders go under this one, removed here.
    QTemporaryDir childTemp;
    ASSERT_TRUE(childTemp.isValid());
    QProcess child;
    QProcessEnvironment environment = ostrel::test::childTestEnvironment();
    environment.insert(QStringLiteral("OSTREL_DAEMONS_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("TMPDIR"), childTemp.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TestDaemons.StartedThenKilled")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    std::vector<qint64> daemons;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("daemons: ")) {
            for (const QByteArray &id : line.mid(9).split(' '))
                daemons.push_back(id.toLongLong());
        }
    }
    ASSERT_EQ(daemons.size(), 3u);
    EXPECT_FALSE(QDir(childTemp.path()).isEmpty()) << "the child's folders are under the one removed here";
    QDeadlineTimer deadline(10000);
    const auto anyRunning = [&] { return std::any_of(daemons.begin(), daemons.end(), running); };
    while (anyRunning() && !deadline.hasExpired())
        QThread::msleep(50);
    for (const qint64 id : daemons) {
        EXPECT_FALSE(running(id)) << "daemon " << id << " outlived the killed test program";
        if (running(id))
            ::kill(pid_t(id), SIGKILL);
    }
}
