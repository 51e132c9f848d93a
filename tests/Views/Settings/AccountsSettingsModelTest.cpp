// The calendar accounts model over scripted services: which reload applies, connecting through
// the consent page (capabilities, account chooser, callback outcomes), waiting for calendars to
// sync, disconnecting, and subscribing to a calendar link.

#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Settings/AccountsSettingsForm.h"
#include "Ostrel/Settings/AccountsSettingsModel.h"
#include "Ostrel/Settings/CalendarEventAccessSheet.h"
#include "Ostrel/Settings/CalendarProviderRows.h"
#include "Ostrel/Settings/CalendarSettingsSource.h"
#include "Ostrel/Settings/CalendarSetupRow.h"
#include "Ostrel/Settings/DesktopCalendarSettingsSource.h"
#include "Ostrel/Design/SettingsPages.h"
#include "Ostrel/Settings/SettingsWindow.h"
#include "Ostrel/SignIn/OnboardingFlow.h"
#include "Ostrel/SignIn/OnboardingFlowView.h"
#include "Ostrel/SignIn/OnboardingStore.h"
#include <QtCore/QTemporaryDir>
#include "OstrelKit/Base/ContinuousTimer.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Calendar/CalendarEventAccessRequest.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TableTranslator.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Models/ConnectionOut.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "Platform/WebAuth/OAuthSession.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTranslator>
#include <QtGui/QAccessible>
#include <functional>
#include <QtCore/QUrlQuery>
#include <QtTest/QTest>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::settings;

namespace accounts_model_test {

// One object plays both parts of the test double: the fields hold the scripted answers and the
// record of what was asked, and services() wraps them in the callbacks the model calls. The
// callbacks read the fields through this at the moment of the call, so a test can change an answer
// between two reloads and the next request sees it. Declare a Service before the model that uses
// it, and do not move or copy it once services() has been called.
struct Service {
    // Fake time, moved on by the sleep service and by tests, not by the wall clock. A 15-second
    // pause adds 15 seconds here while about one real millisecond passes, which is how minutes of
    // polling fit into a short test.
    Date now{800000000};
    // Both switches start on, so a test that says nothing about flags gets the provider requests.
    // The initialiser is a lambda because two members differ from a default FeatureFlags.
    FeatureFlags flags = [] {
        FeatureFlags f;
        f.oauth = true;
        f.providerCalendar = true;
        return f;
    }();
    // The two read counters go up before their answer suspends or throws, so a read that fails
    // counts as well. Tests compare them with an earlier value rather than with an absolute number
    // wherever reads have already happened.
    int flagReads = 0;
    int connectionReads = 0;
    std::vector<ConnectionOut> connections;
    std::vector<CalendarSourceOut> sources;
    // A null pointer means the request succeeds. Once set, the error is thrown again at each such
    // request until the test puts nullptr back, so offline and refused states last across retries.
    std::exception_ptr connectionsError;
    std::exception_ptr sourcesError;
    std::exception_ptr providersError;
    // Capabilities and connection id of each start request; the id is empty when a new account is
    // being added. startProviders is filled in the same call, so the same index in both vectors
    // describes one request.
    std::vector<std::pair<QStringList, std::optional<std::int64_t>>> starts;
    std::vector<QString> startProviders;
    // Handed out as plain text, so the model has to cope with text that is no URL. Its state value
    // matches the "s1" that startConnection returns beside it.
    QString authorizeURL = QStringLiteral("https://accounts.example/auth?state=s1");
    std::vector<QUrl> consentURLs;
    // What the consent page hands back when it closes. The default reports success without a
    // connection_id; tests add or replace keys to act out a mismatch, an error code or a missing
    // grant.
    QMap<QString, QString> callback{{QStringLiteral("status"), QStringLiteral("connected")}};
    std::exception_ptr consentError;
    // Keeps the consent page open until cleared.
    bool holdConsent = false;
    // Keeps a calendar link's request running until cleared.
    bool holdAdd = false;
    // Keeps a calendar's flag write running until cleared.
    bool holdSourceWrite = false;
    // Id and wanted state of each flag write, noted before holdSourceWrite can delay the answer.
    // The write does not touch sources: a test that expects the new state to be listed must set it
    // there itself.
    std::vector<std::pair<std::int64_t, bool>> sourceWrites;
    // Applied when the consent page returns: what the service then lists.
    std::function<void()> onConsent;
    // Noted before deleteError is thrown, so a refused disconnect still shows that the request was
    // made.
    std::vector<std::int64_t> deleted;
    std::exception_ptr deleteError;
    std::vector<std::pair<QString, QString>> added;
    bool signedIn = true;
    // Runs inside each sleep call, after the fake clock has moved and before the call suspends.
    // Tests use it as a step counter or to change the service's state at a chosen fake time; it
    // may also call back into the model.
    std::function<void()> onSleep;
    // Answers still waiting: a read a test's model left running ends while this fake lives (the
    // model, made after it, is gone by then and drops what it is handed).
    int waiting = 0;

    // Suspended answers resume with this object, so its members must not go while one is pending.
    // Waiting here turns the event loop, which lets their one-millisecond timers fire; a blocking
    // wait would stop the very timers it waits for. A hold flag still set at this point keeps its
    // request pausing again and again, so the five seconds would run out and the expectation fail.
    ~Service()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return waiting == 0; }, 5000)) << "a read never ended";
    }

    // Puts off an answer to a later turn of the event loop. This is what lets a test see the model
    // in the middle of a read: without a suspension the whole reload could finish inside the call
    // that started it.
    QCoro::Task<void> pause()
    {
        // A QCoro task starts running when it is called, so the count has gone up before the
        // caller gets its task back. The destructor therefore cannot miss a pause that has just
        // begun.
        ++waiting;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        --waiting;
    }

    // Builds a new table of callbacks each time; a test may replace single entries before it hands
    // the table to a model. The callbacks that use the script keep a plain pointer to this object
    // and no ownership of it.
    AccountsSettingsModel::Services services()
    {
        AccountsSettingsModel::Services s;
        s.featureFlags = [this](bool) -> QCoro::Task<FeatureFlags> {
            ++flagReads;
            co_return FeatureFlags(flags);
        };
        s.providers = [this]() -> QCoro::Task<std::pair<bool, bool>> {
            if (providersError)
                std::rethrow_exception(providersError);
            co_return std::pair(true, false);
        };
        s.rollout = []() -> QCoro::Task<bool> { co_return true; };
        // The order matters: the read is counted, then it pauses, and the error or the list is
        // looked at after the pause. A change a test makes while the read is suspended is
        // therefore part of that read's answer.
        s.connections = [this]() -> QCoro::Task<std::vector<ConnectionOut>> {
            ++connectionReads;
            co_await pause();
            if (connectionsError)
                std::rethrow_exception(connectionsError);
            co_return std::vector<ConnectionOut>(connections);
        };
        // Answers without a pause, unlike connections, so a reload's two lists do not arrive in
        // the same turn of the loop. An error set here alone gives the case where the accounts are
        // read but their calendars are refused.
        s.sources = [this]() -> QCoro::Task<std::vector<CalendarSourceOut>> {
            if (sourcesError)
                std::rethrow_exception(sourcesError);
            co_return std::vector<CalendarSourceOut>(sources);
        };
        // Records the request and succeeds with whatever authorizeURL holds, so a test makes this
        // step go wrong for the model by scripting a bad address, not by an exception.
        s.startConnection = [this](QString provider, QStringList caps, std::optional<std::int64_t> id) -> QCoro::Task<std::pair<QString, QString>> {
            starts.emplace_back(caps, id);
            startProviders.push_back(provider);
            co_return std::pair(authorizeURL, QStringLiteral("s1"));
        };
        // Acts out the consent page in a fixed order: note the address, pause, stay open while
        // holdConsent is set, fail if an error is scripted, apply onConsent, then answer.
        // onConsent is skipped when the page fails. Because it runs just before the answer, the
        // reload the model makes after a successful consent already lists the new account and its
        // calendars.
        s.runConsent = [this](QUrl url, QString) -> QCoro::Task<QMap<QString, QString>> {
            consentURLs.push_back(url);
            co_await pause();
            while (holdConsent)
                co_await pause();
            if (consentError)
                std::rethrow_exception(consentError);
            if (onConsent)
                onConsent();
            co_return QMap<QString, QString>(callback);
        };
        s.cancelConsent = [] {};
        s.removeEventAccess = [](std::int64_t) -> QCoro::Task<void> { co_return; };
        // A successful delete empties the whole connection list, whichever id was given, so tests
        // of a successful disconnect should script a single account. A failing one leaves the list
        // as it was.
        s.deleteConnection = [this](std::int64_t id) -> QCoro::Task<void> {
            deleted.push_back(id);
            if (deleteError)
                std::rethrow_exception(deleteError);
            connections.clear();
            co_return;
        };
        s.refreshConnection = [](std::int64_t) -> QCoro::Task<void> { co_return; };
        // Reports the sync as queued, not finished. The model must then wait and read the
        // calendars again until one shows a sync time, and that wait is what several tests below
        // step through.
        s.syncSource = [](std::int64_t) -> QCoro::Task<ServerClient::CalendarSyncOutcome> {
            co_return ServerClient::CalendarSyncOutcome{ServerClient::CalendarSyncOutcome::Kind::queued, 0};
        };
        // The write is recorded first and held afterwards, so a test can check what was sent while
        // the model is still busy with it.
        s.setSourceEnabled = [this](std::int64_t id, bool on) -> QCoro::Task<void> {
            sourceWrites.emplace_back(id, on);
            while (holdSourceWrite)
                co_await pause();
        };
        s.deleteSource = [](std::int64_t) -> QCoro::Task<void> { co_return; };
        // Keeps the name and address as they arrive, which lets a test see that the model trimmed
        // them. The sentence returned is what the model then shows as its status message.
        s.addSource = [this](QString name, QString url) -> QCoro::Task<QString> {
            added.emplace_back(name, url);
            while (holdAdd)
                co_await pause();
            co_return QStringLiteral("Calendar added. Synced 3 events.");
        };
        s.signedIn = [this] { return signedIn; };
        // A request recorded through CalendarEventAccessRequest has to carry this same text to be
        // taken by a model built on this fake; the event access tests near the end rely on that.
        s.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
        s.now = [this] { return now; };
        // The clock moves first, so onSleep and whatever reads now afterwards see the time at the
        // end of the pause. Milliseconds are divided as a double, so 1500 ms adds 1.5 seconds
        // instead of losing the half. The single real pause keeps a polling loop from spinning
        // without giving the event loop a turn.
        s.sleep = [this](std::chrono::milliseconds duration) -> QCoro::Task<void> {
            now = now.addingSeconds(double(duration.count()) / 1000);
            if (onSleep)
                onSleep();
            co_await pause();
        };
        return s;
    }
};

// An account that can sign in but has been given no capability. The model offers such an account a
// Connect action and onboarding asks for its calendar permission; use reading() for one whose
// calendars can be read.
ConnectionOut google(std::int64_t id, const char *email)
{
    ConnectionOut c;
    c.id = id;
    c.provider = OAuthProvider::google;
    c.email = QString::fromLatin1(email);
    c.loginEnabled = true;
    return c;
}

// An enabled calendar with no sync time, which reads as "Not synced yet" even in the "ok" state.
// The state is passed as the service's own text, for example "pending" or "needs_reconsent". Tests
// turn the result into a calendar link by resetting connection and setting kind to ics.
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

// Turns the event loop in 5 ms steps until the condition holds, for at most 400 steps, so about 2
// seconds. The condition is tested before each step, so one that already holds costs nothing.
// Running out of time is silent: the caller has to check the state afterwards.
void settle(const std::function<bool()> &done)
{
    for (int i = 0; i < 400 && !done(); ++i)
        QTest::qWait(5);
}

// The form's own pauses between polls count on the continuous clock: a 3-second pause begun
// before the computer is suspended for 3 seconds ends on waking, not 3 seconds after it.
TEST(AccountsSettingsModel, ItsPausesCountThroughASuspend)
{
    ServerClient client;
    // The real services, not the scripted ones: the pause under test is the one the application
    // uses. Just its sleep is called here, so the client sends nothing.
    const AccountsSettingsModel::Services services = AccountsSettingsModel::appServices(client);
    bool done = false;
    // Kept in a named variable because a coroutine lambda reaches its captures through the lambda
    // object. Called as a temporary, it would resume after the pause with captures that are gone.
    const auto pause = [&]() -> QCoro::Task<void> {
        co_await services.sleep(AccountsSettingsModel::kPollInterval);
        done = true;
    };
    // The task begins at once, so the pause is already running during the 50 ms wait that follows.
    QCoro::Task<void> running = pause();
    QTest::qWait(50);
    EXPECT_FALSE(done) << "a pause is not over before its time";
    // Moves the clock on by the full interval after about 50 ms of real time. A timer that ignored
    // the suspend would still have nearly 3 seconds to go, well past the 1000 ms allowed below, so
    // the check tells the two apart.
    ContinuousTimer::advanceForTesting(AccountsSettingsModel::kPollInterval);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 1000)) << "the suspend counted";
    // Never left suspended past the test.
    (void)QTest::qWaitFor([&] { return done; }, 4000);
}

