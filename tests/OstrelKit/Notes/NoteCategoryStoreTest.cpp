/*
 * Drives NoteCategoryStore over a fake backend that keeps the cached list as JSON text, and then
 * over the real read cache and operation queue in a temporary folder. Renames and removals go to
 * the backend as queued changes and show at once, while a refresh either replaces the list with
 * the served one or sets the error and keeps what was there. The tests act on the store and
 * compare the names it then presents, in its order.
 */
#include "OstrelKit/Notes/NoteCategoryStore.h"

#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Notes/NoteCategoryQueueBackend.h"
#include "OstrelKit/Sync/OpHub.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TaskFailure.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>
#include "OstrelKit/Base/Json.h"

#include <algorithm>

using namespace ostrel;

namespace {

using ostrel::test::failureOf;
using ostrel::test::holds;

// The read cache as one JSON text, and a queue that applies category changes to it at once.
class FakeBackend : public NoteCategoryStore::Backend {
public:
    std::optional<QByteArray> cached;
    // While this is unset, fetch throws as if offline; an empty list would be a valid answer
    // instead.
    std::optional<std::vector<NoteCategoryOut>> served;
    std::vector<std::pair<QString, QByteArray>> changes;
    int categorized = 0;

    std::optional<QByteArray> cachedList() override { return cached; }
    void writeCachedList(const QByteArray &json) override { cached = json; }
    QCoro::Task<std::vector<NoteCategoryOut>> fetch() override
    {
        if (!served)
            throw std::runtime_error("offline");
        // A copy: the coroutine's return moves out of an lvalue, which would empty what the fake serves.
        std::vector<NoteCategoryOut> list = *served;
        co_return list;
    }
    // Does not touch the cached text, so it is up to the store to bring the new category into its
    // list.
    QCoro::Task<NoteCategoryOut> createCategory(QString name) override
    {
        NoteCategoryOut c;
        c.id = QStringLiteral("new-id");
        c.name = name;
        c.key = name.toLower();
        co_return c;
    }
    void queueChange(const QString &id, const QByteArray &fields) override
    {
        changes.emplace_back(id, fields);
        // Needs a cached list to be present. The fields are merged into the entry with the same
        // id, and an id not in the list changes nothing.
        auto list = nlohmann::json::parse(cached->toStdString());
        const auto f = nlohmann::json::parse(fields.toStdString());
        for (auto &entry : list) {
            if (entry["id"] == id.toStdString()) {
                for (const auto &[k, v] : f.items()) {
                    // This field carries the key from before a rename and is no part of a
                    // category, so it stays out of the cached entry.
                    if (k != "previous_key")
                        entry[k] = v;
                }
            }
        }
        cached = QByteArray::fromStdString(list.dump());
    }
    void queueCategorize(const QString &, const QString &, const QString &, bool) override { ++categorized; }
};

// The key is the name in lower case, the same rule as in the fake's createCategory, so a clash of
// names shows as a clash of keys.
QByteArray category(const char *id, const char *name, bool deleted = false)
{
    return QByteArray::fromStdString(nlohmann::json{{"id", id}, {"name", name}, {"key", QString::fromUtf8(name).toLower().toStdString()},
                                                    {"note_count", 1}, {"deleted", deleted}, {"created_at", "2026-01-01T00:00:00Z"},
                                                    {"updated_at", "2026-01-01T00:00:00Z"}}.dump());
}

// Keeps the order of the store, so each comparison checks the sorting as well as the content.
QStringList names(const NoteCategoryStore &store)
{
    QStringList out;
    for (const NoteCategoryOut &c : store.categories())
        out << c.name;
    return out;
}

} // namespace

