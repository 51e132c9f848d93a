/*
 * Places an event within a day's minutes, words its times, and merges two event lists into one
 * sorted list without repeats. The dayMinuteRange that takes a day works out the bounds and passes
 * them to the one that takes bounds.
 */
#include "Ostrel/Calendar/TaskCalendarEvent.h"

#include "Ostrel/Calendar/CalendarFormat.h"

#include <QtCore/QSet>

#include <algorithm>

namespace ostrel::calendar {

std::optional<std::pair<int, int>> TaskCalendarEvent::dayMinuteRange(Date day, const GregorianCalendar &calendar) const
{
    if (isAllDay)
        return std::nullopt;
    const Date dayStart = calendar.startOfDay(day);
    const std::optional<Date> dayEnd = calendar.addingDays(dayStart, 1);
    if (!dayEnd)
        return std::nullopt;
    return dayMinuteRange(dayStart, *dayEnd, calendar);
}

// Clips the event to the day: 23:00 to 01:00 gives (1380, 1440) on the first day and (0, 60) on
// the second. An event ending exactly at dayStart does not touch the day.
std::optional<std::pair<int, int>> TaskCalendarEvent::dayMinuteRange(Date dayStart, Date dayEnd, const GregorianCalendar &calendar) const
{
    if (isAllDay || !(startDate < dayEnd && endDate > dayStart))
        return std::nullopt;
    const int start = startDate <= dayStart ? 0 : wallMinute(calendar, startDate);
    const int end = endDate >= dayEnd ? 1440 : wallMinute(calendar, endDate);
    // An event without length at 10:00 becomes (600, 601). The same holds when clocks go back and
    // the end's wall time falls before the start's.
    return std::make_pair(start, std::max(end, start + 1));
}

QString TaskCalendarEvent::timeRangeText(const GregorianCalendar &calendar) const
{
    if (isAllDay)
        return QStringLiteral("All-day");
    return formatDate(calendar, startDate, QStringLiteral("jmm")) + QStringLiteral(" \u2013 ") + formatDate(calendar, endDate, QStringLiteral("jmm"));
}

std::vector<TaskCalendarEvent> mergeCalendarEvents(const std::vector<TaskCalendarEvent> &first,
                                                   const std::vector<TaskCalendarEvent> &second)
{
    std::vector<TaskCalendarEvent> result;
    result.reserve(first.size() + second.size());
    QSet<QString> ids;
    QSet<QString> occurrences;
    const auto take = [&](const std::vector<TaskCalendarEvent> &list) {
        for (const TaskCalendarEvent &event : list) {
            // The first event taken wins, so on a shared id or occurrence the one from the second
            // list stays.
            if (ids.contains(event.id))
                continue;
            if (event.occurrenceID) {
                if (occurrences.contains(*event.occurrenceID))
                    continue;
                occurrences.insert(*event.occurrenceID);
            }
            ids.insert(event.id);
            result.push_back(event);
        }
    };
    take(second);
    take(first);
    // Equal starts are ordered by id, so the result does not depend on which list an event came
    // from.
    std::stable_sort(result.begin(), result.end(), [](const TaskCalendarEvent &a, const TaskCalendarEvent &b) {
        return a.startDate != b.startDate ? a.startDate < b.startDate : a.id < b.id;
    });
    return result;
}

} // namespace ostrel::calendar