// Takes one model through the reload rules in turn: a newer reload wins over an older one, an
// automatic reload gives way to a running one, switched-off flags save the request, a 404 makes
// the flags be read again, and nothing is applied while signed out. The steps share counters and
// scripted errors, so their order matters.
TEST(AccountsSettingsModel, OnlyTheNewestReloadAppliesAndFlagsDecideTheRequests)
{
    Service service;
    service.connections = {google(1, "a@example.com")};
    AccountsSettingsModel model(service.services(), true);
    // Left unfinished on purpose: it runs up to the pause in the connections read and stays there
    // while the second reload starts.
    auto first = model.reload(false);
    service.connections = {google(1, "a@example.com"), google(2, "b@example.com")};
    auto second = model.reload(false);
    // The newer reload is awaited before the older one. Whatever the older one does as it ends
    // must then leave the newer result and the finished loading state alone.
    QCoro::waitFor(second);
    QCoro::waitFor(first);
    EXPECT_FALSE(model.loading()) << model.loadError().value_or(QStringLiteral("-")).toStdString();
    EXPECT_EQ(model.connections().size(), 2u);
    EXPECT_FALSE(model.loading());

    // An automatic reload while another read runs makes no request.
    const int reads = service.connectionReads;
    // This manual reload is suspended in its read when the automatic one is asked for. Both are
    // awaited, yet the count may rise by one: the automatic call has to return without a request
    // of its own.
    auto running = model.reload(false);
    QCoro::waitFor(model.reload(true));
    QCoro::waitFor(running);
    EXPECT_EQ(service.connectionReads, reads + 1);

    // With the feature off, the list is emptied without asking the service, so the read count
    // stays where the previous step left it.
    service.flags.oauth = false;
    QCoro::waitFor(model.reload(false));
    EXPECT_TRUE(model.connections().empty());
    EXPECT_EQ(service.connectionReads, reads + 1);

    // A 404 reads the flags again before applying.
    service.flags.oauth = true;
    service.connectionsError = std::make_exception_ptr(ServerError::http(404, {}));
    const int flagReads = service.flagReads;
    QCoro::waitFor(model.reload(false));
    // One read of the flags opens the reload and a second follows the 404, which may mean the
    // feature was switched off in the meantime. Here the flags still allow it, so the 404 stands
    // as a load error and further reads are paused.
    EXPECT_EQ(service.flagReads, flagReads + 2);
    EXPECT_TRUE(model.loadError());
    EXPECT_TRUE(model.readGate().paused());

    // Signed out: nothing applies.
    service.signedIn = false;
    // The reset puts the model back into its loading state. The signed-out reload after it applies
    // no result, so loading stays true and the list stays empty although the call has ended.
    model.resetForAccountChange();
    QCoro::waitFor(model.reload(false));
    EXPECT_TRUE(model.loading());
    EXPECT_TRUE(model.connections().empty());
}

// A sign-in change while the form is away empties it but reads nothing until it shows again.
TEST(AccountsSettingsModel, ASignInChangeWhileHiddenReadsOnlyWhenShown)
{
    Service service;
    service.connections = {google(1, "a@example.com")};
    AccountsSettingsModel model(service.services(), true);
    // Starts the first read by itself; the test calls no reload. The same holds for the second
    // appear() below, which is what makes the read count a fair measure.
    model.appear();
    settle([&] { return !model.loading(); });
    ASSERT_EQ(model.connections().size(), 1u);
    model.disappear();
    const int reads = service.connectionReads;
    model.resetForAccountChange();
    // A scripted read starts within a turn of the loop and takes about a millisecond, so one
    // wrongly started by the reset would be counted well inside 50 ms.
    QTest::qWait(50);
    EXPECT_EQ(service.connectionReads, reads) << "no read while the form is away";
    EXPECT_TRUE(model.connections().empty());
    EXPECT_TRUE(model.loading());
    model.appear();
    settle([&] { return !model.loading(); });
    // Showing the form again makes up for the reset with a single read, not one for the reset and
    // another for the showing.
    EXPECT_EQ(service.connectionReads, reads + 1);
    EXPECT_EQ(model.connections().size(), 1u);
    model.disappear();
}

// Follows a new Google account from the press to the synced calendar, then three endings of a
// later attempt: answered for another connection, refused with a status code, and closed by the
// person. The failures vector grows across the last three, so each check counts on the ones before
// it.
TEST(AccountsSettingsModel, ConnectingWaitsForTheNewCalendarsToSync)
{
    Service service;
    // With write-back on, a new account's request asks for calendar_write after calendar_read; the
    // exact list and its order are checked below.
    service.flags.calendarWriteback = true;
    AccountsSettingsModel model(service.services(), true);
    QCoro::waitFor(model.reload(false));
    std::vector<std::pair<QString, bool>> synced;
    model.onCalendarSynced = [&](const QString &name, bool plural) { synced.emplace_back(name, plural); };
    int changedPosts = 0;
    ScopedObserver observer(NotificationCenter::defaultCenter(), QStringLiteral("ostrel.calendarsChanged"),
                            [&](const Notification &) { ++changedPosts; });

    // The provider lookup offers no Microsoft connection here, so this press must be dropped. That
    // starts holds a single entry later on shows that it sent nothing.
    model.connectAccount(QStringLiteral("microsoft"));
    EXPECT_FALSE(model.connecting());
    // Until consent returns, the service lists no account. The calendar then appears as pending
    // and without a sync time, so the model has something to wait for.
    service.onConsent = [&] {
        service.connections = {google(5, "new@example.com")};
        service.sources = {calendarOf(50, 5, "pending")};
    };
    // Two polls later the calendar has synced.
    int sleeps = 0;
    // Pause 1 changes nothing. From pause 2 on, the calendar turns ok and takes the fake time as
    // its sync time, after the clock has already moved for that pause. The test on lastSyncedAt
    // makes the change happen once, so later pauses do not push the time forward.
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
    // No id goes with the request, since a new account has no connection yet. A reconnection below
    // sends 5, the id of the account it renews.
    EXPECT_FALSE(service.starts[0].second);
    // The scripted address has no prompt of its own, so the model has added it: a new connection
    // lets the person choose the account. The reconnection further down must leave it out, as its
    // account is already settled.
    EXPECT_TRUE(QUrlQuery(service.consentURLs[0]).queryItemValue(QStringLiteral("prompt")).contains(QStringLiteral("select_account")));
    ASSERT_EQ(synced.size(), 1u);
    // The second value says whether the message speaks of several calendars; one calendar was
    // waited for, so its own name is passed and the flag is false.
    EXPECT_EQ(synced[0], std::make_pair(QStringLiteral("Calendar 50"), false));
    EXPECT_FALSE(model.connecting());
    EXPECT_FALSE(model.syncing().contains(50));
    EXPECT_GE(changedPosts, 2);

    // A reconnection answered for another connection: the message, no reload.
    service.callback[QStringLiteral("connection_id")] = QStringLiteral("99");
    std::vector<QString> failures;
    model.onConnectionFailed = [&](const QString &text) { failures.push_back(text); };
    // The last argument asks for event management too, which changes the capabilities to
    // calendar_read and calendar_manage_events. The request goes out for connection 5 while the
    // callback answers for 99, and the model must refuse that pair.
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
    // Closing the page is the person's own choice, so it ends the attempt without a message. The
    // count stays at 2: the changed connection and the linked account.
    service.consentError = std::make_exception_ptr(OAuthSession::Failure(OAuthSession::Failure::Kind::cancelled));
    model.connectAccount(QStringLiteral("google"));
    settle([&] { return !model.connecting(); });
    EXPECT_EQ(failures.size(), 2u);
}

// The connection failures speak through the text catalogue (so a translation reaches them), and
// a failed consent page logs its line with the error's words kept private.
TEST(AccountsSettingsModel, ConnectionFailuresReadTheCatalogueAndKeepTheirCauseOutOfTheLog)
{
    // The keys are the exact source texts, down to the curly or straight apostrophe in each. A
    // message built without the text catalogue would come out in English and fail the comparisons
    // below.
    const test::TableTranslator translations({
        {QByteArray("Couldn\u2019t connect this account. Try again."), QStringLiteral("connect: translated")},
        {QByteArray("Google didn't grant event access. Calendar reading stays available if you approved it. You can try "
                    "again or check your organization's policy."),
         QStringLiteral("grant: translated")},
    });
    Service service;
    service.connections = {google(5, "a@example.com")};
    AccountsSettingsModel model(service.services(), true);
    QCoro::waitFor(model.reload(false));
    std::vector<QString> failures;
    model.onConnectionFailed = [&](const QString &text) { failures.push_back(text); };
    // Runs one attempt to its end and returns the message it caused. If the attempt reported none
    // or more than one, the result is a text such as "(0 failures)", so the comparison fails with
    // a readable reason instead of picking up a message left by an earlier attempt.
    const auto run = [&](const std::function<void()> &start) {
        const std::size_t before = failures.size();
        start();
        settle([&] { return !model.connecting(); });
        return failures.size() == before + 1 ? failures.back() : QStringLiteral("(%1 failures)").arg(failures.size() - before);
    };

    service.authorizeURL = QStringLiteral("not a url");
    EXPECT_EQ(run([&] { model.connectAccount(QStringLiteral("google")); }), QStringLiteral("connect: translated")) << "an authorize text that is no URL";
    service.authorizeURL = QStringLiteral("https://accounts.example/auth?state=s1");
    service.callback = {{QStringLiteral("status"), QStringLiteral("no_such_code")}};
    EXPECT_EQ(run([&] { model.connectAccount(QStringLiteral("google")); }), QStringLiteral("connect: translated")) << "an unknown status";
    // The id matches account 5, so the check for a changed connection passes. The account is still
    // listed without the event capability, which leads to the message about the missing grant.
    service.callback = {{QStringLiteral("status"), QStringLiteral("connected")}, {QStringLiteral("connection_id"), QStringLiteral("5")}};
    EXPECT_EQ(run([&] { model.connect(QStringLiteral("google"), service.connections[0], true); }), QStringLiteral("grant: translated"))
        << "event management asked for and not granted";

    // A Qt message handler is a plain function pointer, so the lambda cannot capture and the list
    // has to be static. It is cleared because a static would carry lines over when the test runs
    // twice in one process.
    static QStringList errors;
    errors.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg)
            errors << text;
    });
    service.consentError = std::make_exception_ptr(std::runtime_error("socket closed by peer"));
    // The last connection's closing reload is still under way: its end leaves the new one's flag.
    service.holdConsent = true;
    // The consent page is held open for 50 ms, long enough for the previous attempt's closing
    // reload to finish. If that reload cleared the connecting state without checking whose it was,
    // the new attempt would look finished here.
    const QString shown = run([&] {
        model.connectAccount(QStringLiteral("google"));
        QTest::qWait(50);
        EXPECT_EQ(model.connecting(), QStringLiteral("google")) << "the consent page is still open";
        service.holdConsent = false;
    });
    // Put back before the checks, so that messages logged from here on go to the earlier handler
    // and not into the list.
    qInstallMessageHandler(previous);
    EXPECT_EQ(shown, FriendlyError::message(service.consentError));
    // The line names the failed action and carries a placeholder where the cause would stand. The
    // person still sees the friendly form of the same error, as the check above shows.
    EXPECT_TRUE(errors.contains(QStringLiteral("connect failed: <private>"))) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(errors.join(QLatin1Char('|')).contains(QStringLiteral("socket closed"))) << "the error's words stay out of the log";
}

// First a disconnect the service refuses, then two tries at a calendar link: one with a scheme the
// form does not accept, one with stray spaces around an accepted one.
TEST(AccountsSettingsModel, DisconnectAndCalendarLinks)
{
    Service service;
    service.connections = {google(7, "gone@example.com")};
    AccountsSettingsModel model(service.services(), true);
    QCoro::waitFor(model.reload(false));
    // With the delete refused, the account stays listed and the model must drop its busy state and
    // show an error, not act as if the account were gone.
    service.deleteError = std::make_exception_ptr(ServerError::http(500, {}));
    model.disconnect(model.connections()[0]);
    EXPECT_TRUE(model.busy());
    settle([&] { return !model.busy(); });
    EXPECT_EQ(service.deleted, std::vector<std::int64_t>{7});
    EXPECT_TRUE(model.errorMessage());

    model.showLinkEditor();
    // An ftp link is turned down when submitted, before a request is made, so added stays empty.
    model.setLinkDraft(QStringLiteral("Team"), QStringLiteral("ftp://example.com/cal.ics"));
    model.submitLink();
    EXPECT_EQ(model.linkDraft().error, QStringLiteral("Enter a calendar subscription link starting with https://, http://, or webcal://."));
    EXPECT_TRUE(service.added.empty());
    // Changing the draft clears the message of the last attempt. The spaces are part of the case:
    // " Team " must reach the service as "Team" and the address without its trailing blank.
    model.setLinkDraft(QStringLiteral(" Team "), QStringLiteral("webcal://example.com/cal.ics "));
    EXPECT_FALSE(model.linkDraft().error);
    model.submitLink();
    settle([&] { return !model.linkSubmitting(); });
    ASSERT_EQ(service.added.size(), 1u);
    EXPECT_EQ(service.added[0], std::make_pair(QStringLiteral("Team"), QStringLiteral("webcal://example.com/cal.ics")));
    EXPECT_EQ(model.statusMessage(), QStringLiteral("Calendar added. Synced 3 events."));
    EXPECT_FALSE(model.showingLinkEditor());
}

