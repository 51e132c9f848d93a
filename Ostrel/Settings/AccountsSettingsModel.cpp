/*
 * Keeps the state behind the calendar accounts page and runs its network work as detached
 * coroutines. User actions set a busy marker, emit a change and start a coroutine, which sends its
 * request through the injected services and then usually calls reload to read connections and
 * sources back. Because the page can hide or the account change during an await, coroutines
 * recheck a QPointer, the generation id and, for syncs, a shared cancel flag before they write
 * state. Each reload ends by comparing poll keys, which starts or replaces the loops that watch
 * discovery, pending syncs and an unreachable service. The last part derives what the page shows
 * from the stored lists and holds the pending questions and the event-access selection.
 */
#include "Ostrel/Settings/AccountsSettingsModel.h"

#include "Ostrel/Design/SmallViews.h"

#include "OstrelKit/Strings/Strings.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Base/ContinuousSleep.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Calendar/CalendarSourceStatus.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Models/ConnectionOut.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/ProductTelemetry.h"
#include "Platform/WebAuth/OAuthSession.h"


namespace ostrel::settings {

namespace {

const QString kCalendarsChanged = QStringLiteral("ostrel.calendarsChanged");

void postCalendarsChanged()
{
    NotificationCenter::defaultCenter().post(kCalendarsChanged);
}

// Runs a task that nobody waits for. The wrapper takes the task as a parameter, so it lives in the
// wrapper's coroutine frame until it finishes; a capture would not do, since the lambda object is
// gone at the end of this statement.
void detach(QCoro::Task<void> task)
{
    [](QCoro::Task<void> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task));
}

// Tells a consent the user closed from a real failure, so that performConnect shows no message for
// it. The pointer must not be null: rethrowing an empty exception_ptr is undefined behaviour.
bool isCancelledConsent(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OAuthSession::Failure &failure) {
        return failure.kind() == OAuthSession::Failure::Kind::cancelled;
    } catch (...) {
        return false;
    }
}

// Used by reload: a 404 from the connections or sources call is taken as a hint that the feature
// flags it worked with are out of date. As above, the pointer must hold an exception.
bool isHttp404(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &e) {
        return e.kind() == ServerError::Kind::http && e.status() == 404;
    } catch (...) {
        return false;
    }
}

// Maps the name used by the connect calls to the one stored on connections and sources: "google"
// stays as it is, and everything else, "microsoft" included, becomes "msgraph".
QString serviceProvider(const QString &provider)
{
    return provider == QLatin1String("google") ? QStringLiteral("google") : QStringLiteral("msgraph");
}

} // namespace

// Binds the service hooks to the real client and the shared auth state. The lambdas hold the
// client by reference, so it must outlive the returned Services and every model built from them.
AccountsSettingsModel::Services AccountsSettingsModel::appServices(ServerClient &client)
{
    Services s;
    s.featureFlags = [](bool force) { return AuthClient::shared().loadFeatureFlags(force); };
    s.providers = [] { return AuthClient::shared().oauthProviders(); };
    s.rollout = [] { return ProductTelemetry::calendarRolloutEnabled(); };
    s.connections = [&client] { return client.listConnections(); };
    s.sources = [&client] { return client.listCalendarSources(); };
    s.startConnection = [&client](QString provider, QStringList capabilities, std::optional<std::int64_t> id) {
        return client.beginConnect(std::move(provider), std::move(capabilities), id, false);
    };
    // One session is shared by the run and cancel hooks, so cancelling reaches the consent that is
    // running; the shared_ptr keeps it alive as long as either hook exists.
    auto consent = std::make_shared<OAuthSession>();
    s.runConsent = [consent](QUrl url, QString state) { return consent->run(std::move(url), std::move(state)); };
    s.cancelConsent = [consent] { consent->cancel(); };
    s.removeEventAccess = [&client](std::int64_t id) { return client.disableEventAccess(id); };
    s.deleteConnection = [&client](std::int64_t id) { return client.disconnect(id); };
    s.refreshConnection = [&client](std::int64_t id) { return client.refreshConnectionCalendars(id); };
    s.syncSource = [&client](std::int64_t id) { return client.syncCalendarSource(id); };
    s.setSourceEnabled = [&client](std::int64_t id, bool enabled) { return client.setCalendarSourceEnabled(id, enabled); };
    s.deleteSource = [&client](std::int64_t id) { return client.deleteCalendarSource(id); };
    s.addSource = [&client](QString name, QString url) { return client.addCalendarSource(std::move(name), std::move(url)); };
    s.signedIn = [] { return AuthClient::shared().isSignedIn(); };
    s.scope = [] { return WorkSessionScope::current(); };
    // The form's pauses count on the continuous clock, through a suspend.
    s.sleep = [](std::chrono::milliseconds duration) -> QCoro::Task<void> { co_await sleepContinuously(duration); };
    s.allowsRefresh = [] { return ForegroundReadActivity::shared().allowsRefresh(); };
    s.defaults = &UserDefaults::standard();
    s.serverURL = [] { return AppIdentity::serverURLString(); };
    s.accountUserID = [] { return AuthClient::shared().accountUserID(); };
    return s;
}

