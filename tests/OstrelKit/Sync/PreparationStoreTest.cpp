/*
 * Runs PreparationStore against a real outbox, save hub and read cache in a temporary folder, with
 * the transport and the service's read replaced by fakes. The faked read pauses before it answers,
 * so a test can start a load, change the text or the account, and only then run the load to its
 * end. The tests compare what a load returns with what it left in the cache, and where it matters
 * with the base version held by the save hub and the number of reads made.
 */
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Saves/PreparationStore.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Sync/OpHub.h"

#include "tests/support/DispatchFakes.h"
#include "tests/support/TempFolder.h"

#include <QCoro/QCoroTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// The plain lower-case form with hyphens and no braces. The first test alters it slightly to show
// that other forms are refused.
const QString kOccurrence = QStringLiteral("3c1d2e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f");

// The body and the version go into the JSON text unescaped, so neither may hold a quote or a
// backslash. The version lands in updated_at, which is where a load takes the base version from.
QByteArray preparationAnswer(const char *body, const char *version)
{
    return QStringLiteral(R"({"id":"p1","occurrence_id":"%1","body_md":"%2","has_content":true,"title":"",)"
                          R"("initial_version":"v0","created_at":"2030-01-01T00:00:00Z","updated_at":"%3"})")
        .arg(kOccurrence, QString::fromLatin1(body), QString::fromLatin1(version))
        .toUtf8();
}

// One account's preparations over a folder: the outbox, the saves and a service read that
// answers after a pause, so that edits and account changes can happen while it waits.
class Preparations : public ::testing::Test {
protected:
    // Declared in the order of need: the store refers to the cache and both hubs and so is
    // destroyed first, and the folder goes last.
    test::TempFolder folder{false};
    ReadCache cache{folder.file(QStringLiteral("read-cache"))};
    test::ScriptedTransport transport;
    std::unique_ptr<OpHub> ops;
    std::unique_ptr<SaveHub> saves;
    std::optional<QString> account = QStringLiteral("user-1");
    QByteArray answer = preparationAnswer("from the service", "v2");
    int reads = 0;
    std::unique_ptr<PreparationStore> store;

    void SetUp() override
    {
        OpHub::Environment opEnv;
        opEnv.directory = folder.path();
        opEnv.readCache = [this] { return &cache; };
        // The outbox is made before the save hub, whose environment hands it out, and both before
        // the store, which takes references to them.
        ops = std::make_unique<OpHub>(std::move(opEnv));
        SaveHub::Environment env;
        env.directory = folder.path();
        env.readCache = [this] { return &cache; };
        env.opHub = [this] { return ops.get(); };
        env.transport = [this]() -> const SyncTransport * { return &transport; };
        saves = std::make_unique<SaveHub>(std::move(env));
        // The account is a function, asked again whenever the store needs it, so a test can switch
        // the account while a load is waiting.
        store = std::make_unique<PreparationStore>(cache, *saves, *ops, [this] { return account; },
                                                   [this](QString) { return serviceRead(this); });
    }
    // Static, with the fixture passed as a pointer, so the coroutine keeps its own copy of the
    // pointer across the pause. The read is counted before the pause, but answer is looked up
    // after it: a load gets what the field holds when the pause ends.
    static QCoro::Task<QByteArray> serviceRead(Preparations *self)
    {
        ++self->reads;
        co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        // A copy: QCoro moves from an lvalue given to co_return, which would empty the answer
        // for the next read.
        co_return QByteArray(self->answer);
    }
    // Reads the cache entry itself, past the store, so a test can tell what was written from what
    // the store chooses to show. Empty when there is no entry.
    std::optional<PreparationOut> cachedCopy()
    {
        const auto bytes = cache.data(ReadCache::Kind::preparation, kOccurrence);
        if (!bytes)
            return std::nullopt;
        const JsonDocument document(*bytes);
        return PreparationOut::decode(document.root());
    }
};

} // namespace

