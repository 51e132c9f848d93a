#include "Ostrel/App/OstrelApp.h"

#include "OstrelKit/Base/TimerSleep.h"
#include "OstrelKit/Models/TaskPatch.h"
#include <QtCore/QPointer>

#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/App/AppNotices.h"
#include "Ostrel/App/SectionPagesInstall.h"
#include "Ostrel/App/OnboardingStepPages.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "Ostrel/Import/ImportCompletionOverlay.h"
#include "Ostrel/Import/ImportPage.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "Ostrel/App/ServerCalendarNudger.h"
#include "Ostrel/Design/AppFocusAppearance.h"
#include "Ostrel/Recording/AppState.h"
#include "Ostrel/Settings/SettingsSection.h"
#include "Ostrel/Account/ProfileSettingsForm.h"
#include "Ostrel/Vocabulary/VocabularySettingsForm.h"
#include "Ostrel/SignIn/OnboardingPermissions.h"
#include "Ostrel/Shell/BackendConnectionMonitor.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/Notifications/NotificationActions.h"
#include "Ostrel/Archive/ArchiveSectionPage.h"
#include "Ostrel/App/QuickOpenWiring.h"
#include "Ostrel/Meetings/MeetingChooser.h"
#include "Platform/DesktopSettings/AccessibilityStatus.h"
#include "Platform/Sleep/SystemSleepMonitor.h"
#include "Platform/TimeZone/TimeZoneWatcher.h"
#include "Platform/Imaging/HeifImagePlugin.h"
#include "Ostrel/Meetings/MeetingsPageWiring.h"
#include "Ostrel/Meetings/MeetingsSectionWiring.h"
#include "Ostrel/Recording/RecordNudge.h"
#include "Ostrel/Meetings/ServerMeetingService.h"
#include "Ostrel/App/UpdateRailItem.h"
#include "Ostrel/Shell/UpcomingMeetingStatus.h"
#include "Ostrel/Window/UpdateReadiness.h"
#include "Ostrel/Window/UrlRouter.h"
#include "OstrelKit/Help/URLSchemes.h"
#include "Ostrel/Window/WindowPolicy.h"
#include "Ostrel/Window/WindowRequests.h"
#include "Ostrel/Calendar/CalendarSectionPage.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarPane.h"
#include "OstrelKit/Calendar/TaskCalendarEventPage.h"
#include "Ostrel/Capture/CallDetector.h"
#include "Ostrel/Capture/CaptureWiring.h"
#include "Ostrel/Capture/JobStore.h"
#include "Ostrel/Capture/LocalDataReset.h"
#include "Ostrel/Capture/MeetingCompletionCard.h"
#include "Ostrel/Capture/MeetingConsentSheet.h"
#include "Ostrel/Capture/MeetingDiscard.h"
#include "Ostrel/App/ClientPolicyWorkspaceGate.h"
#include "Ostrel/App/RequiredUpdateView.h"
#include "Ostrel/Capture/PermissionsService.h"
#include "Ostrel/Live/LiveCaptureTranscriber.h"
#include "Ostrel/Notifications/AppNotificationHooks.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Notes/NoteLock.h"
#include "Ostrel/Notifications/NotificationManager.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "OstrelKit/Meetings/MeetingHistoryStore.h"
#include "Ostrel/Design/ContactSupportSheet.h"
#include "Ostrel/Design/Dialogs.h"
#include "Platform/Autostart/LoginItem.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/App/WindowStatusLine.h"
#include "Ostrel/App/DesktopCalendarWiring.h"
#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "Platform/DesktopCalendar/MacCalendarOption.h"
#include "Platform/DesktopCalendar/DesktopCalendarStore.h"
#include "Ostrel/SignIn/OnboardingAuthentication.h"
#include "Ostrel/SignIn/OnboardingFlow.h"
#include "Ostrel/SignIn/OnboardingFlowView.h"
#include "Ostrel/SignIn/OnboardingLayout.h"
#include "Ostrel/SignIn/OnboardingStore.h"
#include "Ostrel/SignIn/SignOutFlowOverlay.h"
#include "Ostrel/Capture/MenuBarExtra.h"
#include "Ostrel/Shell/SharedSignOut.h"
#include "Ostrel/Shell/ShellMenuCommands.h"
#include "Ostrel/Tasks/QuickCapture.h"
#include "Ostrel/Tasks/ShareIntake.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/Tasks/TaskListsKeeper.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReminderRefresh.h"
#include "Ostrel/CalendarBoard/Tasks/TasksWorkspace.h"
#include "OstrelKit/Support/QuitFlushPass.h"
#include "Ostrel/Design/ProfileAvatarWidget.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Auth/Keychain.h"
#include "OstrelKit/Auth/LiveAvatarService.h"
#include "OstrelKit/Auth/PasswordResetFlow.h"
#include "OstrelKit/Auth/PurgeExecutor.h"
#include "OstrelKit/Auth/PurgeManifest.h"
#include "OstrelKit/Auth/ServerAuthBridge.h"
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Server/AccountOverviewReads.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Media/RemoteImageCache.h"
#include "OstrelKit/Media/UploadHub.h"
#include "OstrelKit/Saves/PreparationStore.h"
#include "OstrelKit/Meetings/LocalMeetingPreparationStore.h"
#include "OstrelKit/Meetings/MeetingPreparationDrafts.h"
#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/SyncBridges.h"
#include "OstrelKit/Sync/SyncEngine.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/Bridges/SupportIdentityBridge.h"
#include "OstrelKit/Server/Bridges/SupportPolicyBridge.h"
#include "OstrelKit/Server/Bridges/SupportTelemetryBridge.h"
#include "OstrelKit/Server/Neighbours/ServerNeighbours.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/CalendarRollout.h"
#include "OstrelKit/Support/ClientPolicyCenter.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Support/ProductTelemetry.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Tasks/TaskReminder.h"
#include "Platform/Imaging/ImagePreparation.h"
#include "Platform/Keychain/SecretServiceStore.h"
#include "Platform/WebAuth/SystemBrowserSession.h"

#include <QCoro/QCoroTimer>
#include <algorithm>
#include <QtCore/QDateTime>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimeZone>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::app {

namespace {

QSet<QString> registeredSchemes()
{
    return URLSchemes::declared();
}

// The sign-out reset of the account's stores and files.
QCoro::Task<> purgeLocalAccountData()
{
    // The leaving account's reminders go whether or not the rest of the purge succeeds.
    const auto withdraw = qScopeGuard([] { NotificationManager::shared().withdrawTaskReminders(); });
    // Notes opened with the device owner's authentication close with the account.
    NoteLock::shared().lockAll();
    co_await capture::resetLocalAccountData();
}

// Uploaded files' references are written into the documents through the save queue.
class SavedUploadDocuments : public UploadDocuments {
public:
    bool replaceReference(server::SaveKind kind, const QString &id, const QString &from, const QString &to) override
    {
        return SaveHub::shared().replaceReference(kind, id, from, to);
    }
};

} // namespace

OstrelApp::OstrelApp() = default;
OstrelApp::~OstrelApp() = default;

void OstrelApp::installServices()
{
    HeifImagePlugin::install();
    Keychain::setStore(std::make_shared<SecretServiceStore>());
    AuthClient &auth = AuthClient::shared();
    server::ServerNeighbours neighbours;
    neighbours.auth = std::make_shared<ServerAuthBridge>(auth);
    neighbours.identity = std::make_shared<SupportIdentityBridge>();
    neighbours.policy = std::make_shared<SupportPolicyBridge>(ClientPolicyCenter::shared());
    neighbours.telemetry = std::make_shared<SupportTelemetryBridge>();
    // Service answers are cached and carry the changes still waiting in the outbox and saves.
    neighbours.opHub = std::make_shared<OpHubBridge>([] { return &OpHub::shared(); });
    neighbours.saveHub = std::make_shared<SaveHubBridge>([] { return &SaveHub::shared(); });
    neighbours.readCache = std::make_shared<ReadCacheBridge>([] { return &ReadCache::shared(); });
    neighbours.workPlanning = SyncEngine::workPlanningNeighbour();
    server::ServerNeighbours::install(std::move(neighbours));
    ProductTelemetry::configure();
    // Scroll places are remembered per signed-in account, and not at all while signed out.
    SessionScrollMemory::setSharedOwner([] { return WorkSessionScope::current(); });
    LiveAvatarService::installSharedModel(this);
    installUploads();
    installTaskReminderRefresh();
    // The task lists are known from the first sign-in on, though the Tasks page was never shown.
    auto *lists = new TaskListsKeeper(
        {[] { return AuthClient::shared().isSignedIn(); },
         [] { return ReadCache::shared().data(ReadCache::Kind::taskLists, QStringLiteral("all")).has_value(); },
         []() -> QCoro::Task<> { co_await ServerClient().listTaskLists(); }},
        this);
    lists->refresh();
    NotificationCenter::defaultCenter().addObserver(AuthClient::kAuthChanged, [lists = QPointer<TaskListsKeeper>(lists)](const Notification &) {
        if (lists)
            lists->refresh();
    });
}

