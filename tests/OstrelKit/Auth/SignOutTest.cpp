/*
 * Runs the sign-out sequence with scripted operations, and the purge of local data on real files
 * in a temporary folder. SignOutCoordinator asks for confirmation, drains unsent work up to a time
 * limit, revokes the session, finalizes and then purges; Script logs each operation, so a test can
 * compare the whole order. The purge tests build a PurgeManifest and let PurgeExecutor work
 * through it, with a secret store in memory behind Keychain. Timers move on only while waitFor or
 * runTask lets the event loop run.
 */
#include "tests/OstrelKit/Auth/AuthFakes.h"

#include "OstrelKit/Auth/Keychain.h"
#include "OstrelKit/Auth/PurgeExecutor.h"
#include "OstrelKit/Auth/PurgeManifest.h"
#include "OstrelKit/Auth/SignOutCoordinator.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <deque>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

using Phase = SignOutCoordinator::Phase;

// Spins the event loop in turns of about 5 ms, so timers and coroutines go on while the test
// waits. The predicate runs many times, and once more after the time is up, so it should have no
// side effects.
template <typename Pred> bool waitFor(Pred pred, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return pred();
}

// Supplies the coordinator's operations and logs their names in call order. The callbacks hold
// `this`, so a Script has to be declared before the coordinator that uses it.
struct Script {
    int pending = 0;
    std::deque<int> counts;   // read one per poll before `pending`
    QStringList calls;
    bool purgeFails = false;
    std::vector<std::optional<SignOutCoordinator::Progress>> progress;

    SignOutCoordinator::Operations operations()
    {
        SignOutCoordinator::Operations ops;
        // Each call uses up one scripted count and then falls back to `pending`: with counts {3,
        // 3, 1} and pending 0 the answers are 3, 3, 1, 0, 0 and so on.
        ops.pendingCount = [this] {
            if (counts.empty())
                return pending;
            const int n = counts.front();
            counts.pop_front();
            return n;
        };
        ops.startSenders = [this] { calls << QStringLiteral("send"); };
        ops.revokeCurrentSession = [this]() -> QCoro::Task<void> { calls << QStringLiteral("revoke"); co_return; };
        ops.revokeAllSessions = [this]() -> QCoro::Task<void> { calls << QStringLiteral("revokeAll"); co_return; };
        ops.finalizeSignOut = [this] { calls << QStringLiteral("finalize"); };
        ops.cleanupSucceeded = [this] { calls << QStringLiteral("cleaned"); };
        ops.performPurge = [this]() -> QCoro::Task<void> {
            // Logged before the failure, so a purge that throws still appears in `calls`.
            calls << QStringLiteral("purge");
            if (purgeFails)
                throw std::runtime_error("busy");
            co_return;
        };
        return ops;
    }
};

TEST(SignOutCoordinator, SendsWhatIsUnsentThenRevokesAndPurges)
{
    Script script;
    // The first number of each progress value is what is left and the second is the count at the
    // start: 3 of 3, then 1 of 3. The repeated 3 reports no change, and reaching 0 clears the
    // progress, so four answers give three entries.
    script.counts = {3, 3, 1};   // then 0
    SignOutCoordinator c(std::chrono::seconds(30), script.operations());
    QObject::connect(&c, &SignOutCoordinator::drainProgressChanged, [&] { script.progress.push_back(c.drainProgress()); });
    // Leaves no trace in `calls`, which has to begin with "send".
    c.signOutAnyway();   // not asked yet: nothing
    c.request(SignOutCoordinator::Kind::SignOutEverywhere);
    EXPECT_EQ(c.phase(), Phase::confirmingIntent(SignOutCoordinator::Kind::SignOutEverywhere));
    c.confirmIntent();
    EXPECT_EQ(c.phase(), Phase::of(Phase::Case::Draining));
    ASSERT_TRUE(waitFor([&] { return c.phase() == Phase::idle(); }));
    EXPECT_EQ(script.calls, (QStringList{"send", "revokeAll", "finalize", "purge", "cleaned"}));
    using P = std::optional<SignOutCoordinator::Progress>;
    EXPECT_EQ(script.progress, (std::vector<P>{P({3, 3}), P({1, 3}), std::nullopt}));
}

TEST(SignOutCoordinator, AsksWhenSendingTakesTooLongAndCanBeCancelled)
{
    Script script;
    script.pending = 2;
    // The time limit is short and the count stays at 2, so draining cannot finish and the
    // coordinator has to ask.
    SignOutCoordinator c(std::chrono::milliseconds(300), script.operations());
    c.request(SignOutCoordinator::Kind::SignOut);
    c.confirmIntent();
    ASSERT_TRUE(waitFor([&] { return c.phase().value == Phase::Case::Confirming; }));
    EXPECT_EQ(c.phase().count, 2);
    EXPECT_EQ(c.drainProgress(), std::nullopt);
    script.pending = 0;
    // Goes on with the sign-out that is already under way: "send" is not repeated, and the plain
    // "revoke" runs because the request was for this session only.
    c.signOutAnyway();
    ASSERT_TRUE(waitFor([&] { return c.phase() == Phase::idle(); }));
    EXPECT_EQ(script.calls, (QStringList{"send", "revoke", "finalize", "purge", "cleaned"}));

    script.calls.clear();
    script.pending = 5;
    c.request(SignOutCoordinator::Kind::SignOut);
    c.confirmIntent();
    c.cancel();
    EXPECT_EQ(c.phase(), Phase::idle());
    // The predicate is never true, so this is a plain pause with the event loop running. It lasts
    // as long as the time limit for draining, which gives a poll or timeout that survived the
    // cancel a chance to show itself.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(c.drainProgress(), std::nullopt);
    EXPECT_EQ(script.calls, QStringList{"send"});   // no revocation, no purge
}

