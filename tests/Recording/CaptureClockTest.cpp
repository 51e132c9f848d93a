// The running capture's clock: pauses open once and close no earlier than they began, and the
// recorded time it gives (the time base of system-audio gaps and of the too-short check) never
// goes below zero.
#include "Ostrel/Recording/CapturePorts.h"

#include <gtest/gtest.h>

namespace ostrel::app {
namespace {

const Date start(1000);

TEST(CaptureClock, PausesOpenOnceAndCloseNoEarlierThanTheyBegan)
{
    CaptureClock clock{start, {}};
    clock.resume(start.addingSeconds(5));
    EXPECT_TRUE(clock.spans.empty()) << "a resume without a pause changes nothing";
    EXPECT_EQ(clock.pausedDuration(start.addingSeconds(60)), 0);

    clock.pause(start.addingSeconds(10));
    clock.pause(start.addingSeconds(20));
    ASSERT_EQ(clock.spans.size(), 1u);
    EXPECT_EQ(clock.spans[0].pausedAt, start.addingSeconds(10)) << "a second pause keeps the first's time";
    EXPECT_TRUE(clock.isPaused());
    EXPECT_EQ(clock.pausedDuration(start.addingSeconds(25)), 15) << "the open pause counts up to the given time";

    clock.resume(start.addingSeconds(4));
    EXPECT_FALSE(clock.isPaused());
    EXPECT_EQ(clock.spans[0].resumedAt, start.addingSeconds(10)) << "closed with zero length, not before it began";
    EXPECT_EQ(clock.pausedDuration(start.addingSeconds(25)), 0);
}

TEST(CaptureClock, RecordedTimeLeavesOutPausesAndNeverGoesNegative)
{
    CaptureClock clock{start, {{start.addingSeconds(10), start.addingSeconds(40)}, {start.addingSeconds(50), std::nullopt}}};
    const struct {
        double at;
        double recorded;
    } cases[] = {
        {-30, 0},   // before the start
        {45, 15},   // between the pauses: 45 less the first pause's 30
        {50, 20},   // the second pause begins
        {70, 20},   // it is still open: the recorded time stands still
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_DOUBLE_EQ(clock.activeElapsed(start.addingSeconds(c.at)), c.recorded);
    }
    // Paused longer than the wall time (a span that began before the start): still zero.
    CaptureClock odd{start, {{start.addingSeconds(-100), start.addingSeconds(5)}}};
    EXPECT_EQ(odd.activeElapsed(start.addingSeconds(10)), 0);
}

} // namespace
} // namespace ostrel::app