TEST(NoteCategoryStore, CachedListChangesAndErrors)
{
    auto backend = std::make_shared<FakeBackend>();
    backend->cached = "[" + category("1", "work") + "," + category("2", "Books") + "," + category("3", "Old", true) + "]";
    NoteCategoryStore store(backend);
    EXPECT_EQ(names(store), (QStringList{QStringLiteral("Books"), QStringLiteral("work")}));

    // Blanks and the leading mark are taken off and case is ignored, so this meets the work
    // already held. The next name has nothing left once its marks are gone.
    EXPECT_TRUE(holds<NoteCategoryStore::CategoryError>(failureOf(store.create(QStringLiteral("  #Work ")))));
    EXPECT_TRUE(holds<NoteCategoryStore::CategoryError>(failureOf(store.create(QStringLiteral("##")))));
    const auto made = QCoro::waitFor(store.create(QStringLiteral("Old")));  // only a deleted category has that key
    EXPECT_EQ(made.id, QStringLiteral("new-id"));
    EXPECT_EQ(names(store), (QStringList{QStringLiteral("Books"), QStringLiteral("Old"), QStringLiteral("work")}));

    // A copy taken before the rename: it still has the old name and key when it is used again
    // below, where books clashes with Books.
    const NoteCategoryOut work = store.categories()[2];
    store.rename(work, QStringLiteral("Work"));
    EXPECT_EQ(nlohmann::json::parse(backend->changes.back().second.toStdString())["previous_key"], "work");
    EXPECT_THROW(store.rename(work, QStringLiteral("books")), NoteCategoryStore::CategoryError);
    store.remove(store.categories()[0]);
    EXPECT_EQ(names(store), (QStringList{QStringLiteral("Old"), QStringLiteral("Work")}));

    // Set up only now, so it counts just the two refreshes: one signal as the error appears and
    // one as it clears.
    QSignalSpy errors(&store, &NoteCategoryStore::errorChanged);
    QCoro::waitFor(store.refresh());
    EXPECT_TRUE(store.error());
    EXPECT_EQ(names(store).size(), 2);
    NoteCategoryOut served;
    served.id = QStringLiteral("9");
    served.name = QStringLiteral("Served");
    // The served list replaces the whole of the old one, so Old and Work are gone after the
    // refresh.
    backend->served = std::vector<NoteCategoryOut>{served};
    QCoro::waitFor(store.refresh());
    EXPECT_FALSE(store.error());
    EXPECT_EQ(errors.count(), 2);
    EXPECT_EQ(names(store), QStringList{QStringLiteral("Served")});
}

TEST(NoteCategoryStore, CreateWithoutACachedList)
{
    auto backend = std::make_shared<FakeBackend>();
    NoteCategoryStore store(backend);
    EXPECT_TRUE(store.categories().empty());
    // With nothing cached, the create has to start a list instead of adding to one.
    QCoro::waitFor(store.create(QStringLiteral("Ideas")));
    EXPECT_EQ(names(store), QStringList{QStringLiteral("Ideas")});
    EXPECT_EQ(NoteCategoryStore::CategoryError(NoteCategoryStore::CategoryError::duplicate).errorDescription(),
              QStringLiteral("A category with this name already exists."));
}

// The store over the real read cache and operation queue, with no service to reach: every change
// shows at once from the cache and waits in the outbox on disk.
TEST(NoteCategoryStore, OverTheQueueChangesShowFromTheCacheAndWaitOnDisk)
{
    // The order of declaration matters: the hub's environment refers to the cache, and both use
    // the folder, so the folder is made first and destroyed last.
    test::TempFolder folder{false};
    ReadCache cache{folder.file(QStringLiteral("read-cache"))};
    OpHub::Environment env;
    env.directory = folder.path();
    env.readCache = [&cache] { return &cache; };
    OpHub hub(std::move(env));
    cache.write("[" + category("1", "work") + "]", ReadCache::Kind::noteCategories, QStringLiteral("all"));

    NoteCategoryStore store(std::make_shared<NoteCategoryQueueBackend>(cache, hub));
    ASSERT_EQ(names(store), QStringList{QStringLiteral("work")});
    // Written past the store, so the new entry is picked up through reloadFromCache.
    cache.write("[" + category("1", "work") + "," + category("2", "Ideas") + "]", ReadCache::Kind::noteCategories,
                QStringLiteral("all"));
    store.reloadFromCache();
    ASSERT_EQ(names(store), (QStringList{QStringLiteral("Ideas"), QStringLiteral("work")}));

    // The indexes follow the sorted list as it changes: 1 is work, which becomes Office; 0 is then
    // Ideas, which is removed; after that 0 is Office, which gets the note.
    store.rename(store.categories()[1], QStringLiteral("Office"));
    store.remove(store.categories()[0]);
    store.categorize(QStringLiteral("n1"), store.categories()[0], true);
    EXPECT_EQ(names(store), QStringList{QStringLiteral("Office")});

    // What waits is on disk: a second queue over the same folder reads it back.
    OpHub::Environment again;
    again.directory = folder.path();
    again.readCache = [&cache] { return &cache; };
    OpHub reloaded(std::move(again));
    EXPECT_EQ(reloaded.queue(), hub.queue());
    const auto queued = [&](auto matches) { return std::any_of(reloaded.queue().begin(), reloaded.queue().end(), matches); };
    EXPECT_TRUE(queued([](const SyncOp &op) { return op.is<SyncOp::NoteCategorize>(); }));
    EXPECT_TRUE(queued([](const SyncOp &op) {
        // The pointer is null for an operation of another type, so it is tested before the id is
        // read. Id 1 is the renamed category.
        const auto *change = op.as<SyncOp::NoteCategoryChange>();
        return change && change->id == QLatin1String("1");
    }));
}