TEST_F(Preparations, FirstSaveQueuesTheCreationOnlyForVisibleText)
{
    // Blank text for an occurrence that has no preparation yet leaves no trace: no op, no save and
    // no copy to show.
    store->save(kOccurrence, QStringLiteral("  \n\t"));
    EXPECT_TRUE(ops->queue().empty());
    EXPECT_FALSE(saves->pendingContent(SaveHub::Kind::preparation, kOccurrence));
    EXPECT_FALSE(store->cached(kOccurrence));

    // Only the exact form: a tail would key the saves and the cache file of another occurrence.
    for (const QString &id : {QStringLiteral("not-a-uuid"), kOccurrence + QStringLiteral("/.."), kOccurrence + QStringLiteral("x"),
                              QStringLiteral("{") + kOccurrence + QStringLiteral("}")}) {
        SCOPED_TRACE(id.toStdString());
        store->save(id, QStringLiteral("agenda"));
        EXPECT_TRUE(ops->queue().empty());
        EXPECT_FALSE(saves->pendingContent(SaveHub::Kind::preparation, id));
        EXPECT_FALSE(runTask(store->load(id)));
        // The load refuses the id before it asks the service, rather than dropping the answer
        // afterwards.
        EXPECT_EQ(reads, 0);
    }
    EXPECT_FALSE(cachedCopy());

    store->save(kOccurrence, QStringLiteral("agenda"));
    ASSERT_EQ(ops->queue().size(), 1u);
    EXPECT_TRUE(ops->queue().front().is<SyncOp::PreparationCreate>());
    const auto shown = store->cached(kOccurrence);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->bodyMD, "agenda");
    EXPECT_TRUE(shown->hasContent);
    // While the creation waits, a load shows the local copy and asks the service nothing.
    EXPECT_EQ(runTask(store->load(kOccurrence))->bodyMD, "agenda");
    EXPECT_EQ(reads, 0);
}

TEST_F(Preparations, ALoadNeverWritesOverNewerLocalWork)
{
    cache.write(preparationAnswer("cached", "v1"), ReadCache::Kind::preparation, kOccurrence);

    // A plain load takes the service's copy and its version as the base.
    auto loaded = runTask(store->load(kOccurrence));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->bodyMD, "from the service");
    EXPECT_EQ(cachedCopy()->bodyMD, "from the service");
    EXPECT_EQ(saves->baseVersion(SaveHub::Kind::preparation, kOccurrence), QStringLiteral("v2"));

    // Two loads waiting at once: the earlier one gives way to the later, which takes the answer.
    answer = preparationAnswer("newest", "v3");
    // Both loads are started before either is run to its end. The earlier one's answer is no
    // longer wanted when it arrives, so it returns the copy cached until then, "from the service",
    // and the later one stores "newest" and v3. Each asked the service once, which with the first
    // load makes 3 reads.
    auto earlier = store->load(kOccurrence);
    auto later = store->load(kOccurrence);
    EXPECT_EQ(runTask(std::move(earlier))->bodyMD, "from the service");
    EXPECT_EQ(runTask(std::move(later))->bodyMD, "newest");
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(cachedCopy()->bodyMD, "newest");
    EXPECT_EQ(saves->baseVersion(SaveHub::Kind::preparation, kOccurrence), QStringLiteral("v3"));
}

TEST_F(Preparations, AnAccountChangeDuringALoadWritesNothing)
{
    cache.write(preparationAnswer("second answer", "v4"), ReadCache::Kind::preparation, kOccurrence);
    answer = preparationAnswer("other account", "v5");
    auto switched = store->load(kOccurrence);
    // The load began for user-1 and its answer arrives under user-2. It must neither be shown nor
    // be stored, so the load returns nothing and the cached copy stays as it was.
    account = QStringLiteral("user-2");
    EXPECT_FALSE(runTask(std::move(switched)));
    account = QStringLiteral("user-1");
    EXPECT_EQ(cachedCopy()->bodyMD, "second answer");

}

TEST_F(Preparations, TextTypedDuringALoadWins)
{
    cache.write(preparationAnswer("second answer", "v4"), ReadCache::Kind::preparation, kOccurrence);
    answer = preparationAnswer("stale", "v6");
    auto racing = store->load(kOccurrence);
    // The save falls within the load's pause. The answer "stale" is then older than the local
    // text, so the load returns the typed text and leaves it in the cache.
    store->save(kOccurrence, QStringLiteral("typed meanwhile"));
    EXPECT_EQ(runTask(std::move(racing))->bodyMD, "typed meanwhile");
    EXPECT_EQ(cachedCopy()->bodyMD, "typed meanwhile");
}

TEST_F(Preparations, AServiceNullRemovesTheCachedCopy)
{
    cache.write(preparationAnswer("cached", "v1"), ReadCache::Kind::preparation, kOccurrence);
    // A JSON null is a proper answer, meaning that the service has no preparation. The old copy
    // therefore has to go, unlike after a load that is merely given up, which leaves the cache
    // alone.
    answer = "null";
    EXPECT_FALSE(runTask(store->load(kOccurrence)));
    EXPECT_FALSE(cachedCopy());
    account.reset();
    EXPECT_FALSE(store->cached(kOccurrence));
    // A null string has no visible text, while one letter among blanks is enough.
    EXPECT_FALSE(PreparationContent::hasVisibleText(QString()));
    EXPECT_TRUE(PreparationContent::hasVisibleText(QStringLiteral(" \n a ")));
}
