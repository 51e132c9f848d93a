#include "CalendarFakes.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace {

DateInterval span(Date start, Date end)
{
    return {start, end};
}

std::vector<QString> ids(const std::vector<TaskCalendarEvent> &events)
{
    std::vector<QString> result;
    for (const TaskCalendarEvent &e : events)
        result.push_back(e.id);
    return result;
}

} // namespace

TEST(CalendarEventCacheTest, WindowsAreTwentyEightLocalDaysFromTheEpochsDay)
{
    struct Case {
        const char *zone;
        int year, month, day;   // local midnight the first block starts at
    };
    // West of UTC the epoch falls on the evening of 31 December 1969.
    for (const Case &c : {Case{"UTC", 1970, 1, 1}, Case{"America/New_York", 1969, 12, 31}, Case{"Asia/Tokyo", 1970, 1, 1}}) {
        const GregorianCalendar cal{QString::fromLatin1(c.zone)};
        const Date anchor = at(cal, c.year, c.month, c.day);
        const auto first = CalendarEventCache::windowIntervals(span(anchor, anchor.addingSeconds(1)), cal);
        ASSERT_EQ(first.size(), 1u) << c.zone;
        EXPECT_EQ(first[0].start, anchor) << c.zone;
        // Before the anchor: negative blocks, contiguous with the later ones.
        const auto around = CalendarEventCache::windowIntervals(span(anchor.addingSeconds(-86400), anchor.addingSeconds(86400)), cal);
        ASSERT_EQ(around.size(), 2u) << c.zone;
        EXPECT_EQ(around[1].start, anchor);
        EXPECT_EQ(around[0].end, anchor);
        EXPECT_EQ(around[0].start, *cal.addingDays(anchor, -28));
    }

    const GregorianCalendar berlin{QStringLiteral("Europe/Berlin")};
    const Date anchor = at(berlin, 1970, 1, 1);
    const Date block = *berlin.addingDays(anchor, 28 * 661);   // 2020-09-03 .. 2020-10-01 style blocks
    const Date next = *berlin.addingDays(block, 28);
    EXPECT_EQ(CalendarEventCache::windowIntervals(span(block, next), berlin).size(), 1u) << "midnight to midnight: one";
    EXPECT_EQ(CalendarEventCache::windowIntervals(span(block, next.addingSeconds(1)), berlin).size(), 2u);
    const Date inside = block.addingSeconds(3600);
    EXPECT_EQ(CalendarEventCache::windowIntervals(span(inside, inside), berlin).size(), 1u) << "zero length inside a block";
    EXPECT_TRUE(CalendarEventCache::windowIntervals(span(block, block), berlin).empty()) << "zero length at a block's start";

    // A window holding a change of clocks is 28 local days, an hour off 28 x 24 hours.
    const auto march = CalendarEventCache::windowIntervals(span(at(berlin, 2025, 3, 30, 12), at(berlin, 2025, 3, 30, 13)), berlin);
    ASSERT_EQ(march.size(), 1u);
    EXPECT_DOUBLE_EQ(march[0].duration(), 28 * 86400.0 - 3600);
    EXPECT_EQ(berlin.startOfDay(march[0].start), march[0].start);
    EXPECT_EQ(berlin.startOfDay(march[0].end), march[0].end);
}

