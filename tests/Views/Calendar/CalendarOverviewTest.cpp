// What each overview day shows, how a month cell picks its chips and how tall the cells are.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Board/CalendarOverview.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace overview_test {

// UTC has no clock changes, so days here are 24 hours long, and the 2 makes weeks start on Monday.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// Joins the ids listed for one day, tasks first, then events, then sessions, each in stored order,
// so the expectations check sorting too. A day with no entry gives the same empty text as an entry
// with empty lists; only the checks on count and size tell them apart.
QString names(const DayContentMap &content, Date day)
{
    const auto it = content.find(day);
    if (it == content.end())
        return {};
    QStringList out;
    for (const TaskOut &t : it->second.tasks)
        out << t.id;
    for (const TaskCalendarEvent &e : it->second.events)
        out << e.id;
    for (const WorkSessionOut &s : it->second.sessions)
        out << s.id;
    return out.join(',');
}

TEST(CalendarOverview, DayContent)
{
    const Period june = makePeriod(CalendarViewMode::month, at(cal, 2026, 6, 10), cal);   // Jun 1 (Mon) … Jul 5
    ContentKey key{QStringLiteral("scope"), june.range, cal, {}, {}, {}, true};
    // Late is given before early, yet 09:00 must come out before 16:00. The range is half open: a
    // task due at its start belongs to Jun 1, one due at its end to no day.
    key.tasks = std::make_shared<const std::vector<TaskOut>>(std::vector<TaskOut>{
        task("late", at(cal, 2026, 6, 3, 16)), task("early", at(cal, 2026, 6, 3, 9)), task("done", at(cal, 2026, 6, 3, 9), true),
        task("no-due", std::nullopt), task("at-start", june.range.start), task("at-end", june.range.end)});
    // An event is listed on each day it overlaps: span runs from Jun 3 22:00 to Jun 5 01:00 and
    // shows on the 3rd, 4th and 5th. One begun before the period shows from Jun 1. With no length,
    // an event at 10:00 still shows, but one exactly at midnight does not.
    key.events = {event("span", at(cal, 2026, 6, 3, 22), at(cal, 2026, 6, 5, 1)),
                  event("before", at(cal, 2026, 5, 20), at(cal, 2026, 6, 2, 12)),
                  event("zero", at(cal, 2026, 6, 8, 10), at(cal, 2026, 6, 8, 10)),
                  event("zero-midnight", at(cal, 2026, 6, 9), at(cal, 2026, 6, 9))};
    key.sessions = {session("night", "t", at(cal, 2026, 6, 10, 23), at(cal, 2026, 6, 11, 1)),
                    session("cancelled", "t", at(cal, 2026, 6, 12, 9), at(cal, 2026, 6, 12, 10), "cancelled")};
    const DayContentMap content = buildOverviewDayContent(key);
    EXPECT_EQ(names(content, at(cal, 2026, 6, 1)), "at-start,before");
    EXPECT_EQ(names(content, at(cal, 2026, 6, 2)), "before");
    EXPECT_EQ(names(content, at(cal, 2026, 6, 3)), "early,late,span");
    EXPECT_EQ(names(content, at(cal, 2026, 6, 4)), "span");
    EXPECT_EQ(names(content, at(cal, 2026, 6, 5)), "span");
    EXPECT_EQ(names(content, at(cal, 2026, 6, 8)), "zero");
    EXPECT_EQ(names(content, at(cal, 2026, 6, 9)), "");
    EXPECT_EQ(names(content, at(cal, 2026, 6, 10)), "night");
    EXPECT_EQ(names(content, at(cal, 2026, 6, 11)), "night");
    EXPECT_EQ(names(content, at(cal, 2026, 6, 12)), "");
    EXPECT_EQ(content.count(june.range.end), 0u);

    // Turning deadlines off drops the tasks and leaves the events.
    key.deadlines = false;
    EXPECT_EQ(names(buildOverviewDayContent(key), at(cal, 2026, 6, 3)), "span");
}

// Planned sessions the planning window holds beyond the period shown: only the days they touch
// inside it list them, never the period's first or last day in their place.
TEST(CalendarOverview, SessionsOutsideThePeriod)
{
    const Period june = makePeriod(CalendarViewMode::month, at(cal, 2026, 6, 10), cal);   // Jun 1 (Mon) … Jul 5
    ContentKey key{QStringLiteral("scope"), june.range, cal, {}, {}, {}, true};
    key.sessions = {session("before", "t", at(cal, 2026, 5, 20, 9), at(cal, 2026, 5, 20, 10)),
                    session("after", "t", at(cal, 2026, 7, 10, 9), at(cal, 2026, 7, 10, 10)),
                    session("at-end", "t", june.range.end, at(cal, 2026, 7, 6, 1)),
                    session("into", "t", at(cal, 2026, 5, 31, 23), at(cal, 2026, 6, 1, 1))};
    const DayContentMap content = buildOverviewDayContent(key);
    EXPECT_EQ(names(content, at(cal, 2026, 6, 1)), "into");
    EXPECT_EQ(names(content, at(cal, 2026, 7, 5)), "");
    // Days without content get no entry at all, so the one session reaching into Jun 1 leaves a
    // single key.
    EXPECT_EQ(content.size(), 1u);
}

TEST(CalendarOverview, MonthCellChipsAndHeights)
{
    // Only the list lengths matter here, so the elements stay default-built.
    auto content = [](std::size_t events, std::size_t tasks, std::size_t sessions) {
        DayContent c;
        c.events.resize(events);
        c.tasks.resize(tasks);
        c.sessions.resize(sessions);
        return c;
    };
    // At most three chips, filled by events, then tasks, then sessions; the last number counts
    // what is left over. With 2, 4 and 1, two events and one task fit, and 7 - 3 leaves 4.
    EXPECT_EQ(monthCellItems(content(2, 4, 1)), (MonthCellItems{2, 1, 0, 4}));
    EXPECT_EQ(monthCellItems(content(5, 2, 0)), (MonthCellItems{3, 0, 0, 4}));
    EXPECT_EQ(monthCellItems(content(0, 1, 5)), (MonthCellItems{0, 1, 2, 3}));
    EXPECT_EQ(monthCellItems(content(0, 0, 0)), (MonthCellItems{0, 0, 0, 0}));

    // 35 days make five rows: 5 x 172.8 is 864, which is 36 less than the 900 given. Four rows in
    // 400 would get only 91 each, so the 144 there is the minimum height.
    EXPECT_DOUBLE_EQ(monthCellHeight(900, 35), 172.8);
    EXPECT_DOUBLE_EQ(monthCellHeight(900, 42), 144);
    EXPECT_DOUBLE_EQ(monthCellHeight(400, 28), 144);

    // 09:00 of a day, or the next existing time.
    const GregorianCalendar berlin(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    // Clocks in Berlin skip from 02:00 to 03:00 that night, so 09:00 comes eight hours after
    // midnight; adding nine hours would give 10:00.
    EXPECT_EQ(nineOClock(at(berlin, 2026, 3, 29), berlin), at(berlin, 2026, 3, 29, 9));
}

} // namespace overview_test
