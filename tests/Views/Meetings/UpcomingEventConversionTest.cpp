// A calendar event of the tasks page as an upcoming meeting: only a resolved occurrence converts,
// and the identity fields come from the service's copy.

#include "OstrelKit/Calendar/TaskCalendarEvent.h"

#include <gtest/gtest.h>

using namespace ostrel;

// One event is converted four times, with a small change before each new try, so a difference in
// the result can be traced to the field that was just set.
TEST(TaskCalendarEventUpcoming, OnlyResolvedOccurrencesConvert)
{
    calendar::TaskCalendarEvent e;
    e.id = QStringLiteral("server:41");
    e.title = QStringLiteral("Planning");
    e.startDate = Date::fromUnixSeconds(1'800'000'000);
    e.endDate = e.startDate.addingSeconds(1800);
    e.externalUID = QStringLiteral("uid-1@calendar");
    e.serverID = 41;
    e.sourceID = 3;
    e.location = QStringLiteral("https://zoom.us/j/99 Room 4");
    e.attendees = {QStringLiteral("Ana"), QStringLiteral("Bo")};
    e.organizer = QStringLiteral("Ana");
    EXPECT_FALSE(e.upcomingEvent());   // no identity

    // Both UUIDs are already set while the resolution is still provisional, so the refusal below
    // rests on the resolution and not on a missing ID.
    CalendarMeetingIdentity identity;
    identity.occurrenceID = QUuid(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
    identity.seriesID = QUuid(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    identity.resolution = CalendarMeetingIdentity::Resolution::provisional;
    e.meetingIdentity = identity;
    EXPECT_FALSE(e.upcomingEvent());

    identity.resolution = CalendarMeetingIdentity::Resolution::resolved;
    e.meetingIdentity = identity;
    const auto upcoming = e.upcomingEvent();
    ASSERT_TRUE(upcoming);
    // The UUID went in as lower case, and QUuid::toString() would give lower case within braces,
    // so this pins the upper-case form without braces that id() returns.
    EXPECT_EQ(upcoming->id(), QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
    EXPECT_EQ(upcoming->identityResolution, QStringLiteral("resolved"));
    EXPECT_EQ(upcoming->seriesID, identity.seriesID);
    EXPECT_EQ(upcoming->cacheID, 41);
    EXPECT_EQ(upcoming->sourceID, 3);
    EXPECT_EQ(upcoming->uid, QStringLiteral("uid-1@calendar"));
    EXPECT_EQ(upcoming->rawJoinURL, QStringLiteral("https://zoom.us/j/99"));   // found in the location
    EXPECT_FALSE(upcoming->localEventID);
    EXPECT_EQ(upcoming->attendees, QStringList({"Ana", "Bo"}));
    // externalUID is still set, so this shows that the provider's ID wins over it when both are
    // there.
    e.providerEventID = QStringLiteral("provider-7");
    EXPECT_EQ(e.upcomingEvent()->uid, QStringLiteral("provider-7"));
}