// A link still being sent when the form goes away (another settings page, the window closed)
// lands under the old generation: shown again, the editor is not left sending with every field
// and button disabled.
TEST(AccountsSettingsModel, ALinkSentWhileTheFormWasAwayLeavesTheEditorUsable)
{
    Service service;
    AccountsSettingsModel model(service.services(), true);
    model.appear();
    settle([&] { return !model.loading(); });
    model.showLinkEditor();
    model.setLinkDraft(QStringLiteral("Team"), QStringLiteral("https://example.com/cal.ics"));
    // Set before the submit, so the request is still unanswered when the form goes away.
    service.holdAdd = true;
    model.submitLink();
    EXPECT_TRUE(model.linkSubmitting());
    model.disappear();
    service.holdAdd = false;
    // The link is recorded as soon as the request starts, so the count alone would hold at once.
    // It is waiting falling to 0 that shows the answer has been given; the 20 ms after it leave
    // the model time to handle it.
    settle([&] { return service.waiting == 0 && service.added.size() == 1; });
    QTest::qWait(20);
    model.appear();
    settle([&] { return !model.loading(); });
    EXPECT_FALSE(model.linkSubmitting()) << "the editor would stay \"Subscribing…\"";
    EXPECT_FALSE(model.statusMessage()) << "a late answer changes nothing of the form";
    // The draft survives, so the person can look at what was typed and send it again. A status
    // message would have meant that the late answer was applied to the form after all.
    EXPECT_EQ(model.linkDraft().name, QStringLiteral("Team"));
}

// Syncing a calendar again while its first sync is still waited for replaces that wait: the
// calendar stays "Syncing…" and the newer wait reports it once it has synced.
TEST(AccountsSettingsModel, SyncingACalendarAgainKeepsWaitingForIt)
{
    Service service;
    service.connections = {google(5, "me@example.com")};
    service.sources = {calendarOf(50, 5, "pending")};
    AccountsSettingsModel model(service.services(), true);
    QCoro::waitFor(model.reload(false));
    std::vector<QString> synced;
    model.onCalendarSynced = [&](const QString &name, bool) { synced.push_back(name); };
    int sleeps = 0;
    bool stillSyncingAfterTheOldWait = false;
    // Pause 1 asks for the same calendar again from inside the first wait. Pause 2 records whether
    // the calendar still counts as syncing, which it would not if the replaced wait cleared the
    // mark on its way out. Pause 3 marks the calendar synced, so the wait that is left has
    // something to report.
    service.onSleep = [&] {
        ++sleeps;
        if (sleeps == 1)
            model.syncSource(model.sources()[0]);   // the first wait is asleep now
        if (sleeps == 2)
            stillSyncingAfterTheOldWait = model.syncing().contains(50);
        if (sleeps == 3) {
            service.sources[0].syncState = CalendarSyncState::ok;
            service.sources[0].lastSyncedAt = service.now;
        }
    };
    model.syncSource(model.sources()[0]);
    EXPECT_TRUE(model.syncing().contains(50));
    // Ends on the report, or once the mark is gone after at least four pauses without one. The
    // second way out keeps a lost report from using up the whole time limit.
    settle([&] { return !synced.empty() || (sleeps >= 4 && !model.syncing().contains(50)); });
    EXPECT_TRUE(stillSyncingAfterTheOldWait);
    // Comparing the whole vector also rules out a second report from the wait that was replaced.
    EXPECT_EQ(synced, std::vector<QString>{QStringLiteral("Calendar 50")});
    settle([&] { return !model.syncing().contains(50); });
    EXPECT_FALSE(model.syncing().contains(50));
}

// Retries while offline come every 15 seconds, but a retry asks the service just when the program
// is in front. The sleep service is wrapped to record how long each pause was.
TEST(AccountsSettingsModel, OfflineItTriesAgainEveryFifteenSecondsWhileInFront)
{
    Service service;
    service.connections = {google(1, "a@example.com")};
    // A transfer that never reached the service, as opposed to a server's error answer. This is
    // the kind of failure that makes the model count as offline.
    service.connectionsError = std::make_exception_ptr(
        TransferError(TransferError::Kind::ConnectionFailed, QNetworkReply::ConnectionRefusedError, QStringLiteral("refused")));
    AccountsSettingsModel::Services services = service.services();
    bool inFront = false;
    services.allowsRefresh = [&] { return inFront; };
    std::vector<std::chrono::milliseconds> slept;
    // Copied before the entry is replaced. The wrapper below has to call the original; reading
    // services.sleep from inside it would lead back to the wrapper.
    const auto sleep = services.sleep;
    services.sleep = [&slept, sleep](std::chrono::milliseconds duration) -> QCoro::Task<void> {
        slept.push_back(duration);
        return sleep(duration);
    };
    AccountsSettingsModel model(std::move(services), true);
    model.appear();
    // Three recorded pauses mean at least two passes went by without a read. On the fake clock
    // that is 45 seconds, in real time a few milliseconds.
    settle([&] { return slept.size() >= 3; });
    EXPECT_TRUE(model.offline());
    ASSERT_GE(slept.size(), 3u);
    for (const auto duration : slept)
        EXPECT_EQ(duration, std::chrono::milliseconds(15000));
    EXPECT_EQ(service.connectionReads, 1) << "the service was asked while the program was not in front";

    // In front and the service reachable again: the next pass reads and the loop ends.
    service.connectionsError = nullptr;
    inFront = true;
    settle([&] { return !model.offline(); });
    EXPECT_FALSE(model.offline());
    EXPECT_EQ(model.connections().size(), 1u);
    // Taken once the model is online again. A loop still running would add a pause about every
    // millisecond, so an unchanged count after 30 ms shows that it ended.
    const std::size_t passes = slept.size();
    QTest::qWait(30);
    EXPECT_EQ(slept.size(), passes);
}

// An account whose calendars are still being looked for. With state pending or running the model
// keeps polling it, which the reading() account, with discovery finished, does not cause.
ConnectionOut discovering(std::int64_t id, const CalendarDiscoveryState &state)
{
    ConnectionOut c = google(id, "d@example.com");
    c.discoveryState = state;
    return c;
}

// The discovery loop follows its key: a discovery that moves on (pending to running) starts it
// again with a fresh five minutes, so it still polls once the first five minutes are over.
TEST(AccountsSettingsModel, DiscoveryThatMovesOnKeepsPollingPastTheFirstFiveMinutes)
{
    Service service;
    service.connections = {discovering(1, CalendarDiscoveryState::pending)};
    // A copy of the starting time, since service.now moves with each pause and the limits below
    // are measured from here.
    const Date start = service.now;
    // At 200 fake seconds the discovery goes from pending to running. A loop that kept its first
    // limit would stop at about 300 seconds; one restarted at the change goes on to about 500. The
    // 420 seconds waited for lie between the two, so reaching them proves the restart.
    service.onSleep = [&] {
        if (service.now.secondsSince(start) >= 200 && service.connections[0].discoveryState == CalendarDiscoveryState::pending)
            service.connections[0].discoveryState = CalendarDiscoveryState::running;
    };
    AccountsSettingsModel model(service.services(), true);
    model.appear();
    settle([&] { return service.now.secondsSince(start) >= 420; });
    EXPECT_GE(service.now.secondsSince(start), 420) << "the loop stopped five minutes after it began";
    EXPECT_LT(service.now.secondsSince(start), 200 + 300 + 30) << "and a loop still ends five minutes after its last change";
    model.disappear();
}

// A pause set by a refused read stops the polling; the read that lifts it starts it again.
TEST(AccountsSettingsModel, LiftingThePauseStartsThePollingAgain)
{
    Service service;
    service.connections = {discovering(1, CalendarDiscoveryState::running)};
    // The accounts can be read, and one of them is still being looked through, so without the
    // refusal there would be reason to poll. The 403 on the calendars alone pauses the reads.
    service.sourcesError = std::make_exception_ptr(ServerError::http(403, {}));
    int sleeps = 0;
    service.onSleep = [&] { ++sleeps; };
    AccountsSettingsModel model(service.services(), true);
    model.appear();
    settle([&] { return !model.loading(); });
    // Time enough for many one-millisecond fake pauses, so a count of zero means that polling did
    // not start, not that it was slow.
    QTest::qWait(30);
    EXPECT_EQ(sleeps, 0) << "polled while reads were paused";

    service.sourcesError = nullptr;
    // A reload asked for directly is let through although reads are paused. Its success lifts the
    // pause, and polling has to start again without another appear().
    QCoro::waitFor(model.reload(false));
    settle([&] { return sleeps >= 2; });
    EXPECT_GE(sleeps, 2) << "the lifted pause did not start the polling again";
    model.disappear();
    QTest::qWait(20);
}

// The usual account for the form tests: it may read calendars and its discovery is finished, so it
// is shown as a card of its own and causes no discovery polling.
ConnectionOut reading(std::int64_t id, const char *email)
{
    ConnectionOut c = google(id, email);
    c.providerLabel = QStringLiteral("Google Calendar");
    c.capabilities = {Capability::calendarRead};
    c.discoveryState = CalendarDiscoveryState::ok;
    return c;
}

// Offline the sign-in provider lookup throws too; the reload must still end its read and show
// what it has, and the offline retry must bring the form back.
TEST(AccountsSettingsModel, OfflineAFailedProviderLookupStillEndsTheReadAndShowsWhatItHas)
{
    // Gives each scripted request an error object of its own, all with the same refused
    // connection.
    const auto refused = [] {
        return std::make_exception_ptr(
            TransferError(TransferError::Kind::ConnectionFailed, QNetworkReply::ConnectionRefusedError, QStringLiteral("refused")));
    };
    {
        // Loaded once online, then a user-driven reload offline.
        Service service;
        service.connections = {google(1, "a@example.com")};
        service.sources = {calendarOf(10, 1, "ok")};
        AccountsSettingsModel model(service.services(), true);
        QCoro::waitFor(model.reload(false));
        ASSERT_FALSE(model.loading());
        service.providersError = refused();
        service.connectionsError = refused();
        service.sourcesError = refused();
        // Emptied behind the errors, so the fake and the model now disagree. If the failed reload
        // applied anything from the service, the single account expected below would be gone.
        service.connections.clear();
        // Starts the reload as a user's press does, with no task to await. The model is not
        // loading any more after its first read, so the read gate is what tells when this one is
        // over.
        model.startReload();
        settle([&] { return !model.readGate().active(); });
        EXPECT_FALSE(model.readGate().active()) << "the read was never finished";
        EXPECT_TRUE(model.offline());
        EXPECT_TRUE(model.loadError());
        EXPECT_EQ(model.providers(), std::pair(true, false)) << "the last applied providers were lost";
        EXPECT_EQ(model.connections().size(), 1u);
        EXPECT_EQ(model.sources().size(), 1u);
    }
    {
        // The first load offline: the form is not left loading, and the 15-second retry reads
        // again once the service answers.
        Service service;
        service.connections = {reading(1, "a@example.com")};
        // All of the first load's provider and account requests fail, so there is no earlier
        // result to fall back on, unlike in the block above.
        service.providersError = refused();
        service.connectionsError = refused();
        AccountsSettingsModel model(service.services(), true);
        AccountsSettingsForm form(&model);
        form.resize(600, 700);
        form.show();
        // The offline retry reads again every (fake) 15 seconds: wait for a moment between two reads.
        settle([&] { return !model.loading() && !model.readGate().active(); });
        EXPECT_FALSE(model.loading()) << "the form stayed blank";
        EXPECT_TRUE(model.offline());
        EXPECT_FALSE(model.readGate().active()) << "the read was never finished";
        // The service comes back between two retries, not halfway through one: a read whose
        // provider lookup failed before the service answered again keeps the old providers.
        bool backOnline = false;
        // Runs at the start of a retry's pause and lifts both errors together, so the read that
        // follows finds the service wholly back. It does nothing until backOnline is set just
        // below.
        service.onSleep = [&] {
            if (backOnline) {
                service.providersError = nullptr;
                service.connectionsError = nullptr;
            }
        };
        backOnline = true;
        settle([&] { return !model.offline(); });
        EXPECT_FALSE(model.offline()) << "no retry after the failed lookup";
        EXPECT_EQ(model.connections().size(), 1u);
        EXPECT_EQ(model.providers(), std::pair(true, false));
        QTest::qWait(20);
        auto *add = form.findChild<QPushButton *>(QStringLiteral("accounts.link.add"));
        ASSERT_TRUE(add);
        // The button is the visible sign that the form recovered: it can be used again without the
        // person reopening the page.
        EXPECT_TRUE(add->isEnabled());
    }
}

