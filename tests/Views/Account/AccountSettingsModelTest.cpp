/*
 * Checks the account settings model against a fake service that logs its requests and can hold an
 * answer back until the test releases it. Holding answers lets a test overlap two loads, change
 * the session while one is out, or start a second removal during the first, all in a fixed order.
 * The fixture ties service, session and model together, and the model asks for the session through
 * a callback, so assigning a new one acts as a change of account. The last test covers how a name
 * is split, joined and limited, without any service.
 */
#include "Ostrel/Account/AccountSettingsModel.h"
#include "OstrelKit/Base/Coro.h"

#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace ostrel::test {
namespace {

// A reply the test lets through when it chooses.
struct ReplyGate {
    detail::FlightSignal signal;
    bool open = false;
    void release()
    {
        // Set before the signal, so a call that reaches the gate later passes straight through
        // instead of waiting for a signal that has already gone.
        open = true;
        Q_EMIT signal.finished();
    }
};

// A null gate lets the caller through at once. The pointer is taken by value, so the coroutine
// keeps the gate alive while it waits.
QCoro::Task<void> passGate(std::shared_ptr<ReplyGate> gate)
{
    if (gate && !gate->open)
        co_await qCoro(&gate->signal, &detail::FlightSignal::finished);
}

// Each provider becomes one sign-in method with the account's own address; repeats are kept, which
// the removal test uses.
AccountOverview overviewOf(const QString &email, std::vector<AccountDevice> sessions = {}, std::vector<QString> providers = {})
{
    AccountOverview o;
    o.profile.email = email;
    o.profile.displayName = QStringLiteral("Nova Newcomer");
    o.sessions = std::move(sessions);
    for (const QString &p : providers)
        o.methods.push_back({email, p});
    return o;
}

struct FakeAccountService final : AccountSettingsServing {
    std::deque<std::pair<std::shared_ptr<ReplyGate>, AccountOverview>> overviews;  // handed out in order
    bool fails = false;
    QStringList calls;

    QCoro::Task<AccountOverview> overview() override
    {
        calls << QStringLiteral("overview");
        // The pair leaves the queue before the wait, so an overlapping call gets the next one. The
        // queue must not be empty here: a test adds one entry for each load, even for a load meant
        // to fail.
        auto [gate, answer] = overviews.front();
        overviews.pop_front();
        co_await passGate(gate);
        // Read after the gate, so a test can still decide on failure while the call is held.
        if (fails)
            throw std::runtime_error("offline");
        co_return answer;
    }
    std::shared_ptr<ReplyGate> google;
    QCoro::Task<bool> googleAvailable() override
    {
        co_await passGate(google);
        co_return true;
    }
    QCoro::Task<void> updateName(QString first, QString last) override
    {
        calls << QStringLiteral("name ") + first + QLatin1Char('|') + last;
        co_return;
    }
    std::shared_ptr<ReplyGate> removal;
    QCoro::Task<void> removeGoogle() override
    {
        // Logged before the gate, so the log counts requests sent, not requests finished.
        calls << QStringLiteral("removeGoogle");
        co_await passGate(removal);
        if (fails)
            throw std::runtime_error("offline");
    }
    QCoro::Task<void> revokeSession(QString id) override
    {
        calls << QStringLiteral("revoke ") + id;
        if (fails)
            throw std::runtime_error("offline");
        co_return;
    }
    QCoro::Task<AuthClient::EmailChangeRequest> requestEmailChange(QString email, QString) override
    {
        co_return AuthClient::EmailChangeRequest{Uuid::random(), email, QStringLiteral("later")};
    }
    QCoro::Task<QString> confirmEmailChange(Uuid, QString) override { co_return QStringLiteral("new@example.com"); }
    QCoro::Task<void> sendPasswordSetup(QString email) override
    {
        calls << QStringLiteral("setup ") + email;
        co_return;
    }
};

// The model is built from the service and reads the session, so it is declared after both.
struct AccountFixture {
    std::shared_ptr<FakeAccountService> service = std::make_shared<FakeAccountService>();
    Uuid session = Uuid::random();
    AccountSettingsModel model{service, [this] { return session; }};

