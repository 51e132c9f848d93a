// The calendar accounts model over scripted services: which reload applies, connecting through
// the consent page (capabilities, account chooser, callback outcomes), waiting for calendars to
// sync, disconnecting, and subscribing to a calendar link.

#include "Ostrel/Settings/AccountsSettingsForm.h"
#include "Ostrel/Settings/AccountsSettingsModel.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Models/ConnectionOut.h"
#include "OstrelKit/Server/ServerError.h"
#include "Platform/WebAuth/OAuthSession.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QUrlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::settings;

namespace accounts_model_test {

struct Service {
    Date now{800000000};
    FeatureFlags flags = [] {
        FeatureFlags f;
        f.oauth = true;
        f.providerCalendar = true;
        return f;
    }();
    int flagReads = 0;
    int connectionReads = 0;
    std::vector<ConnectionOut> connections;
    std::vector<CalendarSourceOut> sources;
    std::exception_ptr connectionsError;
    std::vector<std::pair<QStringList, std::optional<std::int64_t>>> starts;
    QString authorizeURL = QStringLiteral("https://accounts.example/auth?state=s1");
    std::vector<QUrl> consentURLs;
    QMap<QString, QString> callback{{QStringLiteral("status"), QStringLiteral("connected")}};
    std::exception_ptr consentError;
    // Applied when the consent page returns: what the service then lists.
    std::function<void()> onConsent;
    std::vector<std::int64_t> deleted;
    std::exception_ptr deleteError;
    std::vector<std::pair<QString, QString>> added;
    bool signedIn = true;
    std::function<void()> onSleep;