// Checks the path from the model to the widgets and back: the account and its calendar are drawn
// from a load, and what is typed in the link editor reaches the model, which refuses it.
TEST(AccountsSettingsForm, ShowsAccountsAndForwardsTheLinkEditor)
{
    Service service;
    service.connections = {reading(3, "me@example.com")};
    service.sources = {calendarOf(30, 3, "ok")};
    AccountsSettingsModel model(service.services(), true);
    AccountsSettingsForm form(&model);
    form.resize(600, 700);
    form.show();
    settle([&] { return !model.loading(); });
    // The model has finished loading; this gives the form a moment to draw the result before its
    // children are looked up.
    QTest::qWait(20);
    // Object names carry the ids from the service, so account 3 is "accounts.account.3" and
    // calendar 30 is "accounts.source.30". A lookup gives null both for a missing name and for a
    // widget of another type.
    auto *group = form.findChild<CalendarSettingsSource *>(QStringLiteral("accounts.account.3"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->content().title, QStringLiteral("Google Calendar"));
    EXPECT_EQ(group->content().subtitle, QStringLiteral("me@example.com"));
    EXPECT_TRUE(group->expanded());   // expanded by default in the settings window
    ASSERT_TRUE(form.findChild<CalendarProviderRow *>(QStringLiteral("accounts.source.30")));
    form.findChild<QPushButton *>(QStringLiteral("accounts.link.add"))->click();
    auto *url = form.findChild<QLineEdit *>(QStringLiteral("accounts.link.url"));
    // Works because the form is on screen: a child of a form that was never shown counts as not
    // visible whatever its own state is.
    ASSERT_TRUE(url->isVisible());
    QTest::keyClicks(form.findChild<QLineEdit *>(QStringLiteral("accounts.link.name")), QStringLiteral("Team"));
    QTest::keyClicks(url, QStringLiteral("not a link"));
    form.findChild<QPushButton *>(QStringLiteral("accounts.link.submit"))->click();
    EXPECT_TRUE(form.findChild<QLabel *>(QStringLiteral("accounts.link.error"))->isVisible());
    EXPECT_TRUE(service.added.empty());
}

// An account's "Synced ..." line follows the minute clock while the window stays open, with no
// reload in between.
TEST(AccountsSettingsForm, TheSyncedLineMovesOnWithTheMinute)
{
    Service service;
    service.connections = {reading(3, "me@example.com")};
    CalendarSourceOut synced = calendarOf(30, 3, "ok");
    // Two minutes before the fake present. Moving the fake clock on by three hours later makes it
    // three hours and two minutes, which has to read differently.
    synced.lastSyncedAt = service.now.addingSeconds(-120);
    service.sources = {synced};
    AccountsSettingsModel model(service.services(), true);
    AccountsSettingsForm form(&model);
    form.resize(600, 700);
    form.show();
    settle([&] { return !model.loading(); });
    QTest::qWait(20);
    const auto line = [&] {
        auto *label = form.findChild<QLabel *>(QStringLiteral("accounts.account.3.statusLine"));
        return label ? label->text() : QStringLiteral("<none>");
    };
    const QString before = line();
    EXPECT_EQ(before, model.accountView(service.connections[0]).statusLine);
    service.now = service.now.addingSeconds(3 * 3600);
    const QString later = model.accountView(service.connections[0]).statusLine;
    // Guards the case itself: if both times were worded alike, the checks after it would pass
    // without the line having moved.
    ASSERT_NE(later, before);
    EXPECT_EQ(line(), before) << "nothing moves before the minute turns";
    const QDateTime minute = QDateTime::fromSecsSinceEpoch(4102444800, Qt::UTC);
    // The minute clock is shared by the whole process. If it already stands at the chosen minute,
    // as in a repeated run, setting it again would be no change, so the next minute is used
    // instead.
    MinuteClock::shared().setNow(MinuteClock::shared().now() == minute ? minute.addSecs(60) : minute);
    EXPECT_EQ(line(), later);
}

// The form is as tall as what it shows: hidden messages keep no room below the sources (the
// setup's calendar step showed a scroll bar though its content fitted).
TEST(AccountsSettingsForm, HiddenMessagesTakeNoRoom)
{
    Service service;
    service.connections = {reading(3, "me@example.com")};
    service.sources = {calendarOf(30, 3, "ok")};
    AccountsSettingsModel model(service.services(), false);
    AccountsSettingsForm form(&model);
    form.resize(600, 700);
    form.show();
    settle([&] { return !model.loading(); });
    QTest::qWait(20);
    for (const char *name : {"accounts.signedOut", "accounts.error", "accounts.status"})
        ASSERT_FALSE(form.findChild<QLabel *>(QString::fromLatin1(name))->isVisible()) << name;
    // Shrinks the form to the least height it asks for, so room kept for a hidden message would
    // show as a gap under the last visible row.
    form.resize(600, form.minimumSizeHint().height());
    QTest::qWait(20);
    int bottom = 0;
    // Only direct children count, because their geometry is given in the form's own coordinates.
    // QRect::bottom() is the last row inside the rectangle, hence the 1: a child 40 pixels high at
    // the top ends at 39 but takes up 40.
    for (QWidget *child : form.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            bottom = std::max(bottom, child->geometry().bottom() + 1);
    EXPECT_EQ(form.height() - bottom, form.layout()->contentsMargins().bottom());
}

// The link editor takes the typing when it opens, hands a refused link back to its field, and
// Escape closes it as Cancel does (not while the link is being sent), back to "Add link" with the
// draft kept.
TEST(AccountsSettingsForm, TheLinkEditorTakesTheFocusAndEscapeGivesItBack)
{
    Service service;
    AccountsSettingsModel model(service.services(), true);
    AccountsSettingsForm form(&model);
    form.resize(600, 700);
    form.show();
    form.activateWindow();
    // Keyboard focus is real only in the active window; without this wait the hasFocus() checks
    // below could fail for reasons that have nothing to do with the form.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    settle([&] { return !model.loading(); });
    auto *add = form.findChild<QPushButton *>(QStringLiteral("accounts.link.add"));
    auto *name = form.findChild<QLineEdit *>(QStringLiteral("accounts.link.name"));
    auto *url = form.findChild<QLineEdit *>(QStringLiteral("accounts.link.url"));
    ASSERT_TRUE(add && name && url);
    add->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }, 1000)) << "the name field did not take the typing";
    // The fields are the design's: the focused one shows its focus outline.
    auto *chrome = qobject_cast<AppTextField *>(name->parentWidget());
    ASSERT_TRUE(chrome) << "the name field is a bare line edit";
    // Compared with the outline the design computes for a focused field in the current appearance,
    // not with a fixed colour, so the check holds in light and in dark.
    EXPECT_EQ(chrome->currentSpec().outline, FieldChrome::border(true, false, true, AppearanceMonitor::shared().current()).first);
    QTest::keyClicks(name, QStringLiteral("Team"));
    QTest::keyClicks(url, QStringLiteral("ftp://example.com/team.ics"));
    // The focus is moved to the name first. Return there submits the form, and finding the focus
    // on the link field afterwards shows that the refusal put it there.
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(model.linkDraft().error);
    EXPECT_TRUE(url->hasFocus()) << "a refused link did not move the focus to its field";
    EXPECT_TRUE(service.added.empty());

    // Escape goes to the field and has to reach the editor from there. Closing keeps the draft and
    // its message, which the reopened editor shows again below.
    QTest::keyClick(url, Qt::Key_Escape);
    EXPECT_FALSE(model.showingLinkEditor()) << "Escape left the editor open";
    ASSERT_TRUE(QTest::qWaitFor([&] { return add->hasFocus(); }, 1000)) << "the focus did not go back to Add link";
    add->click();
    EXPECT_EQ(model.linkDraft().name, QStringLiteral("Team"));
    EXPECT_EQ(name->text(), QStringLiteral("Team"));
    EXPECT_TRUE(model.linkDraft().error);

    // Narrower than 440 points the editor loses its leading inset.
    const auto inset = [&] { return form.findChild<QWidget *>(QStringLiteral("accounts.link.editor"))->layout()->contentsMargins().left(); };
    // The form is 600 wide at this point. At 439 the inset drops to 0 and at exactly 440 it is 44
    // again, so 440 still belongs to the wide layout.
    EXPECT_EQ(inset(), 44);
    form.resize(439, 700);
    QTest::qWait(10);
    EXPECT_EQ(inset(), 0);
    form.resize(440, 700);
    QTest::qWait(10);
    EXPECT_EQ(inset(), 44);

    // While the link is being sent, Escape does nothing.
    QTest::keyClicks(url, QStringLiteral("x"));
    url->clear();
    QTest::keyClicks(url, QStringLiteral("https://example.com/team.ics"));
    EXPECT_FALSE(model.linkDraft().error) << "typing kept the old message";
    QTest::keyClick(url, Qt::Key_Return);
    ASSERT_TRUE(model.linkSubmitting());   // the reload after the answer is still under way
    auto *cancel = form.findChild<QPushButton *>(QStringLiteral("accounts.link.cancel"));
    // While the link is on its way, Cancel is disabled and Submit shows progress. Escape has to
    // follow the same rule, because closing now would hide a request that still goes through.
    EXPECT_FALSE(cancel->isEnabled()) << "Cancel stayed enabled while the link was sent";
    EXPECT_EQ(form.findChild<QPushButton *>(QStringLiteral("accounts.link.submit"))->text(), QStringLiteral("Subscribing…"));
    QTest::keyClick(url, Qt::Key_Escape);
    EXPECT_TRUE(model.showingLinkEditor()) << "Escape closed the editor while the link was sent";
    // After the answer the editor closes by itself. One recorded link shows that neither the
    // ignored Escape nor the refused ftp attempt sent anything.
    settle([&] { return !model.showingLinkEditor(); });
    EXPECT_FALSE(model.showingLinkEditor());
    EXPECT_EQ(service.added.size(), 1u);
    EXPECT_TRUE(cancel->isEnabled());
}

// In the setup's calendar step Return also moves the step on: Return on "Add link" or in the link's
// fields still works the editor (opens it, subscribes) and never moves the step on, which dropped
// what was typed.
TEST(AccountsSettingsForm, ReturnInTheLinkEditorIsTheEditorsInTheSetupsCalendarStep)
{
    Service service;
    AccountsSettingsModel model(service.services(), false);
    // The settings file sits in a folder made for this test. The store is built on defaults, and
    // the flow on the store, so these are declared in the order in which they depend on each
    // other.
    ostrel::test::TempFolder temp;
    UserDefaults defaults{temp.file(QStringLiteral("d.json"))};
    OnboardingStore store{defaults, [] { return std::optional<QString>(QStringLiteral("https://s|u1")); }};
    store.beginIfNeeded();
    // Starts directly at the calendar step, under the same scope text the store reports.
    OnboardingFlow flow(store, QStringLiteral("https://s|u1"), OnboardingFlow::kCalendar, false, [] {});
    OnboardingFlowView::Steps steps;
    AccountsSettingsForm *form = nullptr;
    // The view calls this when it builds the step. The pointer to the new form is kept so the test
    // can reach its children, and the check that it is set shows that the step was built from
    // here.
    steps.calendarAccounts = [&] { return form = new AccountsSettingsForm(&model); };
    OnboardingFlowView window(flow, steps);
    window.resize(900, 800);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(form);
    settle([&] { return !model.loading(); });
    auto *add = form->findChild<QPushButton *>(QStringLiteral("accounts.link.add"));
    auto *name = form->findChild<QLineEdit *>(QStringLiteral("accounts.link.name"));
    auto *url = form->findChild<QLineEdit *>(QStringLiteral("accounts.link.url"));
    ASSERT_TRUE(add && name && url);
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Return);
    EXPECT_TRUE(model.showingLinkEditor()) << "Return on Add link did not open the editor";
    ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }, 1000));
    QTest::keyClicks(name, QStringLiteral("Team"));
    // The name alone is no link, so nothing is sent. The key must still be used up by the editor:
    // let through, it would press the step's own Continue.
    QTest::keyClick(name, Qt::Key_Return);   // no link yet: nothing is sent
    EXPECT_EQ(flow.step(), OnboardingFlow::kCalendar) << "Return in the name field moved the step on";
    QTest::keyClicks(url, QStringLiteral("https://example.com/team.ics"));
    QTest::keyClick(url, Qt::Key_Return);
    EXPECT_EQ(flow.step(), OnboardingFlow::kCalendar) << "Return in the link field moved the step on";
    settle([&] { return !model.linkSubmitting(); });
    ASSERT_EQ(service.added.size(), 1u);
    // The Return in the link field did its work in the editor, while the flow stayed at the
    // calendar step.
    EXPECT_EQ(service.added[0], std::make_pair(QStringLiteral("Team"), QStringLiteral("https://example.com/team.ics")));

    // The key as the window system hands it over, to the window: a refused link keeps the step too.
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }, 1000));
    QTest::keyClicks(name, QStringLiteral("Team"));
    url->setFocus();
    QTest::keyClicks(url, QStringLiteral("ftp://example.com/team.ics"));
    // Sent to the window's handle instead of to a widget, so Qt takes it through its normal key
    // delivery and any shortcut of the window gets a chance at it. Keys sent straight to a field
    // could miss a shortcut that moves the step on.
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(flow.step(), OnboardingFlow::kCalendar) << "Return in the link field moved the step on";
    EXPECT_TRUE(model.linkDraft().error) << "Return in the link field did not submit it";
    name->setFocus();
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(flow.step(), OnboardingFlow::kCalendar) << "Return in the name field moved the step on";
    // Still the one link from the first half: the ftp address was refused both times it was
    // submitted.
    EXPECT_EQ(service.added.size(), 1u);
}

