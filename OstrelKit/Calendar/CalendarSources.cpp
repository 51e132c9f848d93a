/*
 * Caches calendar events by 28-day windows and prepares a picked search result. A store call
 * replaces the events of one window, records its coverage and evicts the windows loaded longest
 * ago when there are too many. Events sit in one list; an id index finds their places, and a
 * second index sorted by start serves range lookups and is rebuilt after a store. Both indexes
 * hold positions in the list, so a change that moves events must refresh them before they are used
 * again.
 */
#include "OstrelKit/Calendar/CalendarSources.h"

#include <algorithm>
#include <cmath>

namespace ostrel::calendar {

CalendarSearchSelection CalendarSearchSelection::picked(TaskCalendarEvent event, std::optional<QString> owner)
{
    if (event.joinDetectionDeferred) {
        // The link is worked out while the notes and the deferred flag are still in place;
        // clearing them first would take away what the search relies on.
        const std::optional<QUrl> join = event.joinURL();
        event.rawJoinURL = join ? std::optional<QString>(join->toString(QUrl::FullyEncoded)) : std::nullopt;
        event.joinNotes.reset();
        event.joinDetectionDeferred = false;
    }
    return CalendarSearchSelection{QUuid::createUuid(), std::move(event), std::move(owner)};
}

CalendarEventCache::CalendarEventCache(int capacity) : m_capacity(capacity) {}

namespace {

bool overlapsSpan(const TaskCalendarEvent &event, Date start, Date end)
{
    // Both comparisons are strict, so spans that only touch do not overlap: an event from 9 to 10
    // is outside a span from 10 to 11.
    return event.startDate < end && event.endDate > start;
}

} // namespace

std::vector<DateInterval> CalendarEventCache::windowIntervals(const DateInterval &range, const GregorianCalendar &calendar)
{
    std::vector<DateInterval> result;
    // West of UTC the epoch falls on 31 December 1969, local time.
    const Date anchor = calendar.startOfDay(Date::fromUnixSeconds(0));
    const long days = calendar.daysBetween(anchor, range.start);
    // Rounds down also before the anchor: day -1 gives block -1, the window from day -28 to day 0,
    // where integer division would give block 0 and miss the day. Day 30 gives block 1, starting
    // at day 28.
    const long block = long(std::floor(double(days) / 28.0));
    std::optional<Date> cursor = calendar.addingDays(anchor, block * 28);
    while (cursor && *cursor < range.end) {
        // Counted from the anchor each time, not from the previous window, so every range gets the
        // same boundaries. A range from day 30 to day 60 yields the windows 28 to 56 and 56 to 84.
        const std::optional<Date> next = calendar.addingDays(anchor, (block + long(result.size()) + 1) * 28);
        // A window that does not advance would keep the loop running forever.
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
    // A lookup may rebuild this index although it is const, so lookups on one cache must not run
    // at the same time in several threads.
    if (!m_byStartValid) {
        m_byStart.clear();
        m_byStart.reserve(m_items.size());
        m_longest = 0;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            // Positions are kept instead of pointers; they stay right until the next store, which
            // marks the index invalid.
            m_byStart.emplace_back(m_items[i].startDate, std::uint32_t(i));
            m_longest = std::max(m_longest, m_items[i].endDate.secondsSince(m_items[i].startDate));
        }
        std::sort(m_byStart.begin(), m_byStart.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        m_byStartValid = true;
    }
    // An event that ends after the range starts began at most `m_longest` before it.
    const Date earliest = range.start.addingSeconds(-m_longest);
    // With a longest event of three days and a range starting on the 10th, the scan begins with
    // events starting on the 7th.
    auto it = std::lower_bound(m_byStart.begin(), m_byStart.end(), earliest,
                               [](const std::pair<Date, std::uint32_t> &entry, Date date) { return entry.first < date; });
    // Chosen and ordered through pointers, so each returned event is copied once.
    std::vector<const TaskCalendarEvent *> inRange;
    // Sorted by start, so the first event starting at or after the range's end finishes the scan.
    // Shorter events that ended before the range are still among the candidates and fail the
    // overlap test.
    for (; it != m_byStart.end() && it->first < range.end; ++it) {
        const TaskCalendarEvent &event = m_items[it->second];
        if (overlapsSpan(event, range.start, range.end))
            inRange.push_back(&event);
    }
    // Held ids are unique; of two events of one resolved occurrence the lower id stays, so the
    // choice never depends on load order.
    std::sort(inRange.begin(), inRange.end(), [](const TaskCalendarEvent *a, const TaskCalendarEvent *b) { return a->id < b->id; });
    QSet<QUuid> occurrences;
    const auto repeated = std::remove_if(inRange.begin(), inRange.end(), [&](const TaskCalendarEvent *event) {
        const std::optional<QUuid> occurrence = event->resolvedOccurrence();
        // Events without a resolved occurrence are never taken for repeats of one another.
        if (!occurrence)
            return false;
        if (occurrences.contains(*occurrence))
            return true;
        occurrences.insert(*occurrence);
        return false;
    });
    inRange.erase(repeated, inRange.end());
    // Sorting by id served only the choice between repeats; this gives the order callers receive.
    std::sort(inRange.begin(), inRange.end(), [](const TaskCalendarEvent *a, const TaskCalendarEvent *b) { return calendarEventOrder(*a, *b); });
    std::vector<TaskCalendarEvent> result;
    result.reserve(inRange.size());
    for (const TaskCalendarEvent *event : inRange)
        result.push_back(*event);
    return result;
}

// Only ever grows the span. Replacing an event may leave it too wide, which costs a needless scan
// in store but never misses an event; reindex makes it exact again.
void CalendarEventCache::widenHeldSpan(const TaskCalendarEvent &event)
{
    if (!m_heldSpan)
        m_heldSpan = DateInterval{event.startDate, event.endDate};
    m_heldSpan->start = std::min(m_heldSpan->start, event.startDate);
    m_heldSpan->end = std::max(m_heldSpan->end, event.endDate);
}

void CalendarEventCache::reindex()
{
    // Removing events shifts those behind them, so every recorded place is rebuilt, not just those
    // of the removed ids.
    m_index.clear();
    m_index.reserve(qsizetype(m_items.size()));
    m_heldSpan.reset();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        m_index.insert(m_items[i].id, i);
        widenHeldSpan(m_items[i]);
    }
}

// Works in a fixed order: drop what the new read lacks, merge its events, record the window,
// evict, then remove events that no window covers. The revision changes on each call, even when
// the events are the same.
void CalendarEventCache::store(std::vector<TaskCalendarEvent> events, const DateInterval &window, Date loadedAt)
{
    m_revision = QUuid::createUuid();
    m_byStartValid = false;
    // What the window's read no longer has is gone, also where another window held it.
    if (m_heldSpan && m_heldSpan->start < window.end && m_heldSpan->end > window.start) {
        // Events the read still contains are left in the list and overwritten in place below. If A
        // and B are held in the window and the read returns only A, B is dropped and A keeps its
        // place.
        QSet<QString> ids;
        ids.reserve(qsizetype(events.size()));
        for (const TaskCalendarEvent &event : events)
            ids.insert(event.id);
        const auto dropped = std::remove_if(m_items.begin(), m_items.end(), [&](const TaskCalendarEvent &event) {
            return overlapsSpan(event, window.start, window.end) && !ids.contains(event.id);
        });
        const bool removed = dropped != m_items.end();
        m_items.erase(dropped, m_items.end());
        // Must happen before the merge, which looks up places in the id index.
        if (removed)
            reindex();
    }
    std::vector<QString> outside;   // stored events that lie outside their own window
    // Grown by doubling, so that many windows stored one after another move the held ones rarely.
    if (const std::size_t wanted = m_items.size() + events.size(); wanted > m_items.capacity())
        m_items.reserve(std::max(wanted, 2 * m_items.capacity()));
    for (TaskCalendarEvent &event : events) {
        // Everything that needs the event's id or dates comes before the event is moved into the
        // list.
        if (!overlapsSpan(event, window.start, window.end))
            outside.push_back(event.id);
        widenHeldSpan(event);
        const auto held = m_index.constFind(event.id);
        // An id that occurs twice in one read also lands here the second time, so the later event
        // wins.
        if (held != m_index.constEnd()) {
            m_items[*held] = std::move(event);
        } else {
            // The current size is the place the event takes when it is appended next.
            m_index.insert(event.id, m_items.size());
            m_items.push_back(std::move(event));
        }
    }
    m_coverage[window.start] = {window.end, loadedAt};
    bool evicted = false;
    while (int(m_coverage.size()) > m_capacity) {
        // The new window competes too: stored with the oldest load time, it is itself evicted. On
        // equal times the earlier window goes, since only a strictly older one replaces the
        // candidate.
        auto oldest = m_coverage.begin();
        for (auto it = m_coverage.begin(); it != m_coverage.end(); ++it)
            if (it->second.loadedAt < oldest->second.loadedAt)
                oldest = it;
        m_coverage.erase(oldest);
        evicted = true;
    }
    // An event reaching into several windows stays as long as one of them is still covered.
    const auto uncovered = [this](const TaskCalendarEvent &event) {
        for (const auto &[start, coverage] : m_coverage)
            if (overlapsSpan(event, start, coverage.end))
                return false;
        return true;
    };
    // Every held event overlaps a covered window: after an eviction all are checked, otherwise
    // only those this store put outside its window.
    QSet<QString> gone;
    if (!evicted)
        for (const QString &id : outside)
            if (uncovered(m_items[m_index.value(id)]))
                gone.insert(id);
    if (evicted || !gone.isEmpty()) {
        const auto last = std::remove_if(m_items.begin(), m_items.end(), [&](const TaskCalendarEvent &event) {
            return evicted ? uncovered(event) : gone.contains(event.id);
        });
        // Reindexing walks the whole list, so it is skipped when nothing was removed.
        if (last != m_items.end()) {
            m_items.erase(last, m_items.end());
            reindex();
        }
    }
}

} // namespace ostrel::calendar

#include "moc_CalendarSources.cpp"