TEST(CalendarEventCacheTest, StoreReplacesTheWindowsEventsAndEvictsTheOldestLoad)
{
    const GregorianCalendar cal{QStringLiteral("UTC")};
    const auto windows = CalendarEventCache::windowIntervals(span(at(cal, 2025, 1, 1), at(cal, 2025, 6, 1)), cal);
    ASSERT_GE(windows.size(), 3u);
    const DateInterval a = windows[0], b = windows[1], c = windows[2];
    const Date t0 = at(cal, 2025, 1, 1);

    CalendarEventCache cache(2);
    // One event straddles a and b; one sits on the a/b boundary with no length; one lies in b only.
    const TaskCalendarEvent straddling = event("s", a.end.addingSeconds(-3600), a.end.addingSeconds(3600));
    const TaskCalendarEvent onEdge = event("edge", a.end, a.end);
    const TaskCalendarEvent inB = event("b1", b.start.addingSeconds(7200), b.start.addingSeconds(9000));
    cache.store({straddling, onEdge}, a, t0);
    cache.store({straddling, inB}, b, t0.addingSeconds(10));
    EXPECT_EQ(ids(cache.events(span(a.start, c.end))), (std::vector<QString>{QStringLiteral("s"), QStringLiteral("b1")}))
        << "a zero-length event on a boundary overlaps no window";

    // Reading b again without the straddling event drops it, although a also held it.
    QUuid revision = cache.revision();
    cache.store({inB}, b, t0.addingSeconds(20));
    EXPECT_NE(cache.revision(), revision);
    EXPECT_EQ(ids(cache.events(span(a.start, c.end))), std::vector<QString>{QStringLiteral("b1")});

    // A third window over capacity evicts a, the oldest load; the same store again still changes
    // the revision.
    const TaskCalendarEvent inC = event("c1", c.start.addingSeconds(60), c.start.addingSeconds(120));
    cache.store({inC}, c, t0.addingSeconds(30));
    EXPECT_FALSE(cache.covers(a));
    EXPECT_TRUE(cache.covers(b));
    revision = cache.revision();
    cache.store({inC}, c, t0.addingSeconds(30));
    EXPECT_NE(cache.revision(), revision);

    // A new window whose load time is the oldest evicts itself; its events stay only where they
    // overlap a remaining window.
    const TaskCalendarEvent intoB = event("x", a.end.addingSeconds(-60), a.end.addingSeconds(60));
    cache.store({intoB, event("aOnly", a.start.addingSeconds(60), a.start.addingSeconds(120))}, a, t0.addingSeconds(-100));
    EXPECT_FALSE(cache.covers(a));
    EXPECT_EQ(ids(cache.events(span(a.start, c.end))), (std::vector<QString>{QStringLiteral("x"), QStringLiteral("b1"), QStringLiteral("c1")}));

    // Touching the range's ends is no overlap.
    EXPECT_TRUE(cache.events(span(inC.endDate, c.end)).empty());
    EXPECT_TRUE(cache.events(span(c.start, inC.startDate)).empty());
}

TEST(CalendarEventCacheTest, DuplicatesResolveTheSameWayEveryTime)
{
    const GregorianCalendar cal{QStringLiteral("UTC")};
    const DateInterval w = CalendarEventCache::windowIntervals(span(at(cal, 2025, 1, 10), at(cal, 2025, 1, 11)), cal)[0];
    const Date start = at(cal, 2025, 1, 10, 9);
    TaskCalendarEvent first = event("dup", start, start.addingSeconds(600));
    TaskCalendarEvent later = first;
    later.title = QStringLiteral("later");
    // Two events of one resolved occurrence: whichever order they arrive in, the lower id stays.
    TaskCalendarEvent p = event("server:1:5", start, start.addingSeconds(600));
    TaskCalendarEvent q = event("server:2:9", start, start.addingSeconds(600));
    p.meetingIdentity = q.meetingIdentity = CalendarMeetingIdentity{
        QUuid::fromString(QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001")), std::nullopt,
        CalendarMeetingIdentity::Resolution::resolved};
    for (bool reversed : {false, true}) {
        CalendarEventCache cache;
        cache.store(reversed ? std::vector{q, p, first, later} : std::vector{p, q, first, later}, w, start);
        const auto events = cache.events(w);
        ASSERT_EQ(ids(events), (std::vector<QString>{QStringLiteral("dup"), QStringLiteral("server:1:5")})) << reversed;
        EXPECT_EQ(events[0].title, "later") << "the later of one id in a store is held";
    }
}
