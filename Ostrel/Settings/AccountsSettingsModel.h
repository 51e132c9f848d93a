#pragma once

// The connected-calendar accounts of the settings window and onboarding, as a model: the
// accounts and calendars last read from the service, connecting and reconnecting Google accounts
// through the provider's consent page, syncing, switching and removing calendars, subscribing to
// calendar links, and the polling that follows discovery and syncs. Every task remembers the
// account epoch it started in and changes nothing once that has moved on. Main thread only.

#include "OstrelKit/Calendar/CalendarEventAccessRequest.h"
#include "OstrelKit/Calendar/CalendarSettingsRules.h"
#include "Ostrel/Settings/CalendarEventAccessSheet.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/FeatureFlags.h"

#include <QCoro/QCoroTask>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <exception>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace ostrel {
class UserDefaults;
}

namespace ostrel::settings {

struct CalendarLinkDraft {
    QString name;
    QString url;
    std::optional<QString> error;
    friend bool operator==(const CalendarLinkDraft &, const CalendarLinkDraft &) = default;
};

class AccountsSettingsModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::function<QCoro::Task<FeatureFlags>(bool)> featureFlags;
        std::function<QCoro::Task<std::pair<bool, bool>>()> providers;   // google, microsoft
        std::function<QCoro::Task<bool>()> rollout;
        std::function<QCoro::Task<std::vector<ConnectionOut>>()> connections;
        std::function<QCoro::Task<std::vector<CalendarSourceOut>>()> sources;
        // (authorize URL, state)
        std::function<QCoro::Task<std::pair<QString, QString>>(QString, QStringList, std::optional<std::int64_t>)> startConnection;
        std::function<QCoro::Task<QMap<QString, QString>>(QUrl, QString)> runConsent;
        std::function<void()> cancelConsent;
        std::function<QCoro::Task<void>(std::int64_t)> removeEventAccess;
        std::function<QCoro::Task<void>(std::int64_t)> deleteConnection;
        std::function<QCoro::Task<void>(std::int64_t)> refreshConnection;
        std::function<QCoro::Task<ServerClient::CalendarSyncOutcome>(std::int64_t)> syncSource;
        std::function<QCoro::Task<void>(std::int64_t, bool)> setSourceEnabled;
        std::function<QCoro::Task<void>(std::int64_t)> deleteSource;
        std::function<QCoro::Task<QString>(QString, QString)> addSource;
        std::function<bool()> signedIn;
        std::function<std::optional<QString>()> scope;
        // The account whose event access a new event sent the person to give, taken once.
        std::function<std::optional<std::int64_t>(const std::optional<QString> &scope)> takeEventAccessRequest =
            [](const std::optional<QString> &scope) { return CalendarEventAccessRequest::take(scope); };
        std::function<Date()> now = [] { return Date::now(); };
        std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep;
        // Whether periodic re-reads may run now (the program in front and in use).
        std::function<bool()> allowsRefresh = [] { return true; };
        // Where the settings window keeps the cards' expansion, per server and account; without
        // defaults (and always in onboarding) it lives as long as the model.
        UserDefaults *defaults = nullptr;
        std::function<QString()> serverURL = [] { return QString(); };
        std::function<std::optional<QString>()> accountUserID = [] { return std::optional<QString>(); };
    };
    // The application's: the server and auth clients, the system browser for the consent page.
    static Services appServices(ServerClient &client);

    static constexpr std::chrono::milliseconds kPollInterval{3000};
    static constexpr std::chrono::milliseconds kOfflineRetry{15000};
    static constexpr double kSourceWait = 90;
    static constexpr double kAccountWait = 300;

    AccountsSettingsModel(Services services, bool showsPreferences, QObject *parent = nullptr);
    ~AccountsSettingsModel() override;

    // State as the form shows it.
    bool loading() const { return m_loading; }
    bool offline() const { return m_offline; }
    std::optional<QString> loadError() const { return m_loadError; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    std::optional<QString> statusMessage() const { return m_statusMessage; }
    const std::vector<ConnectionOut> &connections() const { return m_connections; }
    const std::vector<CalendarSourceOut> &sources() const { return m_sources; }
    std::vector<ConnectionOut> shownAccounts() const { return calendar::accountsToShow(m_connections, m_sources); }
    const FeatureFlags &features() const { return m_features; }
    std::pair<bool, bool> providers() const { return m_providers; }
    bool calendarAppEnabled() const { return m_calendarAppEnabled; }
    std::optional<QString> connecting() const { return m_connecting; }
    bool busy() const { return m_busy; }
    const QSet<std::int64_t> &syncing() const { return m_syncing; }
    const QSet<std::int64_t> &refreshingConnections() const { return m_refreshing; }
    const calendar::CalendarSettingsReadGate &readGate() const { return *m_gate; }
    bool showingLinkEditor() const { return m_showingLinkEditor; }
    const CalendarLinkDraft &linkDraft() const { return m_linkDraft; }
    bool linkSubmitting() const { return m_linkSubmitting; }
    QString sourceStatusText(const CalendarSourceOut &source) const;
    bool showsPreferences() const { return m_showsPreferences; }
    bool signedIn() const { return m_services.signedIn && m_services.signedIn(); }
    Date now() const { return m_services.now(); }

    // One connected account as its group shows it.
    struct AccountView {
        enum class HeaderAction { none, connect, reconnect };
        std::vector<CalendarSourceOut> sources;   // its calendars, writable ones left out
        bool busy = false;
        bool needsReconnect = false;
        bool syncFailed = false;
        HeaderAction headerAction = HeaderAction::none;
        std::optional<QString> status;            // beside the title
        QString statusLine;
        bool statusLineFailed = false;
    };
    AccountView accountView(const ConnectionOut &connection) const;
    // The accounts a provider section lists: those that read calendars or that a calendar names.
    std::vector<ConnectionOut> providerAccounts(const QString &kind) const;
    // Subscribed calendar links, in list order.
    std::vector<CalendarSourceOut> linkSources() const;
    bool linkBusy(const CalendarSourceOut &source) const;

    // Expansion of a card ("connection:<id>", "link:<id>"), per server and account.
    bool sourceExpanded(const QString &group, bool fallback) const;
    void setSourceExpanded(const QString &group, bool expanded);

    // The two confirmations and the event-access sheet: each is shown exactly while set.
    const std::optional<ConnectionOut> &pendingDisconnect() const { return m_pendingDisconnect; }
    const std::optional<CalendarSourceOut> &pendingRemoval() const { return m_pendingRemoval; }
    const std::optional<CalendarEventAccessSelection> &eventAccessSelection() const { return m_eventAccessSelection; }
    void askToDisconnect(const ConnectionOut &connection);
    // The answer to the disconnect question; every way out of it ends here.
    void answerDisconnect(bool confirmed);
    void confirmRemoval(const CalendarSourceOut &source);
    void answerRemoval(bool confirmed);
    void openEventAccess(const ConnectionOut &connection);
    void closeEventAccess();
    // The sheet's steps: each closes the sheet first.
    void continueEventAccess(const ConnectionOut &connection, bool manageEvents);
    void disableEventAccessFromSheet(const ConnectionOut &connection);
    void refreshFromSheet(const ConnectionOut &connection);
    std::vector<CalendarSourceOut> pendingSyncSources() const;
    bool needsDiscoveryAttention(const ConnectionOut &connection) const;

    // Host callbacks.
    std::function<void(const QString &, bool)> onCalendarSynced;
    std::function<void(const QString &)> onConnectionFailed;

    QCoro::Task<void> reload(bool respectingPause);
    void startReload();
    // The form appeared: the first load and the polls.
    void appear();
    void disappear();
    void resetForAccountChange();

    void connectAccount(const QString &provider);
    void connect(const QString &provider, std::optional<ConnectionOut> existing, bool manageEvents);
    void turnOffEventAccess(const ConnectionOut &connection);
    void disconnect(const ConnectionOut &connection);
    void syncSource(const CalendarSourceOut &source);
    void syncAccount(const ConnectionOut &connection);
    void setSourceEnabled(const CalendarSourceOut &source, bool enabled);
    void removeSource(const CalendarSourceOut &source);

    void showLinkEditor();
    void cancelLinkEditor();
    void setLinkDraft(const QString &name, const QString &url);
    void submitLink();

    // Capabilities asked for a connection, in order.
    static QStringList capabilities(bool manageEvents, bool writeback);

Q_SIGNALS:
    void changed();

private:
    struct Run;
    bool current(const QUuid &generation) const { return m_generation == generation; }
    void emitChanged() { Q_EMIT changed(); }
    void reportConnectionFailure(const QString &text);
    void cancelAccountWork();
    void finishAccountChange(const QUuid &generation);
    QCoro::Task<void> settleAccountChange(std::exception_ptr failure, QUuid generation);
    bool discoveryAdvanced(const ConnectionOut &fresh) const;
    // Starts each polling loop whose key changed since it was last started.
    void startPolls();
    void stopPolls();
    struct PollKeys {
        QStringList discovery;
        QStringList pendingSync;
        QStringList offline;
    };
    PollKeys pollKeys() const;

    QCoro::Task<void> performConnect(QString provider, std::optional<ConnectionOut> existing, bool manageEvents, QUuid generation, Date startedAt);
    QCoro::Task<void> performEventAccessRemoval(ConnectionOut connection, QUuid generation);
    QCoro::Task<void> performDisconnect(ConnectionOut connection, QUuid generation);
    QCoro::Task<void> performSourceSync(CalendarSourceOut source, QUuid generation, Date startedAt, std::shared_ptr<bool> cancelled);
    QCoro::Task<void> waitForSourceSync(CalendarSourceOut source, Date since, std::shared_ptr<bool> cancelled);
    QCoro::Task<void> performAccountSync(ConnectionOut connection, QUuid generation, std::shared_ptr<bool> cancelled);
    QCoro::Task<void> performSourceChange(CalendarSourceOut source, std::optional<bool> enabled, QUuid generation);
    QCoro::Task<void> addCalendarLink(QString name, QString url, QUuid generation);
    QCoro::Task<void> pollDiscovery(QUuid generation, QUuid run);
    QCoro::Task<void> pollPendingSync(QUuid generation, QUuid run);
    QCoro::Task<void> pollWhileOffline(QUuid generation, QUuid run);
    void startSourceWait(const CalendarSourceOut &source, Date since);

    Services m_services;
    bool m_showsPreferences;
    bool m_loading = true;
    bool m_offline = false;
    std::optional<QString> m_loadError;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_statusMessage;
    std::vector<ConnectionOut> m_connections;
    std::vector<CalendarSourceOut> m_sources;
    FeatureFlags m_features;
    std::pair<bool, bool> m_providers{false, false};
    bool m_calendarAppEnabled = false;
    std::optional<QString> m_connecting;
    // Which connection `m_connecting` stands for: a finished one's last step leaves a newer one's flag.
    std::uint64_t m_connectRun = 0;
    bool m_busy = false;
    QSet<std::int64_t> m_syncing;
    std::map<std::int64_t, std::shared_ptr<bool>> m_syncTasks;   // cancellation flags
    QSet<std::int64_t> m_refreshing;
    std::map<std::int64_t, std::shared_ptr<bool>> m_accountSyncTasks;
    QUuid m_generation = QUuid::createUuid();
    QUuid m_latestReload = QUuid::createUuid();
    std::unique_ptr<calendar::CalendarSettingsReadGate> m_gate;
    bool m_showingLinkEditor = false;
    CalendarLinkDraft m_linkDraft;
    bool m_linkSubmitting = false;
    bool m_shown = false;
    // Each polling loop runs for the key it was started under; a new key starts it again, with a
    // fresh deadline, and the earlier run stops at its next check.
    struct PollRun {
        std::optional<QStringList> key;
        QUuid run;
    };
    PollRun m_discoveryPoll;
    PollRun m_syncPoll;
    PollRun m_offlinePoll;
    std::optional<ConnectionOut> m_pendingDisconnect;
    std::optional<CalendarSourceOut> m_pendingRemoval;
    void openRequestedEventAccess();
    std::optional<CalendarEventAccessSelection> m_eventAccessSelection;
    QByteArray m_expansion;   // onboarding, or no defaults
};

} // namespace ostrel::settings
