#include "MeetingTiles.h"

#include "Ostrel/Live/Speakers/AccessibilitySceneReader.h"
#include "Ostrel/Live/Speakers/AtspiAccessibilityTree.h"
#include "Ostrel/Live/Speakers/MeetingSpeakerFeed.h"
#include "tests/support/DBusSession.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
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

void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A private session bus with its accessibility bus and an X server, shared by every test: the
// process keeps its first session bus connection, so a second bus would not be seen.
struct Desktop {
    std::unique_ptr<test::DBusSession> session;
    // The accessibility bus's socket goes in a runtime folder of its own: another test's launcher
    // on this machine would take over the shared one.
    QTemporaryDir runtime;
    QProcess launcher;
    QProcess server;
    QString displayName;
    QString problem;
    bool installed = true;

    Desktop()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty() || !QFile::exists(kBusLauncher)) {
            installed = false;
            return;
        }
        session = std::make_unique<test::DBusSession>(false);
        QProcessEnvironment launcherEnv = QProcessEnvironment::systemEnvironment();
        launcherEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        launcher.setProcessEnvironment(launcherEnv);
        launcher.start(kBusLauncher, {QStringLiteral("--launch-immediately")});
        if (!launcher.waitForStarted(10000) ||
            !waitUntil([] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")); }, 15000)) {
            problem = QStringLiteral("the accessibility bus did not start");
            return;
        }
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                            QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24")});
        QByteArray display;
        if (!server.waitForStarted(10000) || !waitUntil(
                                                 [&] {
                                                     server.waitForReadyRead(50);
                                                     display += server.readAllStandardOutput();
                                                     return display.contains('\n');
                                                 },
                                                 15000)) {
            problem = QStringLiteral("Xvfb gave no display");
            return;
        }
        displayName = QLatin1Char(':') + QString::fromLatin1(display.trimmed());
    }
    ~Desktop()
    {
        stopProcess(server);
        stopProcess(launcher);
    }
};

// Made at the first test and kept until the program ends (repeated runs included).
Desktop *desktop = nullptr;

// The shared desktop and, for each test, a stand-in program's window on it.
class MeetingDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!desktop)
            desktop = new Desktop;
    }

    void SetUp() override
    {
        if (!desktop->installed)
            GTEST_SKIP() << "Xvfb or at-spi2-core is not installed";
        if (desktop->displayName.isEmpty())
            FAIL() << desktop->problem.toStdString();
    }
    void TearDown() override { stopProcess(standIn); }

    // Starts this program as the stand-in window `mode` names and waits until it shows.
    void showWindow(const QString &mode)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), desktop->displayName);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        standIn.setProcessEnvironment(env);
        standIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        standIn.start(QCoreApplication::applicationFilePath(), {mode});
        ASSERT_TRUE(standIn.waitForStarted(10000));
        ASSERT_TRUE(waitUntil(
            [&] {
                standIn.waitForReadyRead(50);
                return standIn.readAllStandardOutput().contains("ready");
            },
            20000))
            << "the window did not show";
    }

    QProcess standIn;
};

// The meeting window of another program read over the accessibility bus: found among the
// desktop's programs, chosen by its title, walked into a scene of plain copies, and followed by
// the capture worker's speaker feed as the speaking mark moves.
TEST_F(MeetingDesktop, TheWorkersFeedFollowsWhoSpeaksInAMeetingWindowOverTheAccessibilityBus)
{
    ASSERT_NO_FATAL_FAILURE(showWindow(QStringLiteral("--meeting-tiles")));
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

    // The capture worker's feed, in a process shaped like the worker, follows the "Active
    // speaker" mark as it moves between the tiles.
    QProcess feed;
    feed.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    feed.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--speaker-feed")});
    ASSERT_TRUE(feed.waitForStarted(10000));
    QByteArray lastLook;
    const auto looksLike = [&](const QByteArray &expected) {
        return waitUntil(
            [&] {
                feed.waitForReadyRead(20);
                while (feed.canReadLine())
                    lastLook = feed.readLine().trimmed();
                return lastLook == expected;
            },
            20000);
    };
    EXPECT_TRUE(looksLike("observed observed Ann 0")) << lastLook.toStdString() << "\n" << describe(scene.root);
    standIn.write("speak Bo\n");
    EXPECT_TRUE(looksLike("observed observed Bo 0")) << lastLook.toStdString();
    standIn.write("speak Cam\n");
    EXPECT_TRUE(looksLike("observed observed Cam 1")) << lastLook.toStdString();

    // Once the meeting window is gone, there is no meeting.
    standIn.kill();
    standIn.waitForFinished(5000);
    EXPECT_TRUE(looksLike("noMeeting other - 0")) << lastLook.toStdString();
    EXPECT_TRUE(waitUntil([&] { return reader->readScenes().second == MeetingSpeakerStatus::noMeeting; }, 20000));
    feed.closeWriteChannel();
    EXPECT_TRUE(feed.waitForFinished(10000));
    EXPECT_EQ(feed.exitCode(), 0);
}

