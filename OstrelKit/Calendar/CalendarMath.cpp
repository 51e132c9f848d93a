/*
 * Does the day, week and grid arithmetic of a seven-day view, without any state of its own. Dates
 * go through the given calendar, while positions in the grid are turned into minutes and columns
 * and held inside the day and the week. The lane layout sweeps over blocks sorted by start and
 * gives those that overlap a place side by side.
 */
#include "OstrelKit/Calendar/CalendarMath.h"

#include <algorithm>
#include <cmath>

namespace ostrel::CalendarMath {

Date startOfWeek(Date date, const GregorianCalendar &calendar)
{
    const auto week = calendar.weekInterval(date);
    return week ? week->first : calendar.startOfDay(date);
}

std::vector<Date> weekDays(Date first, const GregorianCalendar &calendar)
{
    // Each day is reached from the first one through the calendar, not by adding 24 hours, and a
    // day the calendar cannot give is left out, so the list may be shorter than seven.
    std::vector<Date> days;
    for (int i = 0; i < 7; ++i) {
        if (const auto day = calendar.addingDays(first, i))
            days.push_back(*day);
    }
    return days;
}

Date addingWeeks(Date date, long weeks, const GregorianCalendar &calendar)
{
    return calendar.addingWeeks(date, weeks).value_or(date);
}

std::optional<int> dayIndex(Date date, Date weekStart, const GregorianCalendar &calendar)
{
    // In a week that starts on Monday, Thursday gives 3; the next Monday gives 7 and so no index.
    const long days = calendar.daysBetween(weekStart, date);
    if (days < 0 || days > 6)
        return std::nullopt;
    return int(days);
}

int minuteOfDay(Date date, const GregorianCalendar &calendar)
{
    const auto c = calendar.components(date);
    return c ? c->hour * 60 + c->minute : 0;
}

// Recognises the time that dateOnDay sets when it gets no minute.
bool isLastMinuteOfDay(Date date, const GregorianCalendar &calendar)
{
    const auto c = calendar.components(date);
    return c && c->hour == 23 && c->minute == 59;
}

Date dateOnDay(Date day, std::optional<int> minute, const GregorianCalendar &calendar)
{
    const Date start = calendar.startOfDay(day);
    // Out-of-range minutes are held within the day: 1500 becomes 1439, which splits into 23 and
    // 59.
    const int m = minute ? std::clamp(*minute, 0, minutesPerDay - 1) : 23 * 60 + 59;
    return calendar.dateOnDay(start, m / 60, m % 60, 0).value_or(start);
}

int snappedMinute(double y, double hourHeight, int step)
{
    if (step <= 0 || hourHeight <= 0)
        return 0;
    const double minutes = y / hourHeight * 60.0;
    // With 48 units per hour and a step of 15, y = 100 is minute 125, or 8.33 steps, and snaps to
    // 120.
    const double steps = std::round(minutes / step);  // halves away from zero
    double value = steps * step;
    // Written as a negation so that NaN also ends up at 0.
    if (!(value >= 0))
        value = 0;
    // Leaves room for one whole step before midnight: with a step of 15 the last value is 1425.
    if (value > minutesPerDay - step)
        value = minutesPerDay - step;
    return int(value);
}

int dayColumn(double x, double columnWidth)
{
    if (columnWidth <= 0)
        return 0;
    const double column = std::floor(x / columnWidth);
    if (!(column >= 0))
        return 0;
    // The limit is applied before the conversion, so a huge x cannot overflow the int.
    return column > 6 ? 6 : int(column);
}

QHash<QString, Lane> lanes(const std::vector<Block> &blocks)
{
    std::vector<const Block *> sorted;
    sorted.reserve(blocks.size());
    for (const Block &b : blocks)
        sorted.push_back(&b);
    // Ordering equal starts by id keeps the layout the same whatever order the blocks arrive in.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Block *a, const Block *b) {
        return a->start != b->start ? a->start < b->start : a->id < b->id;
    });

    QHash<QString, Lane> result;
    std::vector<std::pair<const Block *, int>> group;
    std::vector<std::int64_t> laneEnds;
    std::int64_t groupEnd = 0;
    // The lane count is known only when a group is complete, so its blocks get their results here,
    // all with the same count.
    const auto close = [&] {
        for (const auto &[block, lane] : group)
            result.insert(block->id, Lane{lane, int(laneEnds.size())});
        group.clear();
        laneEnds.clear();
    };
    for (const Block *block : sorted) {
        if (!group.empty() && block->start >= groupEnd)
            close();
        // Takes the lowest lane whose last block has ended. With 540–600, 570–630 and 600–660, the
        // third reuses lane 0, and all three get a count of 2.
        auto free = std::find_if(laneEnds.begin(), laneEnds.end(), [&](std::int64_t end) { return end <= block->start; });
        int lane;
        if (free == laneEnds.end()) {
            lane = int(laneEnds.size());
            laneEnds.push_back(block->end);
        } else {
            lane = int(free - laneEnds.begin());
            *free = block->end;
        }
        groupEnd = group.empty() ? block->end : std::max(groupEnd, block->end);
        group.emplace_back(block, lane);
    }
    // The loop closes a group only when a later block starts, so the last one is still open.
    close();
    return result;
}

} // namespace ostrel::CalendarMath