// Reads the task list for the reminders: after task reads and changes, on wake, on sign-in; the
// notification manager brings the pending reminders in step with it.
void OstrelApp::installTaskReminderRefresh()
{
    auto *refresh = new TaskReminderRefresh(
        []() -> std::optional<TaskReminderRefresh::Scope> {
            AuthClient &auth = AuthClient::shared();
            const std::optional<QString> owner = OpHub::currentAccountScope();
            if (!auth.isSignedIn() || !owner)
                return std::nullopt;
            return TaskReminderRefresh::Scope{*owner, OpHub::shared().mutationRevision(), auth.sessionGeneration()};
        },
        []() -> QCoro::Task<std::vector<TaskOut>> {
            // Sent on its own, never joined to a page's read of the same list.
            const ServerClient client;
            co_return co_await client.listTasks(std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
        },
        [](std::vector<TaskOut> tasks) { NotificationManager::shared().syncTaskRemindersOffThread(std::move(tasks)); }, {}, this);
    TaskReminderRefresh::installShared(refresh);
    refresh->startObserving(&SystemSleepMonitor::shared(), NotificationCenter::defaultCenter());
}

void OstrelApp::installUploads()
{
    static SavedUploadDocuments documents;
    UploadHub::Services services;
    // Only a signed-in account uploads; while signed out the queue waits.
    services.transport = []() -> std::shared_ptr<SyncTransport> {
        if (!AuthClient::shared().isSignedIn())
            return nullptr;
        return std::make_shared<ServerClient>();
    };
    services.documents = [] { return static_cast<UploadDocuments *>(&documents); };
    services.prepareImage = ImagePreparation::prepare;
    m_uploads = std::make_unique<UploadHub>(Paths::supportFolder(), std::move(services));
    UploadHub::installShared(m_uploads.get());
    // What a previous run left queued goes out soon after start, not before the first window
    // (reading and rewriting the queue files costs a disk flush).
    QTimer::singleShot(2000, m_uploads.get(), [hub = m_uploads.get()] { hub->resume(); });
    NotificationCenter::defaultCenter().addObserver(AuthClient::kAuthChanged, [hub = QPointer<UploadHub>(m_uploads.get())](const Notification &) {
        if (hub && AuthClient::shared().isSignedIn())
            hub->resume();
    });
}

void OstrelApp::start()
{
    // Asked now, without waiting: the answer is in before the editor's engine starts and reads it.
    platform::AccessibilityStatus::session();
    // Background re-reads pause while no window of the program is in front or nobody used it lately.
    ForegroundReadActivity::shared().start();
    AppFocusAppearance::install();
    installServices();
    SettingsSectionInstall::registerBuiltInPages();
    ImportPage::install();
    registerAccountSettingsPage();
    registerVocabularySettingsPage();
    AuthClient &auth = AuthClient::shared();
    // The outbox drains from here on: at start, on network return, on every queued change, and
    // whenever the program comes to the front; it holds still while nobody is signed in.
    SyncEngine::start(auth);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            SyncEngine::applicationBecameActive();
    });

    makeState(captureNeighbours(auth));
    makeMeetingStores();
    installCaptureHooks();
    installQuitHooks();
    installUrlRouter();

    // Before the first window: its shell puts the sign-out card up only when the sign-out exists.
    SharedSignOut::install(AuthClient::shared(), [] { return purgeLocalAccountData(); });
    // After a name or e-mail change, reads of the account begun before it are not joined.
    AuthClient::shared().setAccountChangedHook([] { AccountOverviewReads::shared().reset(); });
    WindowPolicy::setOpenMainWindow([this] { openMainWindow(); });
    WindowPolicy::handleActivation();

    // What the state installs once: the activation rule, the policy centre, the updater.
    m_state->bootstrap();
    WindowPolicy::observeActivation();
    startAfterFirstWindow();
    followServiceConnection();
}

CaptureNeighbours OstrelApp::captureNeighbours(AuthClient &auth)
{
    CaptureNeighbours n;
    n.isSignedIn = [&auth] { return auth.isSignedIn(); };
    n.accountUserID = [&auth] { return auth.accountUserID(); };
    n.accountEmail = [&auth] { return auth.accountEmail(); };
    n.ensureAccessToken = [&auth]() -> QCoro::Task<> { co_await auth.validAccessToken(); };
    n.serverURL = [] { return AppIdentity::serverURLString(); };
    n.webURL = [] { return AppIdentity::webURLString(); };
    n.captureAllowed = [] { return ClientPolicyCenter::shared().allows(IncidentFeature::Capture); };
    n.editingAllowed = [] { return ClientPolicyCenter::shared().allows(IncidentFeature::Editing); };
    n.showMainWindow = [] { WindowPolicy::showMainWindow(); };
    n.openMeetingLink = [](const QUrl &link) { QDesktopServices::openUrl(link); };
    n.showRecordNudge = [](const NotificationCardContent &notice, std::function<void()> primary, std::function<void()> secondary,
                           std::function<void(bool)> hold, std::optional<int> countdown) {
        RecordNudge::shared().show(notice, std::move(primary), std::move(secondary), std::move(hold), countdown);
    };
    n.dismissRecordNudge = [] { RecordNudge::shared().dismiss(); };
    n.bringWindowForward = [] { WindowPolicy::bringMainWindowForward(); };
    // Task changes go through the offline write queue, like every other task edit.
    n.completeTask = [](QString taskID) -> QCoro::Task<std::optional<QString>> {
        const std::optional<TaskOut> task = co_await OpHub::shared().taskChanges().patchTask(taskID, TaskPatch::done(true));
        co_return task ? task->spawnedTaskID : std::nullopt;
    };
    n.moveReminder = [](const QString &from, const QString &to) { ReminderStore::shared().moveReminder(from, to); };
    n.rescheduleTask = [](QString taskID, Date due) -> QCoro::Task<std::optional<std::int64_t>> {
        const std::optional<TaskOut> task = co_await OpHub::shared().taskChanges().patchTask(taskID, TaskPatch::due(due));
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
    // The desktop's own calendars, read from the store its calendar programs share.
    m_desktopStore = std::make_unique<platform::DesktopCalendarStore>();
    m_desktopCalendars = std::make_unique<calendar::DesktopCalendarService>(*m_desktopStore, SettingsStore::shared(),
                                                                             UserDefaults::standard(), [] { return Date::now(); });
    installDesktopCalendarSources(n.meetings, *m_desktopCalendars);
    // The chooser is the window's.
    // A chosen meeting's preparation document becomes the capture's, from the cache (with unsent
    // edits) or the service.
    n.meetings.loadPreparation = [](UpcomingEvent event) -> QCoro::Task<std::optional<CapturePreparation>> {
        PreparationStore store(ReadCache::shared(), SaveHub::shared(), OpHub::shared(), [] { return OpHub::currentAccountScope(); },
                               PreparationStore::serviceRead());
        co_return co_await CaptureMeetings::loadPreparation(store, std::move(event));
    };
    // A desktop event's own preparation notes go with its capture: the service's copy under the
    // event's occurrence key (with unsent edits), else a file an earlier version kept here.
    n.meetings.localNotes = [](UpcomingEvent event, QString account) -> QCoro::Task<QString> {
        PreparationStore store(ReadCache::shared(), SaveHub::shared(), OpHub::shared(), [] { return OpHub::currentAccountScope(); },
                               PreparationStore::serviceRead());
        const QString key = desktopOccurrenceKey(event, account);
        std::optional<PreparationOut> document = store.cached(key);
        if (!document) {
            try {
                document = co_await store.load(key);
            } catch (const std::exception &) {
                document.reset();   // the capture starts with what this computer has
            }
        }
        if (document && PreparationContent::hasVisibleText(document->bodyMD))
            co_return QString(document->bodyMD);
        const LocalMeetingPreparationStore local = LocalMeetingPreparationStore::standard(std::nullopt, AppIdentity::serverURLString());
        co_return co_await local.readAsync(std::move(event), std::move(account));
    };
    n.meetings.chooseMeeting = [](const std::vector<UpcomingEvent> &meetings) {
        return MeetingChooser::choose(meetings, WindowPolicy::mainMeetingsWindow());
    };
    n.now = [] { return Date::now(); };
    n.sleep = timerSleep;
    n.refreshTaskReminders = [] {
        if (TaskReminderRefresh *refresh = TaskReminderRefresh::shared())
            refresh->refresh(true);
    };
    n.currentTimeZone = [] { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); };
    n.saveTimeZone = [](QString identifier) -> QCoro::Task<> { co_await ServerClient().saveTimeZone(std::move(identifier)); };
    n.removeMeetingFromReadCache = [](const QString &meetingID) {
        capture::MeetingDiscard::purgeCachedMeeting(meetingID, ReadCache::shared());
    };
    n.requestMicrophone = []() -> QCoro::Task<bool> {
        auto &permissions = capture::PermissionsService::shared();
        co_await permissions.requestMicrophone();
        co_return permissions.mic() == capture::PermissionsService::Access::granted;
    };
    n.microphoneGranted = [] { return capture::PermissionsService::shared().mic() == capture::PermissionsService::Access::granted; };
    n.systemAudioDenied = [] { return capture::PermissionsService::shared().systemAudio() == capture::PermissionsService::Access::denied; };
    n.systemAudioCaptured = [] { capture::PermissionsService::shared().confirmSystemAudio(); };
    m_consent = std::make_unique<capture::MeetingConsentGate>();
    capture::installConsentPresentation(*m_consent, [] { return QApplication::activeWindow(); });
    n.requestConsent = [consent = m_consent.get()](bool joining, std::function<void()> start) {
        return consent->requestStart(joining, std::move(start));
    };
    n.resetConsent = [consent = m_consent.get()] { consent->reset(); };
    m_completions = std::make_unique<capture::MeetingCompletionCenter>();
    capture::installCompletionPanel(*m_completions);
    n.meetingReady = [completions = m_completions.get()](const QString &title, const QString &meetingID) {
        completions->deliver(meetingID, title);
    };
    n.clearCompletions = [completions = m_completions.get()] { completions->clear(); };
    installNotificationPorts(n, NotificationManager::shared());
    // Calls are noticed through the sound server's recording streams.
    m_callDetector = std::make_unique<capture::CallDetector>(capture::makePulseInputWatch());
    capture::installCallDetectorNeighbours(n, *m_callDetector);
    return n;
}

