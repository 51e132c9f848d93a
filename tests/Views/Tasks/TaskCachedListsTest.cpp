// The task lists read back from the read cache offline: the outbox's changes are in the cached
// file already, so each counts once.

#include "Ostrel/CalendarBoard/Tasks/TasksWorkspace.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Sync/OpHub.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ostrel;

namespace {

// A hub over a cache in a temporary folder. Members are destroyed in reverse order, so the hub
// goes before the cache it points to, and the cache before its folder.
struct ListsBed {
    test::TempFolder folder{false};
    ReadCache cache{folder.file(QStringLiteral("read-cache"))};
    std::unique_ptr<OpHub> hub;

    ListsBed()
    {
        // Inbox starts with 0 open tasks and Home with 3, the numbers the tests count up from.
        cache.replace(QByteArrayLiteral(R"([{"id":1,"name":"Inbox","icon":"tray","open_count":0,"sort_order":0,"system_key":"inbox"},)"
                                        R"({"id":2,"name":"Home","icon":"house","open_count":3,"sort_order":1}])"),
                      ReadCache::Kind::taskLists, QStringLiteral("all"));
        OpHub::Environment env;
        env.directory = folder.path();
        // Hands out the address of this bed's own cache, so the bed must not be moved.
        env.readCache = [this] { return &cache; };
        hub = std::make_unique<OpHub>(std::move(env));
    }
    // Reads the lists afresh on each call, so it sees tasks queued since the last one. An unknown
    // list fails the test and gives -1.
    std::int64_t openCount(std::int64_t listID)
    {
        const std::optional<std::vector<TaskListOut>> lists = TasksWorkspace::cachedLists(*hub);
        // ASSERT_TRUE would not compile here, as it returns without a value.
        EXPECT_TRUE(lists.has_value());
        for (const TaskListOut &list : lists.value_or(std::vector<TaskListOut>{}))
            if (list.id == listID)
                return list.openCount;
        ADD_FAILURE() << "no list " << listID;
        return -1;
    }
};

} // namespace

TEST(TaskCachedLists, ATaskWaitingInTheOutboxCountsOnceInItsList)
{
    ListsBed bed;
    bed.hub->taskChanges().createQuickTask(QStringLiteral("Buy milk"), 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {});
    // The queued task takes Inbox from 0 to 1; a 2 would mean it was added again on top of the
    // cached file.
    EXPECT_EQ(bed.openCount(1), 1);
    EXPECT_EQ(bed.openCount(2), 3);
    bed.hub->taskChanges().createQuickTask(QStringLiteral("Water plants"), 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {});
    EXPECT_EQ(bed.openCount(1), 1);
    EXPECT_EQ(bed.openCount(2), 4);
}

TEST(TaskCachedLists, TheOutboxAloneGivesAListItsQueuedTasks)
{
    ListsBed bed;
    const TaskOut queued = bed.hub->taskChanges().createQuickTask(QStringLiteral("Buy milk"), 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {});
    const std::vector<TaskOut> inbox = TasksWorkspace::outboxRows(*bed.hub, QStringLiteral("1"));
    ASSERT_EQ(inbox.size(), 1u);
    // The row carries the id that createQuickTask returned.
    EXPECT_EQ(inbox.front().id, queued.id);
    EXPECT_EQ(inbox.front().title, QStringLiteral("Buy milk"));
    EXPECT_TRUE(TasksWorkspace::outboxRows(*bed.hub, QStringLiteral("2")).empty());
}

TEST(TaskCachedLists, NothingCachedGivesNone)
{
    ListsBed bed;
    bed.cache.remove(ReadCache::Kind::taskLists, QStringLiteral("all"));
    // A missing cache entry is told apart from an empty set of lists.
    EXPECT_FALSE(TasksWorkspace::cachedLists(*bed.hub).has_value());
}
