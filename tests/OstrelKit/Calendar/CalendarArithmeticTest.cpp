#include "OstrelKit/Calendar/CalendarDayPlan.h"
#include "OstrelKit/Calendar/CalendarMath.h"
#include "OstrelKit/Calendar/WorkPlanning.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

struct Transition {
    const char *zone;
    int year, month, day;
    int dayMinutes;     // 1380 spring forward, 1500 fall back
    int changeHour;     // the wall-clock hour skipped (spring) or repeated (fall)
};

// Both changes of three zones, north and south: the clocks move at 02:00 or 03:00 local time.
const Transition kTransitions[] = {
    {"Europe/Berlin", 2026, 3, 29, 1380, 2},     {"Europe/Berlin", 2026, 10, 25, 1500, 2},
    {"America/New_York", 2026, 3, 8, 1380, 2},   {"America/New_York", 2026, 11, 1, 1500, 1},
    {"Australia/Sydney", 2026, 10, 4, 1380, 2},  {"Australia/Sydney", 2026, 4, 5, 1500, 2},
};

Date dayStart(const GregorianCalendar &cal, const Transition &t) { return *cal.date(t.year, t.month, t.day); }
double minutesAfter(Date a, Date b) { return a.secondsSince(b) / 60.0; }

} // namespace

TEST(CalendarDst, DayIntervalSpansTheRealLengthOfTheDay)
{
    for (const Transition &t : kTransitions) {
        SCOPED_TRACE(t.zone);
        const GregorianCalendar cal(QString::fromLatin1(t.zone));
        const Date noon = *cal.date(t.year, t.month, t.day, 12);
        const auto day = WorkPlanning::dayInterval(noon, cal);
        ASSERT_TRUE(day);
        EXPECT_EQ(day->start, dayStart(cal, t));
        EXPECT_EQ(day->duration(), t.dayMinutes * 60.0);
        // The day before is an ordinary one.
        const auto before = WorkPlanning::dayInterval(*cal.addingDays(noon, -1), cal);
        ASSERT_TRUE(before);
        EXPECT_EQ(before->duration(), 1440 * 60.0);
        EXPECT_EQ(before->end, day->start);
    }
}

TEST(CalendarDst, WallClockMinutesOnTheDayOfAChange)
{
    // Minutes after midnight of a wall-clock minute. The grid takes the next existing time in a gap
    // (02:30 -> 03:00); a repeated time is its first occurrence.
    const int minutes[] = {0, 60, 90, 120, 130, 150, 179, 180, 540, 1439};
    for (const Transition &t : kTransitions) {
        const GregorianCalendar cal(QString::fromLatin1(t.zone));
        const Date start = dayStart(cal, t);
        const auto day = WorkPlanning::dayInterval(start, cal);
        ASSERT_TRUE(day);
        const int changeStart = t.changeHour * 60, changeEnd = changeStart + 60;
        for (const int m : minutes) {
            SCOPED_TRACE(testing::Message() << t.zone << " " << t.month << " minute " << m);
            const double next = t.dayMinutes == 1380 ? (m < changeStart ? m : m < changeEnd ? changeStart : m - 60)
                                                     : (m < changeEnd ? m : m + 60);
            EXPECT_EQ(minutesAfter(CalendarMath::dateOnDay(start, m, cal), start), next);
        }
        EXPECT_EQ(minutesAfter(day->end, start), t.dayMinutes);
    }
}

