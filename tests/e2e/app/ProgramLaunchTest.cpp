// Starts the built program as a user would: its main window appears, a second launch hands its
// URL over and exits 0, SIGTERM ends it in order.

#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace ostrel::test {
namespace {

class ProgramLaunch : public ::testing::Test {
protected:
    QProcessEnvironment environment(const QString &platform) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString path = temp.file(QString::fromLatin1(name));
            QDir().mkpath(path);
            env.insert(QString::fromLatin1(name), path);
        }
        const QString runtime = temp.file(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("HOME"), temp.path());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("OSTREL_REPORT_STARTUP"), QStringLiteral("1"));
        env.insert(QStringLiteral("OSTREL_INFO_QSTServerURL"), service.baseUrl().toString());
        return env;
    }

    // Reads the program's output until `line` appears or the time is up.
    static bool waitForLine(QProcess &process, QByteArray &seen, const QByteArray &line, int ms = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!seen.contains(line) && timer.elapsed() < ms && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            seen += process.readAllStandardOutput();
        }
        seen += process.readAllStandardOutput();
        return seen.contains(line);
    }

    void launchForwardAndTerminate(const QProcessEnvironment &env)
    {
        QProcess first;
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::SeparateChannels);
        first.start(QStringLiteral(OSTREL_APP_BINARY), {});
        ASSERT_TRUE(first.waitForStarted(10000));
        QByteArray out;
        ASSERT_TRUE(waitForLine(first, out, "ostrel: main window shown")) << out.constData() << first.readAllStandardError().constData();

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(OSTREL_APP_BINARY), {QStringLiteral("ostrel://note/abc?x=secret")});
        ASSERT_TRUE(second.waitForFinished(20000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_FALSE(second.readAllStandardOutput().contains("main window shown"));
        EXPECT_TRUE(waitForLine(first, out, "ostrel: routed ostrel://note/abc openRoute")) << out.constData();
        EXPECT_FALSE(out.contains("secret"));

        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        ASSERT_TRUE(first.waitForFinished(10000));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0);
        EXPECT_FALSE(first.readAllStandardError().contains("SIGTERM failsafe"));
    }

    TempFolder temp;
    StandInService service;
};

TEST_F(ProgramLaunch, OffscreenWindowAndSecondLaunchHandOver)
{
    ASSERT_TRUE(service.isRunning());
    launchForwardAndTerminate(environment(QStringLiteral("offscreen")));
}

TEST_F(ProgramLaunch, UnderXvfb)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess server;
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1400x1100x24")});
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray display;
    QElapsedTimer timer;
    timer.start();
    while (!display.contains('\n') && timer.elapsed() < 15000) {
        server.waitForReadyRead(100);
        display += server.readAllStandardOutput();
    }
    ASSERT_TRUE(display.contains('\n')) << "Xvfb gave no display";
    QProcessEnvironment env = environment(QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display.trimmed()));
    launchForwardAndTerminate(env);
    server.terminate();
    server.waitForFinished(5000);
}

TEST_F(ProgramLaunch, CaptureWorkerRoleOpensNoWindowAndEndsWithItsInput)
{
    QProcess worker;
    worker.setProcessEnvironment(environment(QStringLiteral("offscreen")));
    worker.start(QStringLiteral(OSTREL_APP_BINARY), {QStringLiteral("--audio-capture-worker")});
    ASSERT_TRUE(worker.waitForStarted(10000));
    worker.closeWriteChannel();
    ASSERT_TRUE(worker.waitForFinished(10000));
    // Input that ends before any command: nothing on the pipe, status 0.
    EXPECT_TRUE(worker.readAllStandardOutput().isEmpty());
    EXPECT_EQ(worker.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(worker.exitCode(), 0);
}

} // namespace
} // namespace ostrel::test