void OstrelApp::makeState(CaptureNeighbours n)
{
    // Captures stream to the live transcription client, whose words fill the capture's transcript.
    auto jobs = std::make_shared<capture::JobStore>();
    capture::RecordingSession::Environment recording;
    recording.makeTranscriber = live::liveTranscriberFactory(
        [jobs] { return live::programLiveEnvironment([jobs](const Job &job) { jobs->save(job); }); });
    recording.accountDisplayName = [] { return AuthClient::shared().accountDisplayName(); };
    auto backend = capture::makeCaptureBackend(jobs, std::move(recording),
                                               [] { return std::make_shared<transcript::LiveTranscriptState>(); });
    // Opening the settings at a row brings the window forward, as the state's own actions do.
    m_requests = std::make_unique<WindowRequests>();
    m_requests->setBringWindowForward(n.bringWindowForward);
    // The answers to notifications ask the same window and reach the same tasks.
    m_notificationActions = std::make_unique<NotificationActions>(NotificationActions::Ports::of(n), *m_requests);
    // Processing, reprocessing, discards and linked notes reach the service through its client.
    m_state = std::make_unique<AppState>(std::move(backend), std::move(n), std::make_shared<ServerMeetingService>(),
                                         std::make_shared<SaveHubDocuments>(SaveHub::shared()), *m_requests);
}

// The week's meetings, the account's past ones and the desktop's calendars, as the state and
// the calendar settings read them.
void OstrelApp::makeMeetingStores()
{
    QPointer<calendar::DesktopCalendarService> desktop(m_desktopCalendars.get());
    m_upcomingMeetings = std::make_unique<UpcomingMeetingStore>(
        ReadCache::shared(), [] { return AppIdentity::serverURLString(); }, [] { return Date::now(); },
        [desktop] { return desktop ? desktop->currentUpcomingSnapshot() : std::vector<UpcomingEvent>(); },
        [desktop] { return desktop ? desktop->currentRecurringSnapshot() : std::vector<UpcomingEvent>(); });
    connect(m_desktopCalendars.get(), &calendar::DesktopCalendarService::snapshotsChanged, m_upcomingMeetings.get(),
            [store = m_upcomingMeetings.get()] { Q_EMIT store->changed(); });
    // A selection is confirmed against the calendar's own reading of the pages around it.
    m_upcomingMeetings->setSelectionPages([](const std::vector<QByteArray> &pages) {
        std::vector<UpcomingEvent> events;
        for (const calendar::TaskCalendarEvent &event : calendar::calendarEvents(pages, GregorianCalendar::current()))
            if (std::optional<UpcomingEvent> upcoming = event.upcomingEvent())
                events.push_back(std::move(*upcoming));
        return events;
    });
    m_state->meetingStores().setUpcomingMeetings(m_upcomingMeetings.get());
    m_meetingHistory = std::make_unique<MeetingHistoryStore>(MeetingHistoryStore::Environment::production());
    m_state->meetingStores().setMeetingHistory(m_meetingHistory.get());
    m_state->meetingStores().setDesktopCalendars(m_desktopCalendars.get());
    // The calendar settings' copies card reads the same desktop calendars.
    const QPointer<calendar::DesktopCalendarService> desktopCalendars(m_desktopCalendars.get());
    SettingsSectionInstall::setDesktopCalendars(
        {[desktop = desktopCalendars] { return desktop && desktop->authorized(); },
         [desktop = desktopCalendars]() -> std::optional<std::vector<calendar::MacCalendarOption>> {
             if (!desktop || !desktop->canReadCalendars())
                 return std::nullopt;
             std::vector<calendar::MacCalendarOption> options;
             for (const platform::DesktopCalendar &entry : desktop->catalog())
                 options.push_back({entry.id, entry.title, entry.account,
                                    entry.color ? std::optional<QColor>(QColor(*entry.color)) : std::nullopt});
             return options;
         },
         [desktop = desktopCalendars](QObject *receiver, std::function<void()> changed) {
             if (!desktop)
                 return;
             QObject::connect(desktop, &calendar::CalendarService::storeChanged, receiver, changed);
             QObject::connect(desktop, &calendar::CalendarService::authorizationChanged, receiver, changed);
         }});
}

// The call detector, the notifications and the completion panel reach the state.
void OstrelApp::installCaptureHooks()
{
    capture::connectCallDetector(*m_callDetector, *m_state);
    installNotificationHooks(NotificationManager::shared(), *m_state, *m_notificationActions, *m_callDetector, *m_completions);
    NotificationManager::shared().onNoticeRefused = [app = QPointer<OstrelApp>(this)](const QString &title, const QString &body) {
        if (!app || !app->m_window) {
            qCWarning(Log::app()) << "A notice could not be shown: the desktop refused it and no window is open";
            return;
        }
        ActionFeedbackStore &store = app->m_window->feedback();
        ActionFeedbackStore::Entry entry;
        entry.id = QUuid::createUuid();
        entry.owner = store.owner().value_or(QString());
        entry.content.headline = title;
        entry.content.context = body;
        entry.content.symbol = QStringLiteral("exclamationmark.circle");
        store.add(std::move(entry), std::nullopt, std::chrono::seconds(10));
    };
    m_completions->openMeeting = [actions = QPointer<NotificationActions>(m_notificationActions.get())](const QString &meetingID) {
        if (actions)
            actions->openCompletedMeeting(meetingID);
    };
    QPointer<OstrelApp> app(this);
    NotificationCenter::defaultCenter().addObserver(capture::captureJobRemovedNotification, [app](const Notification &note) {
        const QString id = note.userInfo.value(QStringLiteral("id")).toString();
        QMetaObject::invokeMethod(qApp, [app, id] {
            if (app && app->m_state)
                app->m_state->captureJobRemoved(id);
        }, Qt::QueuedConnection);
    });
}