TEST(CalendarMath, WeeksFollowTheCalendarsFirstWeekday)
{
    const GregorianCalendar monday(QStringLiteral("America/New_York"), 2), sunday(QStringLiteral("America/New_York"), 1);
    const Date thursday = *monday.date(2026, 3, 12, 15);  // the week after the spring change
    EXPECT_EQ(CalendarMath::startOfWeek(thursday, monday), *monday.date(2026, 3, 9));
    EXPECT_EQ(CalendarMath::startOfWeek(thursday, sunday), *sunday.date(2026, 3, 8));
    // A week that holds the change: seven midnights, one day of 23 hours.
    const auto days = CalendarMath::weekDays(*sunday.date(2026, 3, 8), sunday);
    ASSERT_EQ(days.size(), 7u);
    EXPECT_EQ(days[1], *sunday.date(2026, 3, 9));
    EXPECT_EQ(CalendarMath::addingWeeks(*sunday.date(2026, 3, 1, 10), 1, sunday), *sunday.date(2026, 3, 8, 10));
    EXPECT_EQ(CalendarMath::addingWeeks(*sunday.date(2026, 3, 8, 10), -1, sunday), *sunday.date(2026, 3, 1, 10));

    const Date first = *monday.date(2026, 3, 9);
    EXPECT_EQ(CalendarMath::dayIndex(first.addingSeconds(23 * 3600), first, monday), 0);
    EXPECT_EQ(CalendarMath::dayIndex(*monday.date(2026, 3, 15, 23, 59), first, monday), 6);
    EXPECT_FALSE(CalendarMath::dayIndex(*monday.date(2026, 3, 16), first, monday));
    EXPECT_FALSE(CalendarMath::dayIndex(first.addingSeconds(-1), first, monday));
}

// Weekend days come from the locale's region, not a fixed Saturday and Sunday.
TEST(CalendarMath, WeekendDaysFollowTheLocalesRegion)
{
    const struct {
        const char *locale;
        std::vector<int> weekend; // 1 Sunday .. 7 Saturday
    } cases[] = {
        {"en_US", {1, 7}},
        {"de_DE", {1, 7}},
        {"he_IL", {6, 7}},
        {"hi_IN", {1}},
    };
    for (const auto &t : cases) {
        const GregorianCalendar cal(QStringLiteral("Europe/Berlin"), 0, QString::fromLatin1(t.locale));
        std::vector<int> found;
        for (int day = 8; day <= 14; ++day) { // 8 to 14 March 2026, Sunday to Saturday
            const Date noon = *cal.date(2026, 3, day, 12);
            if (cal.isWeekend(noon))
                found.push_back(cal.weekday(noon));
        }
        EXPECT_EQ(found, t.weekend) << t.locale;
    }
}

TEST(CalendarMath, MinutesSnappingAndColumns)
{
    const GregorianCalendar cal(QStringLiteral("Europe/Berlin"));
    const Date day = *cal.date(2026, 6, 8);
    EXPECT_EQ(CalendarMath::minuteOfDay(day, cal), 0);
    EXPECT_EQ(CalendarMath::minuteOfDay(*cal.date(2026, 6, 8, 23, 59), cal), 1439);
    EXPECT_TRUE(CalendarMath::isLastMinuteOfDay(*cal.date(2026, 6, 8, 23, 59, 59), cal));
    EXPECT_FALSE(CalendarMath::isLastMinuteOfDay(*cal.date(2026, 6, 8, 23, 58), cal));
    EXPECT_EQ(CalendarMath::dateOnDay(day.addingSeconds(5000), 1440, cal), *cal.date(2026, 6, 8, 23, 59));
    EXPECT_EQ(CalendarMath::dateOnDay(day, -5, cal), day);
    EXPECT_EQ(CalendarMath::dateOnDay(day, std::nullopt, cal), *cal.date(2026, 6, 8, 23, 59));

    struct Snap {
        double y, hourHeight;
        int step, minute;
    };
    const Snap snaps[] = {{7.5, 60, 15, 15}, {7.4, 60, 15, 0}, {-30, 60, 15, 0}, {60 * 25, 60, 15, 1425},
                          {100, 60, 0, 0},   {100, 0, 15, 0},  {90, 48, 30, 120}};
    for (const Snap &s : snaps)
        EXPECT_EQ(CalendarMath::snappedMinute(s.y, s.hourHeight, s.step), s.minute) << s.y;
    EXPECT_EQ(CalendarMath::dayColumn(-1, 100), 0);
    EXPECT_EQ(CalendarMath::dayColumn(250, 100), 2);
    EXPECT_EQ(CalendarMath::dayColumn(900, 100), 6);
    EXPECT_EQ(CalendarMath::dayColumn(250, 0), 0);
}

