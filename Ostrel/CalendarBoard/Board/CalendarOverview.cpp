#include "Ostrel/CalendarBoard/Board/CalendarOverview.h"

#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"

#include <algorithm>

namespace ostrel::calendar {

DayContentMap buildOverviewDayContent(const ContentKey &key)
{
    const DateInterval &range = key.range;
    // The period's day starts, once: each record then finds its days by search, not by calendar
    // arithmetic.
    const std::vector<Date> days = calendarDays(range, key.calendar);
    DayContentMap result;
    if (days.empty())
        return result;
    const auto dayOf = [&](Date date) {   // index of the day holding a date inside the range
        return std::size_t(std::upper_bound(days.begin(), days.end(), date) - days.begin()) - 1;
    };
    // Every day from the one holding max(range start, start of `start`'s day) while before
    // min(range end, end).
    const auto spread = [&](Date start, Date end, auto &&add) {
        // Past the period's end its day is not among the period's: the search would answer the last.
        if (!(start < range.end))
            return;
        const Date from = start <= range.start ? range.start : days[dayOf(start)];
        const Date to = std::min(range.end, end);
        if (!(from < to))
            return;
        for (std::size_t i = dayOf(from); i < days.size() && days[i] < to; ++i)
            add(result[days[i]]);
    };
    if (key.deadlines && key.tasks) {
        for (const TaskOut &task : *key.tasks) {
            if (task.done || !task.dueAt || *task.dueAt < range.start || !(*task.dueAt < range.end))
                continue;
            result[days[dayOf(*task.dueAt)]].tasks.push_back(task);
        }
    }
    for (const TaskCalendarEvent &event : key.events)
        if (event.startDate < range.end && event.endDate > range.start)
            spread(event.startDate, event.endDate, [&](DayContent &content) { content.events.push_back(event); });
    for (const WorkSessionOut &session : key.sessions)
        if (isPlanned(session))
            spread(session.startsAt, session.endsAt, [&](DayContent &content) { content.sessions.push_back(session); });
    for (auto &[day, content] : result)
        std::stable_sort(content.tasks.begin(), content.tasks.end(), [](const TaskOut &a, const TaskOut &b) { return *a.dueAt < *b.dueAt; });
    return result;
}

MonthCellItems monthCellItems(const DayContent &content)
{
    MonthCellItems items;
    items.events = std::min<std::size_t>(3, content.events.size());
    items.tasks = std::min(3 - items.events, content.tasks.size());
    items.sessions = std::min(3 - items.events - items.tasks, content.sessions.size());
    items.hidden = content.count() - (items.events + items.tasks + items.sessions);
    return items;
}

double monthCellHeight(double availableHeight, std::size_t periodDays)
{
    const std::size_t weeks = periodDays / 7;
    if (weeks == 0)
        return 144;
    return std::max(144.0, (availableHeight - 36) / double(weeks));
}

Date nineOClock(Date day, const GregorianCalendar &calendar)
{
    return calendar.dateOnDay(day, 9, 0, 0).value_or(calendar.startOfDay(day));
}

} // namespace ostrel::calendar