// A browser's page found the way the reader looks for a meeting in a browser: the one web
// document in the program's active window, inside that window.
TEST_F(MeetingDesktop, TheDocumentShownInABrowsersActiveWindowIsItsFocusedElement)
{
    ASSERT_NO_FATAL_FAILURE(showWindow(QStringLiteral("--browser-window")));
    AtspiAccessibilityTree tree;
    std::vector<AccessibilityTree::RunningApplication> browsers;
    ASSERT_TRUE(waitUntil([&] { return !(browsers = tree.runningApplications(AccessibilitySceneReader::kChrome)).empty(); }, 20000));
    ASSERT_EQ(browsers.size(), 1U);
    const AccessibilityElement browser = browsers.front().element;
    AccessibilityTree::Answer window;
    AccessibilityTree::Answer focused;
    ASSERT_TRUE(waitUntil(
        [&] {
            window = tree.copyValue(browser, QStringLiteral("AXFocusedWindow"), 3);
            focused = tree.copyValue(browser, QStringLiteral("AXFocusedUIElement"), 3);
            // The window's active state can reach the tree after its focused page does.
            return std::holds_alternative<AccessibilityElement>(focused.value)
                && std::holds_alternative<AccessibilityElement>(window.value);
        },
        20000))
        << "no focused element or active window; status " << int(focused.status) << ", active window found "
        << std::holds_alternative<AccessibilityElement>(window.value);
    const auto page = std::get<AccessibilityElement>(focused.value);
    EXPECT_EQ(tree.copyValue(page, QStringLiteral("AXRole"), 3).value, AccessibilityTree::Value(QStringLiteral("AXWebArea")));
    EXPECT_EQ(tree.copyValue(page, QStringLiteral("AXTitle"), 3).value, AccessibilityTree::Value(QStringLiteral("Meeting")));
    ASSERT_TRUE(std::holds_alternative<AccessibilityElement>(window.value));
    EXPECT_EQ(tree.copyValue(page, QStringLiteral("AXWindow"), 3).value, window.value);
}

// The capture worker's shape: no Qt application, the speaker feed the worker makes, each look
// written as "<observer status> <timeline status> <speaker or -> <1 if self>" until input ends.
int runSpeakerFeed()
{
    MeetingSpeakerAXLimits limits;
    limits.maximumSeconds = 10;
    limits.messagingTimeoutSeconds = 3;
    auto feed = desktopSpeakerObservations(limits)(std::string("Cam"));
    feed->start([&feed](const audio::TimelineSnapshot &look) {
        static const char *const statuses[] = {"observed", "noActiveSpeaker", "other"};
        const std::string name = look.activeSpeaker ? look.activeSpeaker->name : std::string("-");
        std::printf("%s %s %s %d\n", feed->currentStatus().value_or("none").c_str(), statuses[int(look.status)], name.c_str(),
                    look.activeSpeaker && look.activeSpeaker->isSelf ? 1 : 0);
        std::fflush(stdout);
    });
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    feed->stop();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--meeting-tiles") == 0)
            return runMeetingTiles(argc, argv);
        if (std::strcmp(argv[i], "--browser-window") == 0)
            return runBrowserWindow(argc, argv);
        if (std::strcmp(argv[i], "--speaker-feed") == 0)
            return runSpeakerFeed();
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    delete desktop;
    return result;
}
