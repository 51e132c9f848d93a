// The recurring timeline: which occurrences give way to recorded meetings, the three sections
// and their order, trimming, the first row, and grouping by day.

#include "OstrelKit/Meetings/MeetingRecurringTimeline.h"

#include <gtest/gtest.h>

using namespace ostrel;
using Timeline = MeetingRecurringTimeline;

namespace {

// This instant is 08:00 UTC, so a day that begins at midnight UTC starts eight hours before it.
const Date kTimelineNow = Date::fromUnixSeconds(1'800'000'000);
// Upper case matters here: the row id of an event with an occurrence repeats this spelling, while
// the recorded meeting carries the same id in lower case.
const char *kTimelineOccurrence = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";

// Start and end are offsets in seconds from the fixed now, negative for the past. With source 1
// and no occurrence id, the row is called "event:cache:1:" plus the cache id.
UpcomingEvent timelineEvent(std::int64_t id, double start, double end)
{
    UpcomingEvent e;
    e.cacheID = id;
    e.sourceID = 1;
    e.startsAt = kTimelineNow.addingSeconds(start);
    e.endsAt = kTimelineNow.addingSeconds(end);
    return e;
}

MeetingOut timelineSession(const char *id, double start, const char *status = "complete")
{
    MeetingOut m;
    m.id = QString::fromLatin1(id);
    m.startedAt = kTimelineNow.addingSeconds(start);
    m.status = MeetingStatus(QString::fromLatin1(status));
    return m;
}

QStringList rowIDs(const std::vector<Timeline::Row> &rows)
{
    QStringList out;
    for (const auto &row : rows)
        out << row.id();
    return out;
}

} // namespace

// Every start is an offset from one now, so the expected lists can be worked out by hand: each
// section runs from the latest start to the earliest.
TEST(MeetingRecurringTimeline, SectionsAndOrder)
{
    EXPECT_EQ(Timeline(Timeline::Key{}).initialRowID(), std::nullopt);

    UpcomingEvent captured = timelineEvent(5, -7200, -5400);
    captured.occurrenceID = QUuid(QString::fromLatin1(kTimelineOccurrence));
    captured.identityResolution = QStringLiteral("resolved");
    // The same occurrence as the resolved one, differing in cache id and resolution, so the
    // resolution alone decides which of the two gives way to the recorded meeting.
    UpcomingEvent provisional = captured;
    provisional.cacheID = 6;
    provisional.identityResolution = QStringLiteral("provisional");
    MeetingOut recorded = timelineSession("m1", -7200);
    // Lower case on purpose: the match between meeting and event must not depend on the case of
    // the id.
    recorded.occurrenceID = QString::fromLatin1(kTimelineOccurrence).toLower();

    Timeline::Key key;
    key.now = kTimelineNow;
    // Events 3 and 4 sit on the borders: one starting exactly now is in progress, one ending
    // exactly now is past.
    key.events = {timelineEvent(1, 86400, 88200), timelineEvent(2, 3600, 5400), timelineEvent(3, 0, 1800), timelineEvent(4, -1800, 0), captured,
                  provisional, timelineEvent(7, 600, -60), timelineEvent(8, -600, 600)};
    key.sessions = {recorded, timelineSession("live", 60, "live"), timelineSession("early", 120), timelineSession("m0", -1800)};
    // The link removes event 8, which would otherwise be in progress. The second link names a
    // meeting that is not among the sessions, so event 1 keeps its row.
    key.links = {{"m0", timelineEvent(8, -600, 600).id()}, {"unknown", timelineEvent(1, 86400, 88200).id()}};
    const Timeline t(key);
    // The next occurrence is the last upcoming row; an end before the start is both upcoming and past.
    EXPECT_EQ(rowIDs(t.upcoming), QStringList({"event:cache:1:1", "event:cache:1:2", "event:cache:1:7"}));
    EXPECT_EQ(rowIDs(t.inProgress), QStringList({"meeting:live", "event:cache:1:3"}));
    // A recorded meeting that is not live but starts after now is past, never dropped; the
    // resolved captured occurrence and the linked one give way; the provisional one stays.
    EXPECT_EQ(rowIDs(t.past), QStringList({"event:cache:1:7", "meeting:early", "event:cache:1:4", "meeting:m0",
                                        "event:3F2504E0-4F89-11D3-9A0C-0305E82C3301", "meeting:m1"}));
    EXPECT_EQ(t.initialRowID(), QStringLiteral("event:cache:1:7"));

    // Trimming keeps the rows nearest to now: the end of the upcoming list and the beginning of
    // the past list. The section in progress is not trimmed.
    const Timeline trimmed = t.limited(1, 2);
    EXPECT_EQ(rowIDs(trimmed.upcoming), QStringList({"event:cache:1:7"}));
    EXPECT_EQ(trimmed.inProgress.size(), 2u);
    EXPECT_EQ(rowIDs(trimmed.past), QStringList({"event:cache:1:7", "meeting:early"}));
    EXPECT_TRUE(t.limited(0, 0).upcoming.empty());
    // A limit above the number of rows leaves the section whole.
    EXPECT_EQ(t.limited(99, 99).past.size(), t.past.size());

    // Same instant: an event row before a meeting row.
    Timeline::Key same;
    same.now = kTimelineNow;
    same.events = {timelineEvent(9, -3600, -1800)};
    same.sessions = {timelineSession("a", -3600)};
    EXPECT_EQ(rowIDs(Timeline(same).past), QStringList({"event:cache:1:9", "meeting:a"}));
}

// Day grouping is checked in UTC, so offsets from midnight translate directly into days.
TEST(MeetingRecurringTimeline, ByDayAndDayStarts)
{
    const GregorianCalendar utc(QStringLiteral("UTC"));
    const Date day = utc.startOfDay(kTimelineNow);
    // These events have no source id, which is why their row ids read "legacy" where the other
    // test has the source number.
    const auto at = [&](std::int64_t id, double offset) {
        UpcomingEvent e;
        e.cacheID = id;
        e.startsAt = day.addingSeconds(offset);
        e.endsAt = e.startsAt.addingSeconds(60);
        return Timeline::Row{e};
    };
    // Rows 1 and 3 fall on the first day, at 01:00 and 00:10; rows 2 and 4 share 00:01 on the next
    // day.
    const std::vector<Timeline::Row> rows{at(1, 3600), at(2, 86400 + 60), at(3, 600), at(4, 86400 + 60)};
    const auto ordered = Timeline::rowsByDay(rows, false, utc);
    // The later day comes first, but inside a day the rows run forward in time, so 3 precedes 1.
    // Rows 2 and 4 start together and keep their input order.
    EXPECT_EQ(rowIDs(ordered), QStringList({"event:cache:legacy:2", "event:cache:legacy:4", "event:cache:legacy:3",
                                         "event:cache:legacy:1"}));
    // The first row of each day in the given order, hence 2 and 3. The input has to be grouped by
    // day already.
    EXPECT_EQ(Timeline::dayStartRowIDs(ordered, utc), (QSet<QString>{"event:cache:legacy:2", "event:cache:legacy:3"}));
    EXPECT_TRUE(Timeline::dayStartRowIDs({}, utc).isEmpty());
    // Equal start times do not merge events; the index is keyed by id, so both remain.
    EXPECT_EQ(Timeline::indexUpcomingEventsByID({rows[1].event(), rows[3].event()}).size(), 2);
}