    AccountsSettingsModel::Services services()
    {
        AccountsSettingsModel::Services s;
        s.featureFlags = [this](bool) -> QCoro::Task<FeatureFlags> {
            ++flagReads;
            co_return FeatureFlags(flags);
        };
        s.providers = []() -> QCoro::Task<std::pair<bool, bool>> { co_return std::pair(true, false); };
        s.rollout = []() -> QCoro::Task<bool> { co_return true; };
        s.connections = [this]() -> QCoro::Task<std::vector<ConnectionOut>> {
            ++connectionReads;
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            if (connectionsError)
                std::rethrow_exception(connectionsError);
            co_return std::vector<ConnectionOut>(connections);
        };
        s.sources = [this]() -> QCoro::Task<std::vector<CalendarSourceOut>> { co_return std::vector<CalendarSourceOut>(sources); };
        s.startConnection = [this](QString, QStringList caps, std::optional<std::int64_t> id) -> QCoro::Task<std::pair<QString, QString>> {
            starts.emplace_back(caps, id);
            co_return std::pair(authorizeURL, QStringLiteral("s1"));
        };
        s.runConsent = [this](QUrl url, QString) -> QCoro::Task<QMap<QString, QString>> {
            consentURLs.push_back(url);
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            if (consentError)
                std::rethrow_exception(consentError);
            if (onConsent)
                onConsent();
            co_return QMap<QString, QString>(callback);
        };
        s.cancelConsent = [] {};
        s.removeEventAccess = [](std::int64_t) -> QCoro::Task<void> { co_return; };
        s.deleteConnection = [this](std::int64_t id) -> QCoro::Task<void> {
            deleted.push_back(id);
            if (deleteError)
                std::rethrow_exception(deleteError);
            connections.clear();
            co_return;
        };
        s.refreshConnection = [](std::int64_t) -> QCoro::Task<void> { co_return; };
        s.syncSource = [](std::int64_t) -> QCoro::Task<ServerClient::CalendarSyncOutcome> {
            co_return ServerClient::CalendarSyncOutcome{ServerClient::CalendarSyncOutcome::Kind::queued, 0};
        };
        s.setSourceEnabled = [](std::int64_t, bool) -> QCoro::Task<void> { co_return; };
        s.deleteSource = [](std::int64_t) -> QCoro::Task<void> { co_return; };
        s.addSource = [this](QString name, QString url) -> QCoro::Task<QString> {
            added.emplace_back(name, url);
            co_return QStringLiteral("Calendar added. Synced 3 events.");
        };
        s.signedIn = [this] { return signedIn; };
        s.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
        s.now = [this] { return now; };
        s.sleep = [this](std::chrono::milliseconds duration) -> QCoro::Task<void> {
            now = now.addingSeconds(double(duration.count()) / 1000);
            if (onSleep)
                onSleep();
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        };
        return s;
    }
};

ConnectionOut google(std::int64_t id, const char *email)
{
    ConnectionOut c;
    c.id = id;
    c.provider = OAuthProvider::google;
    c.email = QString::fromLatin1(email);
    c.loginEnabled = true;
    return c;
}

CalendarSourceOut calendarOf(std::int64_t id, std::int64_t connection, const char *state)
{
    CalendarSourceOut s;
    s.id = id;
    s.name = QStringLiteral("Calendar %1").arg(id);
    s.kind = CalendarKind::google;
    s.enabled = true;
    s.syncState = CalendarSyncState(QString::fromLatin1(state));
    s.connection = CalendarConnectionRef{};
    s.connection->id = connection;
    return s;
}

void settle(const std::function<bool()> &done)
{
    for (int i = 0; i < 400 && !done(); ++i)
        QTest::qWait(5);
}

TEST(AccountsSettingsModel, OnlyTheNewestReloadAppliesAndFlagsDecideTheRequests)
{
    Service service;
    service.connections = {google(1, "a@example.com")};
    AccountsSettingsModel model(service.services(), true);
    auto first = model.reload(false);
    service.connections = {google(1, "a@example.com"), google(2, "b@example.com")};
    auto second = model.reload(false);
    QCoro::waitFor(second);
    QCoro::waitFor(first);
    EXPECT_FALSE(model.loading()) << model.loadError().value_or(QStringLiteral("-")).toStdString();
    EXPECT_EQ(model.connections().size(), 2u);
    EXPECT_FALSE(model.loading());

    // An automatic reload while another read runs makes no request.
    const int reads = service.connectionReads;
    auto running = model.reload(false);
    QCoro::waitFor(model.reload(true));
    QCoro::waitFor(running);
    EXPECT_EQ(service.connectionReads, reads + 1);

    service.flags.oauth = false;
    QCoro::waitFor(model.reload(false));
    EXPECT_TRUE(model.connections().empty());
    EXPECT_EQ(service.connectionReads, reads + 1);

    // A 404 reads the flags again before applying.
    service.flags.oauth = true;
    service.connectionsError = std::make_exception_ptr(ServerError::http(404, {}));
    const int flagReads = service.flagReads;
    QCoro::waitFor(model.reload(false));
    EXPECT_EQ(service.flagReads, flagReads + 2);
    EXPECT_TRUE(model.loadError());
    EXPECT_TRUE(model.readGate().paused());

    // Signed out: nothing applies.
    service.signedIn = false;
    model.resetForAccountChange();
    QCoro::waitFor(model.reload(false));
    EXPECT_TRUE(model.loading());
    EXPECT_TRUE(model.connections().empty());
}

TEST(AccountsSettingsModel, ConnectingWaitsForTheNewCalendarsToSync)
{
    Service service;
    service.flags.calendarWriteback = true;
    AccountsSettingsModel model(service.services(), true);
    QCoro::waitFor(model.reload(false));
    std::vector<std::pair<QString, bool>> synced;
    model.onCalendarSynced = [&](const QString &name, bool plural) { synced.emplace_back(name, plural); };
    int changedPosts = 0;
    ScopedObserver observer(NotificationCenter::defaultCenter(), QStringLiteral("ostrel.calendarsChanged"),
                            [&](const Notification &) { ++changedPosts; });

    model.connectAccount(QStringLiteral("microsoft"));
    EXPECT_FALSE(model.connecting());
    service.onConsent = [&] {
        service.connections = {google(5, "new@example.com")};
        service.sources = {calendarOf(50, 5, "pending")};
    };
    // Two polls later the calendar has synced.
    int sleeps = 0;
    service.onSleep = [&] {
        if (++sleeps >= 2 && !service.sources.empty() && !service.sources[0].lastSyncedAt) {
            service.sources[0].syncState = CalendarSyncState::ok;
            service.sources[0].lastSyncedAt = service.now;
        }
    };
    model.connectAccount(QStringLiteral("google"));
    EXPECT_EQ(model.connecting(), QStringLiteral("google"));
    model.connectAccount(QStringLiteral("google"));   // one at a time
    settle([&] { return !synced.empty(); });
    ASSERT_EQ(service.starts.size(), 1u);
    EXPECT_EQ(service.starts[0].first, (QStringList{QStringLiteral("calendar_read"), QStringLiteral("calendar_write")}));
    EXPECT_FALSE(service.starts[0].second);
    EXPECT_TRUE(QUrlQuery(service.consentURLs[0]).queryItemValue(QStringLiteral("prompt")).contains(QStringLiteral("select_account")));
    ASSERT_EQ(synced.size(), 1u);
    EXPECT_EQ(synced[0], std::make_pair(QStringLiteral("Calendar 50"), false));
    EXPECT_FALSE(model.connecting());
    EXPECT_FALSE(model.syncing().contains(50));
    EXPECT_GE(changedPosts, 2);

    // A reconnection answered for another connection: the message, no reload.
    service.callback[QStringLiteral("connection_id")] = QStringLiteral("99");
    std::vector<QString> failures;
    model.onConnectionFailed = [&](const QString &text) { failures.push_back(text); };
    model.connect(QStringLiteral("google"), service.connections[0], true);
    settle([&] { return !model.connecting(); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], QStringLiteral("This connection changed. Start again from Calendar settings."));
    EXPECT_EQ(service.starts[1].first, (QStringList{QStringLiteral("calendar_read"), QStringLiteral("calendar_manage_events")}));
    EXPECT_EQ(service.starts[1].second, 5);
    EXPECT_FALSE(QUrlQuery(service.consentURLs[1]).hasQueryItem(QStringLiteral("prompt")));

    // An error code: its message; a closed consent page: nothing.
    service.callback = {{QStringLiteral("status"), QStringLiteral("already_linked")}};
    model.connectAccount(QStringLiteral("google"));
    settle([&] { return !model.connecting(); });
    EXPECT_EQ(failures.back(), QStringLiteral("That Google account is linked to another Ostrel account. Choose another Google account."));
    service.consentError = std::make_exception_ptr(OAuthSession::Failure(OAuthSession::Failure::Kind::cancelled));
    model.connectAccount(QStringLiteral("google"));
    settle([&] { return !model.connecting(); });
    EXPECT_EQ(failures.size(), 2u);
}

TEST(AccountsSettingsModel, DisconnectAndCalendarLinks)
{
    Service service;
    service.connections = {google(7, "gone@example.com")};
    AccountsSettingsModel model(service.services(), true);
    QCoro::waitFor(model.reload(false));
    service.deleteError = std::make_exception_ptr(ServerError::http(500, {}));
    model.disconnect(model.connections()[0]);
    EXPECT_TRUE(model.busy());
    settle([&] { return !model.busy(); });
    EXPECT_EQ(service.deleted, std::vector<std::int64_t>{7});
    EXPECT_TRUE(model.errorMessage());

    model.showLinkEditor();
    model.setLinkDraft(QStringLiteral("Team"), QStringLiteral("ftp://example.com/cal.ics"));
    model.submitLink();
    EXPECT_EQ(model.linkDraft().error, QStringLiteral("Enter a calendar subscription link starting with https://, http://, or webcal://."));
    EXPECT_TRUE(service.added.empty());
    model.setLinkDraft(QStringLiteral(" Team "), QStringLiteral("webcal://example.com/cal.ics "));
    EXPECT_FALSE(model.linkDraft().error);
    model.submitLink();
    settle([&] { return !model.linkSubmitting(); });
    ASSERT_EQ(service.added.size(), 1u);
    EXPECT_EQ(service.added[0], std::make_pair(QStringLiteral("Team"), QStringLiteral("webcal://example.com/cal.ics")));
    EXPECT_EQ(model.statusMessage(), QStringLiteral("Calendar added. Synced 3 events."));
    EXPECT_FALSE(model.showingLinkEditor());
}

TEST(AccountsSettingsForm, ShowsAccountsAndForwardsTheLinkEditor)
{
    Service service;
    service.connections = {google(3, "me@example.com")};
    service.sources = {calendarOf(30, 3, "ok")};
    AccountsSettingsModel model(service.services(), true);
    AccountsSettingsForm form(&model);
    form.resize(600, 700);
    form.show();
    settle([&] { return !model.loading(); });
    QTest::qWait(20);
    auto *email = form.findChild<QLabel *>(QStringLiteral("accounts.account.3.email"));
    ASSERT_TRUE(email);
    EXPECT_EQ(email->text(), QStringLiteral("me@example.com"));
    ASSERT_TRUE(form.findChild<QWidget *>(QStringLiteral("accounts.source.30")));
    form.findChild<QPushButton *>(QStringLiteral("accounts.link.add"))->click();
    auto *url = form.findChild<QLineEdit *>(QStringLiteral("accounts.link.url"));
    ASSERT_TRUE(url->isVisible());
    QTest::keyClicks(form.findChild<QLineEdit *>(QStringLiteral("accounts.link.name")), QStringLiteral("Team"));
    QTest::keyClicks(url, QStringLiteral("not a link"));
    form.findChild<QPushButton *>(QStringLiteral("accounts.link.submit"))->click();
    EXPECT_TRUE(form.findChild<QLabel *>(QStringLiteral("accounts.link.error"))->isVisible());
    EXPECT_TRUE(service.added.empty());
}

} // namespace accounts_model_test
