// The quit decision, update readiness, the connection monitor, the single-instance socket and
// the window policy.

#include "CaptureFakes.h"

#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/App/BackendConnectionMonitor.h"
#include "Ostrel/App/ProgramRoles.h"
#include "Ostrel/App/SingleInstance.h"
#include "Ostrel/App/UpdateRailItem.h"
#include "Ostrel/App/UpdateReadiness.h"
#include "Ostrel/App/WindowPolicy.h"
#include "OstrelKit/Base/Coro.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <thread>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

namespace ostrel::app::test {
namespace {

TEST(ProgramRoles, OnlyTheExactSwitchSelectsTheWorker)
{
    const auto worker = [](std::vector<const char *> argv) { return isCaptureWorkerRole(int(argv.size()), argv.data()); };
    EXPECT_FALSE(worker({"ostrel"}));
    EXPECT_TRUE(worker({"ostrel", "--audio-capture-worker"}));
    EXPECT_TRUE(worker({"ostrel", "a", "--audio-capture-worker", "b"}));
    EXPECT_FALSE(worker({"ostrel", "--audio-capture-worker=1"}));
    EXPECT_FALSE(worker({"ostrel", "--AUDIO-CAPTURE-WORKER"}));
    EXPECT_FALSE(worker({"ostrel", "--audio-capture-workers"}));
}

struct QuitScript {
    UpdateReadiness readiness;
    bool busy = false;
    bool captureWork = false;
    QStringList steps;
    Gate prepare;
    std::unique_ptr<AppDelegate> delegate;

    QuitScript(bool withFlush)
    {
        delegate = std::make_unique<AppDelegate>(readiness, [this] { return busy; });
        auto &h = delegate->hooks();
        h.hasPendingCaptureWork = [this] { return captureWork; };
        h.prepareCaptureForQuit = [this]() -> QCoro::Task<> {
            steps << QStringLiteral("prepare");
            co_await prepare.wait();
        };
        if (withFlush)
            h.quitFlushPass = [this]() -> QCoro::Task<> {
                steps << QStringLiteral("flush");
                co_return;
            };
        h.persistOutbox = [this] { steps << QStringLiteral("persist"); };
        h.terminate = [this] { steps << QStringLiteral("terminate"); };
    }
};

TEST(AppDelegate, QuitDecisions)
{
    {
        QuitScript s(false);
        EXPECT_EQ(s.delegate->terminateReply(), AppDelegate::Reply::now);
        EXPECT_EQ(s.steps, QStringList{QStringLiteral("persist")});
    }
    {
        // A recording: its end comes first, then the flush, the outbox and the quit.
        QuitScript s(true);
        s.captureWork = true;
        s.delegate->requestQuit();
        EXPECT_EQ(s.steps, QStringList{QStringLiteral("prepare")});
        s.delegate->requestQuit(); // joins the quit in flight
        s.prepare.open();
        settle();
        EXPECT_EQ(s.steps, (QStringList{"prepare", "flush", "persist", "terminate"}));
    }
    {
        // An update being installed during a meeting: the quit is cancelled, installing cleared.
        QuitScript s(false);
        s.readiness.setInstalling(true);
        s.busy = true;
        EXPECT_EQ(s.delegate->terminateReply(), AppDelegate::Reply::cancel);
        EXPECT_FALSE(s.readiness.isInstalling());
        EXPECT_TRUE(s.steps.isEmpty());
    }
}

TEST(UpdateReadiness, ConfigurationAndStates)
{
    const QString key32 = QString::fromLatin1(QByteArray(32, 'k').toBase64());
    const auto info = [](QVariant feed, QVariant key) {
        QVariantMap m;
        if (feed.isValid())
            m.insert(QString::fromLatin1(kUpdateFeedKey), feed);
        if (key.isValid())
            m.insert(QString::fromLatin1(kUpdatePublicKeyKey), key);
        return m;
    };
    EXPECT_TRUE(updaterIsConfigured(info(QStringLiteral("https://updates.example/feed.xml"), key32)));
    EXPECT_FALSE(updaterIsConfigured(info(QStringLiteral("http://updates.example/feed.xml"), key32)));
    EXPECT_FALSE(updaterIsConfigured(info(QStringLiteral("https:///feed.xml"), key32)));
    EXPECT_FALSE(updaterIsConfigured(info(QStringLiteral("https://u.example/f"), QString::fromLatin1(QByteArray(31, 'k').toBase64()))));
    EXPECT_FALSE(updaterIsConfigured(info(QStringLiteral("https://u.example/f"), QString::fromLatin1(QByteArray(33, 'k').toBase64()))));
    EXPECT_FALSE(updaterIsConfigured(info(QStringLiteral("https://u.example/f"), QStringLiteral("not base64!"))));
    EXPECT_FALSE(updaterIsConfigured(info(QStringLiteral("https://u.example/f"), QVariant())));
    EXPECT_FALSE(updaterIsConfigured(info(42, key32)));
    EXPECT_FALSE(updaterIsConfigured(QVariantMap{}));

    UpdateReadiness r;
    int changes = 0;
    QObject::connect(&r, &UpdateReadiness::changed, [&] { ++changes; });
    r.updateFound();
    EXPECT_EQ(r.availability(), UpdateReadiness::Availability::available);
    bool installed = false;
    r.prepareInstallation([&] { installed = true; });
    EXPECT_EQ(r.availability(), UpdateReadiness::Availability::ready);
    r.updateFound(); // an installation is stored: stays ready
    EXPECT_EQ(r.availability(), UpdateReadiness::Availability::ready);
    r.setInstalling(false);
    EXPECT_EQ(changes, 2);
    r.clear();
    EXPECT_EQ(r.availability(), UpdateReadiness::Availability::none);
    EXPECT_FALSE(r.installation());
    EXPECT_FALSE(installed);
}

TEST(UpdateRailItem, PressesAndHints)
{
    UpdateReadiness r;
    bool busy = false;
    QStringList pressed;
    UpdateRailItem item(r, [&] { return busy; }, [&] { pressed << QStringLiteral("install"); }, [&] { pressed << QStringLiteral("check"); });
    EXPECT_TRUE(item.isHidden());
    r.updateFound();
    EXPECT_FALSE(item.isHidden());
    EXPECT_EQ(item.accessibleDescription(), QStringLiteral("Check for Updates…"));
    item.press();
    r.prepareInstallation([] {});
    EXPECT_EQ(item.accessibleName(), QStringLiteral("Update ready"));
    EXPECT_EQ(item.accessibleDescription(), QStringLiteral("Install and relaunch"));
    item.press();
    busy = true;
    item.refresh();
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(item.accessibleDescription(), QStringLiteral("Available after your meeting finishes"));
    item.press();
    busy = false;
    r.setInstalling(true);
    EXPECT_EQ(item.accessibleDescription(), QStringLiteral("Relaunching…"));
    item.press();
    EXPECT_EQ(pressed, (QStringList{"check", "install"}));
}

TEST(BackendConnectionMonitor, StatesOfTheHealthProbe)
{
    int sent = 0;
    std::variant<int, TransferError::Kind> answer = 204;
    QUrl lastURL;
    BackendConnectionMonitor monitor([&](TransferRequest request) -> QCoro::Task<TransferReply> {
        ++sent;
        lastURL = request.url;
        EXPECT_TRUE(request.headers.empty());
        if (std::holds_alternative<TransferError::Kind>(answer))
            throw TransferError(std::get<TransferError::Kind>(answer), QNetworkReply::HostNotFoundError, QStringLiteral("down"));
        TransferReply reply;
        reply.status = std::get<int>(answer);
        co_return reply;
    });
    for (const char *bad : {"", "ftp://api.example", "https://", "not a url"}) {
        runTask(monitor.check(QString::fromLatin1(bad)));
        EXPECT_EQ(monitor.state(), BackendConnectionMonitor::State::failed) << bad;
    }
    EXPECT_EQ(sent, 0);
    runTask(monitor.check(QStringLiteral("https://api.example/base")));
    EXPECT_EQ(lastURL, QUrl(QStringLiteral("https://api.example/base/healthz")));
    EXPECT_EQ(monitor.state(), BackendConnectionMonitor::State::available);
    const auto connected = monitor.lastConnected();
    ASSERT_TRUE(connected.has_value());
    for (int status : {404, 503}) {
        answer = status;
        runTask(monitor.check(QStringLiteral("https://api.example/base")));
        EXPECT_EQ(monitor.state(), BackendConnectionMonitor::State::failed);
    }
    answer = TransferError::Kind::ConnectionFailed;
    runTask(monitor.check(QStringLiteral("https://api.example/base")));
    EXPECT_EQ(monitor.state(), BackendConnectionMonitor::State::unreachable);
    EXPECT_EQ(monitor.lastConnected(), connected);
    runTask(monitor.check(QStringLiteral("https://other.example")));
    EXPECT_FALSE(monitor.lastConnected().has_value());
    EXPECT_FALSE(monitor.isChecking());
}

TEST(SingleInstance, ALaterLaunchHandsItsArgumentsToTheFirst)
{
    ::ostrel::test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("runtime"));
    SingleInstance first(folder);
    ASSERT_EQ(first.claim({QStringLiteral("ostrel")}), SingleInstance::Role::primary);
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0);
    QStringList received;
    QObject::connect(&first, &SingleInstance::argumentsReceived, [&](const QStringList &a) { received = a; });

