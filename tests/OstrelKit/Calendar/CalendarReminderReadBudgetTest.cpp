/*
 * Checks when a reminder read may start, by driving one budget through a single timeline.
 * beginRead either refuses or marks a read as running, and finishRead ends it and records the
 * outcome, which sets the spacing for the next one. The steps share this state, so their order
 * matters.
 */
#include "OstrelKit/Calendar/CalendarReminderReadBudget.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(CalendarReminderReadBudgetTest, SpacingGrowsWithFailuresAndOneReadRunsAtATime)
{
    const Date t0 = Date::fromUnixSeconds(1.75e9);
    CalendarReminderReadBudget budget;
    EXPECT_TRUE(budget.beginRead(t0, true, false, false));
    EXPECT_FALSE(budget.beginRead(t0.addingSeconds(3600), true, true, true)) << "one read at a time, forced or not";

    // Spacing after 0..4 failures: 300, 600, 1200, 1800, 1800 (failures stay at 3).
    Date last = t0;
    // Each round fails the running read, tries one second too early, then starts the next read
    // exactly on time. A refused attempt must not move the start time that the spacing is measured
    // from.
    for (double spacing : {600.0, 1200.0, 1800.0, 1800.0}) {
        budget.finishRead(false);
        EXPECT_FALSE(budget.beginRead(last.addingSeconds(spacing - 1), true, false, false)) << spacing;
        EXPECT_TRUE(budget.beginRead(last.addingSeconds(spacing), true, false, false)) << spacing;
        last = last.addingSeconds(spacing);
    }
    budget.finishRead(false);
    EXPECT_EQ(budget.failures, 3);
    budget.finishRead(true);   // not reading: still records the outcome
    EXPECT_EQ(budget.failures, 0);
    EXPECT_TRUE(budget.beginRead(last.addingSeconds(300), false, true, false)) << "reminders wanted while idle";

    // Idle with reminders off: only forced reads, 30 seconds apart; a cancelled read is no failure.
    budget.finishRead(false, true);
    EXPECT_EQ(budget.failures, 0);
    // Far beyond the longest spacing of 1800 seconds, so the refusal below comes from being idle
    // with reminders off, not from the spacing.
    const Date later = last.addingSeconds(10000);
    EXPECT_FALSE(budget.beginRead(later, false, false, false));
    EXPECT_TRUE(budget.beginRead(later, false, false, true));
    budget.finishRead(true);
    EXPECT_FALSE(budget.beginRead(later.addingSeconds(29), false, false, true));
    EXPECT_TRUE(budget.beginRead(later.addingSeconds(30), false, false, true));
}