// How one account's group reads: its header status, the line under its calendars and the
// header button, by the account's and its calendars' states.
TEST(AccountsSettingsModel, AccountGroupStates)
{
    using HeaderAction = AccountsSettingsModel::AccountView::HeaderAction;
    // A calendar that carries an error text. Whether that counts as a failure depends on the rest:
    // the table below expects one for state error while enabled, but none while a sync is pending
    // or when the calendar is switched off.
    const auto failing = [](std::int64_t id, const char *state, bool enabled) {
        CalendarSourceOut s = calendarOf(id, 3, state);
        s.lastError = QStringLiteral("boom");
        s.enabled = enabled;
        return s;
    };
    // A writable calendar gets no row in an account's group, so an account that has nothing else
    // reads as having no calendars.
    CalendarSourceOut writable = calendarOf(32, 3, "ok");
    writable.writable = true;
    ConnectionOut discoveryFailed = reading(3, "me@example.com");
    discoveryFailed.discoveryState = CalendarDiscoveryState::error;
    ConnectionOut reconsent = reading(3, "me@example.com");
    reconsent.status = ConnectionState::needsReconsent;
    // Without the capability to read, the group offers Connect; an account whose consent has run
    // out offers Reconnect.
    ConnectionOut notReading = google(3, "me@example.com");
    struct Case {
        const char *name;
        ConnectionOut connection;
        std::vector<CalendarSourceOut> sources;
        std::optional<QString> status;
        QString line;
        bool failed;
        HeaderAction action;
        std::size_t rows;
    };
    // The line's text and its failed mark are judged apart. In the case with a failed discovery
    // and a pending sync, the line says "Syncing…" and is still marked failed. Rows counts the
    // calendars listed in the group.
    const Case cases[] = {
        {"synced never", reading(3, "me@example.com"), {calendarOf(30, 3, "ok")}, std::nullopt, "Not synced yet", false, HeaderAction::none, 1},
        {"error while pending is no failure", reading(3, "me@example.com"), {failing(30, "pending", true)}, "Syncing\u2026", "Syncing\u2026",
         false, HeaderAction::none, 1},
        {"a switched-off calendar's error is no failure", reading(3, "me@example.com"), {failing(30, "error", false)}, std::nullopt,
         "No calendars selected for sync", false, HeaderAction::none, 1},
        {"failed", reading(3, "me@example.com"), {failing(30, "error", true)}, "Sync failed", "Couldn\u2019t sync calendars. Try again.", true,
         HeaderAction::none, 1},
        {"discovery failed while a sync is pending", discoveryFailed, {calendarOf(30, 3, "pending")}, "Syncing\u2026", "Syncing\u2026", true,
         HeaderAction::none, 1},
        {"reconsent", reconsent, {calendarOf(30, 3, "ok")}, "Reconnect needed", "Reconnect Google Calendar to resume calendar sync.", true,
         HeaderAction::reconnect, 1},
        {"a calendar needs reconsent", reading(3, "me@example.com"), {calendarOf(30, 3, "needs_reconsent")}, "Reconnect needed",
         "Reconnect Google Calendar to resume calendar sync.", true, HeaderAction::reconnect, 1},
        {"only writable calendars", reading(3, "me@example.com"), {writable}, std::nullopt, "No calendars found for this account.", false,
         HeaderAction::none, 0},
        {"cannot read", notReading, {}, std::nullopt, "No calendars found for this account.", false, HeaderAction::connect, 0},
    };
    // Each case gets a fresh service and model, so no expansion, error or list is carried over.
    // c.name goes into each check, as the loop gives no other hint which row failed.
    for (const Case &c : cases) {
        Service service;
        service.connections = {c.connection};
        service.sources = c.sources;
        AccountsSettingsModel model(service.services(), true);
        QCoro::waitFor(model.reload(false));
        const AccountsSettingsModel::AccountView v = model.accountView(c.connection);
        EXPECT_EQ(v.status, c.status) << c.name;
        EXPECT_EQ(v.statusLine, c.line) << c.name;
        EXPECT_EQ(v.statusLineFailed, c.failed) << c.name;
        EXPECT_EQ(v.headerAction, c.action) << c.name;
        EXPECT_EQ(v.sources.size(), c.rows) << c.name;
    }
}

// Each widget the keyboard lands on while it lives.
class FocusLog : public QObject {
public:
    // Installed on the application object, the filter sees focus events of widgets the test has no
    // pointer to, including ones made later by a redraw.
    explicit FocusLog(std::function<void(QWidget *)> seen) : m_seen(std::move(seen)) { qApp->installEventFilter(this); }
    // Taken out before the members go, so no focus event can reach m_seen once it is destroyed.
    ~FocusLog() override { qApp->removeEventFilter(this); }

protected:
    // isWidgetType() makes the static cast valid, since an application filter sees other objects
    // too. Returning false lets the event go on, so logging does not change where the focus ends
    // up.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            m_seen(static_cast<QWidget *>(watched));
        return false;
    }

private:
    std::function<void(QWidget *)> m_seen;
};

// A missing button is recorded as a failure with its name, and null is returned. The check does
// not stop the calling test, so a caller that goes on to use the button in several steps asserts
// the pointer first.
QPushButton *namedButton(QWidget &form, const QString &name)
{
    auto *button = form.findChild<QPushButton *>(name);
    EXPECT_TRUE(button) << name.toStdString();
    return button;
}

// The settings window signed out, and the provider rows' states after a load.
TEST(AccountsSettingsForm, ProviderSectionsAndMessages)
{
    Service service;
    service.signedIn = false;
    AccountsSettingsModel signedOut(service.services(), true);
    AccountsSettingsForm form(&signedOut);
    auto *header = form.findChild<QLabel *>(QStringLiteral("accounts.header"));
    ASSERT_TRUE(header);
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(header);
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->role(), QAccessible::Heading) << "read as the form's heading";
    EXPECT_EQ(heading->text(QAccessible::Name), QStringLiteral("Calendar sources"));
    // This form is never shown, so isVisible() would be false for every child. isHidden() tells
    // whether the label itself was hidden, which is the question here; the same goes for the
    // second form below.
    EXPECT_FALSE(form.findChild<QLabel *>(QStringLiteral("accounts.signedOut"))->isHidden());
    auto *googleRow = form.findChild<CalendarSetupRow *>(QStringLiteral("accounts.provider.google"));
    ASSERT_TRUE(googleRow);
    EXPECT_EQ(googleRow->subtitleLabel()->text(), QStringLiteral("Connect your Google Calendar account."));
    EXPECT_EQ(namedButton(form, QStringLiteral("accounts.connect.google"))->text(), QStringLiteral("Connect"));
    EXPECT_FALSE(namedButton(form, QStringLiteral("accounts.connect.google"))->isEnabled());
    EXPECT_EQ(namedButton(form, QStringLiteral("accounts.connect.google"))->accessibleName(), QStringLiteral("Connect Google Calendar"));
    // Signed out, both provider buttons are disabled, but their texts tell why: Google's keeps its
    // normal caption, Microsoft's says the provider is not offered yet.
    EXPECT_EQ(namedButton(form, QStringLiteral("accounts.connect.microsoft"))->text(), QStringLiteral("Coming soon"));
    EXPECT_FALSE(namedButton(form, QStringLiteral("accounts.connect.microsoft"))->isEnabled());
    EXPECT_FALSE(namedButton(form, QStringLiteral("accounts.link.add"))->isEnabled());

    // Signed in, but the service does not offer provider calendars; an account that reads no
    // calendar and is named by none shows as the setup row; a writable link is no link card.
    Service off;
    off.flags.providerCalendar = false;
    off.connections = {google(4, "other@example.com")};
    CalendarSourceOut writableLink = calendarOf(40, 0, "ok");
    // Dropping the connection and changing the kind to ics makes a calendar link. The second link
    // is a copy of this one with its own id, so being writable is the difference that decides
    // which of the two gets a card.
    writableLink.connection.reset();
    writableLink.kind = CalendarKind::ics;
    writableLink.writable = true;
    CalendarSourceOut link = writableLink;
    link.id = 41;
    link.name = QStringLiteral("Holidays");
    link.writable = false;
    off.sources = {writableLink, link};
    AccountsSettingsModel model(off.services(), true);
    QCoro::waitFor(model.reload(false));
    AccountsSettingsForm loaded(&model);
    EXPECT_TRUE(loaded.findChild<QLabel *>(QStringLiteral("accounts.signedOut"))->isHidden());
    googleRow = loaded.findChild<CalendarSetupRow *>(QStringLiteral("accounts.provider.google"));
    ASSERT_TRUE(googleRow);
    EXPECT_EQ(googleRow->subtitleLabel()->text(), QStringLiteral("This connection is unavailable right now. Try again later."));
    EXPECT_FALSE(namedButton(loaded, QStringLiteral("accounts.connect.google"))->isEnabled());
    // Account 4 reads no calendars and no calendar refers to it, so it gets no card. Link 40 is
    // writable and gets none either, while link 41 does.
    EXPECT_FALSE(loaded.findChild<QWidget *>(QStringLiteral("accounts.account.4")));
    EXPECT_FALSE(loaded.findChild<QWidget *>(QStringLiteral("accounts.source.40")));
    EXPECT_TRUE(loaded.findChild<CalendarSettingsSource *>(QStringLiteral("accounts.source.41")));
}

