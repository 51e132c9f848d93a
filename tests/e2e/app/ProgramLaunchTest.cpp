// Starts the built program as a user would: its main window appears, a second launch hands its
// URL over and exits 0, SIGTERM ends it in order; a change waiting in its outbox reaches the
// service once it runs.

#include "OstrelKit/Auth/TokenStore.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Sync/SyncOp.h"
#include "OstrelKit/Sync/SyncOpStorage.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/ServerTestBed.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace ostrel::test {
namespace {

QProcessEnvironment programEnvironment(const TempFolder &temp, const QUrl &server, const QString &platform)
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
    // Not the per-user temp folder, which every running program of the machine shares.
    env.insert(QStringLiteral("OSTREL_TEMP_DIR"), temp.file(QStringLiteral("tmp")));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("OSTREL_REPORT_STARTUP"), QStringLiteral("1"));
    env.insert(QStringLiteral("OSTREL_INFO_QSTServerURL"), server.toString());
    return env;
}

// Reads the program's output until `line` appears or the time is up.
bool waitForLine(QProcess &process, QByteArray &seen, const QByteArray &line, int ms = 30000)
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

class ProgramLaunch : public ::testing::Test {
protected:
    QProcessEnvironment environment(const QString &platform) const { return programEnvironment(temp, service.baseUrl(), platform); }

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
        // A meeting's address: a note's would start the web engine, whose start under a loaded
        // machine can outlast the quit deadline below (that path has a test of its own).
        second.start(QStringLiteral(OSTREL_APP_BINARY), {QStringLiteral("ostrel://meeting/abc?x=secret")});
        ASSERT_TRUE(second.waitForFinished(20000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().right(3000).constData();
        EXPECT_FALSE(second.readAllStandardOutput().contains("main window shown"));
        EXPECT_TRUE(waitForLine(first, out, "ostrel: routed ostrel://meeting/abc openRoute")) << out.constData();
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
    // Mesa's GLX unloads its driver with allocations the leak checker can no longer attribute; this
    // launch shows no web page and needs no GL.
    env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    launchForwardAndTerminate(env);
    server.terminate();
    server.waitForFinished(5000);
}

QByteArray processMaps(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

// The worker loads the audio module (the sound server's client) at once, before reading its input.
TEST_F(ProgramLaunch, CaptureWorkerRoleOpensNoWindowAndEndsWithItsInput)
{
    QProcess worker;
    worker.setProcessEnvironment(environment(QStringLiteral("offscreen")));
    worker.start(QStringLiteral(OSTREL_APP_BINARY), {QStringLiteral("--audio-capture-worker")});
    ASSERT_TRUE(worker.waitForStarted(10000));
    // Loading the sanitized program alone takes seconds on a busy machine.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QByteArray maps = processMaps(worker.processId());
            return maps.contains("libostrel-audio.so") && maps.contains("libpulse");
        },
        30000));
    worker.closeWriteChannel();
    ASSERT_TRUE(worker.waitForFinished(30000));
    // Input that ends before any command: nothing on the pipe, status 0.
    EXPECT_TRUE(worker.readAllStandardOutput().isEmpty());
    EXPECT_EQ(worker.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(worker.exitCode(), 0);
    EXPECT_FALSE(worker.readAllStandardError().contains("audio module"));
}

// The libraries the dynamic loader maps before main(): the sound server's client, resampling and
// echo cancelling come only with the audio module, the Secret Service client and GIO only with
// the keychain module, the HEIF decoder and its codecs only with the HEIF module.
TEST(ProgramStart, ModuleLibrariesAreNotLoadedWithTheProgram)
{
    QProcess loader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    loader.setProcessEnvironment(env);
    loader.start(QStringLiteral(OSTREL_APP_BINARY), {});
    ASSERT_TRUE(loader.waitForFinished(30000));
    const QByteArray loaded = loader.readAllStandardOutput();
    ASSERT_TRUE(loaded.contains("libQt6Widgets")) << loaded.constData();
    for (const char *library : {"libpulse", "libsoxr", "libwebrtc_audio_processing", "libsndfile", "libostrel-audio",
                                "libsecret", "libgio", "libostrel-keychain", "libebook", "libostrel-contacts", "libheif",
                                "libx265", "libde265", "libaom", "libdav1d", "libostrel-heif"})
        EXPECT_FALSE(loaded.contains(library)) << library;
}

// A support folder holding the stand-in account's session, so the program starts signed in.
QString signedInSupportFolder(const ServerTestBed &bed, const TempFolder &temp)
{
    const QString support = temp.file(QStringLiteral("support"));
    QDir().mkpath(support);
    TokenStore::Stored session;
    session.refreshToken = bed.account.refreshToken;
    session.userID = bed.account.userID;
    TokenStore::FileStorage(support + QStringLiteral("/auth.json")).save(session);
    return support;
}

// The web engine costs a start a large share of its time and memory: a signed-in start maps none
// of it, and showing the notes loads the web module and the engine with it.
TEST(ProgramStart, WebEngineAndMediaLibrariesStayOutOfTheStart)
{
    ServerTestBed bed;
    TempFolder temp;
    const QString support = signedInSupportFolder(bed, temp);
    QProcessEnvironment env = programEnvironment(temp, bed.service.baseUrl(), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OSTREL_SUPPORT_DIR"), support);

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(OSTREL_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray out;
    ASSERT_TRUE(waitForLine(program, out, "ostrel: main window shown")) << out.constData()
                                                                        << program.readAllStandardError().constData();
    const QByteArray started = processMaps(program.processId());
    ASSERT_TRUE(started.contains("libQt6Widgets"));
    EXPECT_FALSE(started.contains("libQt6WebEngineCore"));
    EXPECT_FALSE(started.contains("libostrel-web.so"));
    // Nor the previews' and text recognition's libraries: they come with their module on first use.
    for (const char *library : {"libostrel-media.so", "libpoppler", "libtesseract", "libQt6Multimedia", "libostrel-heif.so", "libheif"})
        EXPECT_FALSE(started.contains(library)) << library;

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(OSTREL_APP_BINARY), {QStringLiteral("ostrel://app/notes")});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_TRUE(waitForLine(program, out, "ostrel: routed ostrel://app/notes openRoute")) << out.constData();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QByteArray maps = processMaps(program.processId());
            // The keychain's module comes with the first use of a secret, soon after the window.
            return maps.contains("libostrel-web.so") && maps.contains("libQt6WebEngineCore") &&
                   maps.contains("libostrel-keychain.so") && maps.contains("libsecret");
        },
        30000));

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15000));
    const QByteArray errors = program.readAllStandardError();
    EXPECT_EQ(program.exitCode(), 0) << errors.constData();
    EXPECT_FALSE(errors.contains("web pages module"));
}