// What quitting, the updater and an account change ask of the state.
void OstrelApp::installQuitHooks()
{
    m_delegate = std::make_unique<AppDelegate>(SoftwareUpdater::shared().readiness(),
                                               [this] { return m_state->isCaptureBusy(); });
    AppDelegate::installTerminationSignalHandler(m_delegate.get());
    auto &hooks = m_delegate->hooks();
    hooks.terminate = [] {
        // A downloaded update nobody installed is what the next start runs.
        SoftwareUpdater::shared().installOnQuit();
        // An installed update starts once this process has gone.
        const QString next = SoftwareUpdater::shared().relaunchProgram();
        if (!next.isEmpty() && !SoftwareUpdater::relaunchAfterExit(next))
            qCCritical(Log::app()) << "The updated version could not be started";
        QCoreApplication::exit(0);
    };
    QPointer<AppState> weakState(m_state.get());
    hooks.hasPendingCaptureWork = [weakState] { return weakState && weakState->hasCaptureWork(); };
    hooks.prepareCaptureForQuit = [weakState]() -> QCoro::Task<> {
        if (weakState)
            co_await weakState->finishCaptureForQuit();
    };
    // Editors and other parts with unsent work flush before the program ends.
    hooks.quitFlushPass = []() -> QCoro::Task<> { co_await QuitFlushPass::shared().run(); };
    hooks.persistOutbox = [] { return SaveHub::shared().persistOutbox(); };
    hooks.outboxWriteFailed = [](AppDelegate::Source source) {
        if (source == AppDelegate::Source::signal)
            return; // the signal's failsafe ends the program; nobody is there to answer a dialog
        AppNotices::quitStoppedBySaveFailure(WindowPolicy::mainMeetingsWindow());
    };
    SoftwareUpdater::shared().meetingBusy = [weakState] { return !weakState || weakState->isCaptureBusy(); };
    SoftwareUpdater::shared().requestQuit = [delegate = m_delegate.get()] { delegate->requestQuit(); };
    connect(&SoftwareUpdater::shared(), &SoftwareUpdater::stopped, this, [](const QString &message) {
        AppNotices::updateStopped(message, WindowPolicy::mainMeetingsWindow());
    });
    AuthClient::localDataCleanup() = [weakState]() -> QCoro::Task<void> {
        if (weakState)
            co_await weakState->resetForAccountChange();
        else
            co_await purgeLocalAccountData();
    };
}

void OstrelApp::installUrlRouter()
{
    UrlRouter::Actions actions;
    // Signed in, a dead link is told over the work instead of taking the window.
    QObject::connect(&PasswordResetFlow::shared(), &PasswordResetFlow::deadLinkWhileSignedIn, this,
                     [] { AppNotices::deadResetLink(WindowPolicy::mainMeetingsWindow()); });
    actions.passwordReset = [](const QUrl &url) {
        PasswordResetFlow &flow = PasswordResetFlow::shared();
        if (!flow.handle(url, AppIdentity::webURLString(), registeredSchemes(), AuthClient::shared().isSignedIn()))
            return false;
        // Names the link's account, and asks first while someone is signed in.
        [](PasswordResetFlow &flow) -> QCoro::Task<void> { co_await flow.identify(AuthClient::shared()); }(flow);
        return true;
    };
    actions.oauthCallback = [](const QUrl &url) { return SystemBrowserSession::deliverCallback(url); };
    actions.helpRouteValid = UrlRouter::isHelpRoute;
    actions.blocksEditing = [] { return ClientPolicyCenter::shared().blocksEditing(); };
    // Opened, not executed: a nested event loop would read the next link and stack questions.
    actions.confirmCapture = [](const QString &summary, std::function<void(bool)> answer) {
        const QString shown = summary.size() > 200 ? summary.left(200) + QChar(0x2026) : summary;
        auto *dialog = new AppDialogPresentation(Strings::TextLookup::localizedText("Save to Ostrel?"), true, false,
                                                 WindowPolicy::mainMeetingsWindow());
        dialog->setMessageText(Strings::TextLookup::localizedText("Another app asked Ostrel to save this as a new note:\n\n%1").arg(shown));
        auto yes = std::make_shared<bool>(false);
        dialog->addAction(Strings::TextLookup::localizedText("Cancel"), ButtonRole::cancel, [] {});
        dialog->addAction(Strings::TextLookup::localizedText("Save"), ButtonRole::none, [yes] { *yes = true; });
        // Answered from the event loop, after the dialog has gone; Escape and a closed dialog say no.
        QObject::connect(dialog, &AppDialogPresentation::dismissed, dialog, [dialog, yes, answer = std::move(answer)] {
            QTimer::singleShot(0, qApp, [answer, yes = *yes] { answer(yes); });
            dialog->deleteLater();
        });
        dialog->open();
    };
    actions.bringMainWindowForward = [] { WindowPolicy::bringMainWindowForward(); };
    installQuickCapture();
    actions.importSharedImage = [intake = m_shareIntake.get()](const QString &fileName, const std::optional<QString> &title) {
        return intake->importSharedImage(fileName, title);
    };
    actions.discardSharedImage = [intake = m_shareIntake.get()](const QString &fileName) { intake->discardSharedImage(fileName); };
    actions.captureNote = [intake = m_shareIntake.get()](const QString &text) { intake->captureNote(text, true); };
    actions.openRoute = [](const QUrl &url) {
        NotificationCenter::defaultCenter().post(UrlRouter::kOpenRoute, nullptr,
                                                 {{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}});
    };
    actions.later = [](std::function<void()> work) { QTimer::singleShot(0, qApp, std::move(work)); };
    m_router = std::make_unique<UrlRouter>(registeredSchemes(), std::move(actions));
}

void OstrelApp::startAfterFirstWindow()
{
    // The network's first use (proxy, TLS) and its reachability, the audio module and the sound
    // server's connection cost the start a tenth of a second: they wait for the event loop's
    // first turn, after the window is shown.
    QTimer::singleShot(0, this, [this] {
        // The tray reads the microphone's state, which loads the audio module and asks the
        // sound server.
        installMenuBarExtra();
        // Whether the keyring can be used is asked now, without waiting on it; a locked one is
        // said in the window and left alone, never prompted for at start.
        [](QPointer<OstrelApp> app) -> QCoro::Task<> {
            co_await Keychain::checked();
            if (app && app->m_window)
                app->m_window->refresh();
        }(QPointer<OstrelApp>(this));
        OpHub::shared().watchNetworkReachability();
        // The service learns a new time zone of the system from here on.
        TimeZoneWatcher::shared();
        m_callDetector->start();
        ClientPolicyCenter::shared().start();
        // Meetings of the service's calendars nudge in their first minute, beside the desktop's.
        ServerCalendarNudger::Providers nudger;
        nudger.scope = [] { return OpHub::currentAccountScope(); };
        nudger.reminders = [] { return SettingsStore::shared().meetingNudgeEnabled(); };
        nudger.foreground = [] { return ForegroundReadActivity::shared().allowsRefresh(); };
        nudger.fetch = [](CancellationToken cancellation) {
            return ServerCalendarNudger::fetchUpcoming(ServerCalendarNudger::kUpcomingHours, std::move(cancellation));
        };
        nudger.clock = [] { return Date::now(); };
        nudger.raise = [](const QString &title, const std::optional<QString> &time, const QString &nudgeID) {
            NotificationManager::shared().nudgeMeetingStarting(title, time, nudgeID, std::nullopt);
        };
        m_serviceNudger = new ServerCalendarNudger(std::move(nudger), this);
        if (m_tray)
            connect(m_serviceNudger, &ServerCalendarNudger::changed, m_tray, [this] { m_tray->refresh(); });
        m_serviceNudger->start();
        m_desktopCalendars->start();
        SoftwareUpdater::shared().start();
        BackendConnectionMonitor::shared().check(AppIdentity::serverURLString());
    });
    // Start-up chores that need not hold up the first window: the remote image cache's sweep and
    // the removal of a retired speech key. Start at login is left to the person (setup, Settings).
    QTimer::singleShot(2000, this, [] {
        RemoteImageCacheSweeper::sweep();
        []() -> QCoro::Task<> {
            if (co_await Keychain::checked() == Keychain::State::ready)
                Keychain::remove(Keychain::appService(), QStringLiteral("deepgram"));
        }();
    });
}