// The red load error (and the muted note, painted while hidden too) take the colours of the
// appearance shown, also after a switch while the form is open.
TEST(AccountsSettingsForm, MessagesFollowAnAppearanceSwitch)
{
    Service service;
    service.connectionsError = std::make_exception_ptr(ServerError::http(500, {}));
    AccountsSettingsModel model(service.services(), true);
    QCoro::waitFor(model.reload(false));
    const Appearance light = Appearance::named(false, false);
    const Appearance dark = Appearance::named(true, false);
    // The override applies to the whole process, so it is lifted at the end of the test. It is set
    // before the form is made, which gives the form its first colours in a known appearance.
    AppearanceMonitor::shared().setOverride(light);
    AccountsSettingsForm form(&model);
    form.show();
    // The reload that showing starts is over: no later redraw hides a stale colour.
    settle([&] { return !model.loading(); });
    QTest::qWait(20);
    auto *note = form.findChild<QLabel *>(QStringLiteral("accounts.signedOut"));
    auto *error = form.findChild<QLabel *>(QStringLiteral("accounts.loadError"));
    ASSERT_TRUE(note && error);
    ASSERT_TRUE(error->isVisible());
    // Goes to dark and back, so that a form that follows the first switch but not the return is
    // caught as well. The trace names the appearance in a failure.
    for (const Appearance &shown : {light, dark, light}) {
        SCOPED_TRACE(shown.dark ? "dark" : "light");
        AppearanceMonitor::shared().setOverride(shown);
        QCoreApplication::processEvents();
        EXPECT_EQ(note->palette().color(QPalette::WindowText), SystemAppearance::resolvedColor(SystemAppearance::secondaryLabel(), shown));
        EXPECT_EQ(error->palette().color(QPalette::WindowText), ColorTokens::readableSystemRed().resolve(shown));
    }
    // If the red were the same in both appearances, the loop could not notice a label that kept
    // its old colour.
    EXPECT_NE(ColorTokens::readableSystemRed().resolve(light), ColorTokens::readableSystemRed().resolve(dark)) << "the case shows a switch";
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// Onboarding: no header; an account that has not given calendar access is offered "Allow
// permission", followed by the row for another account; without accounts, the Google section.
TEST(AccountsSettingsForm, OnboardingListsAccountsAsRows)
{
    Service service;
    // One account of each kind: 5 has not given access and becomes a setup row, 6 reads calendars
    // and becomes a card.
    service.connections = {google(5, "new@example.com"), reading(6, "read@example.com")};
    AccountsSettingsModel model(service.services(), false);
    QCoro::waitFor(model.reload(false));
    AccountsSettingsForm form(&model);
    // In onboarding the header is not made at all; the check is for a missing label, not for a
    // hidden one.
    EXPECT_FALSE(form.findChild<QLabel *>(QStringLiteral("accounts.header")));
    auto *row = form.findChild<CalendarSetupRow *>(QStringLiteral("accounts.onboarding.account.5"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->compact());
    EXPECT_EQ(row->subtitleLabel()->text(), QStringLiteral("new@example.com"));
    auto *group = form.findChild<CalendarSettingsSource *>(QStringLiteral("accounts.account.6"));
    ASSERT_TRUE(group);
    EXPECT_FALSE(group->expanded());   // collapsed by default in onboarding
    ASSERT_TRUE(form.findChild<QPushButton *>(QStringLiteral("onboarding.calendar.addGoogleAccount")));
    // Allowing the permission renews the account already listed, so the request must carry its id,
    // 5. Without the id it would count as adding another account.
    namedButton(form, QStringLiteral("onboarding.calendar.connectGoogle"))->click();
    settle([&] { return !service.starts.empty(); });
    ASSERT_EQ(service.starts.size(), 1u);
    EXPECT_EQ(service.starts[0].second, std::optional<std::int64_t>(5));
    settle([&] { return !model.connecting(); });
    ASSERT_FALSE(model.connecting());

    // A second service with no account at all: the Google section stands alone, and the button for
    // another account would make no sense yet.
    Service none;
    AccountsSettingsModel empty(none.services(), false);
    QCoro::waitFor(empty.reload(false));
    AccountsSettingsForm start(&empty);
    EXPECT_TRUE(start.findChild<CalendarSetupRow *>(QStringLiteral("accounts.provider.google")));
    EXPECT_FALSE(start.findChild<QPushButton *>(QStringLiteral("onboarding.calendar.addGoogleAccount")));
}

// In the setup's calendar step Tab reads the rows as they are shown: the desktop's section (added
// after the form was made), the provider rows (made anew at each redraw), then "Add link".
TEST(AccountsSettingsForm, TabReadsTheRowsInTheOrderTheyAreShown)
{
    Service service;
    AccountsSettingsModel model(service.services(), false);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    // Gives Tab a starting point before the form and an end to the walk: the loop below stops when
    // the focus comes round to it again.
    auto *before = new QPushButton(QStringLiteral("Back"), &window);
    before->setAccessibleName(QStringLiteral("Back"));
    column->addWidget(before);
    auto *form = new AccountsSettingsForm(&model);
    auto *desktop = new QWidget;
    auto *desktopRow = new QVBoxLayout(desktop);
    auto *computer = new QPushButton(QStringLiteral("On this computer"), desktop);
    computer->setAccessibleName(QStringLiteral("On this computer"));
    desktopRow->addWidget(computer);
    // Added after the form has built its own children. Left to Qt's default, where the tab order
    // follows creation, this section would come last although it is shown first.
    form->addDesktopSection(desktop);
    column->addWidget(form);
    window.resize(600, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoro::waitFor(model.reload(false));
    settle([&] { return !model.loading(); });
    QApplication::processEvents();

    before->setFocus(Qt::TabFocusReason);
    QStringList heard;
    // The limit of 12 keeps a broken focus chain from looping for ever. Each stop is noted by its
    // accessible name, or by its object name if it has none.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || now == before)
            break;
        heard << (now->accessibleName().isEmpty() ? now->objectName() : now->accessibleName());
    }
    const QString read = heard.join(QStringLiteral(", "));
    ASSERT_GE(heard.size(), 3) << qPrintable(read);
    EXPECT_EQ(heard.front(), QStringLiteral("On this computer")) << qPrintable(read);
    const auto google = std::find_if(heard.begin(), heard.end(), [](const QString &n) { return n.contains(QStringLiteral("Google")); });
    const auto link = std::find_if(heard.begin(), heard.end(), [](const QString &n) { return n.contains(QStringLiteral("link")) || n.contains(QStringLiteral("Link")); });
    ASSERT_NE(google, heard.end()) << qPrintable(read);
    ASSERT_NE(link, heard.end()) << qPrintable(read);
    // Distances from the start of the list are compared, so the rows need not be next to each
    // other; just their order counts.
    EXPECT_LT(google - heard.begin(), link - heard.begin()) << qPrintable(read);

    // A screen reader walks them in the same order.
    QStringList walked;
    // Visits a node before its children, which is the order in which the rows are met. An
    // invisible node is skipped along with everything under it. It is a std::function because the
    // lambda has to call itself.
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *face) {
        if (!face || face->state().invisible)
            return;
        if (const QString name = face->text(QAccessible::Name); !name.isEmpty())
            walked << name;
        for (int i = 0; i < face->childCount(); ++i)
            walk(face->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(form));
    const QString walkedText = walked.join(QStringLiteral(", "));
    // Exact matches here, while the walk with Tab searched for names that contain a word. A name
    // that is not found gives -1, which would pass the comparison of order, so each index is
    // asserted first.
    const qsizetype here = walked.indexOf(QStringLiteral("On this computer"));
    const qsizetype calendarLink = walked.indexOf(Strings::App::calendarLink());
    ASSERT_GE(here, 0) << qPrintable(walkedText);
    ASSERT_GE(calendarLink, 0) << qPrintable(walkedText);
    EXPECT_LT(here, calendarLink) << qPrintable(walkedText);
    // The provider rows, made anew as the form redraws, too.
    const qsizetype googleRow = walked.indexOf(QStringLiteral("Google"));
    ASSERT_GE(googleRow, 0) << qPrintable(walkedText);
    EXPECT_LT(googleRow, calendarLink) << qPrintable(walkedText);
    // Hidden before it goes: the form redraws as it disappears.
    window.hide();
}

// Disconnect and removal ask first, with the account's and the calendar's names; a "No" sends
// nothing and clears the question.
TEST(AccountsSettingsForm, DisconnectAndRemovalAskFirst)
{
    Service service;
    service.connections = {reading(3, "me@example.com")};
    CalendarSourceOut link = calendarOf(50, 0, "ok");
    link.connection.reset();
    link.kind = CalendarKind::ics;
    link.name = QStringLiteral("Team");
    service.sources = {calendarOf(30, 3, "ok"), link};
    std::vector<CalendarSourceOut> removed;
    AccountsSettingsModel::Services services = service.services();
    // Replaces the service's empty answer so that the removal can be seen. It copies the matching
    // calendar and leaves the list alone, so a reload afterwards still shows the link.
    services.deleteSource = [&removed, &service](std::int64_t id) -> QCoro::Task<void> {
        for (const CalendarSourceOut &s : service.sources)
            if (s.id == id)
                removed.push_back(s);
        co_return;
    };
    AccountsSettingsModel model(services, true);
    QCoro::waitFor(model.reload(false));
    AccountsSettingsForm form(&model);
    std::vector<QStringList> asked;
    bool answer = false;
    // Takes the place of the dialog: it notes what was asked and gives the current value of
    // answer. As answer is captured by reference, setting it to true below changes the next reply.
    form.setConfirm([&](QWidget *, const QString &title, const QString &message, const QString &action) {
        asked.push_back({title, message, action});
        return answer;
    });
    namedButton(form, QStringLiteral("accounts.account.3.disconnect"))->click();
    settle([&] { return !asked.empty(); });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (QStringList{QStringLiteral("Disconnect Google Calendar?"),
                                     QStringLiteral("This account will be disconnected from Ostrel. Its calendars stop syncing. Your meetings and notes stay."),
                                     QStringLiteral("Disconnect")}));
    // A "No" must also clear the account waiting for the answer. Left in place, the question could
    // come up again with the next change of the form.
    EXPECT_FALSE(model.pendingDisconnect());
    EXPECT_TRUE(service.deleted.empty());

    answer = true;
    namedButton(form, QStringLiteral("accounts.source.50.remove"))->click();
    // Waits for the question and for the request, since the removal runs after the answer is
    // given.
    settle([&] { return asked.size() == 2 && !removed.empty(); });
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1][0], QStringLiteral("Remove Team?"));
    EXPECT_EQ(asked[1][2], QStringLiteral("Remove calendar link"));
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].id, 50);
    settle([&] { return !model.busy(); });
    ASSERT_FALSE(model.busy());
}

// The sheet is made anew at each redraw of the form (a reload, a sync's progress): the keyboard
// stays on the button it was on, and the sheet's captions are muted. The link editor's
// "Subscribe" is the form's primary action.
TEST(AccountsSettingsForm, TheEventAccessSheetKeepsTheKeyboardAcrossARedraw)
{
    Service service;
    ConnectionOut c = reading(3, "me@example.com");
    c.eventManagementSupported = true;
    service.connections = {c};
    service.sources = {calendarOf(31, 3, "ok")};
    AccountsSettingsModel model(service.services(), true);
    QCoro::waitFor(model.reload(false));
    AccountsSettingsForm form(&model);
    form.show();
    model.openEventAccess(c);
    ASSERT_TRUE(form.eventAccessSheet());
    QWidget *dialog = form.eventAccessSheet();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    // A guarded pointer: the reload below may destroy this button, and the pointer then reads as
    // null instead of dangling.
    QPointer<QAbstractButton> cancel = dialog->findChild<QAbstractButton *>(QStringLiteral("calendar.eventAccess.cancel"));
    ASSERT_TRUE(cancel);
    cancel->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), cancel.data());

    // Any reload redraws the form and with it the sheet, which stands in for a poll arriving while
    // the person is in the dialog.
    QCoro::waitFor(model.reload(false));
    ASSERT_TRUE(form.eventAccessSheet());
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("calendar.eventAccess.cancel"));
    // The name is the same but the object is another. The focus widget was asserted to exist, so
    // this also holds when the old button is gone and its pointer null; it shows that the focus
    // was carried over and not just left alone.
    EXPECT_NE(QApplication::focusWidget(), cancel.data()) << "a sheet drawn anew";

    auto *sheet = form.eventAccessSheet()->findChild<CalendarEventAccessSheet *>();
    ASSERT_TRUE(sheet);
    QLabel *caption = nullptr;
    // The caption is found by its text. Its colour is then compared with that of the account
    // label, so the check does not depend on a fixed colour.
    for (QLabel *label : sheet->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Google account"))
            caption = label;
    ASSERT_TRUE(caption);
    // The caption style in the sheet's label colour, as the value under it.
    EXPECT_EQ(caption->palette().color(QPalette::WindowText),
              sheet->findChild<QLabel *>(QStringLiteral("calendar.eventAccess.account"))->palette().color(QPalette::WindowText));

    auto *subscribe = form.findChild<SettingsButton *>(QStringLiteral("accounts.link.submit"));
    ASSERT_TRUE(subscribe);
    EXPECT_TRUE(subscribe->primary());
}

// The account rows are drawn anew at every change of the form (each poll's reload, an action's
// progress): the keyboard stays on the control it was on, found by name or by its place.
TEST(AccountsSettingsForm, TheAccountRowsKeepTheKeyboardAcrossARedraw)
{
    Service service;
    service.connections = {reading(3, "me@example.com")};
    service.sources = {calendarOf(30, 3, "ok"), calendarOf(31, 3, "ok")};
    AccountsSettingsModel model(service.services(), true);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *form = new AccountsSettingsForm(&model);
    column->addWidget(form);
    window.resize(600, 900);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoro::waitFor(model.reload(false));
    settle([&] { return !model.loading(); });
    QApplication::processEvents();

    // A calendar's switch, which has no name of its own: the second calendar's stays focused.
    auto *row = form->findChild<CalendarProviderRow *>(QStringLiteral("accounts.source.31"));
    ASSERT_TRUE(row);
    // Guarded because the redraw replaces the row together with its switch. Comparing with it
    // afterwards shows that the rows really were made anew; otherwise a kept focus would prove
    // nothing.
    QPointer<QWidget> toggle = row->toggle();
    toggle->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), toggle.data());
    QCoro::waitFor(model.reload(false));
    QApplication::processEvents();
    QWidget *now = QApplication::focusWidget();
    ASSERT_TRUE(now) << "the keyboard went nowhere";
    EXPECT_NE(now, toggle.data()) << "the rows were not drawn anew";
    auto *redrawn = form->findChild<CalendarProviderRow *>(QStringLiteral("accounts.source.31"));
    ASSERT_TRUE(redrawn);
    // The row for calendar 31 is looked up again, and its new switch must hold the focus. Two
    // calendars are listed so that landing on the first one's switch would fail.
    EXPECT_EQ(now, redrawn->toggle()) << qPrintable(now->objectName());

    // Space on "Sync now": its progress redraws the rows twice; the keyboard stays on the button.
    QPushButton *sync = namedButton(*form, QStringLiteral("accounts.account.3.sync"));
    ASSERT_TRUE(sync);
    sync->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sync, Qt::Key_Space);
    // The press marks the account as refreshing before it returns, so this waits for the real end
    // of the sync and is not fulfilled from the start.
    settle([&] { return model.refreshingConnections().isEmpty(); });
    QApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("accounts.account.3.sync"));
    window.hide();
}

// The keyboard on a control the redraw disables (Reconnect, "Connecting…" while consent runs)
// stays in that account's card, and a card header's press keeps its own card's header, though
// every card's header carries the same name.
TEST(AccountsSettingsForm, ReconnectAndAHeaderKeepTheKeyboardInTheirOwnCard)
{
    Service service;
    ConnectionOut first = reading(3, "a@example.com");
    first.status = ConnectionState::needsReconsent;
    ConnectionOut second = reading(4, "b@example.com");
    second.status = ConnectionState::needsReconsent;
    service.connections = {first, second};
    service.sources = {calendarOf(30, 3, "ok"), calendarOf(40, 4, "ok")};
    // Keeps the consent page open after the press, so the state in which Reconnect is disabled
    // lasts long enough to be looked at.
    service.holdConsent = true;
    AccountsSettingsModel model(service.services(), true);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *form = new AccountsSettingsForm(&model);
    column->addWidget(form);
    window.resize(600, 900);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoro::waitFor(model.reload(false));
    settle([&] { return !model.loading(); });
    QApplication::processEvents();

    // Climbs from the focused widget to the window and looks for the card's object name. The exact
    // control is left open on purpose: a disabled button cannot keep the focus, so any place
    // inside the same card will do. With no focus at all the loop does not run and the answer is
    // false.
    const auto inCard = [&](std::int64_t id) {
        QWidget *now = QApplication::focusWidget();
        for (QWidget *w = now; w; w = w->parentWidget())
            if (w->objectName() == QStringLiteral("accounts.account.%1").arg(id))
                return true;
        return false;
    };
    const auto focusName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none"; };

    // The second of two like cards. A focus restored by the first matching control would land in
    // account 3's card and fail.
    QPushButton *reconnect = namedButton(*form, QStringLiteral("accounts.account.4.reconnect"));
    ASSERT_TRUE(reconnect && reconnect->isEnabled());
    reconnect->setFocus(Qt::TabFocusReason);
    QTest::keyClick(reconnect, Qt::Key_Space);
    settle([&] { return model.connecting().has_value(); });
    QApplication::processEvents();
    ASSERT_TRUE(model.connecting());
    // Looked up again because the redraw may have replaced the button that was pressed.
    QPushButton *busy = namedButton(*form, QStringLiteral("accounts.account.4.reconnect"));
    ASSERT_TRUE(busy);
    EXPECT_FALSE(busy->isEnabled()) << "Reconnect is not held while consent runs";
    EXPECT_TRUE(inCard(4)) << focusName();
    service.holdConsent = false;
    settle([&] { return !model.connecting(); });
    QApplication::processEvents();
    EXPECT_TRUE(inCard(4)) << focusName();

    auto *card = form->findChild<CalendarSettingsSource *>(QStringLiteral("accounts.account.4"));
    ASSERT_TRUE(card);
    card->header()->setFocus(Qt::TabFocusReason);
    // Read before the press, as the card itself may be replaced by it. The header is compared by
    // pointer afterwards: both cards' headers share an object name, so the name could not tell
    // them apart.
    const bool expanded = card->expanded();
    QTest::keyClick(card->header(), Qt::Key_Space);
    QApplication::processEvents();
    auto *redrawn = form->findChild<CalendarSettingsSource *>(QStringLiteral("accounts.account.4"));
    ASSERT_TRUE(redrawn);
    EXPECT_NE(redrawn->expanded(), expanded);
    EXPECT_EQ(QApplication::focusWidget(), redrawn->header()) << focusName();
    window.hide();
}