    void loadNow(AccountOverview answer)
    {
        service->overviews.push_back({nullptr, std::move(answer)});
        runTask(model.load());
    }
};

AccountDevice deviceOf(const QString &id, bool current = false)
{
    AccountDevice d;
    d.id = id;
    d.isCurrent = current;
    d.deviceName = QStringLiteral("Laptop");
    return d;
}

TEST(AccountSettingsModel, OnlyTheNewestLoadAppliesAndClearsLoading)
{
    AccountFixture f;
    auto first = std::make_shared<ReplyGate>();
    auto second = std::make_shared<ReplyGate>();
    f.service->overviews.push_back({first, overviewOf(QStringLiteral("old@example.com"))});
    f.service->overviews.push_back({second, overviewOf(QStringLiteral("new@example.com"))});
    QCoro::Task<void> a = f.model.load();
    EXPECT_TRUE(f.model.loading());
    // Starts while the first load is held at its gate, so it takes the second queue entry and
    // becomes the newest.
    QCoro::Task<void> b = f.model.load();
    second->release();
    runTask(std::move(b));
    // Loading ends with the newest load although the older one is still out. When that one is let
    // through below, its old address must not replace the new one.
    EXPECT_FALSE(f.model.loading());
    first->release();
    runTask(std::move(a));
    ASSERT_TRUE(f.model.account());
    EXPECT_EQ(f.model.account()->profile.email, QStringLiteral("new@example.com"));
    EXPECT_TRUE(f.model.googleAvailable());

    // With an overview held a refresh shows no progress; one answered in another session is dropped.
    auto late = std::make_shared<ReplyGate>();
    f.service->overviews.push_back({late, overviewOf(QStringLiteral("other@example.com"))});
    QCoro::Task<void> c = f.model.load();
    EXPECT_FALSE(f.model.loading());
    // The session changes while the answer is on its way, so that answer belongs to an account no
    // longer shown.
    f.session = Uuid::random();
    late->release();
    runTask(std::move(c));
    EXPECT_EQ(f.model.account()->profile.email, QStringLiteral("new@example.com"));

    // A failed load keeps what was shown and says why.
    f.session = Uuid::random();
    f.service->fails = true;
    // This load starts and ends in the current session, so its failure is reported and not
    // dropped.
    f.loadNow(overviewOf(QStringLiteral("x@example.com")));
    EXPECT_EQ(f.model.account()->profile.email, QStringLiteral("new@example.com"));
    EXPECT_TRUE(f.model.failure());
    EXPECT_FALSE(f.model.loading());
}

TEST(AccountSettingsModel, ARefreshOfTheSameAccountTellsNoOneAndAFailureDoesNotWaitForGoogle)
{
    AccountFixture f;
    f.loadNow(overviewOf(QStringLiteral("a@example.com")));
    int told = 0;
    // Connected after the first load, so that load's own change is not counted.
    QObject::connect(&f.model, &AccountSettingsModel::changed, [&] { ++told; });
    f.loadNow(overviewOf(QStringLiteral("a@example.com")));
    EXPECT_EQ(told, 0);
    // A different address must be announced, which also proves that the zero above was not due to
    // a dead connection.
    f.loadNow(overviewOf(QStringLiteral("b@example.com")));
    EXPECT_GT(told, 0);

    // The read fails while the Google answer is still out: the failure shows now.
    f.service->google = std::make_shared<ReplyGate>();
    f.service->fails = true;
    f.service->overviews.push_back({nullptr, overviewOf(QStringLiteral("c@example.com"))});
    QCoro::Task<void> load = f.model.load();
    QCoreApplication::processEvents();
    // Ready although the Google gate is still closed. Waiting for both answers would hide the
    // failure until the slower one came.
    EXPECT_TRUE(load.isReady());
    EXPECT_TRUE(f.model.failure());
    f.service->google->release();
    // Lets the held Google call finish before the fixture it works with is destroyed.
    QCoreApplication::processEvents();
}

TEST(AccountSettingsModel, OnlyAnotherDeviceWithOneSegmentIdCanBeSignedOut)
{
    AccountFixture f;
    f.loadNow(overviewOf(QStringLiteral("a@example.com"),
                       {deviceOf(QStringLiteral("this"), true), deviceOf(QStringLiteral("d/../x")), deviceOf({}), deviceOf(QStringLiteral("..")),
                        deviceOf(QStringLiteral("phone 1"))}));
    for (const AccountDevice &d : f.model.account()->sessions)
        runTask(f.model.signOut(d));
    // No request for the current device, an empty id or one that is not a single path segment.
    EXPECT_EQ(f.service->calls, QStringList({QStringLiteral("overview"), QStringLiteral("revoke phone 1")}));
    // Of the five devices only "phone 1" was signed out and left the list; the four refused ones
    // stay.
    ASSERT_EQ(f.model.account()->sessions.size(), 4u);
    EXPECT_FALSE(f.model.busy());
    EXPECT_FALSE(AccountSettingsModel::canSignOut(deviceOf(QStringLiteral("this"), true)));
    EXPECT_FALSE(AccountSettingsModel::canSignOut(deviceOf(QStringLiteral("a/b"))));
    EXPECT_FALSE(AccountSettingsModel::canSignOut(deviceOf({})));
    // A question mark or a hash does not split a path, so such an id still counts as one segment.
    EXPECT_TRUE(AccountSettingsModel::canSignOut(deviceOf(QStringLiteral("5f0c?x#y"))));

    f.service->fails = true;
    // Refused before any request, so the failure checked below comes from the next call, which
    // does reach the service.
    runTask(f.model.signOut(deviceOf(QStringLiteral("d/../x"))));
    runTask(f.model.signOut(deviceOf(QStringLiteral("5f0c"))));
    EXPECT_TRUE(f.model.failure());
    EXPECT_FALSE(f.model.busy());
}

TEST(AccountSettingsModel, ChangesApplyToTheHeldOverview)
{
    AccountFixture f;
    f.loadNow(overviewOf(QStringLiteral("a@example.com"), {deviceOf(QStringLiteral("this"), true), deviceOf(QStringLiteral("phone"))},
                       {QStringLiteral("google"), QStringLiteral("msgraph"), QStringLiteral("google")}));
    EXPECT_TRUE(f.model.hasExternalSignIn());

    // A second removal while one runs sends nothing; Google goes, Graph stays.
    f.service->removal = std::make_shared<ReplyGate>();
    QCoro::Task<void> removing = f.model.removeGoogle();
    EXPECT_TRUE(f.model.busy());
    // Returns at once because the model is busy. Had it sent a request, it would wait at the
    // closed gate, which is released only on the next line.
    runTask(f.model.removeGoogle());
    f.service->removal->release();
    runTask(std::move(removing));
    EXPECT_EQ(f.service->calls.count(QStringLiteral("removeGoogle")), 1);
    // Google was listed twice and both entries go, leaving one method of the three.
    ASSERT_EQ(f.model.account()->methods.size(), 1u);
    EXPECT_EQ(f.model.account()->methods[0].provider, QStringLiteral("msgraph"));
    EXPECT_FALSE(f.model.busy());

    // Both parts are trimmed, so the blank last name becomes empty and the display name is "Nova"
    // with no trailing space.
    EXPECT_TRUE(runTask(f.model.rename(QStringLiteral("  Nova "), QStringLiteral("   "))));
    EXPECT_EQ(f.model.account()->profile.firstName, QStringLiteral("Nova"));
    EXPECT_EQ(f.model.account()->profile.lastName, QString());
    EXPECT_EQ(f.model.account()->profile.displayName, QStringLiteral("Nova"));

    const auto request = runTask(f.model.requestEmailChange(QStringLiteral("new@example.com"), QStringLiteral("pw")));
    runTask(f.model.confirmEmailChange(request, QStringLiteral("123456")));
    EXPECT_EQ(f.model.account()->profile.email, QStringLiteral("new@example.com"));
    // A confirmed change of address also drops the other devices from the held overview, leaving
    // the current one.
    ASSERT_EQ(f.model.account()->sessions.size(), 1u);
    EXPECT_TRUE(f.model.account()->sessions[0].isCurrent);

    runTask(f.model.sendPasswordSetup());
    // The address comes from the held overview, so the mail goes to the one just confirmed.
    EXPECT_TRUE(f.service->calls.contains(QStringLiteral("setup new@example.com")));
    f.model.reset();
    EXPECT_FALSE(f.model.account());
    EXPECT_FALSE(f.model.hasExternalSignIn());
    // With no account held there is no address to send to, so the call ends as cancelled.
    EXPECT_THROW(runTask(f.model.sendPasswordSetup()), CancelledError);
}

TEST(AccountNameDraft, FromAProfileAndValidity)
{
    struct Case {
        // Optional, because a missing name and an empty one are handled differently.
        std::optional<QString> first, last;
        QString display;
        QString wantFirst, wantLast;
    };
    // With both names missing, the display name is split at its first space, so the second space
    // of "Ada  King Lovelace" stays at the start of the last name. A first name that is present
    // but empty stops the split, and both parts stay empty.
    const Case cases[] = {
        {std::nullopt, std::nullopt, QStringLiteral("Ada  King Lovelace"), QStringLiteral("Ada"), QStringLiteral(" King Lovelace")},
        {std::nullopt, std::nullopt, QStringLiteral("Ada"), QStringLiteral("Ada"), QString()},
        {std::nullopt, std::nullopt, QStringLiteral("   "), QString(), QString()},
        {QString(), std::nullopt, QStringLiteral("Ada King"), QString(), QString()},
        {QStringLiteral("Grace"), QStringLiteral("Hopper"), QStringLiteral("ignored"), QStringLiteral("Grace"), QStringLiteral("Hopper")},
    };
    for (const Case &c : cases) {
        AccountProfile p;
        p.firstName = c.first;
        p.lastName = c.last;
        p.displayName = c.display;
        const AccountNameDraft draft(p);
        EXPECT_EQ(draft.first, c.wantFirst) << c.display.toStdString();
        EXPECT_EQ(draft.last, c.wantLast) << c.display.toStdString();
    }
    // A blank first name makes the draft invalid even when a last name is given.
    EXPECT_FALSE(AccountNameDraft(QStringLiteral("  "), QStringLiteral("King")).isValid());
    // 120 scalars (emoji outside the BMP count once each) pass; 121 do not.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // The joining space counts too: 60 + 1 + 59 is 120, and one more emoji makes 121. Each emoji
    // takes two UTF-16 units, so a limit on QString::size() would refuse this name.
    EXPECT_TRUE(AccountNameDraft(emoji.repeated(60), emoji.repeated(59)).isValid());
    EXPECT_FALSE(AccountNameDraft(emoji.repeated(60), emoji.repeated(60)).isValid());
    EXPECT_EQ(AccountNameDraft(QStringLiteral(" Ada "), QStringLiteral(" King ")).displayName(), QStringLiteral("Ada King"));
}

} // namespace
} // namespace ostrel::test