// The window's status follows the sign-in and the service's reachability, checked every half minute.
void OstrelApp::followServiceConnection()
{
    connect(&AuthClient::shared(), &AuthClient::sessionOfAnotherServerChanged, this, [this] {
        if (m_window)
            m_window->refresh();
    });
    NotificationCenter::defaultCenter().addObserver(AuthClient::kAuthChanged, [this](const Notification &) {
        if (m_window)
            m_window->refresh();
    });
    QObject::connect(&BackendConnectionMonitor::shared(), &BackendConnectionMonitor::changed, this, [this] {
        if (m_window)
            m_window->refresh();
    });
}

namespace {
// The required-update screen over the window's toolbar and content while the policy blocks them.
void installWorkspaceGate(MainWindow &window, AppState &state)
{
    std::vector<QWidget *> content{window.centralWidget()};
    for (QToolBar *bar : window.findChildren<QToolBar *>())
        content.push_back(bar);
    ClientPolicyWorkspaceGate::Sources sources;
    sources.blocksWorkspace = [] { return ClientPolicyCenter::shared().blocksEditing(); };
    sources.captureBusy = [&state] { return state.isCaptureBusy(); };
    sources.resetInProgress = [] { return PasswordResetFlow::shared().step().has_value(); };
    sources.quitFlushPass = []() -> QCoro::Task<> { co_await QuitFlushPass::shared().run(); };
    sources.persist = [] { SaveHub::shared().persistOutbox(); };
    sources.refreshPolicy = []() -> QCoro::Task<> { co_await ClientPolicyCenter::shared().refresh(); };
    sources.makeScreen = [](QWidget *parent) -> QWidget * {
        RequiredUpdateView::Actions actions;
        actions.updaterConfigured = [] { return updaterIsConfigured(); };
        actions.installNow = [] { SoftwareUpdater::shared().installUpdate(); };
        actions.checkForUpdates = [] { SoftwareUpdater::shared().checkForUpdates(); };
        actions.openURL = [](const QUrl &url) { QDesktopServices::openUrl(url); };
        actions.supportMail = supportMailURL(std::nullopt);
        return new RequiredUpdateView(ClientPolicyCenter::shared(), SoftwareUpdater::shared().readiness(), std::move(actions), parent);
    };
    auto *gate = new ClientPolicyWorkspaceGate(&window, std::move(content), std::move(sources), &window);
    QObject::connect(&ClientPolicyCenter::shared(), &ClientPolicyCenter::policyChanged, gate, &ClientPolicyWorkspaceGate::evaluate);
    QObject::connect(&state, &AppState::stateChanged, gate, &ClientPolicyWorkspaceGate::evaluate);
    QObject::connect(&PasswordResetFlow::shared(), &PasswordResetFlow::changed, gate, &ClientPolicyWorkspaceGate::evaluate);
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, gate, [gate](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            gate->applicationActivated();
    });
}

// The in-app completion card over the main window's content, and the window's observers of the
// completion center: the account it announces for, the meetings it is asked to reveal (a reveal
// opens the meetings section) and the finished meeting whose notes the section shows.
void installCompletionViews(capture::MeetingCompletionCenter &center, MainWindow &window, WindowRequests &requests,
                            const std::function<void()> &showMeetings)
{
    new capture::MeetingCompletionOverlay(center, window.centralWidget());
    // A finished import's card, beside the meetings' one; each settled part refreshes the store.
    auto *imports = new ImportCompletionOverlay(ImportActivityStore::shared(), window.centralWidget());
    if (window.shell())
        keepWithSections(*imports, *window.shell());
    refreshImportActivityOnKeyChange(ImportActivityStore::shared(), [] {
        OpHub &hub = OpHub::shared();
        return hub.sessionScope().value_or(QString()) + QLatin1Char(':') + QString::number(hub.importRevision());
    });
    refreshImportActivityWhenActive(ImportActivityStore::shared());
    const QPointer<WindowRequests> weakRequests(&requests);
    auto *observers = new capture::MeetingCompletionObservers(
        center,
        [weakRequests, showMeetings](const QString &) {
            showMeetings();
            // Done with: the same meeting asked for again is a new request.
            QTimer::singleShot(0, weakRequests, [weakRequests] {
                if (weakRequests)
                    weakRequests->setRevealMeetingID(std::nullopt);
            });
        },
        &window);
    const QPointer<capture::MeetingCompletionObservers> weakObservers(observers);
    const auto syncAccount = [weakObservers] {
        if (!weakObservers)
            return;
        weakObservers->setOwner(AuthClient::shared().accountUserID());
        weakObservers->setSignedIn(AuthClient::shared().isSignedIn());
    };
    syncAccount();
    NotificationCenter::defaultCenter().addObserver(AuthClient::kAuthChanged, [syncAccount](const Notification &) { syncAccount(); });
    if (WindowContent *shell = window.shell())
        followOpenMeetingNotes(*observers, shell->meetings(), shell->state());
    observers->appear();
    observers->setRevealID(requests.revealMeetingID());
    QObject::connect(&requests, &WindowRequests::revealMeetingIDChanged, observers,
                     [observers, &requests] { observers->setRevealID(requests.revealMeetingID()); });
}
} // namespace

MeetingNotesEditor::Factory OstrelApp::meetingNotesEditor()
{
    return installedSectionPages().makeMeetingNotesEditor;
}

void OstrelApp::setSectionPages(SectionPages pages)
{
    installSectionPages(std::move(pages));
}