// Space on a calendar's switch writes its flag: the rows are drawn while the write runs and again
// after it, and the keyboard stays on that calendar's switch through both.
TEST(AccountsSettingsForm, ACalendarsSwitchKeepsTheKeyboardWhenToggled)
{
    Service service;
    service.connections = {reading(3, "me@example.com")};
    service.sources = {calendarOf(30, 3, "ok"), calendarOf(31, 3, "ok")};
    AccountsSettingsModel model(service.services(), true);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *form = new AccountsSettingsForm(&model);
    column->addWidget(form);
    window.resize(600, 900);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoro::waitFor(model.reload(false));
    settle([&] { return !model.loading(); });
    QApplication::processEvents();

    // The calendar starts enabled, so the first press switches it off and the second on again.
    for (const bool on : {false, true}) {
        auto *row = form->findChild<CalendarProviderRow *>(QStringLiteral("accounts.source.31"));
        ASSERT_TRUE(row);
        row->toggle()->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), row->toggle());
        QTest::keyClick(row->toggle(), Qt::Key_Space);
        // The fake records the write but does not apply it. Setting the state here makes the
        // reload after the write list what the person chose; otherwise the switch would fall back.
        service.sources[1].enabled = on;
        settle([&] { return !model.busy() && !model.loading(); });
        QApplication::processEvents();
        auto *redrawn = form->findChild<CalendarProviderRow *>(QStringLiteral("accounts.source.31"));
        ASSERT_TRUE(redrawn);
        QWidget *now = QApplication::focusWidget();
        ASSERT_TRUE(now) << "the keyboard went nowhere";
        EXPECT_EQ(now, redrawn->toggle()) << qPrintable(now->objectName());
        EXPECT_EQ(redrawn->toggle()->isOn(), on);
    }

    // While the write runs, the switch keeps the keyboard, and a second Space writes nothing and
    // leaves the switch as it was.
    service.holdSourceWrite = true;
    // Drops the two writes of the loop, so the list checked below holds what is sent from here on.
    service.sourceWrites.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(model.busy());
    auto *row = form->findChild<CalendarProviderRow *>(QStringLiteral("accounts.source.31"));
    ASSERT_TRUE(row);
    // The focus must sit on the switch as it is drawn now, with the write still running. A switch
    // disabled for that time would lose the keyboard.
    ASSERT_EQ(QApplication::focusWidget(), row->toggle());
    const bool shown = row->toggle()->isOn();
    QTest::keyClick(row->toggle(), Qt::Key_Space);
    EXPECT_EQ(row->toggle()->isOn(), shown) << "an ignored press left the switch flipped";
    // The loop left the calendar on, so the first Space asks for off: one entry, 31 and false. The
    // second Space, pressed while the model is busy, adds nothing.
    EXPECT_EQ(service.sourceWrites, (std::vector<std::pair<std::int64_t, bool>>{{31, false}}));
    service.holdSourceWrite = false;
    settle([&] { return !model.busy() && !model.loading(); });
    window.hide();
}

// Every control that takes the keyboard while "Sync now" runs is one that stays: a screen reader
// told of a button the redraw then throws away reads a dead control. Both kinds of "Sync now"
// (an account's and a calendar link's) stay the very button that was pressed.
TEST(AccountsSettingsForm, SyncNowKeepsTheKeyboardOnTheLiveButton)
{
    struct Case {
        const char *button;
        bool link;
    };
    // One round for an account's button and one for a calendar link's, each with a fresh service,
    // model and window.
    for (const Case &c : {Case{"accounts.account.3.sync", false}, Case{"accounts.source.40.sync", true}}) {
        SCOPED_TRACE(c.button);
        Service service;
        service.connections = {reading(3, "me@example.com")};
        service.sources = {calendarOf(30, 3, "ok")};
        CalendarSourceOut link = calendarOf(40, 3, "ok");
        link.kind = CalendarKind::ics;
        link.connection.reset();
        link.name = QStringLiteral("Team events");
        service.sources.push_back(link);
        AccountsSettingsModel model(service.services(), true);
        // The buttons of a link are inside its group, which starts collapsed; without this the
        // button could not be seen or focused. The key is the kind and the id, here "link:40".
        model.setSourceExpanded(QStringLiteral("link:40"), true);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *form = new AccountsSettingsForm(&model);
        column->addWidget(form);
        window.resize(600, 900);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QCoro::waitFor(model.reload(false));
        settle([&] { return !model.loading(); });
        QApplication::processEvents();

        QPointer<QPushButton> sync = namedButton(*form, QString::fromLatin1(c.button));
        ASSERT_TRUE(sync);
        ASSERT_TRUE(sync->isVisible());
        sync->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), sync.data());
        // Guarded pointers, so a widget that took the focus and was then deleted shows up as null
        // in the loop below.
        std::vector<QPointer<QWidget>> focused;
        // Made after the button has the focus, so the log holds just the moves that the sync
        // causes. No move at all is a good result too: the loop then has nothing to check, and the
        // checks after it still hold.
        FocusLog log([&](QWidget *w) { focused.emplace_back(w); });
        QTest::keyClick(sync, Qt::Key_Space);
        // An account's sync is tracked by its connection and a link's by its calendar, so both are
        // waited for whichever button was pressed.
        settle([&] { return model.refreshingConnections().isEmpty() && !model.syncing().contains(40); });
        QApplication::processEvents();
        // processEvents() does not carry out deletions put off with deleteLater() in this
        // situation. They are delivered here by hand, so that a discarded widget is really gone
        // before the pointers are looked at.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<QWidget> &w : focused) {
            EXPECT_TRUE(w) << "the keyboard went to a control that was then thrown away";
            EXPECT_EQ(w.data(), sync.data()) << (w ? qPrintable(w->objectName()) : "");
        }
        EXPECT_TRUE(sync) << "the pressed button was thrown away";
        EXPECT_EQ(QApplication::focusWidget(), sync.data());
        window.hide();
    }
}

// A form on screen goes with its window (the settings closing, the program quitting): hidden as
// the window goes, it redraws once more, and must not give the dying window new widgets.
TEST(AccountsSettingsForm, GoesAwayWithItsWindowWhileShown)
{
    Service service;
    service.connections = {reading(3, "me@example.com")};
    service.sources = {calendarOf(30, 3, "ok")};
    AccountsSettingsModel model(service.services(), true);
    // Declared outside the block: it has to be looked at after the window has destroyed the form.
    // The model stands outside as well, so it is still there for whatever the form does while
    // going.
    QPointer<AccountsSettingsForm> form;
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        form = new AccountsSettingsForm(&model);
        column->addWidget(form);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoro::waitFor(model.reload(false));
        settle([&] { return !model.loading(); });
        ASSERT_TRUE(form->findChild<QPushButton *>(QStringLiteral("accounts.account.3.sync")));
    }
    // The window owned the form through its layout, so the guarded pointer reads as null once the
    // block has ended.
    EXPECT_FALSE(form);
    // What it was told while going changed nothing it still holds.
    EXPECT_FALSE(model.loading());
}

// Hidden (another settings page), the form draws nothing; what changed meanwhile is drawn as it
// is shown again.
TEST(AccountsSettingsForm, AChangeWhileHiddenIsDrawnWhenShownAgain)
{
    Service service;
    service.connections = {reading(3, "me@example.com")};
    service.sources = {calendarOf(30, 3, "ok")};
    AccountsSettingsModel model(service.services(), true);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *form = new AccountsSettingsForm(&model);
    column->addWidget(form);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle([&] { return !model.loading(); });
    ASSERT_TRUE(form->findChild<QPushButton *>(QStringLiteral("accounts.account.3.sync")));

    // Hidden inside a window that stays open, as when another settings page is chosen. The change
    // comes in through a reload that runs while the form is away.
    form->hide();
    CalendarSourceOut link = calendarOf(50, 0, "ok");
    link.connection.reset();
    link.kind = CalendarKind::ics;
    service.sources.push_back(link);
    QCoro::waitFor(model.reload(false));
    EXPECT_FALSE(form->findChild<QPushButton *>(QStringLiteral("accounts.source.50.remove"))) << "drawn while hidden";

    form->show();
    // Checked straight after show() with no turn of the event loop between, so the missed change
    // has to be drawn as part of being shown.
    EXPECT_TRUE(form->findChild<QPushButton *>(QStringLiteral("accounts.source.50.remove"))) << "not drawn when shown again";
    EXPECT_TRUE(form->findChild<QPushButton *>(QStringLiteral("accounts.account.3.sync")));
    window.hide();
}

// "Event access" points the sheet at the account's first usable calendar; its step closes the
// sheet before the work starts.
TEST(AccountsSettingsForm, EventAccessSheetFollowsTheSelection)
{
    Service service;
    ConnectionOut c = reading(3, "me@example.com");
    c.eventManagementSupported = true;
    service.connections = {c};
    // The switched-off calendar is listed first on purpose. Taking simply the first one would give
    // 30; the first usable one is 31.
    CalendarSourceOut off = calendarOf(30, 3, "ok");
    off.enabled = false;
    CalendarSourceOut on = calendarOf(31, 3, "ok");
    service.sources = {off, on};
    AccountsSettingsModel::Services services = service.services();
    int refreshes = 0;
    // The refresh is refused: the sync ends at once with its message.
    services.refreshConnection = [&refreshes](std::int64_t) -> QCoro::Task<void> {
        // Counted before the pause and the error, so a refused refresh counts too. The pause lets
        // the test see the account marked as refreshing before the failure ends it.
        ++refreshes;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw ServerError::http(500, QString());
    };
    AccountsSettingsModel model(services, true);
    QCoro::waitFor(model.reload(false));
    AccountsSettingsForm form(&model);
    form.show();
    model.openEventAccess(c);
    ASSERT_TRUE(model.eventAccessSelection());
    EXPECT_EQ(model.eventAccessSelection()->sourceID, std::optional<std::int64_t>(31));
    ASSERT_TRUE(form.eventAccessSheet());
    auto *sheet = form.eventAccessSheet()->findChild<CalendarEventAccessSheet *>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->content().calendar, QStringLiteral("Calendar 31"));
    EXPECT_EQ(sheet->content().action, CalendarEventAccessContent::Action::checkAccess);
    sheet->findChild<QAbstractButton *>(QStringLiteral("calendar.eventAccess.action"))->click();
    // The selection goes and the refresh begins within the click itself. The dialog follows a
    // little later, hence the short wait before it is checked.
    EXPECT_FALSE(model.eventAccessSelection());
    EXPECT_TRUE(model.refreshingConnections().contains(3));
    QTest::qWait(10);
    EXPECT_FALSE(form.eventAccessSheet());
    settle([&] { return model.refreshingConnections().isEmpty(); });
    ASSERT_TRUE(model.refreshingConnections().isEmpty());
    EXPECT_EQ(refreshes, 1);

    // With no usable calendar left, the switched-off one is chosen after all, so the sheet can
    // still say something about the account.
    service.sources = {off};
    QCoro::waitFor(model.reload(false));
    model.openEventAccess(c);
    EXPECT_EQ(model.eventAccessSelection()->sourceID, std::optional<std::int64_t>(30));

    // The account goes while its sheet is open: no empty sheet stays behind, and the selection goes.
    ASSERT_TRUE(form.eventAccessSheet());
    // The account vanishes from the service while the sheet shows it. The sheet has to go with the
    // reload, and the selection may follow a turn later.
    service.connections = {};
    QCoro::waitFor(model.reload(false));
    EXPECT_FALSE(form.eventAccessSheet());
    settle([&] { return !model.eventAccessSelection(); });
    EXPECT_FALSE(model.eventAccessSelection());

    service.connections = {c};
    QCoro::waitFor(model.reload(false));
    model.openEventAccess(c);
    ASSERT_TRUE(model.eventAccessSelection());
    // Signing in as someone else must not leave the former person's account selected.
    model.resetForAccountChange();
    EXPECT_FALSE(model.eventAccessSelection());
    settle([&] { return !model.loading(); });
}