TEST(CalendarMath, Lanes)
{
    using CalendarMath::Block;
    using CalendarMath::Lane;
    EXPECT_TRUE(CalendarMath::lanes({}).isEmpty());
    auto touching = CalendarMath::lanes({Block(QStringLiteral("a"), 540, 600), Block(QStringLiteral("b"), 600, 660)});
    EXPECT_EQ(touching.value(QStringLiteral("a")), (Lane{0, 1}));
    EXPECT_EQ(touching.value(QStringLiteral("b")), (Lane{0, 1}));
    auto group = CalendarMath::lanes({Block(QStringLiteral("A"), 540, 660), Block(QStringLiteral("B"), 570, 600),
                                      Block(QStringLiteral("C"), 600, 630)});
    EXPECT_EQ(group.value(QStringLiteral("A")), (Lane{0, 2}));
    EXPECT_EQ(group.value(QStringLiteral("B")), (Lane{1, 2}));
    EXPECT_EQ(group.value(QStringLiteral("C")), (Lane{1, 2}));
    auto same = CalendarMath::lanes({Block(QStringLiteral("b"), 540, 600), Block(QStringLiteral("a"), 540, 600),
                                     Block(QStringLiteral("c"), 540, 600)});
    EXPECT_EQ(same.value(QStringLiteral("a")), (Lane{0, 3}));
    EXPECT_EQ(same.value(QStringLiteral("b")), (Lane{1, 3}));
    EXPECT_EQ(same.value(QStringLiteral("c")), (Lane{2, 3}));
    EXPECT_EQ(Block(QStringLiteral("x"), 600, 590).end, 601);
}

TEST(CalendarDayPlan, Summary)
{
    using namespace CalendarDayPlan;
    const GregorianCalendar cal(QStringLiteral("Europe/Berlin"));
    const auto at = [&](int h, int m = 0, int s = 0) { return *cal.date(2026, 6, 8, h, m, s); };
    const DateInterval day{at(0), *cal.date(2026, 6, 9)};
    const DateInterval work{at(9), at(17)};

    const Summary empty = summarize(day, work, {});
    EXPECT_EQ(empty.workingMinutes, 480);
    EXPECT_EQ(empty.occupiedMinutes, 0);
    EXPECT_TRUE(empty.conflicts.empty());

    const Summary overlap = summarize(day, work, {{QStringLiteral("a"), at(9), at(10), Availability::busy},
                                                  {QStringLiteral("b"), at(9, 30), at(10, 30), Availability::busy}});
    EXPECT_EQ(overlap.occupiedMinutes, 90);
    EXPECT_EQ(overlap.freeMinutes(), 390);
    EXPECT_EQ(overlap.conflicts, (std::vector<Conflict>{{QStringLiteral("a"), QStringLiteral("b")}}));

    const Summary mixed = summarize(day, work,
                                    {{QStringLiteral("early"), at(8), at(9, 30), Availability::busy},
                                     {QStringLiteral("touch"), at(9, 30), at(10), Availability::busy},
                                     {QStringLiteral("free"), at(9), at(12), Availability::free},
                                     {QStringLiteral("unk"), at(11), at(12), Availability::unknown},
                                     {QStringLiteral("empty"), at(11), at(11), Availability::unknown},
                                     {QStringLiteral("prev"), at(0).addingSeconds(-3600), at(0), Availability::unknown},
                                     {QStringLiteral("sec"), at(13), at(13, 1, 30), Availability::busy},
                                     {QStringLiteral("early"), at(14), at(16), Availability::busy}});
    EXPECT_EQ(mixed.occupiedMinutes, 60 + 2);
    EXPECT_EQ(mixed.unknownCount, 1);
    EXPECT_TRUE(mixed.conflicts.empty());

    const Summary three = summarize(day, std::nullopt,
                                    {{QStringLiteral("1"), at(9), at(11), Availability::busy},
                                     {QStringLiteral("2"), at(10), at(12), Availability::busy},
                                     {QStringLiteral("3"), at(10, 30), at(11, 30), Availability::busy},
                                     {QStringLiteral("4"), at(10), at(12), Availability::unknown}});
    EXPECT_EQ(three.workingMinutes, 0);
    EXPECT_EQ(three.unknownCount, 1);
    EXPECT_EQ(three.conflicts, (std::vector<Conflict>{{QStringLiteral("1"), QStringLiteral("2")},
                                                       {QStringLiteral("1"), QStringLiteral("3")},
                                                       {QStringLiteral("2"), QStringLiteral("3")}}));
    EXPECT_FALSE(contains(std::nullopt, day));
    EXPECT_TRUE(contains(day.start, day));
    EXPECT_FALSE(contains(day.end, day));
}