void OstrelApp::openMainWindow()
{
    if (!m_window) {
        MainWindow::Commands commands;
        commands.signedIn = [] { return AuthClient::shared().isSignedIn(); };
        commands.blocksEditing = [] { return ClientPolicyCenter::shared().blocksEditing(); };
        commands.shellCommand = [](const QString &command) {
            const ShellCommand message = command == QLatin1String("invite") ? ShellCommand::of(ShellCommand::Kind::invites)
                                                                            : ShellCommand::showSection(command);
            NotificationCenter::defaultCenter().post(QString::fromLatin1(kShellCommandNotification), nullptr,
                                                     {{QStringLiteral("command"), QVariant::fromValue(message)}});
        };
        commands.toggleHelp = [] { NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.toggleHelp")); };
        commands.statusText = [this] { return statusText(); };
        if (installedSectionPages().exportAllNotes)
            commands.exportAllNotes = [this](bool markdown) { installedSectionPages().exportAllNotes(!markdown, m_window); };
        const auto showMeetings = [] {
            NotificationCenter::defaultCenter().post(
                QString::fromLatin1(kShellCommandNotification), nullptr,
                {{QStringLiteral("command"), QVariant::fromValue(ShellCommand::showSection(QStringLiteral("meetings")))}});
        };
        commands.openCapture = showMeetings;
        commands.feedbackOwner = [] { return actionFeedbackOwner(OpHub::currentAccountScope(), OpHub::shared().generation()); };
        m_window = new MainWindow(*m_state, *m_requests, *m_delegate, std::move(commands));
        connect(&AuthClient::shared(), &AuthClient::sessionGenerationChanged, m_window, &MainWindow::followFeedbackOwner);
        connect(&OpHub::shared(), &OpHub::generationChanged, m_window, &MainWindow::followFeedbackOwner);
        m_window->setShell(makeShell());
        installQuickOpen(*m_window, *m_window->shell(), [state = m_state.get()]() -> calendar::CalendarService * { return state->meetingStores().desktopCalendars(); });
        installCompletionViews(*m_completions, *m_window, *m_requests, showMeetings);
        installWorkspaceGate(*m_window, *m_state);
        ShellMenuCommands::Sender sender;
        sender.editingBlocked = [] { return ClientPolicyCenter::shared().blocksEditing(); };
        sender.policy = &ClientPolicyCenter::shared();
        sender.bringMainWindowForward = [] { WindowPolicy::bringMainWindowForward(); };
        ShellMenuCommands::install(*m_window->menuBar(), ShellMenuState::shared(), sender);
        // With the tray the program lives on without its window; without a tray nothing would be
        // left to reach it, so closing the window quits.
        connect(m_window, &MainWindow::closedByUser, this, [this] {
            if (!m_tray || !m_tray->available())
                m_delegate->requestQuit();
        });
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (!m_announcedShown) {
        m_announcedShown = true;
        Q_EMIT mainWindowShown();
    }
}

void OstrelApp::installQuickCapture()
{
    const auto revealNote = [](const QString &noteID) {
        WindowPolicy::bringMainWindowForward();
        NotificationCenter::defaultCenter().post(UrlRouter::kOpenRoute, nullptr,
                                                 {{QStringLiteral("url"), QStringLiteral("ostrel://note/") + noteID}});
    };
    m_shareIntake = std::make_unique<ShareIntake>(
        ShareIntake::Services::live(revealNote, [](const QString &title, const QString &body) { OpHub::postNotice(title, body); }));
    // Copies whose capture never ended because the program stopped first.
    if (const int swept = m_shareIntake->sweepInbox(QDateTime::currentDateTimeUtc().addSecs(-ShareIntake::kSweepAgeSeconds)))
        qCInfo(Log::app()) << "removed" << swept << "shared files left from an earlier run";
    CaptureModel::Services services = CaptureModel::Services::live();
    services.captureNote = [intake = m_shareIntake.get()](const QString &text, bool open) { return intake->captureNote(text, open); };
    QuickCapture::Hooks hooks;
    hooks.blocksEditing = [] { return ClientPolicyCenter::shared().blocksEditing(); };
    hooks.bringMainWindowForward = [] { WindowPolicy::bringMainWindowForward(); };
    m_quickCapture = std::make_unique<QuickCapture>(std::move(services), std::move(hooks));
    WindowPolicy::setQuickCapturePresenting([capture = m_quickCapture.get()] { return capture->isPresenting(); });
    m_quickCapture->registerHotKey();
}

void OstrelApp::installMenuBarExtra()
{
    MenuBarExtra::Actions actions;
    actions.input = [this] {
        MenuBarExtraInput in;
        in.phase = m_state->phase();
        in.captureWarning = m_state->captureWarning();
        in.autoStopArmed = m_state->autoStopArmed();
        in.isPaused = m_state->isPaused();
        in.microphoneDenied = capture::PermissionsService::shared().mic() == capture::PermissionsService::Access::denied;
        ClientPolicyCenter &policy = ClientPolicyCenter::shared();
        in.policyAllowsCapture = policy.allows(IncidentFeature::Capture);
        in.policyAllowsEditing = in.policyAllowsCapture && policy.allows(IncidentFeature::Editing);
        in.editingBlocked = policy.blocksEditing();
        in.updaterConfigured = updaterIsConfigured();
        in.captureBusy = m_state->isCaptureBusy();
        in.updateInstalling = SoftwareUpdater::shared().readiness().isInstalling();
        in.statusSymbol = m_state->menuBarStatus();
        if (m_desktopCalendars)
            fillMenuCalendarLines(in, *m_desktopCalendars);
        // The next meeting of the service's calendars, for when the desktop's have none.
        if (m_serviceNudger)
            if (const auto next = m_serviceNudger->nextUpcomingEvent())
                in.serviceNextEvent = next->title;
        return in;
    };
    actions.perform = [this](MenuBarExtraItem::Action action) {
        using A = MenuBarExtraItem::Action;
        switch (action) {
        case A::none:
            return;
        case A::quickCapture:
            if (m_quickCapture)
                m_quickCapture->toggle();
            return;
        case A::noteFromClipboard:
            if (m_shareIntake && !ClientPolicyCenter::shared().blocksEditing()) {
                const QString text = QGuiApplication::clipboard()->text();
                if (!text.isEmpty())
                    m_shareIntake->captureNote(text, false);
            }
            return;
        case A::fixMicrophone:
            m_requests->openSettingsPage(SettingsCategory::meetings);
            openMainWindow();
            return;
        case A::keepGoing: m_state->keepRecording(); return;
        case A::resume: m_state->resumeCapture(); return;
        case A::pause: m_state->pauseCapture(); return;
        case A::stop: m_state->stopCapture(false); return;
        case A::takeNotes: m_state->requestCaptureStart(std::nullopt, true, std::nullopt); return;
        case A::openLastNote:
            if (m_state->phase().kind == AppPhase::Case::done)
                QDesktopServices::openUrl(m_state->phase().noteURL);
            return;
        case A::retry:
            if (const auto job = m_state->currentJob())
                m_state->reprocessJob(job->id);
            return;
        case A::openOstrel: openMainWindow(); return;
        case A::checkForUpdates: SoftwareUpdater::shared().checkForUpdates(); return;
        case A::settings:
            m_requests->setShowSettings(true);
            openMainWindow();
            return;
        case A::quit: m_delegate->requestQuit(); return;
        }
    };
    actions.opened = [this] {
        capture::PermissionsService::shared().refreshMicrophoneStatus();
        // Opening the menu reads the service's upcoming meetings afresh (at most every 30 seconds).
        if (m_serviceNudger) {
            if (m_menuRead)
                m_menuRead->cancel();
            m_menuRead = std::make_unique<CancellationSource>();
            [](QCoro::Task<> read) -> QCoro::Task<> { co_await std::move(read); }(m_serviceNudger->refresh(true, m_menuRead->token()));
        }
    };
    actions.closed = [this] {
        if (m_menuRead)
            m_menuRead->cancel();
        m_menuRead.reset();
    };
    m_tray = new MenuBarExtra(std::move(actions), this);
    connect(m_state.get(), &AppState::stateChanged, m_tray, [this] { m_tray->refresh(); });
    connect(&capture::PermissionsService::shared(), &capture::PermissionsService::changed, m_tray, [this] { m_tray->refresh(); });
    if (m_desktopCalendars)
        followDesktopCalendarInMenu(*m_tray, *m_desktopCalendars);
}

WindowContent *OstrelApp::makeShell()
{
    WindowContent::Options options;
    fillShellEnvironment(options.environment);
    // The settings and calendar pages are the program's own; the others come from the installed set.
    // The meetings page works on the window's meetings section, made with the window below.
    auto meetingsWindow = std::make_shared<QPointer<WindowContent>>();
    options.makePage = [this, meetingsWindow](AppSection section) -> QWidget * {
        if (section == AppSection::meetings && *meetingsWindow)
            return makeMeetingsPage(
                (*meetingsWindow)->meetings(), m_state.get(), m_requests.get(),
                [window = *meetingsWindow] { return window && window->state().calendarAppEnabled(); }, m_completions.get());
        if (section == AppSection::settings)
            return SettingsSectionInstall::makeSectionPage(m_state.get(), m_requests.get(),
                                                           *meetingsWindow ? &(*meetingsWindow)->state() : nullptr);
        if (section == AppSection::calendar)
        {
            // The page's links land in the window's meetings, tasks and notes sections.
            CalendarSectionLinks links;
            links.openMeeting = [meetingsWindow](const QString &id) {
                if (*meetingsWindow)
                    (*meetingsWindow)->meetings().openMeetingFromCalendar(id);
            };
            links.openScheduledMeeting = [meetingsWindow](const UpcomingEvent &event) {
                if (*meetingsWindow)
                    (*meetingsWindow)->meetings().openScheduledMeetingFromCalendar(event);
            };
            links.openTaskTag = [meetingsWindow](const QString &tag, std::optional<QString> taskID) {
                if (*meetingsWindow)
                    (*meetingsWindow)->meetings().openTaskTagFromCalendar(tag, std::move(taskID));
            };
            links.openNote = [meetingsWindow](const QString &id) {
                if (*meetingsWindow)
                    (*meetingsWindow)->meetings().openNoteFromCalendar(id);
            };
            return makeCalendarSectionPage(m_state.get(), m_requests.get(), m_desktopCalendars.get(), std::move(links));
        }
        if (section == AppSection::archive)
            return makeArchiveSectionPage(
                [meetingsWindow](QString id) {
                    if (*meetingsWindow)
                        (*meetingsWindow)->meetings().openMeetingFromArchive(id);
                },
                [meetingsWindow](QString id, bool deleted) {
                    if (*meetingsWindow)
                        (*meetingsWindow)->meetings().openNoteFromArchive(
                            id, NoteScope{deleted ? NoteScope::Kind::deleted : NoteScope::Kind::archived, {}});
                },
                *meetingsWindow ? &(*meetingsWindow)->state() : nullptr);
        const auto &make = installedSectionPages().make;
        // The notes page follows the window's sidebar state of its section.
        QWidget *page = make ? make(section, *meetingsWindow ? &(*meetingsWindow)->state() : nullptr) : nullptr;
        // The tasks page's week opens an event's details as the Calendar page does: notes
        // taken through the capture, the meeting opened in the meetings section.
        if (auto *tasks = qobject_cast<TasksPage *>(page); tasks && tasks->calendarPane())
            tasks->calendarPane()->setEventMeetingActions(
                calendarEventMeetingActions(m_state.get(), [meetingsWindow](const UpcomingEvent &event) {
                    if (*meetingsWindow)
                        (*meetingsWindow)->meetings().openScheduledMeetingFromCalendar(event);
                }));
        return page;
    };
    fillShellServices(options);
    options.makeOnboarding = [this](const QString &owner) { return makeOnboarding(owner); };
    auto *shell = new WindowContent(std::move(options));
    *meetingsWindow = shell;
    // The window showed the meetings section while it was being made, before the page's maker
    // could reach the window's section: that page is made now.
    shell->remakeFallbackPage(AppSection::meetings);
    connect(&OnboardingStore::shared(), &OnboardingStore::revisionChanged, shell, &WindowContent::refreshGate);
    // A reset link opened at any time brings the reset pages up, signed in or not.
    connect(&PasswordResetFlow::shared(), &PasswordResetFlow::changed, shell, &WindowContent::refreshGate);
    connectMeetingsSection(shell->meetings(), *shell, *m_state, *m_requests, MeetingsSectionSources::program(m_state.get(), m_requests.get()));
    if (SignOutCoordinator *coordinator = SharedSignOut::shared()) {
        new SignOutFlowOverlay(*coordinator, shell, [] {
            const std::optional<QString> account = AuthClient::shared().accountUserID();
            return account ? LocalMeetingPreparationStore::standard(std::nullopt, AppIdentity::serverURLString()).countWithText(*account) : 0;
        });
        // While a sign-out runs only its card takes input: nothing may start against the account
        // being signed out.
        connect(coordinator, &SignOutCoordinator::phaseChanged, shell, [shell] { shell->signOutPhaseChanged(SharedSignOut::running()); });
    }
    installUpdateItem(*shell);
    followAccount(shell);
    followCalendarRollout(shell);
    serveWindowRequests(shell);
    return shell;
}

void OstrelApp::fillShellEnvironment(WindowState::Environment &env)
{
    env.signedIn = [] { return AuthClient::shared().isSignedIn(); };
    env.accountID = [] { return AuthClient::shared().accountUserID(); };
    env.signOutRunning = [] { return SharedSignOut::running(); };
    env.toggleQuickCapture = [this] {
        if (m_quickCapture)
            m_quickCapture->toggle();
    };
    env.passwordResetActive = [] { return PasswordResetFlow::shared().step().has_value(); };
    env.sectionViewed = [](AppSection section) {
        ProductTelemetry::track(ProductEvent::sectionViewed, {{QStringLiteral("section"), ostrel::AppSections::rawValue(section)}});
    };
    env.setSettingsCategory = [this](const QString &raw) {
        static const std::pair<const char *, SettingsCategory> names[] = {
            {"general", SettingsCategory::general},       {"appearance", SettingsCategory::appearance},
            {"profile", SettingsCategory::profile},       {"accounts", SettingsCategory::accounts},
            {"meetings", SettingsCategory::meetings},     {"vocabulary", SettingsCategory::vocabulary},
            {"calendars", SettingsCategory::calendars},   {"notes", SettingsCategory::notes},
            {"imports", SettingsCategory::imports}};
        for (const auto &[name, category] : names)
            if (raw == QLatin1String(name))
                m_requests->setSettingsCategory(category);
    };
    env.requestImportHistory = [](const QString &id) { ImportViewModel::shared().history().setRequestedBatchID(id); };
    env.defaults = &UserDefaults::standard();
    env.openSettings = [this](SettingsDestination destination) { m_requests->openSettings(destination); };
}

void OstrelApp::fillShellServices(WindowContent::Options &options)
{
    options.railAccount.avatar = ProfileAvatarModel::live(&ProfileAvatarWidget::decodeThumbnail);
    options.railRemote.fetch = [](std::function<void(bool, std::optional<QStringList>)> done) {
        [](std::function<void(bool, std::optional<QStringList>)> reply) -> QCoro::Task<> {
            if (!AuthClient::shared().isSignedIn()) {
                reply(false, std::nullopt);
                co_return;
            }
            try {
                auto order = co_await ServerClient().fetchAppOrder();
                reply(true, std::move(order));
            } catch (const std::exception &) {
                reply(false, std::nullopt);
            }
        }(std::move(done));
    };
    options.railRemote.save = [](const QStringList &order) {
        // The order stays in the user defaults either way; a failed save is sent with the next drag.
        [](QStringList ids) -> QCoro::Task<> {
            if (!AuthClient::shared().isSignedIn())
                co_return;
            try {
                co_await ServerClient().saveAppOrder(std::move(ids));
            } catch (const std::exception &) {
                // Kept in the user defaults; sent again with the next drag.
            }
        }(order);
    };
    options.contactSupport = [this] {
        presentContactSupport(m_window, std::nullopt);
    };
    options.signOut = [] {
        if (SignOutCoordinator *coordinator = SharedSignOut::shared())
            coordinator->request(SignOutCoordinator::Kind::SignOut);
    };
    options.syncStatus = [weak = QPointer<AppState>(m_state.get())](NotificationCenter &center) {
        SyncStatusRailItem::Sources sources = SyncStatusRailItem::Sources::program(center);
        // The calendars' status comes from the upcoming meetings' reads.
        sources.calendarDetail = [weak]() -> std::optional<calendar::CalendarSyncStatus> {
            UpcomingMeetingStore *store = weak ? weak->meetingStores().upcomingMeetings() : nullptr;
            if (!store)
                return std::nullopt;
            return upcomingCalendarStatus(store->status(), !store->sources().empty() || !store->connections().empty());
        };
        sources.calendar = [detail = sources.calendarDetail]() -> std::optional<CalendarSyncStatus> {
            const auto status = detail();
            return status ? std::optional<CalendarSyncStatus>(railCalendarStatus(*status)) : std::nullopt;
        };
        sources.calendarLoading = [weak] { return weak && weak->meetingStores().upcomingMeetings() && weak->meetingStores().upcomingMeetings()->isLoading(); };
        sources.observe = [weak, inner = sources.observe](QObject *context, std::function<void()> changed) {
            if (inner)
                inner(context, changed);
            if (UpcomingMeetingStore *store = weak ? weak->meetingStores().upcomingMeetings() : nullptr)
                QObject::connect(store, &UpcomingMeetingStore::changed, context, changed);
        };
        // "Try again" also reads the upcoming meetings again.
        sources.reloadCalendars = [weak] {
            if (UpcomingMeetingStore *store = weak ? weak->meetingStores().upcomingMeetings() : nullptr)
                store->load();
        };
        return sources;
    };
    options.invites = &InvitesModel::Services::program;
    options.makeSignInScreen = [] {
        OnboardingAuthentication::Options screen;
        screen.notice = AuthClient::shared().sessionNotice();
        return new OnboardingLayout(0, new OnboardingAuthentication(AuthClient::shared(), PasswordResetFlow::shared(), OnboardingStore::shared(),
                                                                    std::move(screen)));
    };
    // A first-run setup shows while the signed-in account's saved step is 5 or less.
    options.onboardingOwner = []() -> std::optional<QString> {
        OnboardingStore &store = OnboardingStore::shared();
        const auto step = store.storedStep();
        if (!step || *step > 5)
            return std::nullopt;
        return store.currentAccount();
    };
}

QWidget *OstrelApp::makeOnboarding(const QString &owner)
{
    auto *holder = new QWidget;
    const int step = int(std::clamp<std::int64_t>(OnboardingStore::shared().storedStep().value_or(1), 1, 5));
    auto *flow = new OnboardingFlow(OnboardingStore::shared(), owner, step, false, [] {}, holder);
    OnboardingFlowView::Steps steps;
    steps.accountDisplayName = [] { return AuthClient::shared().accountDisplayName().value_or(QString()); };
    steps.accountEmail = [] { return AuthClient::shared().accountEmail().value_or(QString()); };
    steps.permissions = []() -> QWidget * { return new OnboardingPermissions(); };
    steps.importPage = [](OnboardingFlow &flow) -> QWidget * {
        ImportViewModel &model = ImportViewModel::shared();
        model.restoreSnapshot();
        model.run().finishImportIfComplete();
        return OnboardingStepPages::importStep(flow, model);
    };
    steps.calendarAccounts = [this] { return OnboardingStepPages::calendarStep(m_desktopCalendars.get()); };
    auto *frame = new OnboardingLayout(flow->step(), nullptr, holder);
    auto *view = new OnboardingFlowView(*flow, std::move(steps), frame);
    frame->setContent(view);
    QObject::connect(flow, &OnboardingFlow::changed, frame, [frame, flow] { frame->setStep(flow->step()); });
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    return holder;
}

void OstrelApp::installUpdateItem(WindowContent &window)
{
    // The update item stands above the rail's invite item; it is absent while nothing is to be had.
    SoftwareUpdater &updater = SoftwareUpdater::shared();
    auto *update = new UpdateRailItem(
        updater.readiness(), [this] { return m_state->isCaptureBusy(); },
        [this, &updater] {
            UpdateReadiness &readiness = updater.readiness();
            if (m_state->isCaptureBusy() || readiness.isInstalling() || !readiness.installation())
                return;
            readiness.setInstalling(true);
            readiness.installation()();
        },
        [this, &updater] {
            if (m_state->isCaptureBusy() || updater.readiness().isInstalling())
                return;
            updater.start();
            if (updater.started())
                updater.checkForUpdates();
        });
    window.rail().addStatusItem(update);
    connect(m_state.get(), &AppState::stateChanged, update, [update] { update->refresh(); });
}

void OstrelApp::followAccount(WindowContent *shell)
{
    const auto account = [shell] {
        AuthClient &auth = AuthClient::shared();
        shell->rail().setAccount(auth.accountDisplayName().value_or(QString()), auth.accountEmail().value_or(QString()));
    };
    account();
    connect(&AuthClient::shared(), &AuthClient::sessionGenerationChanged, &shell->rail(), &AppRail::sessionChanged);
    NotificationCenter::defaultCenter().addObserver(AuthClient::kAuthChanged, [shell = QPointer<WindowContent>(shell), account](const Notification &) {
        if (shell)
            account();
    });
    NotificationCenter::defaultCenter().addObserver(AuthClient::kAccountNamesChanged,
                                                    [shell = QPointer<WindowContent>(shell), account](const Notification &) {
                                                        if (shell)
                                                            account();
                                                    });
}

void OstrelApp::followCalendarRollout(WindowContent *shell)
{
    // Whether the account has the calendar: asked at once, at every account change, when the
    // program becomes active, and every minute while the user is at it. An answer for an
    // account that has changed meanwhile is dropped.
    const auto checkRollout = [shell = QPointer<WindowContent>(shell)] {
        if (!shell)
            return;
        [](QPointer<WindowContent> view, int epoch) -> QCoro::Task<> {
            bool enabled = false;
            try {
                enabled = AuthClient::shared().isSignedIn() && co_await CalendarRollout::shared().isEnabled();
            } catch (const std::exception &) {
                enabled = false;
            }
            if (view && view->state().authEpoch() == epoch)
                view->state().applyCalendarRollout(enabled);
        }(shell, shell->state().authEpoch());
    };
    auto *rolloutTimer = new QTimer(shell);
    rolloutTimer->setInterval(60000);
    connect(rolloutTimer, &QTimer::timeout, shell, [checkRollout] {
        if (ForegroundReadActivity::shared().allowsRefresh())
            checkRollout();
    });
    rolloutTimer->start();
    connect(qApp, &QGuiApplication::applicationStateChanged, shell, [checkRollout](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            checkRollout();
    });
    NotificationCenter::defaultCenter().addObserver(AuthClient::kAuthChanged, [checkRollout](const Notification &) { checkRollout(); });
    QTimer::singleShot(0, shell, checkRollout);
}

void OstrelApp::serveWindowRequests(WindowContent *shell)
{
    // A task the program asks to show; one raised before the window existed is served once it does.
    const auto serveReveal = [this, shell = QPointer<WindowContent>(shell)] {
        const std::optional<AppState::TaskReveal> reveal = m_requests->revealTask();
        if (!shell || !reveal)
            return;
        shell->state().revealTask(reveal->taskID, reveal->listID);
        m_requests->setRevealTask(std::nullopt);
    };
    QTimer::singleShot(0, shell, serveReveal);
    // A settings request of the program turns into the settings section.
    // One-shot requests: served, then cleared, so the next request is a new change.
    connect(m_requests.get(), &WindowRequests::revealTaskChanged, shell, serveReveal);
    connect(m_requests.get(), &WindowRequests::showSettingsChanged, shell, [this, shell] {
        if (!m_requests->showSettings())
            return;
        shell->state().switchSection(AppSection::settings);
        m_requests->setShowSettings(false);
    });
    connect(m_requests.get(), &WindowRequests::calendarFollowUpRequestChanged, shell, [this, shell] {
        if (m_requests->calendarFollowUpRequest())
            shell->state().switchSection(AppSection::calendar);
    });
    connect(m_requests.get(), &WindowRequests::showTasksChanged, shell, [this, shell] {
        if (!m_requests->showTasks())
            return;
        shell->state().switchSection(AppSection::tasks);
        m_requests->setShowTasks(false);
    });
}

QString OstrelApp::statusText() const
{
    WindowStatusInput in;
    in.connection = BackendConnectionMonitor::shared().state();
    in.sessionOfAnotherServer = AuthClient::shared().sessionOfAnotherServer();
    in.keychain = Keychain::state();
    in.recordingSupported = !m_state || m_state->recordingSupported();
    return windowStatusLine(in);
}

std::optional<QString> OstrelApp::handleArguments(const QStringList &arguments)
{
    int routed = 0;
    int skipped = 0;
    std::optional<QString> refusal;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        const QUrl url(argument, QUrl::TolerantMode);
        if (!url.isValid() || url.scheme().isEmpty())
            continue;
        // Any program of the user's can send a launch: its links are bounded as captures are.
        if (routed >= kMaxLinksPerLaunch) {
            ++skipped;
            continue;
        }
        ++routed;
        const UrlRouter::Outcome outcome = routeIncomingURL(argument);
        if (outcome == UrlRouter::Outcome::captureDropped)
            refusal = Strings::App::tooManySharesAreWaiting();
        else if (outcome == UrlRouter::Outcome::captureDeclined && !refusal)
            refusal = Strings::App::ostrelCanTSaveThisShare();
    }
    if (skipped > 0) {
        qCWarning(Log::app()) << "Ignored" << skipped << "links of one launch past the first" << kMaxLinksPerLaunch;
        refusal = Strings::App::ostrelTakesUpTo16Links(skipped);
    }
    if (routed == 0)
        WindowPolicy::handleActivation();
    return refusal;
}

UrlRouter::Outcome OstrelApp::routeIncomingURL(const QString &address)
{
    if (!m_router)
        return UrlRouter::Outcome::unknownHost;
    const auto outcome = m_router->route(address);
    const QUrl url(address, QUrl::TolerantMode);
    if (qEnvironmentVariableIsSet("OSTREL_REPORT_STARTUP")) {
        const QByteArray line = "ostrel: routed " + UrlRouter::loggable(url).toUtf8() + ' ' + UrlRouter::outcomeName(outcome) + '\n';
        fputs(line.constData(), stdout);
        fflush(stdout);
    }
    return outcome;
}

} // namespace ostrel::app

#include "moc_OstrelApp.cpp"
