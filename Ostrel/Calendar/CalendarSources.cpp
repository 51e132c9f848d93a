#include "Ostrel/Calendar/CalendarSources.h"

#include <cmath>

namespace ostrel::calendar {

CalendarEventCache::CalendarEventCache(int capacity) : m_capacity(capacity) {}

std::vector<Date> CalendarEventCache::windows(const DateInterval &range, const GregorianCalendar &calendar)
{
    std::vector<Date> result;
    if (!(range.start < range.end))
        return result;
    const std::optional<Date> epoch = calendar.date(1970, 1, 1);
    if (!epoch)
        return result;
    const long first = calendar.daysBetween(*epoch, range.start);
    long block = first >= 0 ? first / 28 : -((-first + 27) / 28);
    for (int guard = 0; guard < 1000; ++guard) {
        const std::optional<Date> start = calendar.addingDays(*epoch, block * 28);
        if (!start || !(*start < range.end))
            break;
        result.push_back(*start);
        ++block;
    }
    return result;
}

std::optional<Date> CalendarEventCache::loadedAt(Date window) const
{
    const auto it = m_coverage.find(window);
    if (it == m_coverage.end())
        return std::nullopt;
    return it->second;
}

std::vector<TaskCalendarEvent> CalendarEventCache::events(const DateInterval &range) const
{
    std::vector<TaskCalendarEvent> inRange;
    for (const auto &[id, event] : m_items)
        if (event.startDate < range.end && event.endDate > range.start)
            inRange.push_back(event);
    return mergeCalendarEvents({}, inRange);
}

void CalendarEventCache::store(const std::vector<TaskCalendarEvent> &events, Date window, Date loadedAt)
{
    // A window read replaces what that window read before; an event also held by another window
    // stays.
    auto &previous = m_windowItems[window];
    for (const QString &id : previous) {
        bool elsewhere = false;
        for (const auto &[other, ids] : m_windowItems)
            if (other != window && std::find(ids.begin(), ids.end(), id) != ids.end())
                elsewhere = true;
        if (!elsewhere)
            m_items.erase(id);
    }
    previous.clear();
    for (const TaskCalendarEvent &event : events) {
        m_items[event.id] = event;
        previous.push_back(event.id);
    }
    m_coverage[window] = loadedAt;
    // Beyond the capacity the oldest loads go first.
    while (int(m_coverage.size()) > m_capacity) {
        auto oldest = m_coverage.begin();
        for (auto it = m_coverage.begin(); it != m_coverage.end(); ++it)
            if (it->second < oldest->second)
                oldest = it;
        const Date dropped = oldest->first;
        m_coverage.erase(oldest);
        const std::vector<QString> ids = m_windowItems[dropped];
        m_windowItems.erase(dropped);
        for (const QString &id : ids) {
            bool elsewhere = false;
            for (const auto &[other, list] : m_windowItems)
                if (std::find(list.begin(), list.end(), id) != list.end())
                    elsewhere = true;
            if (!elsewhere)
                m_items.erase(id);
        }
    }
    m_revision = QUuid::createUuid();
}

} // namespace ostrel::calendar
