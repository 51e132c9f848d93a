#include "OstrelKit/Base/ParallelChunks.h"
#include "tests/support/PoolSize.h"

#include <QtCore/QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace ostrel;

using ostrel::test::PoolSize;

TEST(ParallelChunks, VisitsEveryIndexOnce)
{
    const PoolSize pool(4);
    struct Case {
        std::size_t count, minimumChunk;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{31, 32}, Case{33, 32}, Case{1000, 1}, Case{4099, 32}}) {
        std::vector<std::atomic<int>> visits(c.count);
        forEachChunk(c.count, c.minimumChunk, [&](std::size_t begin, std::size_t end) {
            ASSERT_LT(begin, end);
            ASSERT_GE(end - begin, std::min(c.minimumChunk, c.count - begin));
            for (std::size_t i = begin; i < end; ++i)
                visits[i].fetch_add(1);
        });
        for (std::size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(visits[i].load(), 1) << "count " << c.count << " index " << i;
    }
}

// Of several failing chunks, the lowest one's exception comes back, whichever thread met it first;
// the run still waits for every chunk before it returns.
TEST(ParallelChunks, RethrowsTheFailureOfTheLowestChunk)
{
    const PoolSize pool(4);
    for (int round = 0; round < 20; ++round) {
        std::atomic<std::size_t> visited{0};
        try {
            forEachChunk(4000, 10, [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) {
                    visited.fetch_add(1);
                    if (i == 3990 || i == 705 || i == 2001)
                        throw std::runtime_error(std::to_string(i));
                }
            });
            FAIL() << "no exception";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "705");
        }
        EXPECT_GE(visited.load(), 705u);
    }
}

TEST(ParallelChunks, OneThreadPoolRunsOnTheCaller)
{
    const PoolSize pool(1);
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::size_t calls = 0;
    forEachChunk(5000, 1, [&](std::size_t, std::size_t) {
        const std::lock_guard guard(lock);
        threads.insert(std::this_thread::get_id());
        ++calls;
    });
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

// Callers size their output by the answer beforehand, so it must match what forEachChunk then does.
TEST(ParallelChunks, SaysBeforehandWhetherItSplits)
{
    struct Case {
        int threads;
        std::size_t count, minimumChunk;
        bool parallel;
    };
    for (const Case c : {Case{1, 5000, 1, false}, Case{4, 0, 1, false}, Case{4, 1, 1, false}, Case{4, 32, 32, false},
                         Case{4, 33, 32, true}, Case{4, 5000, 1, true}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.count << " by " << c.minimumChunk);
        const PoolSize pool(c.threads);
        EXPECT_EQ(chunksRunInParallel(c.count, c.minimumChunk), c.parallel);
        std::atomic<std::size_t> calls{0};
        forEachChunk(c.count, c.minimumChunk, [&](std::size_t, std::size_t) { ++calls; });
        EXPECT_EQ(calls.load() > 1, c.parallel);
    }
}
