// The task lists read once signed in, so a Tasks page first shown offline knows them.

#include "Ostrel/Tasks/TaskListsKeeper.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace ostrel;

namespace {

// Drives a TaskListsKeeper through three callbacks backed by plain flags, so a test sets the
// flags, runs refresh() and checks how many reads began. The callbacks capture this, so a Bed must
// stay where it was built.
struct Bed {
    bool signedIn = true;
    bool cached = false;
    bool offline = false;
    bool slow = false;
    int reads = 0;
    TaskListsKeeper keeper{{
        [this] { return signedIn; },
        [this] { return cached; },
        [this]() -> QCoro::Task<> {
            // Counted before the wait and the throw, so a failed read counts too, while cached is
            // set only by one that finishes.
            ++reads;
            if (slow)
                co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            if (offline)
                throw std::runtime_error("Connection refused");
            cached = true;
        },
    }};
};

} // namespace

TEST(TaskListsKeeper, ReadsOnlyWhenSignedInAndNothingIsCached)
{
    struct Case {
        const char *name;
        bool signedIn;
        bool cached;
        int reads;
    };
    const Case cases[] = {
        {"signed in, nothing cached", true, false, 1},
        {"signed in, lists cached", true, true, 0},
        {"signed out", false, false, 0},
    };
    for (const Case &c : cases) {
        Bed bed;
        bed.signedIn = c.signedIn;
        bed.cached = c.cached;
        runTask(bed.keeper.refresh());
        // With nothing cached, the first refresh sets cached, so this second one must leave the
        // count at 1.
        runTask(bed.keeper.refresh());
        EXPECT_EQ(bed.reads, c.reads) << c.name;
    }
}

TEST(TaskListsKeeper, AFailedReadIsTriedAgainAndReadsDoNotOverlap)
{
    Bed bed;
    bed.offline = true;
    runTask(bed.keeper.refresh());
    EXPECT_EQ(bed.reads, 1);
    EXPECT_FALSE(bed.cached);

    // Back online: the next sign-in reads, once, however often it is asked meanwhile.
    bed.offline = false;
    bed.slow = true;
    // The task starts at once and suspends in the 20 ms sleep with cached still false, so the next
    // refresh arrives mid-read. One failed read plus this one makes 2.
    QCoro::Task<> first = bed.keeper.refresh();
    runTask(bed.keeper.refresh());
    runTask(std::move(first));
    EXPECT_EQ(bed.reads, 2);
    EXPECT_TRUE(bed.cached);
}