// A task renamed while the program could not reach the service: the rename waits in the outbox
// of the signed-in account, and the program sends it on its own once it runs.
TEST(ProgramSync, QueuedChangeReachesTheServiceOnceTheProgramRuns)
{
    ServerTestBed bed;
    TempFolder temp;
    const QString id = QStringLiteral("7d2e5d30-4c6f-4b80-9cbd-2e3f4a5b6c7d");
    const TaskListOut list = runTask(ServerClient().createTaskList(QStringLiteral("Inbox"), QStringLiteral("list"),
                                                                   std::nullopt, std::nullopt));
    runTask(ServerClient().createTask(QStringLiteral("Draft"), list.id, std::nullopt, std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt, std::nullopt, id, std::nullopt, std::nullopt));

    const QString support = signedInSupportFolder(bed, temp);
    OpFields fields = OpFields::object();
    fields["title"] = "Renamed while away";
    writeFileAtomically(support + QStringLiteral("/pending-ops.json"),
                        SyncOpStorage::encodeList({SyncOp::TaskPatch{id, encodeFields(fields)}}));

    QProcessEnvironment env = programEnvironment(temp, bed.service.baseUrl(), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OSTREL_SUPPORT_DIR"), support);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(OSTREL_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray out;
    ASSERT_TRUE(waitForLine(program, out, "ostrel: main window shown")) << out.constData()
                                                                        << program.readAllStandardError().constData();

    QString title;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000 && program.state() == QProcess::Running) {
        const auto tasks = runTask(ServerClient().listTasks(QString::number(list.id), std::nullopt, std::nullopt,
                                                            std::nullopt, false));
        title = tasks.size() == 1 ? tasks[0].title : QString();
        if (title == QLatin1String("Renamed while away"))
            break;
        QTest::qWait(200);
    }
    EXPECT_EQ(title, QStringLiteral("Renamed while away"));
    EXPECT_EQ(bed.received("PATCH", QStringLiteral("/api/tasks/") + id), 1);
    // Sent once and no longer kept.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QByteArray kept;
            return readWholeFile(support + QStringLiteral("/pending-ops.json"), kept) && kept == SyncOpStorage::encodeList({});
        },
        5000));

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
}

// A task rename waiting in the outbox of a support folder; true once the service has it.
struct PendingRename {
    QString id = QStringLiteral("7d2e5d30-4c6f-4b80-9cbd-2e3f4a5b6c7d");
    std::int64_t listID = 0;

    PendingRename()
    {
        const TaskListOut list = runTask(ServerClient().createTaskList(QStringLiteral("Inbox"), QStringLiteral("list"),
                                                                       std::nullopt, std::nullopt));
        listID = list.id;
        runTask(ServerClient().createTask(QStringLiteral("Draft"), list.id, std::nullopt, std::nullopt, std::nullopt,
                                          std::nullopt, std::nullopt, std::nullopt, id, std::nullopt, std::nullopt));
    }
    void queueIn(const QString &support) const
    {
        OpFields fields = OpFields::object();
        fields["title"] = "Renamed while away";
        writeFileAtomically(support + QStringLiteral("/pending-ops.json"),
                            SyncOpStorage::encodeList({SyncOp::TaskPatch{id, encodeFields(fields)}}));
    }
    bool reached(QProcess &program, int ms = 30000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms && program.state() == QProcess::Running) {
            const auto tasks = runTask(ServerClient().listTasks(QString::number(listID), std::nullopt, std::nullopt, std::nullopt, false));
            if (tasks.size() == 1 && tasks[0].title == QLatin1String("Renamed while away"))
                return true;
            QTest::qWait(200);
        }
        return false;
    }
};

