#include "Ostrel/Calendar/CalendarSources.h"

#include <cmath>

namespace ostrel::calendar {

CalendarEventCache::CalendarEventCache(int capacity) : m_capacity(capacity) {}

namespace {

bool overlapsSpan(const TaskCalendarEvent &event, Date start, Date end)
{
    return event.startDate < end && event.endDate > start;
}

} // namespace

std::vector<DateInterval> CalendarEventCache::windowIntervals(const DateInterval &range, const GregorianCalendar &calendar)
{
    std::vector<DateInterval> result;
    // West of UTC the epoch falls on 31 December 1969, local time.
    const Date anchor = calendar.startOfDay(Date::fromUnixSeconds(0));
    const long days = calendar.daysBetween(anchor, range.start);
    const long block = long(std::floor(double(days) / 28.0));
    std::optional<Date> cursor = calendar.addingDays(anchor, block * 28);
    while (cursor && *cursor < range.end) {
        const std::optional<Date> next = calendar.addingDays(anchor, (block + long(result.size()) + 1) * 28);
        if (!next || !(*cursor < *next))
            break;
        result.push_back({*cursor, *next});
        cursor = next;
    }
    return result;
}

std::vector<Date> CalendarEventCache::windows(const DateInterval &range, const GregorianCalendar &calendar)
{
    std::vector<Date> starts;
    for (const DateInterval &window : windowIntervals(range, calendar))
        starts.push_back(window.start);
    return starts;
}

bool CalendarEventCache::covers(const DateInterval &window) const
{
    const auto it = m_coverage.find(window.start);
    // Saved windows come back as start and duration: allow for the rounding of the sum.
    return it != m_coverage.end() && std::abs(it->second.end.secondsSince(window.end)) < 1e-3;
}

std::optional<Date> CalendarEventCache::loadedAt(Date window) const
{
    const auto it = m_coverage.find(window);
    if (it == m_coverage.end())
        return std::nullopt;
    return it->second.loadedAt;
}

std::vector<TaskCalendarEvent> CalendarEventCache::events(const DateInterval &range) const
{
    // The walk is in id order, so which of two events of one occurrence stays is fixed.
    std::vector<TaskCalendarEvent> inRange;
    for (const auto &[id, event] : m_items)
        if (overlapsSpan(event, range.start, range.end))
            inRange.push_back(event);
    return mergeCalendarEvents({}, inRange);
}

void CalendarEventCache::store(const std::vector<TaskCalendarEvent> &events, const DateInterval &window, Date loadedAt)
{
    m_revision = QUuid::createUuid();
    QSet<QString> ids;
    for (const TaskCalendarEvent &event : events)
        ids.insert(event.id);
    // What the window's read no longer has is gone, also where another window held it.
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (overlapsSpan(it->second, window.start, window.end) && !ids.contains(it->first))
            it = m_items.erase(it);
        else
            ++it;
    }
    std::vector<QString> outside;   // stored events that lie outside their own window
    for (const TaskCalendarEvent &event : events) {
        m_items[event.id] = event;
        if (!overlapsSpan(event, window.start, window.end))
            outside.push_back(event.id);
    }
    m_coverage[window.start] = {window.end, loadedAt};
    bool evicted = false;
    while (int(m_coverage.size()) > m_capacity) {
        auto oldest = m_coverage.begin();
        for (auto it = m_coverage.begin(); it != m_coverage.end(); ++it)
            if (it->second.loadedAt < oldest->second.loadedAt)
                oldest = it;
        m_coverage.erase(oldest);
        evicted = true;
    }
    const auto covered = [this](const TaskCalendarEvent &event) {
        for (const auto &[start, coverage] : m_coverage)
            if (overlapsSpan(event, start, coverage.end))
                return true;
        return false;
    };
    // Every held event overlaps a covered window: after an eviction all are checked, otherwise
    // only those this store put outside its window.
    if (evicted) {
        for (auto it = m_items.begin(); it != m_items.end();)
            it = covered(it->second) ? std::next(it) : m_items.erase(it);
    } else {
        for (const QString &id : outside)
            if (const auto it = m_items.find(id); it != m_items.end() && !covered(it->second))
                m_items.erase(it);
    }
}

} // namespace ostrel::calendar
