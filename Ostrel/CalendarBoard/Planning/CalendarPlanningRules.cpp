/*
 * Works out the times behind planning: the minutes of a day that a session covers, the session
 * that stands for a task, the length and start to propose, and which copy of a calendar event to
 * keep. The functions hold no state; the moment, the calendar and the lists come in as arguments.
 * isPlanned() filters both the search for a task's session and the busy times, so sessions in
 * other states count in neither.
 */
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"

#include "OstrelKit/Calendar/CalendarFormat.h"

#include <algorithm>
#include <cmath>

namespace ostrel::calendar {

bool isPlanned(const WorkSessionOut &session)
{
    return session.state.rawValue() == QLatin1String("planned");
}

std::optional<std::pair<int, int>> sessionMinuteRange(Date startsAt, Date endsAt, Date day, const GregorianCalendar &calendar)
{
    const Date dayStart = calendar.startOfDay(day);
    // Adds a calendar day, not 24 hours, so a day with a clock change keeps its real end.
    const std::optional<Date> dayEnd = calendar.addingDays(dayStart, 1);
    if (!dayEnd)
        return std::nullopt;
    return sessionMinuteRange(startsAt, endsAt, dayStart, *dayEnd, calendar);
}

// Clips the session to the day: 23:30 to 00:45 gives 1410 to 1440 on the first day and 0 to 45 on
// the next. A reversed session, or one outside the day, gives nothing.
std::optional<std::pair<int, int>> sessionMinuteRange(Date startsAt, Date endsAt, Date dayStart, Date dayEnd, const GregorianCalendar &calendar)
{
    if (endsAt < startsAt)
        return std::nullopt;
    // A session of zero length counts if it starts within the day; one that merely ends at the
    // day's start does not.
    const bool overlaps = startsAt < dayEnd && (endsAt > dayStart || (endsAt == startsAt && startsAt >= dayStart));
    if (!overlaps)
        return std::nullopt;
    const int start = startsAt <= dayStart ? 0 : wallMinute(calendar, startsAt);
    int end = endsAt >= dayEnd ? 1440 : wallMinute(calendar, endsAt);
    // When clocks go back, a 30-minute session can run from 01:50 to 01:20, minutes 110 to 80. The
    // elapsed time then sets the end, here 140. Zero length becomes one minute.
    if (end <= start) {
        const Date from = std::max(startsAt, dayStart);
        const Date to = std::min(endsAt, dayEnd);
        const int length = std::max(1, int(std::ceil(to.secondsSince(from) / 60.0)));
        end = std::min(start + length, 1440);
    }
    return std::make_pair(start, std::max(end, start + 1));
}

std::optional<WorkSessionOut> nextPlannedSession(const QString &taskID, const std::vector<WorkSessionOut> &sessions, Date now)
{
    // By start, then id: the first still running or to come, else the most recent one.
    const auto before = [](const WorkSessionOut &a, const WorkSessionOut &b) {
        return a.startsAt != b.startsAt ? a.startsAt < b.startsAt : a.id < b.id;
    };
    const WorkSessionOut *next = nullptr;
    const WorkSessionOut *last = nullptr;
    for (const WorkSessionOut &session : sessions) {
        if (session.taskID != taskID || !isPlanned(session))
            continue;
        // At 12:00, with sessions at 9–10, 11–13 and 15–16, this settles on 11–13; at 17:00 none
        // qualifies and the fallback is 15–16.
        if (session.endsAt > now && (!next || before(session, *next)))
            next = &session;
        if (!last || before(*last, session))
            last = &session;
    }
    if (next)
        return *next;
    if (last)
        return *last;
    return std::nullopt;
}

int defaultSessionMinutes(const TaskOut &task, const std::vector<WorkSessionOut> &sessions, Date now)
{
    const std::optional<WorkSessionOut> session = nextPlannedSession(task.id, sessions, now);
    if (!session)
        return 30;
    // Part minutes are dropped, so 45 and a half gives 45, and anything shorter than a minute
    // gives 1.
    return std::max(1, int(std::trunc(session->endsAt.secondsSince(session->startsAt) / 60.0)));
}

// Moves a cursor from 09:00 past the busy spans until the length fits. With 9:00–10:00 and
// 10:15–11:00 busy, 30 minutes don't fit at 10:00, so the result is 11:00.
Date firstFreeSessionStart(Date day, int minutes, const std::vector<TaskCalendarEvent> &events,
                           const std::vector<WorkSessionOut> &sessions, const GregorianCalendar &calendar)
{
    const Date dayStart = calendar.startOfDay(day);
    const Date dayEnd = calendar.addingDays(dayStart, 1).value_or(dayStart.addingSeconds(86400));
    Date cursor = calendar.dateOnDay(dayStart, 9, 0, 0).value_or(dayStart);
    // All-day events count like any other: only free time never blocks.
    std::vector<DateInterval> busy;
    for (const TaskCalendarEvent &event : events)
        if (event.availability != CalendarDayPlan::Availability::free)
            busy.push_back({event.startDate, event.endDate});
    for (const WorkSessionOut &session : sessions)
        if (isPlanned(session))
            busy.push_back({session.startsAt, session.endsAt});
    // Stopping at the first sufficient gap is right only if no later span starts earlier.
    std::stable_sort(busy.begin(), busy.end(), [](const DateInterval &a, const DateInterval &b) { return a.start < b.start; });
    const double length = minutes * 60.0;
    for (const DateInterval &span : busy) {
        if (!(span.end > dayStart) || !(span.start < dayEnd))
            continue;
        if (cursor.addingSeconds(length) <= span.start)
            break;
        // A span inside an earlier, longer one must not pull the cursor back.
        if (cursor < span.end)
            cursor = span.end;
    }
    // A full day still ends the session by midnight.
    return std::min(cursor, dayEnd.addingSeconds(-length));
}

// For a watched calendar with a chosen source, coverage decides each event: the server copy stays
// where the source covers its time, the desktop copy where it does not. Without a coverage
// function nothing counts as covered.
std::vector<TaskCalendarEvent> calendarEventsInChosenSources(const std::vector<TaskCalendarEvent> &macEvents,
                                                             const std::vector<TaskCalendarEvent> &serverEvents,
                                                             const std::map<QString, std::int64_t> &choices,
                                                             const QSet<QString> &watched,
                                                             const std::function<QSet<std::int64_t>(const DateInterval &)> &covered,
                                                             std::optional<DateInterval> range)
{
    std::map<QString, std::int64_t> active;
    QSet<std::int64_t> chosenSources;
    for (const auto &[calendar, source] : choices)
        if (watched.contains(calendar)) {
            active.emplace(calendar, source);
            chosenSources.insert(source);
        }
    const auto isCovered = [&](const TaskCalendarEvent &event, std::int64_t source) {
        return covered && covered(DateInterval{event.startDate, event.endDate}).contains(source);
    };
    std::vector<TaskCalendarEvent> keptServer;
    for (const TaskCalendarEvent &event : serverEvents)
        // Outside the range the desktop's copy is not what is shown, and coverage is not asked.
        if (!event.sourceID || !chosenSources.contains(*event.sourceID)
            || (range && !(event.startDate < range->end && event.endDate > range->start)) || isCovered(event, *event.sourceID))
            keptServer.push_back(event);
    std::vector<TaskCalendarEvent> keptMac;
    for (const TaskCalendarEvent &event : macEvents) {
        // An event without a calendar id, or whose calendar has no active choice, is kept without
        // asking about coverage.
        const auto mapped = event.macCalendarID ? active.find(*event.macCalendarID) : active.end();
        if (mapped == active.end() || !isCovered(event, mapped->second))
            keptMac.push_back(event);
    }
    return mergeCalendarEvents(keptMac, keptServer);
}

} // namespace ostrel::calendar
