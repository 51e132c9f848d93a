#include "MeetingTiles.h"

#include "Ostrel/Live/Speakers/AccessibilitySceneReader.h"
#include "Ostrel/Live/Speakers/AtspiAccessibilityTree.h"
#include "tests/support/DBusSession.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <gtest/gtest.h>

#include <cstring>

using namespace ostrel;
using namespace ostrel::live;

namespace {

const QString kBusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

// Waits up to `ms` for `done`, running the event loop.
template <typename Done>
bool waitUntil(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// The scene's tree, one node a line, for failure messages.
std::string describe(const MeetingSpeakerAXNode &node, int depth = 0)
{
    std::string out = std::string(std::size_t(depth) * 2, ' ') + node.role.toStdString() + " title=" + node.title.toStdString() +
                      " description=" + node.description.toStdString() + " value=" + node.value.toStdString() + "\n";
    for (const auto &child : node.children)
        out += describe(child, depth + 1);
    return out;
}

// A private session bus with its accessibility bus, an X server, and the tile window on it.
class MeetingDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty() || !QFile::exists(kBusLauncher))
            GTEST_SKIP() << "Xvfb or at-spi2-core is not installed";
        session = std::make_unique<test::DBusSession>(false);
        launcher.start(kBusLauncher, {QStringLiteral("--launch-immediately")});
        ASSERT_TRUE(launcher.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")); },
                              15000))
            << "the accessibility bus did not start";

        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                            QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24")});
        ASSERT_TRUE(server.waitForStarted(10000));
        QByteArray display;
        ASSERT_TRUE(waitUntil(
            [&] {
                server.waitForReadyRead(50);
                display += server.readAllStandardOutput();
                return display.contains('\n');
            },
            15000))
            << "Xvfb gave no display";

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display.trimmed()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        tiles.setProcessEnvironment(env);
        tiles.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tiles.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--meeting-tiles")});
        ASSERT_TRUE(tiles.waitForStarted(10000));
        ASSERT_TRUE(waitUntil(
            [&] {
                tiles.waitForReadyRead(50);
                return tiles.readAllStandardOutput().contains("ready");
            },
            20000))
            << "the tile window did not show";
    }

    void TearDown() override
    {
        for (QProcess *process : {&tiles, &server, &launcher}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        session.reset();
    }

    std::unique_ptr<test::DBusSession> session;
    QProcess launcher;
    QProcess server;
    QProcess tiles;
};

// The meeting window of another program read over the accessibility bus: found among the
// desktop's programs, chosen by its title, walked into a scene of plain copies.
TEST_F(MeetingDesktop, TheReaderReadsTheMeetingWindowOverTheAccessibilityBus)
{
    // The desktop answers slower than a call program on a quiet machine: generous message limits.
    MeetingSpeakerAXLimits limits;
    limits.maximumSeconds = 10;
    limits.messagingTimeoutSeconds = 3;
    auto reader = std::make_shared<AccessibilitySceneReader>(std::make_shared<AtspiAccessibilityTree>(), limits);
    std::pair<std::vector<MeetingSpeakerAXScene>, std::optional<MeetingSpeakerStatus>> read;
    ASSERT_TRUE(waitUntil(
        [&] {
            read = reader->readScenes();
            return !read.first.empty();
        },
        20000))
        << "no scene; status " << (read.second ? speakerStatusName(*read.second).toStdString() : std::string("none"));
    const MeetingSpeakerAXScene &scene = read.first.front();
    EXPECT_EQ(scene.bundleID, AccessibilitySceneReader::kZoom);
    EXPECT_EQ(scene.root.title, QStringLiteral("Zoom Meeting"));
    EXPECT_EQ(scene.root.children.size(), 3U) << describe(scene.root);
    EXPECT_FALSE(scene.windowID.isEmpty());

    // Once the meeting window is gone, there is no meeting.
    tiles.kill();
    tiles.waitForFinished(5000);
    EXPECT_TRUE(waitUntil([&] { return reader->readScenes().second == MeetingSpeakerStatus::noMeeting; }, 20000));
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--meeting-tiles") == 0)
            return runMeetingTiles(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