// Reconnect goes through the account's own provider, from the sheet and from the account's header
// alike: a Microsoft account that needs its consent again reconnects through Microsoft's, under
// its own connection id, and is never sent through Google's. A new Microsoft account is still
// not connected from here.
TEST(AccountsSettingsForm, ReconnectGoesThroughTheAccountsOwnProvider)
{
    Service service;
    ConnectionOut g = reading(3, "g@example.com");
    g.status = ConnectionState::needsReconsent;
    g.eventManagementSupported = true;
    ConnectionOut m = reading(4, "m@example.com");
    // The account's provider value is msgraph, while the request has to name it "microsoft". A
    // route that used the account's value as it is, or always Google, fails the check on
    // startProviders.
    m.provider = OAuthProvider::msgraph;
    m.status = ConnectionState::needsReconsent;
    m.eventManagementSupported = true;
    service.connections = {g, m};
    service.sources = {calendarOf(30, 3, "ok"), calendarOf(40, 4, "ok")};
    AccountsSettingsModel model(service.services(), true);
    QCoro::waitFor(model.reload(false));
    AccountsSettingsForm form(&model);
    form.show();
    // An ASSERT leaves just this lambda, not the test around it. The count of starts checked after
    // each press catches a route that ended early.
    const auto fromSheet = [&](const ConnectionOut &c) {
        model.openEventAccess(c);
        ASSERT_TRUE(form.eventAccessSheet());
        auto *sheet = form.eventAccessSheet()->findChild<CalendarEventAccessSheet *>();
        ASSERT_TRUE(sheet);
        ASSERT_EQ(sheet->content().action, CalendarEventAccessContent::Action::reconnect);
        sheet->findChild<QAbstractButton *>(QStringLiteral("calendar.eventAccess.action"))->click();
        EXPECT_FALSE(model.eventAccessSelection());
        settle([&] { return !model.connecting(); });
    };
    const auto fromHeader = [&](const ConnectionOut &c) {
        QAbstractButton *button = namedButton(form, QStringLiteral("accounts.account.%1.reconnect").arg(c.id));
        ASSERT_TRUE(button && button->isEnabled());
        EXPECT_EQ(button->text(), QStringLiteral("Reconnect"));
        button->click();
        settle([&] { return !model.connecting(); });
    };
    struct Case { const char *name; std::function<void(const ConnectionOut &)> press; };
    // Both routes are tried for both accounts. The records are cleared at the start of a round, so
    // front() belongs to the Microsoft press and back() to the Google one.
    for (const Case &c : {Case{"the sheet", fromSheet}, Case{"the header", fromHeader}}) {
        service.starts.clear();
        service.startProviders.clear();
        c.press(m);
        ASSERT_EQ(service.starts.size(), 1u) << c.name << ": the Microsoft account's Reconnect started nothing";
        EXPECT_EQ(service.startProviders.front(), QStringLiteral("microsoft")) << c.name;
        EXPECT_EQ(service.starts.front().second, std::optional<std::int64_t>(4)) << c.name;
        c.press(g);
        ASSERT_EQ(service.starts.size(), 2u) << c.name;
        EXPECT_EQ(service.startProviders.back(), QStringLiteral("google")) << c.name;
        EXPECT_EQ(service.starts.back().second, std::optional<std::int64_t>(3)) << c.name;
    }
    // Event management is asked of Google alone, and the Microsoft row adds no account.
    service.starts.clear();
    // Two requests that must be dropped: event management for a Microsoft account, and a new
    // Microsoft account. Both would otherwise show as a start or as a connecting state.
    model.continueEventAccess(m, true);
    model.connectAccount(QStringLiteral("microsoft"));
    EXPECT_FALSE(model.connecting());
    EXPECT_TRUE(service.starts.empty());
}

// An account whose calendars are being looked for shows the progress row, and "Syncing…" once the
// user syncs it, with a spinner either way; no empty-state line beside it.
TEST(AccountsSettingsForm, AnAccountBeingLookedThroughOrSyncedShowsItsProgressRow)
{
    Service service;
    ConnectionOut c = reading(3, "me@example.com");
    c.discoveryState = CalendarDiscoveryState::running;
    service.connections = {c};
    AccountsSettingsModel::Services services = service.services();
    // Takes 300 ms, so the look at the row 20 ms after the press falls inside the running sync.
    services.refreshConnection = [](std::int64_t) -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(300)); };
    AccountsSettingsModel model(services, true);
    QCoro::waitFor(model.reload(false));
    AccountsSettingsForm form(&model);
    form.resize(600, 700);
    form.show();
    QTest::qWait(20);
    // Looks the label up afresh, since a redraw may replace it. No label gives an empty text,
    // which matches neither of the expected ones.
    const auto progressText = [&] {
        auto *label = form.findChild<QLabel *>(QStringLiteral("accounts.account.3.progressText"));
        return label ? label->text() : QString();
    };
    EXPECT_EQ(progressText(), QStringLiteral("Checking calendars\u2026"));
    auto *row = form.findChild<QWidget *>(QStringLiteral("accounts.account.3.progress"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->findChild<DelayedProgressView *>());
    EXPECT_FALSE(form.findChild<QLabel *>(QStringLiteral("accounts.account.3.empty")));

    // The discovery is still running on the account, so both reasons for progress apply at once,
    // and the sync the person asked for decides the wording.
    model.syncAccount(c);
    QTest::qWait(20);
    EXPECT_EQ(progressText(), QStringLiteral("Syncing\u2026")) << "a sync under way wins over the look-through";
    settle([&] { return model.refreshingConnections().isEmpty(); });
}

// The settings window keeps a card's expansion per server and account; onboarding forgets it.
TEST(AccountsSettingsModel, ExpansionIsKeptPerServerAndAccount)
{
    test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    Service service;
    // Read by the callback at each call, so changing this variable is enough to act as another
    // account on the same server.
    QString user = QStringLiteral("u1");
    AccountsSettingsModel::Services services = service.services();
    services.defaults = &defaults;
    services.serverURL = [] { return QStringLiteral("https://a.example"); };
    services.accountUserID = [&user] { return std::optional<QString>(user); };
    {
        // This model is gone before the next one asks, so what the next one knows can only have
        // come through the stored defaults.
        AccountsSettingsModel model(services, true);
        model.setSourceExpanded(QStringLiteral("connection:3"), false);
    }
    AccountsSettingsModel again(services, true);
    // The second argument is the value to use when nothing is stored. It is true here and the
    // answer is false, so the answer was read from the store. For user u2 the same question falls
    // back to true.
    EXPECT_FALSE(again.sourceExpanded(QStringLiteral("connection:3"), true));
    user = QStringLiteral("u2");
    EXPECT_TRUE(again.sourceExpanded(QStringLiteral("connection:3"), true));
    AccountsSettingsModel onboarding(services, false);
    onboarding.setSourceExpanded(QStringLiteral("link:9"), true);
    EXPECT_TRUE(onboarding.sourceExpanded(QStringLiteral("link:9"), false));
    // A new onboarding model has forgotten the choice and gives the fallback. The raw stored data
    // is then searched as well, so a value that was written but not read back would be noticed.
    EXPECT_FALSE(AccountsSettingsModel(services, false).sourceExpanded(QStringLiteral("link:9"), false));
    EXPECT_FALSE(defaults.data(QStringLiteral("calendarSettings.sourceExpansion")).value_or(QByteArray()).contains("link"));
}

// A new event that found no calendar to create it in sends the person here for one account's
// event access: the settings window opens that account's sheet once, for its own account only.
TEST(AccountsSettingsForm, ARequestedEventAccessOpensThatAccountsSheetOnce)
{
    Service service;
    ConnectionOut first = reading(3, "me@example.com");
    ConnectionOut second = reading(4, "team@example.com");
    first.eventManagementSupported = second.eventManagementSupported = true;
    service.connections = {first, second};
    service.sources = {calendarOf(30, 3, "ok"), calendarOf(40, 4, "ok")};
    AccountsSettingsModel::Services services = service.services();

    // Recorded before the model exists, as when the request comes from another part of the
    // program. The text has to equal the scope the fake reports, and 4 is the second account, so
    // opening the first one's sheet would fail.
    CalendarEventAccessRequest::record(QStringLiteral("scope"), 4);
    AccountsSettingsModel model(services, true);
    QCoro::waitFor(model.reload(false));
    ASSERT_TRUE(model.eventAccessSelection());
    EXPECT_EQ(model.eventAccessSelection()->connectionID, 4);
    EXPECT_EQ(model.eventAccessSelection()->sourceID, std::optional<std::int64_t>(40));
    AccountsSettingsForm form(&model);
    form.show();
    EXPECT_TRUE(form.eventAccessSheet());

    // Taken once: the next read of the accounts leaves a closed sheet closed.
    model.closeEventAccess();
    // The accounts are read again with the request already used up. If it were still there, the
    // sheet would open each time a poll came in.
    QCoro::waitFor(model.reload(false));
    EXPECT_FALSE(model.eventAccessSelection());

    // Another account's request, one for an account that is gone, and onboarding open nothing.
    const struct {
        const char *scope;
        std::int64_t connection;
        bool settingsWindow;
    } ignored[] = {{"other-scope", 3, true}, {"scope", 9, true}, {"scope", 3, false}};
    // Each row breaks one condition: another account's scope, connection 9 that is not listed, and
    // a model that is not the settings window's.
    for (const auto &c : ignored) {
        CalendarEventAccessRequest::record(QString::fromUtf8(c.scope), c.connection);
        AccountsSettingsModel other(services, c.settingsWindow);
        QCoro::waitFor(other.reload(false));
        EXPECT_FALSE(other.eventAccessSelection()) << c.scope << " " << c.connection;
        // Clears whatever the case left behind, so that an ignored request cannot open a sheet in
        // the next case or in a later test.
        CalendarEventAccessRequest::take(QStringLiteral("scope"));
    }
}

// A link group opened in the settings window: its "Sync now" and "Remove" get the room they
// ask for, and the page grows under its scroll bar (it was squeezed into the window instead:
// the buttons came out 19 pixels high, "Remove" cut off).
TEST(AccountsSettingsForm, AnOpenedLinkGroupsButtonsGetTheirRoom)
{
    Service service;
    CalendarSourceOut link = calendarOf(50, 0, "error");
    link.connection.reset();
    link.kind = CalendarKind::ics;
    link.name = QStringLiteral("Team");
    link.lastError = QStringLiteral("unreachable");
    service.sources = {link};
    QPointer<AccountsSettingsForm> form;
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    // The factory runs when the window first needs the page. It refers to locals of this test, so
    // it must be taken out again before they go. The model is made a child of the form, which ties
    // its life to the page.
    SettingsPages::registerPage(SettingsCategory::calendars, [&](const SettingsPageContext &) -> QWidget * {
        auto *model = new AccountsSettingsModel(service.services(), true);
        form = new AccountsSettingsForm(model);
        model->setParent(form);
        form->addDesktopSection(new DesktopCalendarSettingsSource(nullptr, defaults));
        return form;
    });
    bool collapsed = false;
    SettingsWindow::Options options;
    options.defaults = &defaults;
    // Reading and writing the sidebar's state through a local variable keeps this test apart from
    // any stored setting.
    options.sidebarCollapsed = {[&] { return collapsed; }, [&](bool value) { collapsed = value; }};
    SettingsWindow window(std::move(options));
    window.resize(1140, 820);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.model().takeCategoryRequest(SettingsCategory::calendars);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form && form->isVisible(); }, 2000));
    // The page is visible before its first load has ended, so the link's group is waited for
    // separately.
    settle([&] { return form->findChild<CalendarSettingsSource *>(QStringLiteral("accounts.source.50")) != nullptr; });
    QTest::qWait(20);
    auto *group = form->findChild<CalendarSettingsSource *>(QStringLiteral("accounts.source.50"));
    ASSERT_TRUE(group);
    ASSERT_FALSE(group->expanded());
    auto *header = group->findChild<QWidget *>(QStringLiteral("ostrel.settings.calendar-source.header"));
    ASSERT_TRUE(header);
    // Read by assistive technology as an expander's header with its state.
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(header);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Team"));
    EXPECT_TRUE(read->state().expandable);
    EXPECT_FALSE(read->state().expanded);
    EXPECT_TRUE(read->state().collapsed);
    // A point inside the header and away from its edge, pressed with the mouse as a person would.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(60, 20));
    // Looked up by name in each round, because opening the group may replace the widget that was
    // pressed. For the same reason the header is fetched again below before its state is read.
    settle([&] {
        auto *g = form->findChild<CalendarSettingsSource *>(QStringLiteral("accounts.source.50"));
        return g && g->expanded();
    });
    QTest::qWait(50);
    {
        auto *opened = form->findChild<CalendarSettingsSource *>(QStringLiteral("accounts.source.50"));
        QWidget *openedHeader = opened ? opened->findChild<QWidget *>(QStringLiteral("ostrel.settings.calendar-source.header")) : nullptr;
        ASSERT_TRUE(openedHeader);
        QAccessibleInterface *openedRead = QAccessible::queryAccessibleInterface(openedHeader);
        ASSERT_TRUE(openedRead);
        EXPECT_TRUE(openedRead->state().expandable);
        EXPECT_TRUE(openedRead->state().expanded);
    }
    // The page is given the height it needs at the width it is shown at.
    EXPECT_GE(form->height(), form->heightForWidth(form->width()));
    // Height and width are compared with what each button itself asks for, so the check holds
    // whatever the font or style makes of the size.
    for (const char *name : {"accounts.source.50.sync", "accounts.source.50.remove"}) {
        QPushButton *button = namedButton(*form, QString::fromLatin1(name));
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible()) << name;
        EXPECT_GE(button->height(), button->sizeHint().height()) << name;
        EXPECT_GE(button->width(), button->sizeHint().width()) << name;
    }
    // The registry outlives the test, and the factory holds references to its locals. Left
    // registered, it would be called with them gone the next time a window opens this page.
    SettingsPages::unregisterPage(SettingsCategory::calendars);
}

} // namespace accounts_model_test
