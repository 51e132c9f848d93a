// The rhythm of the meetings list's timed reads: how long each wait is and whether a read follows.

#include "OstrelKit/Meetings/MeetingsPollRhythm.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(MeetingsPollRhythm, WaitLengthAndReadFollowWhatIsShownAndAllowed)
{
    struct Case {
        const char *name;
        bool inFlight, allows, meetingsShown;
        double wait;
        bool read;
    };
    const Case cases[] = {
        {"idle, meetings shown", false, true, true, 30, true},
        {"idle, meetings shown, reads stopped", false, false, true, 30, false},
        {"idle, another section", false, true, false, 30, false},
        {"in flight, meetings shown", true, true, true, 5, true},
        {"in flight, another section", true, true, false, 5, true},
        {"in flight, reads stopped, another section", true, false, false, 5, true},
    };
    for (const Case &c : cases) {
        MeetingsPollRhythm rhythm;
        EXPECT_EQ(rhythm.beginWait(c.inFlight, c.allows, 100), c.wait) << c.name;
        EXPECT_EQ(rhythm.readDue(c.meetingsShown, c.allows, 100 + c.wait), c.read) << c.name;
    }
}

TEST(MeetingsPollRhythm, AnInFlightMeetingStaysUrgentFor1800SecondsAfterReadsStop)
{
    MeetingsPollRhythm rhythm;
    double now = 1000;
    // Reads stop at 1000: the first wait remembers when; later waits keep that mark.
    for (; now < 1000 + 1795; now += 5) {
        ASSERT_EQ(rhythm.beginWait(true, false, now), 5);
        ASSERT_TRUE(rhythm.readDue(true, false, now + 5)) << now;
    }
    rhythm.beginWait(true, false, now);
    EXPECT_FALSE(rhythm.readDue(true, false, now + 5));
    EXPECT_FALSE(rhythm.readDue(false, false, now + 5));
    EXPECT_EQ(rhythm.beginWait(true, false, now + 5), 5) << "the quick waits go on without reads";

    // Reads allowed again forget the mark; stopping them later starts a new 1800 seconds.
    rhythm.beginWait(true, true, now + 10);
    EXPECT_TRUE(rhythm.readDue(true, true, now + 15));
    rhythm.beginWait(true, false, now + 15);
    EXPECT_TRUE(rhythm.readDue(false, false, now + 20));

    // A meeting that completed forgets it too.
    rhythm.beginWait(false, false, now + 20);
    rhythm.beginWait(true, false, 50000);
    EXPECT_TRUE(rhythm.readDue(false, false, 50000 + 1799));
    EXPECT_FALSE(rhythm.readDue(false, false, 50000 + 1800));
}