TEST(WorkPlanning, DayList)
{
    const GregorianCalendar cal(QStringLiteral("America/New_York"));
    const auto day = *WorkPlanning::dayInterval(*cal.date(2026, 6, 8, 12), cal);
    const auto task = [](const char *id, std::optional<Date> due, std::optional<Date> deferUntil = {}, bool done = false) {
        TaskOut t;
        t.id = QString::fromLatin1(id);
        t.dueAt = due;
        t.deferUntil = deferUntil;
        t.done = done;
        return t;
    };
    const auto session = [](const char *taskID, const char *state, Date start, Date end) {
        WorkSessionOut s;
        s.taskID = QString::fromLatin1(taskID);
        s.state = WorkSessionState(QString::fromLatin1(state));
        s.startsAt = start;
        s.endsAt = end;
        return s;
    };
    const std::vector<TaskOut> tasks{
        task("atEnd", day.end),
        task("beforeEnd", day.end.addingSeconds(-1)),
        task("deferredLater", day.start.addingSeconds(3600), day.end.addingSeconds(60)),
        task("donePlanned", std::nullopt, std::nullopt, true),
        task("planned", std::nullopt),
        task("otherState", std::nullopt),
        task("overnight", std::nullopt),
        task("endsAtStart", std::nullopt),
        task("beforeEnd", std::nullopt),
    };
    const std::vector<WorkSessionOut> sessions{
        session("donePlanned", "planned", day.start.addingSeconds(3600), day.start.addingSeconds(7200)),
        session("planned", "planned", day.start.addingSeconds(3600), day.start.addingSeconds(7200)),
        session("otherState", "released", day.start.addingSeconds(3600), day.start.addingSeconds(7200)),
        session("overnight", "planned", day.start.addingSeconds(-3600), day.start.addingSeconds(3600)),
        session("endsAtStart", "planned", day.start.addingSeconds(-3600), day.start),
    };
    QStringList ids;
    for (const TaskOut &t : WorkPlanning::tasks(tasks, sessions, day))
        ids << t.id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("beforeEnd"), QStringLiteral("planned"), QStringLiteral("overnight")}));
}

TEST(CalendarMath, CalendarsOfOtherZonesKeepTheirOwnAnswersWhenUsedInTurn)
{
    // One instant in June, read in turn by calendars of three zones and in a gap of one of them:
    // each answers for its own zone however the calls interleave.
    const Date instant = Date::fromUnixSeconds(1781960400);   // 2026-06-20 13:00 UTC
    const GregorianCalendar tokyo(QStringLiteral("Asia/Tokyo")), newYork(QStringLiteral("America/New_York"));
    const GregorianCalendar utc(QStringLiteral("UTC"));
    const GregorianCalendar berlin(QStringLiteral("Europe/Berlin"));
    const Date springDay = *berlin.date(2026, 3, 29);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(tokyo.components(instant)->hour, 22);
        EXPECT_EQ(newYork.components(instant)->hour, 9);
        EXPECT_EQ(utc.components(instant)->hour, 13);
        EXPECT_EQ(tokyo.components(instant)->day, 20);
        // 02:30 does not exist that day: the next existing time, then the same distance on.
        EXPECT_EQ(minutesAfter(*berlin.dateOnDay(springDay, 2, 30, 0), springDay), 120);
        EXPECT_EQ(minutesAfter(*berlin.dateOnDay(springDay, 2, 30, 0, GregorianCalendar::Gap::PreservingSmallerComponents), springDay), 150);
        EXPECT_EQ(minutesAfter(*berlin.addingDays(springDay, 1), springDay), 1380);
    }
}
