#include "Ostrel/App/OstrelApp.h"

#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/App/AppFocusAppearance.h"
#include "Ostrel/App/AppState.h"
#include "Ostrel/App/BackendConnectionMonitor.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/RecordNudge.h"
#include "Ostrel/App/UpdateReadiness.h"
#include "Ostrel/App/UrlRouter.h"
#include "Ostrel/App/WindowPolicy.h"
#include "Ostrel/Design/LoginItem.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Auth/Keychain.h"
#include "OstrelKit/Auth/LiveAvatarService.h"
#include "OstrelKit/Auth/PasswordResetFlow.h"
#include "OstrelKit/Auth/PurgeExecutor.h"
#include "OstrelKit/Auth/PurgeManifest.h"
#include "OstrelKit/Auth/ServerAuthBridge.h"
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Media/RemoteImageCache.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Server/Bridges/SupportIdentityBridge.h"
#include "OstrelKit/Server/Bridges/SupportPolicyBridge.h"
#include "OstrelKit/Server/Bridges/SupportTelemetryBridge.h"
#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/ClientPolicyCenter.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Support/ProductTelemetry.h"
#include "Platform/Keychain/SecretServiceStore.h"
#include "Platform/WebAuth/WebAuthenticationSession.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QDateTime>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

namespace ostrel::app {

namespace {

QSet<QString> registeredSchemes()
{
    QSet<QString> schemes;
    if (const auto scheme = InfoDictionary::string(QString::fromLatin1(InfoDictionary::kURLScheme)))
        schemes.insert(scheme->toLower());
    return schemes;
}

QCoro::Task<> purgeLocalAccountData()
{
    ProductTelemetry::suspendForPurge();
    std::exception_ptr failure;
    try {
        co_await PurgeExecutor::execute(PurgeManifest::current(), UserDefaults::standard(), Keychain::appService());
    } catch (...) {
        failure = std::current_exception();
    }
    ProductTelemetry::reconfigure();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

OstrelApp::OstrelApp() = default;
OstrelApp::~OstrelApp() = default;

void OstrelApp::installServices()
{
    Keychain::setStore(std::make_shared<SecretServiceStore>());
    AuthClient &auth = AuthClient::shared();
    server::ServerNeighbours neighbours;
    neighbours.auth = std::make_shared<ServerAuthBridge>(auth);
    neighbours.identity = std::make_shared<SupportIdentityBridge>();
    neighbours.policy = std::make_shared<SupportPolicyBridge>(ClientPolicyCenter::shared());
    neighbours.telemetry = std::make_shared<SupportTelemetryBridge>();
    server::ServerNeighbours::install(std::move(neighbours));
    ProductTelemetry::configure();
    LiveAvatarService::installSharedModel(this);
    m_webAuth = std::make_unique<WebAuthenticationSession>(std::make_shared<XdgUrlOpener>());
}

void OstrelApp::start()
{
    AppFocusAppearance::install();
    installServices();
    AuthClient &auth = AuthClient::shared();

    CaptureNeighbours n;
    n.isSignedIn = [&auth] { return auth.isSignedIn(); };
    n.accountUserID = [&auth] { return auth.accountUserID(); };
    n.accountEmail = [&auth] { return auth.accountEmail(); };
    n.serverURL = [] { return AppIdentity::serverURLString(); };
    n.webURL = [] { return AppIdentity::webURLString(); };
    n.captureAllowed = [] { return ClientPolicyCenter::shared().allows(IncidentFeature::Capture); };
    n.editingAllowed = [] { return ClientPolicyCenter::shared().allows(IncidentFeature::Editing); };
    n.showMainWindow = [] { WindowPolicy::showMainWindow(); };
    n.showRecordNudge = [](const NotificationCardContent &notice, std::function<void()> primary, std::function<void()> secondary,
                           std::function<void(bool)> hold, std::optional<int> countdown) {
        RecordNudge::shared().show(notice, std::move(primary), std::move(secondary), std::move(hold), countdown);
    };
    n.dismissRecordNudge = [] { RecordNudge::shared().dismiss(); };
    n.bringWindowForward = [] { WindowPolicy::bringMainWindowForward(); };
    // Task changes go through the offline write queue, like every other task edit.
    n.completeTask = [](QString taskID) -> QCoro::Task<> {
        OpFields fields = OpFields::object();
        fields["done"] = true;
        co_await OpHub::shared().patchTask(taskID, std::move(fields));
    };
    n.rescheduleTask = [](QString taskID, Date due) -> QCoro::Task<std::optional<std::int64_t>> {
        const QString text = QDateTime::fromSecsSinceEpoch(qint64(due.unixSeconds()), Qt::UTC).toString(Qt::ISODate);
        OpFields fields = OpFields::object();
        fields["due_at"] = text.toStdString();
        const std::optional<TaskOut> task = co_await OpHub::shared().patchTask(taskID, std::move(fields));
        co_return task ? std::optional<std::int64_t>(task->listID) : std::nullopt;
    };
    n.taskListOf = [](QString taskID) -> QCoro::Task<std::optional<std::int64_t>> {
        const ServerClient client;
        const std::vector<TaskOut> tasks = co_await client.listTasks(std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
        for (const TaskOut &task : tasks) {
            if (task.id == taskID)
                co_return task.listID;
        }
        co_return std::nullopt;
    };
    n.purgeLocalAccountData = purgeLocalAccountData;
    n.now = [] { return Date::now(); };
    n.sleep = [](double seconds) -> QCoro::Task<> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(static_cast<int>(seconds * 1000));
        co_await timer;
    };
    // No capture backend yet: the state reports recording as unavailable.
    m_state = std::make_unique<AppState>(CaptureBackend{}, std::move(n), nullptr, nullptr);

    m_delegate = std::make_unique<AppDelegate>(SoftwareUpdater::shared().readiness(),
                                               [this] { return m_state->isCaptureBusy(); });
    AppDelegate::installTerminationSignalHandler(m_delegate.get());
    auto &hooks = m_delegate->hooks();
    hooks.terminate = [] { QCoreApplication::exit(0); };
    QPointer<AppState> weakState(m_state.get());
    hooks.hasPendingCaptureWork = [weakState] { return weakState && weakState->hasCaptureWork(); };
    hooks.prepareCaptureForQuit = [weakState]() -> QCoro::Task<> {
        if (weakState)
            co_await weakState->finishCaptureForQuit();
    };
    SoftwareUpdater::shared().meetingBusy = [weakState] { return !weakState || weakState->isCaptureBusy(); };
    AuthClient::localDataCleanup() = [weakState]() -> QCoro::Task<void> {
        if (weakState)
            co_await weakState->resetForAccountChange();
        else
            co_await purgeLocalAccountData();
    };

    UrlRouter::Actions actions;
    actions.passwordReset = [](const QUrl &url) {
        return PasswordResetFlow::shared().handle(url, AppIdentity::webURLString(), registeredSchemes());
    };
    actions.oauthCallback = [this](const QUrl &url) { return m_webAuth->handleCallback(url); };
    actions.helpRouteValid = UrlRouter::helpRouteShape;
    actions.blocksEditing = [] { return ClientPolicyCenter::shared().blocksEditing(); };
    actions.confirmCapture = [](const QString &summary) {
        const QString shown = summary.size() > 200 ? summary.left(200) + QChar(0x2026) : summary;
        return QMessageBox::question(WindowPolicy::mainMeetingsWindow(), QObject::tr("Save to Ostrel?"),
                                     QObject::tr("Another app asked Ostrel to save this as a new note:\n\n%1").arg(shown))
            == QMessageBox::Yes;
    };
    actions.bringMainWindowForward = [] { WindowPolicy::bringMainWindowForward(); };
    actions.openRoute = [](const QUrl &url) {
        NotificationCenter::defaultCenter().post(UrlRouter::kOpenRoute, nullptr,
                                                 {{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}});
    };
    m_router = std::make_unique<UrlRouter>(registeredSchemes(), std::move(actions));

    WindowPolicy::setOpenMainWindow([this] { openMainWindow(); });
    WindowPolicy::handleActivation();

    // What the state installs once: the activation rule, the policy centre, the updater.
    m_state->bootstrap();
    WindowPolicy::observeActivation();
    ClientPolicyCenter::shared().start();
    SoftwareUpdater::shared().start();
    // Start-up chores that need not hold up the first window: the remote image cache's sweep,
    // the removal of a retired speech key, the login item's default.
    QTimer::singleShot(2000, this, [] {
        RemoteImageCacheSweeper::sweep();
        Keychain::remove(Keychain::appService(), QStringLiteral("deepgram"));
        LoginItemRegistration::shared().applyDefault(true);
    });
    NotificationCenter::defaultCenter().addObserver(AuthClient::kAuthChanged, [this](const Notification &) {
        if (m_window)
            m_window->refresh();
    });
    QObject::connect(&BackendConnectionMonitor::shared(), &BackendConnectionMonitor::changed, this, [this] {
        if (m_window)
            m_window->refresh();
    });
    auto *probe = new QTimer(this);
    probe->setInterval(30000);
    connect(probe, &QTimer::timeout, this, [] { BackendConnectionMonitor::shared().check(AppIdentity::serverURLString()); });
    probe->start();
    BackendConnectionMonitor::shared().check(AppIdentity::serverURLString());
}

void OstrelApp::openMainWindow()
{
    if (!m_window) {
        MainWindow::Commands commands;
        commands.signedIn = [] { return AuthClient::shared().isSignedIn(); };
        commands.blocksEditing = [] { return ClientPolicyCenter::shared().blocksEditing(); };
        commands.shellCommand = [](const QString &command) {
            NotificationCenter::defaultCenter().post(QStringLiteral("ostrelShellCommand"), nullptr,
                                                     {{QStringLiteral("command"), command}});
        };
        commands.toggleHelp = [] { NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.toggleHelp")); };
        commands.statusText = [this] { return statusText(); };
        m_window = new MainWindow(*m_state, *m_delegate, std::move(commands));
        // Without a tray icon nothing would be left to reach the program: closing the window quits.
        connect(m_window, &MainWindow::closedByUser, this, [this] { m_delegate->requestQuit(); });
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (!m_announcedShown) {
        m_announcedShown = true;
        Q_EMIT mainWindowShown();
    }
}

QString OstrelApp::statusText() const
{
    AuthClient &auth = AuthClient::shared();
    QString text = auth.isSignedIn()
        ? tr("Signed in as %1").arg(auth.accountEmail().value_or(tr("your account")))
        : tr("Sign in to Ostrel to see your notes, tasks and meetings.");
    switch (BackendConnectionMonitor::shared().state()) {
    case BackendConnectionMonitor::State::available:
        text += QLatin1Char('\n') + tr("Connected to %1").arg(AppIdentity::serverURLString());
        break;
    case BackendConnectionMonitor::State::unreachable:
        text += QLatin1Char('\n') + tr("Can't reach the server. Check your connection and try again.");
        break;
    case BackendConnectionMonitor::State::failed:
        text += QLatin1Char('\n') + tr("The server hit a problem. Try again in a moment.");
        break;
    case BackendConnectionMonitor::State::unknown:
        break;
    }
    if (m_state && !m_state->recordingSupported())
        text += QLatin1Char('\n') + tr("Recording isn't available in this version of Ostrel.");
    return text;
}

void OstrelApp::handleArguments(const QStringList &arguments)
{
    bool routed = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        const QUrl url(argument, QUrl::TolerantMode);
        if (url.isValid() && !url.scheme().isEmpty()) {
            routeIncomingURL(url);
            routed = true;
        }
    }
    if (!routed)
        WindowPolicy::handleActivation();
}

void OstrelApp::routeIncomingURL(const QUrl &url)
{
    if (!m_router)
        return;
    const auto outcome = m_router->route(url);
    if (qEnvironmentVariableIsSet("OSTREL_REPORT_STARTUP")) {
        const QByteArray line = "ostrel: routed " + UrlRouter::loggable(url).toUtf8() + ' ' + UrlRouter::outcomeName(outcome) + '\n';
        fputs(line.constData(), stdout);
        fflush(stdout);
    }
}

} // namespace ostrel::app