    // The second launch runs on another thread, as another process would.
    SingleInstance::Role secondRole = SingleInstance::Role::failed;
    std::thread second([&] {
        SingleInstance later(folder);
        secondRole = later.claim({QStringLiteral("ostrel"), QStringLiteral("ostrel://note/abc")}, 5000);
    });
    for (int i = 0; i < 500 && received.isEmpty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    second.join();
    EXPECT_EQ(secondRole, SingleInstance::Role::forwarded);
    EXPECT_EQ(received, (QStringList{"ostrel", "ostrel://note/abc"}));
}

TEST(WindowPolicy, FindsRestoresAndOpensTheMainWindow)
{
    WindowPolicy::resetForTesting();
    int opened = 0;
    WindowPolicy::setOpenMainWindow([&] { ++opened; });
    EXPECT_EQ(WindowPolicy::mainMeetingsWindow(), nullptr);
    WindowPolicy::showMainWindow();
    EXPECT_EQ(opened, 1);

    QWidget window;
    window.setObjectName(QStringLiteral("meetings"));
    EXPECT_EQ(WindowPolicy::mainMeetingsWindow(), &window);
    WindowPolicy::handleActivation();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(opened, 1);
    window.showMinimized();
    WindowPolicy::bringMainWindowForward();
    EXPECT_FALSE(window.isMinimized());

    bool panelUp = true;
    WindowPolicy::setQuickCapturePresenting([&] { return panelUp; });
    window.hide();
    WindowPolicy::handleActivation();
    EXPECT_FALSE(window.isVisible());
    WindowPolicy::resetForTesting();
}

} // namespace
} // namespace ostrel::app::test