TEST(SignOutCoordinator, AFailedPurgeCanBeRetriedWithoutRevokingAgain)
{
    Script script;
    script.purgeFails = true;
    SignOutCoordinator c(std::chrono::seconds(30), script.operations());
    c.request(SignOutCoordinator::Kind::SignOut);
    c.confirmIntent();
    // Nothing is unsent, so the sequence starts with "revoke" and has no "send". The session has
    // been revoked by the time the purge fails.
    ASSERT_TRUE(waitFor([&] { return c.phase() == Phase::of(Phase::Case::CleanupFailed); }));
    c.request(SignOutCoordinator::Kind::SignOut);   // ignored while it is under way
    script.purgeFails = false;
    c.retryCleanup();
    ASSERT_TRUE(waitFor([&] { return c.phase() == Phase::idle(); }));
    // The retry repeats finalize and purge but not the revocation, and "cleaned" comes only after
    // the purge that worked.
    EXPECT_EQ(script.calls, (QStringList{"revoke", "finalize", "purge", "finalize", "purge", "cleaned"}));
}

class PurgeTest : public ::testing::Test {
protected:
    // Keychain holds its store globally, so each test installs its own and TearDown takes it out
    // again; otherwise the next test would find this one's items.
    void SetUp() override { Keychain::setStore(secrets); }
    void TearDown() override { Keychain::setStore({}); }
    void touch(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TempFolder temp;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
};

TEST_F(PurgeTest, StopsAtAnItemItCannotRemoveAndFinishesOnARetry)
{
    const QString root = Paths::supportFolder();
    touch(root + QStringLiteral("/local-meeting-preparation/p.md"));
    touch(root + QStringLiteral("/read-cache/a/b.json"));
    touch(root + QStringLiteral("/auth.json"));
    secrets->items[{QStringLiteral("svc"), QStringLiteral("n1")}] = "x";
    UserDefaults defaults(temp.file(QStringLiteral("d.json")));
    defaults.set(QStringLiteral("accountEmail"), QStringLiteral("a@b.c"));
    defaults.set(QStringLiteral("unrelated"), true);

    // A folder of the list that cannot be removed (here a file stands where a folder's parent
    // should be, which fails for any user): the purge stops there, nothing after it runs.
    auto manifest = PurgeManifest::standard(root, true, false);
    const QString blocker = temp.file(QStringLiteral("blocker"));
    touch(blocker);
    manifest.directories.insert(1, blocker + QStringLiteral("/inner"));
    // The manifest and the defaults are used again for the retry, so the second run meets the same
    // list with only the blocker gone.
    EXPECT_ANY_THROW(runTask(PurgeExecutor::execute(manifest, defaults, QStringLiteral("svc"))));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/local-meeting-preparation")));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/read-cache/a/b.json")));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/auth.json")));
    EXPECT_EQ(secrets->items.size(), 1u);
    EXPECT_TRUE(defaults.string(QStringLiteral("accountEmail")));

    // The cause removed, the retry finishes (what is already gone is skipped).
    QFile::remove(blocker);
    // blocker/inner does not exist now and counts as done, as does the folder removed by the first
    // run.
    runTask(PurgeExecutor::execute(manifest, defaults, QStringLiteral("svc")));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/read-cache")));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/auth.json")));
    EXPECT_TRUE(secrets->items.empty());
    EXPECT_FALSE(defaults.string(QStringLiteral("accountEmail")));
    // Only the account's own settings go; a value that is not on the list survives.
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("unrelated")));
}

TEST_F(PurgeTest, TheManifestStaysInsideThisUsersFolders)
{
    const PurgeManifest m = PurgeManifest::current();
    EXPECT_TRUE(m.wipesKeychain);
    EXPECT_TRUE(m.directories.contains(Paths::privateTempFolder()));
    // The test expects Paths to resolve inside the temporary folder, so a listed path outside it
    // would be one that the purge must not delete.
    for (const QString &path : m.directories + m.files)
        EXPECT_TRUE(path.startsWith(temp.path())) << path.toStdString();

    struct Case {
        QString bundle;
        QString token;
        bool ok;
    };
    // Both parts become names in a path that is deleted. The token needs its prefix and then only
    // letters, digits, - and _; a slash or a dot is refused, so neither part can lead out of the
    // folder. An empty bundle name is refused as well.
    const std::vector<Case> cases{
        {QStringLiteral("com.corvinta.ostrel"), QStringLiteral("otk_AbC-1_2"), true},
        {QStringLiteral("com.corvinta.ostrel"), QStringLiteral("abc"), false},
        {QStringLiteral("com.corvinta.ostrel"), QStringLiteral("otk_a/b"), false},
        {QStringLiteral("com.corvinta.ostrel"), QStringLiteral("otk_.."), false},
        {QStringLiteral("com.corvinta.ostrel"), QStringLiteral("otk_a.b"), false},
        {QStringLiteral("../x"), QStringLiteral("otk_ab"), false},
        {QString(), QStringLiteral("otk_ab"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PurgeManifest::isSafeAnalyticsFolder(c.bundle, c.token), c.ok) << c.token.toStdString();
}

} // namespace
} // namespace ostrel::test