AccountsSettingsModel::AccountsSettingsModel(Services services, bool showsPreferences, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_showsPreferences(showsPreferences),
      m_gate(std::make_unique<calendar::CalendarSettingsReadGate>())
{
    m_features = FeatureFlags::defaults;
}

// Flips the cancel flags and closes a running consent. Coroutines still suspended are not
// destroyed here; when they resume they find their QPointer null and return without touching
// members.
AccountsSettingsModel::~AccountsSettingsModel()
{
    cancelAccountWork();
}

// Event management takes the place of plain writing rather than adding to it. With writeback on, a
// normal connect asks for calendar_read and calendar_write; with manageEvents it asks for
// calendar_read and calendar_manage_events, whatever writeback says.
QStringList AccountsSettingsModel::capabilities(bool manageEvents, bool writeback)
{
    QStringList caps{QStringLiteral("calendar_read")};
    if (writeback && !manageEvents)
        caps << QStringLiteral("calendar_write");
    if (manageEvents)
        caps << QStringLiteral("calendar_manage_events");
    return caps;
}

QString AccountsSettingsModel::sourceStatusText(const CalendarSourceOut &source) const
{
    return calendar::calendarSourceStatusText(source, m_syncing.contains(source.id), m_services.now());
}

// Calendars whose first or next sync is still outstanding. Subscribed links ("ics") count even
// when the provider calendar feature is off; the other kinds need the feature. Switched-off and
// unavailable calendars are left out, so they do not keep a poll alive.
std::vector<CalendarSourceOut> AccountsSettingsModel::pendingSyncSources() const
{
    std::vector<CalendarSourceOut> pending;
    for (const CalendarSourceOut &s : m_sources)
        if ((s.kind.rawValue() == QLatin1String("ics") || m_features.providerCalendar) && s.enabled && s.isAvailable()
            && s.syncState.rawValue() == QLatin1String("pending"))
            pending.push_back(s);
    return pending;
}

// Decides which connections are worth polling for. One that needs new consent is excluded because
// only the user can move it on, while a failed discovery stays in, as a later attempt may succeed.
bool AccountsSettingsModel::needsDiscoveryAttention(const ConnectionOut &connection) const
{
    return !connection.needsReconsent() && (connection.isDiscovering() || connection.discoveryFailed());
}

// Compares a freshly read connection with the stored one of the same id, so it must run before
// m_connections is replaced. A connection not seen before counts as advanced once it has a
// discovery date; a state other than "ok" does not count.
bool AccountsSettingsModel::discoveryAdvanced(const ConnectionOut &fresh) const
{
    if (!fresh.discoveryState || fresh.discoveryState->rawValue() != QLatin1String("ok"))
        return false;
    for (const ConnectionOut &old : m_connections)
        if (old.id == fresh.id)
            return old.lastDiscoveredAt != fresh.lastDiscoveredAt;
    return fresh.lastDiscoveredAt.has_value();
}

// Reads flags, providers, rollout, connections and sources in turn, then applies them in one step,
// so the page does not show a half-read mixture. Results are dropped if the generation changed, a
// later reload began or the user signed out. Pass true from background loops, to respect the
// gate's pause, and false for work the user started. It returns without reading when the gate
// gives no token.
QCoro::Task<void> AccountsSettingsModel::reload(bool respectingPause)
{
    const std::optional<QUuid> token = m_gate->begin(respectingPause);
    if (!token)
        co_return;
    // The reload that began last wins. If A begins, then B, and A ends after B, A's token no
    // longer matches and its older answer is not written over B's.
    m_latestReload = *token;
    const QUuid generation = m_generation;
    // Kept for comparison with m_gate at the end. disappear and resetForAccountChange replace the
    // gate, which destroys this one, so the pointer must not be followed before that comparison.
    calendar::CalendarSettingsReadGate *gate = m_gate.get();
    QPointer<AccountsSettingsModel> self(this);

    // These three report no errors to the reload: offline the provider lookup throws, and a
    // failure here must neither leave the read gate held nor the form blank, so a failed one keeps
    // what was last applied.
    FeatureFlags flags = m_features;
    try {
        // Background polls accept the flags as the auth client has them; a reload that ignores the
        // pause forces a new read.
        flags = co_await m_services.featureFlags(!respectingPause);
    } catch (...) {
        qCInfo(Log::calendar()) << "calendar accounts: feature flags not read";
    }
    if (!self)
        co_return;
    std::optional<std::pair<bool, bool>> offered;
    try {
        offered = co_await m_services.providers();
    } catch (...) {
        qCInfo(Log::calendar()) << "calendar accounts: sign-in providers not read";
    }
    if (!self)
        co_return;
    std::optional<bool> rollout;
    try {
        rollout = co_await m_services.rollout();
    } catch (...) {
        qCInfo(Log::calendar()) << "calendar accounts: rollout not read";
    }
    if (!self)
        co_return;
    // Failures are collected rather than ending the reload, so sources are still read when
    // connections fail, and the gate gets the whole list at the end. The message shown is the last
    // failure's, but one connectivity failure is enough to set unreachable.
    std::vector<std::exception_ptr> failures;
    std::optional<QString> message;
    bool unreachable = false;
    std::optional<std::vector<ConnectionOut>> fetchedConnections;
    if (flags.oauth) {
        try {
            fetchedConnections = co_await m_services.connections();
        } catch (...) {
            failures.push_back(std::current_exception());
            message = FriendlyError::message(failures.back());
            unreachable = FriendlyError::isConnectivityFailure(failures.back());
        }
        if (!self)
            co_return;
    }
    std::optional<std::vector<CalendarSourceOut>> fetchedSources;
    try {
        fetchedSources = co_await m_services.sources();
    } catch (...) {
        failures.push_back(std::current_exception());
        message = FriendlyError::message(failures.back());
        unreachable = unreachable || FriendlyError::isConnectivityFailure(failures.back());
    }
    if (!self)
        co_return;
    // After a 404 the flags are read once more, by force; the break keeps that to one extra
    // request even if both calls failed this way. If the new flags have oauth off, the stored
    // connections are cleared below instead of being kept as if the read had merely failed.
    for (const std::exception_ptr &failure : failures)
        if (isHttp404(failure)) {
            try {
                flags = co_await m_services.featureFlags(true);
            } catch (...) {
                qCInfo(Log::calendar()) << "calendar accounts: feature flags not read again";
            }
            if (!self)
                co_return;
            break;
        }

    if (current(generation) && m_latestReload == *token && m_services.signedIn()) {
        if (rollout)
            m_calendarAppEnabled = *rollout;
        m_features = flags;
        if (offered)
            m_providers = *offered;
        // Worked out before the assignment below, since discoveryAdvanced needs the old list. The
        // notification itself waits until the new state is in place.
        bool advanced = false;
        if (fetchedConnections)
            for (const ConnectionOut &c : *fetchedConnections)
                advanced = advanced || discoveryAdvanced(c);
        // Lists are replaced only by ones that were really read. After a failed call the earlier
        // rows stay, and m_offline lets accountView say that saved calendars are shown.
        m_offline = unreachable;
        if (fetchedConnections)
            m_connections = std::move(*fetchedConnections);
        else if (!flags.oauth)
            m_connections.clear();
        if (fetchedSources) {
            m_sources = std::move(*fetchedSources);
            for (const CalendarSourceOut &s : m_sources)
                if (!s.enabled) {
                    // A calendar that is now switched off has nothing to wait for. Its spinner
                    // goes at once, and the flag tells the waiting coroutine to end when it next
                    // wakes; erasing the entry alone would not stop it, because the coroutine
                    // holds its own reference to the flag.
                    m_syncing.remove(s.id);
                    if (auto found = m_syncTasks.find(s.id); found != m_syncTasks.end()) {
                        *found->second = true;
                        m_syncTasks.erase(found);
                    }
                }
        }
        // Assigned even when empty, so a reload without failures clears the previous load error.
        // Errors of user actions live in m_errorMessage, which reload leaves alone.
        m_loadError = message;
        m_loading = false;
        // The request names a connection by id, so it is looked at only when the connection list
        // has just been read.
        if (m_showsPreferences && fetchedConnections)
            openRequestedEventAccess();
        emitChanged();
        if (advanced)
            postCalendarsChanged();
    }
    // The gate may have been replaced meanwhile; a replaced gate's finish changes nothing shown.
    if (gate == m_gate.get()) {
        // Reloads whose results were dropped get here too and must still finish their token. The
        // change is emitted again only if finishing set or lifted the pause.
        const bool wasPaused = gate->paused();
        gate->finish(*token, failures);
        if (wasPaused != gate->paused())
            emitChanged();
    }
    // After the gate's finish: a pause it lifted or set is part of the loops' keys.
    startPolls();
}

// The reload for the user's own actions: it does not respect the gate's pause and forces the
// flags.
void AccountsSettingsModel::startReload()
{
    detach(reload(false));
}

// m_shown is set first because startPolls, called at the end of the reload, does nothing while the
// page counts as hidden.
void AccountsSettingsModel::appear()
{
    m_shown = true;
    startReload();
}

// Describes what each loop depends on as a list of strings; a changed list means a loop should
// start afresh. With calendars 4 and 9 pending and no pause, pendingSync is {"4", "9", "false"}.
// Once 9 is done it is {"4", "false"}, so a new run begins with a new deadline.
AccountsSettingsModel::PollKeys AccountsSettingsModel::pollKeys() const
{
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    PollKeys keys;
    for (const ConnectionOut &c : m_connections)
        if (needsDiscoveryAttention(c))
            keys.discovery << QString::number(c.id) + QLatin1Char(':') + (c.discoveryState ? c.discoveryState->rawValue() : QString());
    keys.discovery << flag(m_gate->paused()) << flag(m_features.oauth) << flag(m_features.providerCalendar);
    for (const CalendarSourceOut &s : pendingSyncSources())
        keys.pendingSync << QString::number(s.id);
    keys.pendingSync << flag(m_gate->paused());
    keys.offline = {flag(m_offline), flag(m_gate->paused())};
    return keys;
}

void AccountsSettingsModel::startPolls()
{
    // Polling belongs to the form while it is shown.
    if (!m_shown)
        return;
    // Returns a run id only when the key changed. Storing the new id also retires the old loop,
    // which compares its own id after each wait. An unchanged key starts nothing, so a loop that
    // reached its deadline stays ended until the state it watches changes.
    const auto follow = [](PollRun &poll, QStringList key) -> std::optional<QUuid> {
        if (poll.key == key)
            return std::nullopt;
        poll.key = std::move(key);
        poll.run = QUuid::createUuid();
        return poll.run;
    };
    PollKeys keys = pollKeys();
    if (const auto run = follow(m_discoveryPoll, std::move(keys.discovery)))
        detach(pollDiscovery(m_generation, *run));
    if (const auto run = follow(m_syncPoll, std::move(keys.pendingSync)))
        detach(pollPendingSync(m_generation, *run));
    if (const auto run = follow(m_offlinePoll, std::move(keys.offline)))
        detach(pollWhileOffline(m_generation, *run));
}

// New run ids end the loops at their next check. The empty key differs from every real one, so the
// next startPolls begins again even if the state is the same as before.
void AccountsSettingsModel::stopPolls()
{
    for (PollRun *poll : {&m_discoveryPoll, &m_syncPoll, &m_offlinePoll})
        *poll = PollRun{std::nullopt, QUuid::createUuid()};
}

// Reloads while some connection is being discovered or has failed discovery, for up to five
// minutes. The reload it awaits may itself call startPolls and replace this run, which is why
// running is asked again after each await.
QCoro::Task<void> AccountsSettingsModel::pollDiscovery(QUuid generation, QUuid run)
{
    const auto attention = [this] {
        return !m_gate->paused() && m_features.oauth && m_features.providerCalendar
               && std::any_of(m_connections.begin(), m_connections.end(), [this](const ConnectionOut &c) { return needsDiscoveryAttention(c); });
    };
    if (!attention())
        co_return;
    QPointer<AccountsSettingsModel> self(this);
    // The order of the tests matters: self comes first, because the other two read members of a
    // model that may be gone by then.
    const auto running = [&] { return self && current(generation) && m_discoveryPoll.run == run; };
    const Date deadline = m_services.now().addingSeconds(300);
    while (running() && m_services.now() < deadline) {
        // Chosen anew in each round: the short interval while something is being discovered, 30
        // seconds when only failed connections remain. In the second case the 300 seconds allow
        // ten reloads at most.
        const bool discovering = std::any_of(m_connections.begin(), m_connections.end(), [](const ConnectionOut &c) { return c.isDiscovering(); });
        co_await m_services.sleep(discovering ? kPollInterval : std::chrono::milliseconds(30000));
        if (!running())
            co_return;
        co_await reload(true);
        if (!running() || !attention())
            co_return;
    }
}

// The same pattern as pollDiscovery, for calendars whose sync is pending. It ends at the deadline,
// on a pause, when nothing is pending, or when a changed set of pending ids gives the loop a new
// run.
QCoro::Task<void> AccountsSettingsModel::pollPendingSync(QUuid generation, QUuid run)
{
    if (m_gate->paused() || pendingSyncSources().empty())
        co_return;
    QPointer<AccountsSettingsModel> self(this);
    const auto running = [&] { return self && current(generation) && m_syncPoll.run == run; };
    const Date deadline = m_services.now().addingSeconds(300);
    while (running() && m_services.now() < deadline) {
        co_await m_services.sleep(kPollInterval);
        if (!running())
            co_return;
        co_await reload(true);
        if (!running() || m_gate->paused() || pendingSyncSources().empty())
            co_return;
    }
}

// No deadline: while the form is shown and offline it tries again every 15 seconds, asking the
// service only while the program is in front.
QCoro::Task<void> AccountsSettingsModel::pollWhileOffline(QUuid generation, QUuid run)
{
    if (!m_offline || m_gate->paused())
        co_return;
    QPointer<AccountsSettingsModel> self(this);
    const auto running = [&] { return self && current(generation) && m_offlinePoll.run == run; };
    while (running() && m_offline) {
        co_await m_services.sleep(kOfflineRetry);
        if (!running())
            co_return;
        // When a refresh is not allowed the round is skipped, not the loop: it sleeps again and
        // asks next time. A reload that gets through changes the offline key, and startPolls then
        // retires this run.
        if (m_services.allowsRefresh()) {
            co_await reload(true);
            if (!running() || m_gate->paused())
                co_return;
        }
    }
}

// Ends connects and syncs without waiting for them. The coroutines share ownership of their flags,
// so clearing the maps leaves them a valid flag to read when they resume. The generation is not
// changed here: disappear and resetForAccountChange do that first, so a connect that resumes
// because of the cancel already finds itself outdated.
void AccountsSettingsModel::cancelAccountWork()
{
    if (m_services.cancelConsent)
        m_services.cancelConsent();
    m_connecting.reset();
    m_busy = false;
    for (auto &[id, cancelled] : m_accountSyncTasks)
        *cancelled = true;
    m_accountSyncTasks.clear();
    m_refreshing.clear();
    for (auto &[id, cancelled] : m_syncTasks)
        *cancelled = true;
    m_syncTasks.clear();
    m_syncing.clear();
}

// Hiding the page makes running work stale but keeps connections, sources and the link draft, so
// they can be shown at once next time. The new gate frees the next appear from a token still held
// by a reload in flight.
void AccountsSettingsModel::disappear()
{
    m_shown = false;
    m_generation = QUuid::createUuid();
    m_gate = std::make_unique<calendar::CalendarSettingsReadGate>();
    cancelAccountWork();
    stopPolls();
    // A link still being sent finishes under the old generation and changes nothing here: the
    // editor must not stay "Subscribing…" when the form shows again.
    m_linkSubmitting = false;
    m_eventAccessSelection.reset();
    emitChanged();
}

// Unlike disappear, this also drops the data, the draft, the messages and the open questions,
// since they belong to the previous account. The new generation must come before the new reload,
// so that late answers for the old account cannot be applied.
void AccountsSettingsModel::resetForAccountChange()
{
    m_generation = QUuid::createUuid();
    m_gate = std::make_unique<calendar::CalendarSettingsReadGate>();
    cancelAccountWork();
    stopPolls();
    m_connections.clear();
    m_sources.clear();
    m_linkDraft = {};
    m_showingLinkEditor = false;
    m_loading = true;
    m_errorMessage.reset();
    m_statusMessage.reset();
    m_loadError.reset();
    m_offline = false;
    m_linkSubmitting = false;
    m_eventAccessSelection.reset();
    m_pendingDisconnect.reset();
    m_pendingRemoval.reset();
    emitChanged();
    // Hidden, the old account's data still goes; the new one's is read when the form shows.
    if (m_shown && m_services.signedIn())
        startReload();
}

// Ends a change begun under m_busy. settleAccountChange calls it after its reload whether or not
// the send succeeded, so listeners are told in both cases. For an outdated generation it does
// nothing: m_busy was already reset and may belong to a newer action.
void AccountsSettingsModel::finishAccountChange(const QUuid &generation)
{
    if (!current(generation))
        return;
    postCalendarsChanged();
    m_busy = false;
    emitChanged();
}

// The message goes to one place: to the handler if one is set, otherwise into the page's own error
// line.
void AccountsSettingsModel::reportConnectionFailure(const QString &text)
{
    if (onConnectionFailed)
        onConnectionFailed(text);
    else
        m_errorMessage = text;
    emitChanged();
}

void AccountsSettingsModel::connectAccount(const QString &provider)
{
    // New Microsoft accounts are not offered yet (the row says "Coming soon").
    if (provider == QLatin1String("microsoft"))
        return;
    // The first stored connection of this provider is passed along, so its id goes to the service
    // with the request and the answer must come back for that same connection.
    std::optional<ConnectionOut> existing;
    for (const ConnectionOut &c : m_connections)
        if (c.provider.rawValue() == serviceProvider(provider)) {
            existing = c;
            break;
        }
    connect(provider, existing, false);
}

// Starts a connect or a reconnect; calls are ignored while another one is running. Asking for
// event management also needs m_calendarAppEnabled, which reload sets from the rollout service.
void AccountsSettingsModel::connect(const QString &provider, std::optional<ConnectionOut> existing, bool manageEvents)
{
    // A Microsoft account already linked can be reconnected through its own provider; a new one
    // cannot be connected from here.
    if ((provider == QLatin1String("microsoft") && !existing) || m_connecting || (manageEvents && !m_calendarAppEnabled))
        return;
    m_connecting = provider;
    ++m_connectRun;
    m_errorMessage.reset();
    m_statusMessage.reset();
    emitChanged();
    // The start time goes along so that performConnect can later tell a sync caused by this
    // connect from an older one.
    detach(performConnect(provider, std::move(existing), manageEvents, m_generation, m_services.now()));
}

// Asks the service for a consent address, runs the consent, checks the returned status and
// connection id, reloads, and then announces or waits for the account's calendars. Each early exit
// goes through finish, except when the model is gone.
QCoro::Task<void> AccountsSettingsModel::performConnect(QString provider, std::optional<ConnectionOut> existing, bool manageEvents,
                                                         QUuid generation, Date startedAt)
{
    QPointer<AccountsSettingsModel> self(this);
    // m_connecting is cleared before the last reload of this method, so the user can start another
    // connect while that reload runs. The run number then keeps this coroutine's finish from
    // clearing the newer one's marker.
    const std::uint64_t run = m_connectRun;
    const auto finish = [&] {
        if (self && current(generation) && m_connectRun == run) {
            m_connecting.reset();
            emitChanged();
        }
    };
    const auto stillHere = [&] { return self && current(generation) && m_services.signedIn(); };
    // Errors are stored and dealt with after the try block, because C++ does not allow co_await
    // inside a catch handler and the failure path has to await a reload.
    std::exception_ptr failure;
    std::pair<QString, QString> started;
    try {
        started = co_await m_services.startConnection(provider, capabilities(manageEvents, m_features.calendarWriteback),
                                                      existing ? std::optional(existing->id) : std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    QMap<QString, QString> callback;
    if (!failure) {
        // If the page was hidden or the user signed out during the request, no consent is opened
        // for it.
        if (!stillHere()) {
            finish();
            co_return;
        }
        QUrl url(started.first, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty()) {
            reportConnectionFailure(Strings::App::couldntConnectThisAccountTry());
            finish();
            co_return;
        }
        // The account prompt is added for a first Google connection. A reconnect is meant for one
        // known account, and its id is checked after the consent.
        if (provider == QLatin1String("google") && !existing)
            url = OAuthSession::withSelectAccountPrompt(url);
        try {
            callback = co_await m_services.runConsent(url, started.second);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    if (failure) {
        // Closing the consent is the user's choice, so it gives no message, but the reload below
        // still runs.
        if (!isCancelledConsent(failure)) {
            if (!current(generation)) {
                finish();
                co_return;
            }
            // The error's words may name the account or the service's answer: they stay private.
            qCCritical(Log::app()) << "connect failed: <private>";
            reportConnectionFailure(FriendlyError::message(failure));
        }
        co_await reload(false);
        finish();
        co_return;
    }
    if (!stillHere()) {
        finish();
        co_return;
    }
    // A missing status stays distinct from an empty one and falls into the error branch below.
    // "denied" ends quietly without a reload, as the user refused and nothing was connected.
    const std::optional<QString> status = callback.contains(QStringLiteral("status")) ? std::optional(callback.value(QStringLiteral("status"))) : std::nullopt;
    if (status == QLatin1String("denied")) {
        finish();
        co_return;
    }
    if (status != QLatin1String("connected")) {
        reportConnectionFailure(calendar::calendarConnectionErrorMessage(status, manageEvents));
        co_await reload(false);
        finish();
        co_return;
    }
    // A reconnect must end with the connection it began with. For id 42 only the text "42" passes;
    // a missing connection_id reads as an empty string and is refused too.
    if (existing && callback.value(QStringLiteral("connection_id")) != QString::number(existing->id)) {
        reportConnectionFailure(Strings::App::thisConnectionChangedStartAgain());
        finish();
        co_return;
    }
    m_statusMessage.reset();
    co_await reload(false);
    if (!stillHere()) {
        finish();
        co_return;
    }
    // The consent can end as "connected" although the event permission was not given, so the
    // reloaded connection is asked instead. A missing permission is reported but does not stop the
    // steps below, since the connection itself may still have changed.
    if (manageEvents) {
        const bool granted = existing && std::any_of(m_connections.begin(), m_connections.end(), [&](const ConnectionOut &c) {
                                 return c.id == existing->id && c.canManageEvents();
                             });
        if (!granted)
            reportConnectionFailure(Strings::App::googleDidntGrantEventAccess());
    }
    m_connecting.reset();
    emitChanged();
    postCalendarsChanged();
    const QString kind = serviceProvider(provider);
    // Loops over a copy, because the callback, the notification and startSourceWait run other code
    // that may replace m_sources. Calendars of every connection of this kind are considered, not
    // just those of the new one.
    for (const CalendarSourceOut &s : std::vector<CalendarSourceOut>(m_sources)) {
        if (m_loadError || !s.enabled || s.writable || s.kind.rawValue() != kind)
            continue;
        // For a connect begun at 10:00:00, a calendar last synced at 10:00:05 is announced now.
        // One last synced at 09:58 still shows an older result and is waited for.
        if (!s.lastError && s.syncState.rawValue() == QLatin1String("ok") && !s.needsReconsent() && s.lastSyncedAt
            && *s.lastSyncedAt > startedAt) {
            if (m_services.signedIn() && onCalendarSynced)
                onCalendarSynced(s.name, false);
            postCalendarsChanged();
        } else {
            startSourceWait(s, startedAt);
        }
    }
    co_await reload(false);
    finish();
}

// Puts a wait in place of an earlier one for the same calendar. The old flag is flipped before the
// map entry is overwritten, as afterwards the old wait could no longer be reached.
void AccountsSettingsModel::startSourceWait(const CalendarSourceOut &source, Date since)
{
    m_syncing.insert(source.id);
    if (auto found = m_syncTasks.find(source.id); found != m_syncTasks.end())
        *found->second = true;
    auto cancelled = std::make_shared<bool>(false);
    m_syncTasks[source.id] = cancelled;
    emitChanged();
    detach(waitForSourceSync(source, since, cancelled));
}

// Refused during a connect as well as during another change, since both work on the permissions of
// a connection.
void AccountsSettingsModel::turnOffEventAccess(const ConnectionOut &connection)
{
    if (m_busy || m_connecting)
        return;
    m_busy = true;
    m_errorMessage.reset();
    emitChanged();
    detach(performEventAccessRemoval(connection, m_generation));
}

QCoro::Task<void> AccountsSettingsModel::performEventAccessRemoval(ConnectionOut connection, QUuid generation)
{
    QPointer<AccountsSettingsModel> self(this);
    bool ok = true;
    try {
        co_await m_services.removeEventAccess(connection.id);
    } catch (...) {
        ok = false;
    }
    if (!self)
        co_return;
    if (!ok) {
        if (current(generation)) {
            m_errorMessage = Strings::App::eventAccessCouldntBeUpdated();
            m_busy = false;
            emitChanged();
        }
        co_return;
    }
    // The page stays busy until the reload is done, so the old permission is not offered again in
    // between. Signed out, the reload is skipped and busy is released just below.
    if (current(generation) && m_services.signedIn())
        co_await reload(false);
    if (self && current(generation)) {
        m_busy = false;
        emitChanged();
    }
}

void AccountsSettingsModel::disconnect(const ConnectionOut &connection)
{
    if (m_busy)
        return;
    m_busy = true;
    m_errorMessage.reset();
    emitChanged();
    detach(performDisconnect(connection, m_generation));
}

// Sends the disconnect and leaves the error, the reload and the release of m_busy to
// settleAccountChange, which source changes use too.
QCoro::Task<void> AccountsSettingsModel::performDisconnect(ConnectionOut connection, QUuid generation)
{
    QPointer<AccountsSettingsModel> self(this);
    std::exception_ptr failure;
    try {
        co_await m_services.deleteConnection(connection.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    co_await settleAccountChange(failure, generation);
}

// After a send that changed connections or sources: its error, then a reload that ends the change,
// for the generation it started in.
QCoro::Task<void> AccountsSettingsModel::settleAccountChange(std::exception_ptr failure, QUuid generation)
{
    QPointer<AccountsSettingsModel> self(this);
    // Set before the reload and still there after it, because reload writes its own failures to
    // m_loadError.
    if (failure && current(generation))
        m_errorMessage = FriendlyError::message(failure);
    // After a sign-out in the same generation there is nothing to read, so just the busy marker is
    // released. In a newer generation neither branch runs, as cancelAccountWork has already
    // cleared it.
    if (current(generation) && m_services.signedIn()) {
        co_await reload(false);
        if (self)
            finishAccountChange(generation);
    } else if (current(generation)) {
        m_busy = false;
        emitChanged();
    }
}

// A second request for the same calendar replaces the first instead of being ignored. Syncs do not
// use m_busy, so several calendars can sync side by side, each with its own flag.
void AccountsSettingsModel::syncSource(const CalendarSourceOut &source)
{
    m_syncing.insert(source.id);
    if (auto found = m_syncTasks.find(source.id); found != m_syncTasks.end())
        *found->second = true;
    auto cancelled = std::make_shared<bool>(false);
    m_syncTasks[source.id] = cancelled;
    emitChanged();
    detach(performSourceSync(source, m_generation, m_services.now(), cancelled));
}

// Asks the service to sync one calendar. A queued outcome is followed by waitForSourceSync;
// otherwise the sync counts as done after one reload.
QCoro::Task<void> AccountsSettingsModel::performSourceSync(CalendarSourceOut source, QUuid generation, Date startedAt,
                                                            std::shared_ptr<bool> cancelled)
{
    QPointer<AccountsSettingsModel> self(this);
    ServerClient::CalendarSyncOutcome outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await m_services.syncSource(source.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // If a newer sync has replaced this one, the id in m_syncing belongs to that one, so it is
        // left in place and the old error is not shown.
        if (!*cancelled && current(generation)) {
            m_syncing.remove(source.id);
            m_errorMessage = FriendlyError::message(failure);
            emitChanged();
            co_await reload(false);
        }
        co_return;
    }
    if (*cancelled)
        co_return;
    co_await reload(false);
    if (!self || *cancelled || !current(generation) || !m_services.signedIn())
        co_return;
    if (outcome.kind == ServerClient::CalendarSyncOutcome::Kind::queued) {
        // Passes the time taken before the request, so a sync that finished while the reload was
        // running still counts as new.
        co_await waitForSourceSync(source, startedAt, cancelled);
        co_return;
    }
    m_syncing.remove(source.id);
    emitChanged();
    // Looks the calendar up again in the reloaded list: the announced name is then the current
    // one, and a calendar removed or switched off meanwhile is not announced.
    for (const CalendarSourceOut &s : m_sources)
        if (s.id == source.id && s.enabled && s.isAvailable() && m_services.signedIn()) {
            if (onCalendarSynced)
                onCalendarSynced(s.name, false);
            postCalendarsChanged();
            break;
        }
}

// Reloads at intervals until the calendar shows a successful sync later than since, then announces
// it. It gives up without a message at the deadline, on a pause, or when the calendar is gone,
// off, unavailable or in need of new consent.
QCoro::Task<void> AccountsSettingsModel::waitForSourceSync(CalendarSourceOut source, Date since, std::shared_ptr<bool> cancelled)
{
    QPointer<AccountsSettingsModel> self(this);
    const QUuid generation = m_generation;
    const Date deadline = m_services.now().addingSeconds(kSourceWait);
    const auto stop = [&] {
        if (self && current(generation)) {
            m_syncing.remove(source.id);
            emitChanged();
        }
    };
    while (true) {
        if (!(m_services.now() < deadline))
            co_return stop();
        co_await m_services.sleep(kPollInterval);
        if (!self)
            co_return;
        if (*cancelled) {
            // A newer sync of this calendar replaced this wait: the id in `syncing` is its now.
            const auto newest = m_syncTasks.find(source.id);
            // A missing entry means a reload found the calendar switched off or the account work
            // was cancelled, so the spinner may be removed; stop itself still checks the
            // generation.
            if (newest == m_syncTasks.end() || newest->second == cancelled)
                stop();
            co_return;
        }
        if (!current(generation) || !m_syncing.contains(source.id))
            co_return;
        co_await reload(true);
        if (!self || *cancelled || !current(generation) || !m_syncing.contains(source.id))
            co_return;
        if (m_gate->paused())
            co_return stop();
        // A failed load says nothing about the calendar, so the wait goes on until its deadline
        // instead of judging old data.
        if (m_loadError)
            continue;
        const auto found = std::find_if(m_sources.begin(), m_sources.end(), [&](const CalendarSourceOut &s) { return s.id == source.id; });
        if (found == m_sources.end() || !found->enabled || !found->isAvailable() || found->needsReconsent())
            co_return stop();
        // An "ok" state alone proves nothing, as it may come from an earlier sync: with since at
        // 10:00, a last sync at 09:59 keeps waiting and one at 10:01 ends it. An error also keeps
        // waiting, since it may predate this request.
        if (found->lastError || found->syncState.rawValue() != QLatin1String("ok") || !found->lastSyncedAt || !(*found->lastSyncedAt > since))
            continue;
        // Copied out because found points into m_sources, which code run by the callback may
        // replace.
        const QString name = found->name;
        if (m_services.signedIn() && !*cancelled) {
            if (onCalendarSynced)
                onCalendarSynced(name, false);
            postCalendarsChanged();
        }
        co_return stop();
    }
}

// Unlike syncSource, a second request while the account is refreshing is ignored, so no flag has
// to be replaced.
void AccountsSettingsModel::syncAccount(const ConnectionOut &connection)
{
    if (m_refreshing.contains(connection.id))
        return;
    m_refreshing.insert(connection.id);
    m_errorMessage.reset();
    auto cancelled = std::make_shared<bool>(false);
    m_accountSyncTasks[connection.id] = cancelled;
    emitChanged();
    detach(performAccountSync(connection, m_generation, cancelled));
}

// Waits in two stages: first for a discovery newer than the one known when the user asked, then
// for the account's calendars to be synced in relation to that discovery. Failures and pauses end
// it early.
QCoro::Task<void> AccountsSettingsModel::performAccountSync(ConnectionOut connection, QUuid generation, std::shared_ptr<bool> cancelled)
{
    QPointer<AccountsSettingsModel> self(this);
    // The entries are removed only within the same generation. After the page was hidden and shown
    // again, a new refresh may hold the same id.
    const auto finishSync = [&] {
        if (self && current(generation)) {
            m_refreshing.remove(connection.id);
            m_accountSyncTasks.erase(connection.id);
            emitChanged();
        }
    };
    std::exception_ptr failure;
    try {
        co_await m_services.refreshConnection(connection.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (!*cancelled && current(generation))
            m_errorMessage = FriendlyError::message(failure);
        co_return finishSync();
    }
    const Date deadline = m_services.now().addingSeconds(kAccountWait);
    const std::optional<Date> before = APIDate::parse(connection.lastDiscoveredAt);
    // The first round reloads at once and ignores the pause, because the user asked for it. Later
    // rounds sleep first and respect the pause.
    bool first = true;
    while (m_services.now() < deadline) {
        if (*cancelled || !current(generation))
            co_return finishSync();
        if (!first) {
            co_await m_services.sleep(kPollInterval);
            if (!self)
                co_return;
            if (*cancelled || !current(generation))
                co_return finishSync();
        }
        co_await reload(!first);
        first = false;
        if (!self)
            co_return;
        if (*cancelled || !current(generation) || m_gate->paused())
            co_return finishSync();
        if (m_loadError)
            continue;
        const auto c = std::find_if(m_connections.begin(), m_connections.end(), [&](const ConnectionOut &x) { return x.id == connection.id; });
        if (c == m_connections.end() || c->needsReconsent() || c->discoveryFailed())
            co_return finishSync();
        if (!c->discoveryState || c->discoveryState->rawValue() != QLatin1String("ok"))
            continue;
        const std::optional<Date> discovered = APIDate::parse(c->lastDiscoveredAt);
        // With an earlier discovery at 09:00, the same 09:00 read back means the new one is not
        // finished, while 09:02 goes on to the calendars. An account never discovered before
        // accepts whatever date appears.
        if (!discovered || (before && !(*discovered > *before)))
            continue;
        std::vector<CalendarSourceOut> calendars;
        for (const CalendarSourceOut &s : m_sources)
            if (s.connectionID() == connection.id && s.enabled && !s.writable && s.isAvailable())
                calendars.push_back(s);
        if (calendarsSynced(calendars, *discovered)) {
            const QString label = c->email.isEmpty() ? c->providerLabel : c->email;
            if (m_services.signedIn() && !*cancelled) {
                if (onCalendarSynced)
                    onCalendarSynced(label, true);
                postCalendarsChanged();
            }
            postCalendarsChanged();
            co_return finishSync();
        }
        // A calendar that failed or needs new consent ends the wait without an announcement;
        // accountView shows its state on the page.
        if (std::any_of(calendars.begin(), calendars.end(), [](const CalendarSourceOut &s) {
                return s.needsReconsent() || s.syncState.rawValue() == QLatin1String("error");
            }))
            co_return finishSync();
    }
    // Reached when the deadline has passed, as every other way out of the loop returns. The
    // service may still be working, hence a message that the sync goes on and not a failure.
    if (current(generation)) {
        ProductTelemetry::reportCalendarSyncTimeout();
        m_errorMessage = Strings::App::calendarsAreStillSyncingCheck();
    }
    finishSync();
}

// Shares m_busy with removal, disconnecting and turning off event access, so these changes run one
// at a time. An error already shown stays until another action clears it.
void AccountsSettingsModel::setSourceEnabled(const CalendarSourceOut &source, bool enabled)
{
    if (m_busy)
        return;
    m_busy = true;
    emitChanged();
    detach(performSourceChange(source, enabled, m_generation));
}

void AccountsSettingsModel::removeSource(const CalendarSourceOut &source)
{
    if (m_busy)
        return;
    m_busy = true;
    m_errorMessage.reset();
    emitChanged();
    detach(performSourceChange(source, std::nullopt, m_generation));
}

// An enabled value switches the calendar on or off, and nullopt deletes it. Both end alike in
// settleAccountChange.
QCoro::Task<void> AccountsSettingsModel::performSourceChange(CalendarSourceOut source, std::optional<bool> enabled, QUuid generation)
{
    QPointer<AccountsSettingsModel> self(this);
    std::exception_ptr failure;
    try {
        if (enabled)
            co_await m_services.setSourceEnabled(source.id, *enabled);
        else
            co_await m_services.deleteSource(source.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    co_await settleAccountChange(failure, generation);
}

void AccountsSettingsModel::showLinkEditor()
{
    m_showingLinkEditor = true;
    emitChanged();
}

// Closes the editor but leaves the draft in the model, so the typed text is not lost by this call.
void AccountsSettingsModel::cancelLinkEditor()
{
    m_showingLinkEditor = false;
    emitChanged();
}

void AccountsSettingsModel::setLinkDraft(const QString &name, const QString &url)
{
    // Unchanged text must not reach the lines below: they would clear an error the user has not
    // acted on yet, and emit a change that could loop if a redraw writes the same text back.
    if (name == m_linkDraft.name && url == m_linkDraft.url)
        return;
    m_linkDraft.name = name;
    m_linkDraft.url = url;
    m_linkDraft.error.reset();
    emitChanged();
}

// Name and link are trimmed first, and blank ones are ignored without a message. A link that fails
// the format check gets its error here, with no request sent.
void AccountsSettingsModel::submitLink()
{
    if (m_linkSubmitting)
        return;
    const QString name = m_linkDraft.name.trimmed();
    const QString link = m_linkDraft.url.trimmed();
    if (name.isEmpty() || link.isEmpty())
        return;
    if (!calendar::calendarLinkIsValid(link)) {
        m_linkDraft.error = Strings::App::enterACalendarSubscriptionLink();
        emitChanged();
        return;
    }
    m_linkSubmitting = true;
    m_linkDraft.error.reset();
    emitChanged();
    detach(addCalendarLink(name, link, m_generation));
}

QCoro::Task<void> AccountsSettingsModel::addCalendarLink(QString name, QString url, QUuid generation)
{
    QPointer<AccountsSettingsModel> self(this);
    // Remembered before the request, to tell later whether the same work session is still in
    // place.
    const std::optional<QString> scope = m_services.scope();
    QString text;
    std::exception_ptr failure;
    try {
        text = co_await m_services.addSource(name, url);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Callers must have checked self before using this, as it reads members directly. For an old
    // generation it changes nothing, since disappear and the account reset clear the submitting
    // marker themselves.
    const auto done = [&] {
        if (current(generation)) {
            m_linkSubmitting = false;
            emitChanged();
        }
    };
    if (failure) {
        // Judged by scope and not by generation: hiding the page starts a new generation but keeps
        // the draft, so the error still belongs beside it. After a change of scope the draft is
        // someone else's and gets no error.
        if (m_services.scope() == scope)
            m_linkDraft.error = FriendlyError::message(failure);
        co_return done();
    }
    if (!current(generation) || !m_services.signedIn())
        co_return done();
    co_await reload(false);
    if (!self)
        co_return;
    if (!current(generation) || !m_services.signedIn())
        co_return done();
    // The draft is emptied and the editor closed only on success; after a failure the typed name
    // and link stay for another try. The change is emitted once, by done.
    m_statusMessage = text;
    postCalendarsChanged();
    m_linkDraft = {};
    m_showingLinkEditor = false;
    done();
}

} // namespace ostrel::settings

namespace ostrel::settings {

namespace {

bool accountsLinkSource(const CalendarSourceOut &source) { return source.kind.rawValue() == QLatin1String("ics"); }
bool accountsSourcePending(const CalendarSourceOut &source) { return source.syncState.rawValue() == QLatin1String("pending"); }
bool accountsSourceOf(const CalendarSourceOut &source, std::int64_t connection) { return source.connection && source.connection->id == connection; }

} // namespace

// Derives the state of one account row from the connection and its non-writable calendars. Trouble
// with a single calendar is enough to mark the whole account as busy, failed or in need of
// reconnecting.
AccountsSettingsModel::AccountView AccountsSettingsModel::accountView(const ConnectionOut &c) const
{
    AccountView v;
    for (const CalendarSourceOut &s : m_sources)
        if (accountsSourceOf(s, c.id) && !s.writable)
            v.sources.push_back(s);
    v.busy = m_refreshing.contains(c.id) || c.isDiscovering();
    v.needsReconnect = c.needsReconsent();
    v.syncFailed = c.discoveryFailed();
    for (const CalendarSourceOut &s : v.sources) {
        if (s.isAvailable() && s.enabled && (m_syncing.contains(s.id) || accountsSourcePending(s)))
            v.busy = true;
        if (s.needsReconsent())
            v.needsReconnect = true;
        // A calendar still being synced has not failed yet, whatever its last error says.
        if (s.enabled && s.lastError && !accountsSourcePending(s))
            v.syncFailed = true;
    }
    // Reconnecting comes first, even if the connection can still read calendars; connect is
    // offered when reading was not granted.
    v.headerAction = v.needsReconnect       ? AccountView::HeaderAction::reconnect
                     : c.canReadCalendars() ? AccountView::HeaderAction::none
                                            : AccountView::HeaderAction::connect;
    // Busy hides a failure in the wording: with one calendar failed and another pending, status
    // and status line both read as syncing, while syncFailed and statusLineFailed stay true. Being
    // offline changes the longer line but not the short status.
    if (v.needsReconnect)
        v.status = Strings::App::reconnectNeeded();
    else if (v.syncFailed)
        v.status = v.busy ? Strings::Settings::syncing() : Strings::App::syncFailed();
    else if (v.busy)
        v.status = Strings::Settings::syncing();
    if (m_offline)
        v.statusLine = Strings::App::offlineShowingSavedCalendars();
    else if (v.needsReconnect)
        v.statusLine = Strings::TextLookup::format("Reconnect %@ to resume calendar sync.", {c.providerLabel});
    else if (v.busy)
        v.statusLine = Strings::Settings::syncing();
    else if (v.syncFailed)
        v.statusLine = Strings::App::couldntSyncCalendarsTryAgain();
    else
        v.statusLine = calendarSyncSummary(v.sources, m_services.now());
    v.statusLineFailed = v.needsReconnect || v.syncFailed;
    return v;
}

// Lists the connections of one provider that matter for calendars. One that cannot read calendars
// still appears if a stored source belongs to it, writable ones included, so its rows do not
// vanish when the permission is lost.
std::vector<ConnectionOut> AccountsSettingsModel::providerAccounts(const QString &kind) const
{
    std::vector<ConnectionOut> out;
    for (const ConnectionOut &c : m_connections) {
        if (c.provider.rawValue() != kind)
            continue;
        const bool named = std::any_of(m_sources.begin(), m_sources.end(), [&](const CalendarSourceOut &s) { return accountsSourceOf(s, c.id); });
        if (c.canReadCalendars() || named)
            out.push_back(c);
    }
    return out;
}

std::vector<CalendarSourceOut> AccountsSettingsModel::linkSources() const
{
    std::vector<CalendarSourceOut> out;
    for (const CalendarSourceOut &s : m_sources)
        if (!s.writable && accountsLinkSource(s))
            out.push_back(s);
    return out;
}

// The same rule accountView applies to each calendar: a sync running here or pending at the
// service counts, but not for a calendar that is off or unavailable.
bool AccountsSettingsModel::linkBusy(const CalendarSourceOut &s) const
{
    return s.isAvailable() && s.enabled && (m_syncing.contains(s.id) || accountsSourcePending(s));
}

// The key joins server, user and group, so accounts do not share their open and closed groups;
// without a user id an empty one is used. With preferences shown the flag is read from the stored
// defaults, otherwise from memory that lasts as long as the model.
bool AccountsSettingsModel::sourceExpanded(const QString &group, bool fallback) const
{
    const QString key = calendar::expansionStorageKey(m_services.serverURL(), m_services.accountUserID().value_or(QString()), group);
    if (m_showsPreferences && m_services.defaults)
        return calendar::expansionFlag(m_services.defaults->data(calendar::kCalendarSourceExpansionKey).value_or(QByteArray()), key, fallback);
    return calendar::expansionFlag(m_expansion, key, fallback);
}

void AccountsSettingsModel::setSourceExpanded(const QString &group, bool expanded)
{
    const QString key = calendar::expansionStorageKey(m_services.serverURL(), m_services.accountUserID().value_or(QString()), group);
    if (m_showsPreferences && m_services.defaults) {
        // The flags of all groups sit in one stored value, so it is read, changed for this key and
        // written back whole; writing just the new flag would lose the others.
        UserDefaults &defaults = *m_services.defaults;
        defaults.set(calendar::kCalendarSourceExpansionKey,
                     calendar::settingExpansionFlag(expanded, key, defaults.data(calendar::kCalendarSourceExpansionKey).value_or(QByteArray())));
    } else {
        m_expansion = calendar::settingExpansionFlag(expanded, key, m_expansion);
    }
    emitChanged();
}

// Only records the question; nothing is sent until answerDisconnect is called with true.
void AccountsSettingsModel::askToDisconnect(const ConnectionOut &connection)
{
    m_pendingDisconnect = connection;
    emitChanged();
}

void AccountsSettingsModel::answerDisconnect(bool confirmed)
{
    // The question is taken out before disconnect emits its change, so a redraw caused by that
    // change does not find it and ask again.
    std::optional<ConnectionOut> pending = std::exchange(m_pendingDisconnect, std::nullopt);
    if (confirmed && pending)
        disconnect(*pending);
    else
        emitChanged();
}

void AccountsSettingsModel::confirmRemoval(const CalendarSourceOut &source)
{
    m_pendingRemoval = source;
    emitChanged();
}

void AccountsSettingsModel::answerRemoval(bool confirmed)
{
    // As with disconnecting, the question is cleared before the removal starts, and a refusal just
    // emits the change.
    std::optional<CalendarSourceOut> pending = std::exchange(m_pendingRemoval, std::nullopt);
    if (confirmed && pending)
        removeSource(*pending);
    else
        emitChanged();
}

// Called from reload once new connections are in place. The hook is optional, and an id that
// matches no stored connection opens nothing.
void AccountsSettingsModel::openRequestedEventAccess()
{
    if (!m_services.takeEventAccessRequest)
        return;
    const std::optional<std::int64_t> id = m_services.takeEventAccessRequest(m_services.scope ? m_services.scope() : std::nullopt);
    if (!id)
        return;
    const auto found = std::find_if(m_connections.begin(), m_connections.end(), [&](const ConnectionOut &c) { return c.id == *id; });
    if (found != m_connections.end())
        openEventAccess(*found);
}

void AccountsSettingsModel::openEventAccess(const ConnectionOut &connection)
{
    const std::vector<CalendarSourceOut> sources = accountView(connection).sources;
    CalendarEventAccessSelection selection;
    selection.connectionID = connection.id;
    // Preselects the first calendar that is on and available. If A is off and B is on, B is
    // chosen; if both are off, A is, and without calendars sourceID stays as it was created.
    const auto usable = std::find_if(sources.begin(), sources.end(), [](const CalendarSourceOut &s) { return s.enabled && s.isAvailable(); });
    if (usable != sources.end())
        selection.sourceID = usable->id;
    else if (!sources.empty())
        selection.sourceID = sources.front().id;
    m_eventAccessSelection = selection;
    emitChanged();
}

void AccountsSettingsModel::closeEventAccess()
{
    // Closing twice does nothing, which spares a needless change signal when the sheet reports its
    // end after the model has already closed it.
    if (!m_eventAccessSelection)
        return;
    m_eventAccessSelection.reset();
    emitChanged();
}

// The sheet is closed before the connect begins. A Microsoft connection asked for event management
// starts nothing at all.
void AccountsSettingsModel::continueEventAccess(const ConnectionOut &connection, bool manageEvents)
{
    closeEventAccess();
    // Each account goes through its own provider's consent, never another's; asking for event
    // management is Google's alone.
    if (connection.provider == OAuthProvider::google)
        connect(QStringLiteral("google"), connection, manageEvents);
    else if (connection.provider == OAuthProvider::msgraph && !manageEvents)
        connect(QStringLiteral("microsoft"), connection, false);
}

// The sheet closes even when turnOffEventAccess then declines because another change or a connect
// is running.
void AccountsSettingsModel::disableEventAccessFromSheet(const ConnectionOut &connection)
{
    closeEventAccess();
    turnOffEventAccess(connection);
}

void AccountsSettingsModel::refreshFromSheet(const ConnectionOut &connection)
{
    closeEventAccess();
    syncAccount(connection);
}

} // namespace ostrel::settings

#include "moc_AccountsSettingsModel.cpp"