void endProgram(QProcess &program)
{
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitCode(), 0);
}

// As root (containers, fresh machines) the web engine's sandbox cannot start: the notes page
// still comes up, its page process runs, and the program goes on.
TEST(ProgramStart, AsRootTheNotesPageStartsAndTheProgramGoesOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not running as root";
    ServerTestBed bed;
    TempFolder temp;
    const QString support = signedInSupportFolder(bed, temp);
    QProcessEnvironment env = programEnvironment(temp, bed.service.baseUrl(), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OSTREL_SUPPORT_DIR"), support);
    // What a person's shell has: no word about the sandbox (this test program's own settings go).
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(OSTREL_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray out;
    ASSERT_TRUE(waitForLine(program, out, "ostrel: main window shown")) << program.readAllStandardError().constData();
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(OSTREL_APP_BINARY), {QStringLiteral("ostrel://app/notes")});
    ASSERT_TRUE(second.waitForFinished(20000));
    // The page's own process starts under the program.
    const auto pageProcessRuns = [&] {
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (line.contains("(QtWebEngineProc") && fields.size() > 1 && fields[1].toLongLong() == program.processId())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(pageProcessRuns, 60000)) << program.readAllStandardError().constData();
    QTest::qWait(2000);
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().constData();
    endProgram(program);
    EXPECT_EQ(program.readAllStandardError().count("runs without its sandbox"), 1);
}

// A signed-in start beside a locked keyring: the window comes, the keyring is left alone and said
// to be locked once, and the session is renewed, so a waiting change reaches the service.
TEST(ProgramStart, ALockedKeyringHoldsNothingUp)
{
    SecretServiceSession keyring;
    ASSERT_TRUE(keyring.lockLoginKeyring());
    ServerTestBed bed;
    TempFolder temp;
    const PendingRename rename;
    const QString support = signedInSupportFolder(bed, temp);
    rename.queueIn(support);
    QProcessEnvironment env = programEnvironment(temp, bed.service.baseUrl(), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OSTREL_SUPPORT_DIR"), support);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(keyring.busAddress()));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(OSTREL_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray out;
    ASSERT_TRUE(waitForLine(program, out, "ostrel: main window shown")) << program.readAllStandardError().constData();
    EXPECT_TRUE(rename.reached(program));
    QByteArray errors;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        errors += program.readAllStandardError();
        return errors.contains("keyring not used: locked");
    }, 20000)) << errors.constData();
    endProgram(program);
    errors += program.readAllStandardError();
    EXPECT_EQ(errors.count("keyring not used"), 1) << errors.constData();
}

// scripts/run twice on one data folder: the second service comes back on the first one's
// address, so the session the program stored with the first still names it, and a change made
// while nothing ran goes out.
TEST(ProgramStart, ASecondLocalRunReachesTheSameServiceWithTheWaitingChange)
{
    TempFolder temp;
    const QString serviceData = temp.file(QStringLiteral("service"));
    QDir().mkpath(serviceData);
    const QString support = temp.file(QStringLiteral("support"));
    QDir().mkpath(support);
    QUrl firstAddress;
    {
        StandInService first(serviceData);
        firstAddress = first.baseUrl();
        const StandInAccount account = StandInAccount::signUp(first);
        TokenStore::Stored session;
        session.refreshToken = account.refreshToken;
        session.userID = account.userID;
        session.serverURL = first.baseUrl().toString();   // as the program stores it
        TokenStore::FileStorage(support + QStringLiteral("/auth.json")).save(session);
    }   // the first run ends

    StandInService second(serviceData);
    ASSERT_EQ(second.baseUrl(), firstAddress);
    FakeServerNeighbours fakes{second.baseUrl()};
    fakes.auth->token = StandInAccount::signIn(second, QStringLiteral("owner@example.com"), QStringLiteral("stand-in password 1")).accessToken;
    const PendingRename rename;
    rename.queueIn(support);

    QProcessEnvironment env = programEnvironment(temp, second.baseUrl(), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OSTREL_SUPPORT_DIR"), support);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(OSTREL_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray out;
    ASSERT_TRUE(waitForLine(program, out, "ostrel: main window shown")) << program.readAllStandardError().constData();
    EXPECT_TRUE(rename.reached(program));
    endProgram(program);
    EXPECT_FALSE(program.readAllStandardError().contains("belongs to another server"));
}

} // namespace
} // namespace ostrel::test
