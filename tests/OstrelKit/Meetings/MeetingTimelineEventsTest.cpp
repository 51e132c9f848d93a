// Which calendar occurrences a timeline section shows, in which order, and the default windows.

#include "OstrelKit/Meetings/MeetingTimelineEvents.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

const Date kNow = Date::fromUnixSeconds(1'800'000'000);
const DateInterval kWindow{kNow.addingSeconds(-36'000), kNow.addingSeconds(36'000)};

UpcomingEvent at(std::int64_t id, double start, double end, bool allDay = false)
{
    UpcomingEvent e;
    e.cacheID = id;
    e.sourceID = 1;
    e.startsAt = kNow.addingSeconds(start);
    e.endsAt = kNow.addingSeconds(end);
    e.isAllDay = allDay;
    return e;
}

std::vector<std::int64_t> ids(const std::vector<UpcomingEvent> &events)
{
    std::vector<std::int64_t> out;
    for (const auto &e : events)
        out.push_back(e.cacheID.value_or(-1));
    return out;
}

} // namespace

TEST(MeetingTimelineEvents, SectionsWindowAndOrder)
{
    const std::vector<UpcomingEvent> events{
        at(1, -3600, 0),              // ends at now: past
        at(2, -600, 600),             // running: upcoming
        at(3, -72'000, -36'000),      // ends at the window's start: neither
        at(4, 36'000, 40'000),        // starts at the window's end: neither
        at(5, -7200, -3600, true),    // all-day: never
        at(6, 3600, 7200),
        at(7, -9000, -7200),
    };
    struct Case {
        MeetingTimelineSection section;
        std::optional<std::size_t> limit;
        std::vector<std::int64_t> expected;
    };
    const Case cases[] = {
        {MeetingTimelineSection::past, std::nullopt, {1, 7}},
        {MeetingTimelineSection::upcoming, std::nullopt, {2, 6}},
        {MeetingTimelineSection::upcoming, 1, {2}},
        {MeetingTimelineSection::past, 0, {}},
        {MeetingTimelineSection::past, 99, {1, 7}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(timelineEvents(events, kNow, c.limit, kWindow, c.section)), c.expected)
            << meetingTimelineSectionText(c.section).toStdString() << " limit " << c.limit.value_or(-1);
    EXPECT_TRUE(timelineEvents({}, kNow, std::nullopt, std::nullopt, MeetingTimelineSection::past).empty());
}

TEST(MeetingTimelineEvents, OneEventPerIdentityAndTiesByIdentity)
{
    // The later duplicate wins when both pass; the earlier one is shown when only it passes.
    UpcomingEvent moved = at(1, -7200, -3600);
    moved.title = QStringLiteral("moved");
    const auto both = timelineEvents({at(1, -9000, -8000), moved}, kNow, std::nullopt, kWindow, MeetingTimelineSection::past);
    ASSERT_EQ(both.size(), 1u);
    EXPECT_EQ(both.front().title, QStringLiteral("moved"));
    const auto onlyFirst = timelineEvents({at(1, -9000, -8000), at(1, 100, 200)}, kNow, std::nullopt, kWindow, MeetingTimelineSection::past);
    ASSERT_EQ(onlyFirst.size(), 1u);
    EXPECT_EQ(onlyFirst.front().endsAt, kNow.addingSeconds(-8000));

    // Equal starts order by identity text in both sections ("cache:1:2" before "cache:1:3").
    EXPECT_EQ(ids(timelineEvents({at(3, -500, -100), at(2, -500, -100)}, kNow, std::nullopt, kWindow, MeetingTimelineSection::past)),
              (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(ids(timelineEvents({at(3, 500, 900), at(2, 500, 900)}, kNow, std::nullopt, kWindow, MeetingTimelineSection::upcoming)),
              (std::vector<std::int64_t>{2, 3}));
    EXPECT_TRUE(timelineOrder(at(2, 500, 900), at(3, 500, 900), MeetingTimelineSection::past));
    EXPECT_FALSE(timelineOrder(at(2, 500, 900), at(2, 500, 900), MeetingTimelineSection::past)) << "identical: neither first";
    EXPECT_TRUE(timelineOrder(at(9, 900, 1000), at(1, 500, 900), MeetingTimelineSection::past));
    EXPECT_TRUE(timelineOrder(at(9, 500, 900), at(1, 900, 1000), MeetingTimelineSection::upcoming));
}

TEST(MeetingTimelineEvents, DefaultWindowsAndLimits)
{
    const GregorianCalendar utc(QStringLiteral("UTC"), 1, QStringLiteral("en_US"));
    const Date august31 = *utc.date(2027, 8, 31, 12);
    EXPECT_EQ(timelineDefaultWindow(august31, MeetingTimelineSection::past, utc).start, *utc.date(2027, 2, 28, 12));
    EXPECT_EQ(timelineDefaultWindow(august31, MeetingTimelineSection::upcoming, utc).end, *utc.date(2027, 11, 30, 12));
    EXPECT_EQ(timelineDefaultWindow(august31, MeetingTimelineSection::past, utc).end, august31);

    // Weekly for a year on either side of now: 5 coming within three months, 20 past within six.
    std::vector<UpcomingEvent> weekly;
    for (int week = -52; week <= 52; ++week)
        weekly.push_back(at(week + 100, week * 604'800.0 + 60, week * 604'800.0 + 1860));
    const auto coming = timelineEvents(weekly, kNow, std::nullopt, std::nullopt, MeetingTimelineSection::upcoming);
    EXPECT_EQ(ids(coming), (std::vector<std::int64_t>{100, 101, 102, 103, 104}));
    const auto past = timelineEvents(weekly, kNow, std::nullopt, std::nullopt, MeetingTimelineSection::past);
    ASSERT_EQ(past.size(), 20u);
    EXPECT_EQ(past.front().cacheID, 99);
    const auto allPast = timelineEvents(weekly, kNow, std::numeric_limits<std::size_t>::max(), std::nullopt, MeetingTimelineSection::past);
    EXPECT_GE(allPast.size(), 25u);
    EXPECT_LE(allPast.size(), 27u) << "about six months of weeks";

    EXPECT_EQ(meetingTimelineSectionFromText(u"upcoming"), MeetingTimelineSection::upcoming);
    EXPECT_EQ(meetingTimelineSectionFromText(u"past"), MeetingTimelineSection::past);
    EXPECT_FALSE(meetingTimelineSectionFromText(u"Past"));
}
