/*
 * Turns saved range reads into events that can be searched. A snapshot request builds a key from
 * the account scope and the cache revision, then answers from the kept snapshot, joins a decode
 * already running for that key, or starts a new one. The key is checked again after the wait,
 * because either half may have changed meanwhile. The free functions combine such a snapshot with
 * desktop events; a source counts as covered over an interval when every block of it was read and
 * the envelope agrees.
 */
#include "Ostrel/CalendarBoard/Events/CalendarSearchSnapshotReader.h"

#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"
#include "OstrelKit/Calendar/CalendarSources.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Auth/AuthClient.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace ostrel::calendar {

std::optional<CalendarSearchSnapshotReader::Snapshot::Window>
CalendarSearchSnapshotReader::Snapshot::Window::fromRead(const CalendarRangeReader::Snapshot &read)
{
    if (read.pages.empty())
        return std::nullopt;
    try {
        // A cursor on the last page means more pages were to follow. Such a read would leave gaps
        // that look like free time, so it gives no window at all.
        if (CalendarRangeReader::Envelope::decode(read.pages.back()).nextCursor)
            return std::nullopt;
        Window window{read.window, read.loadedAt, {}};
        for (const QByteArray &body : read.pages) {
            TaskCalendarEventPage page = TaskCalendarEventPage::decode(body);
            window.items.insert(window.items.end(), std::make_move_iterator(page.items.begin()), std::make_move_iterator(page.items.end()));
        }
        return window;
    } catch (const std::exception &) {
        // One page that fails to decode drops the whole window, also the items gathered from
        // earlier pages, so a window in the list is complete.
        return std::nullopt;
    }
}

CalendarSearchSnapshotReader::Snapshot CalendarSearchSnapshotReader::Snapshot::decode(std::vector<CalendarRangeReader::Snapshot> reads)
{
    // Ascending load time puts the newest read last, which the envelope below and the storing
    // order in events() depend on. Reads with equal times keep the order they came in.
    std::stable_sort(reads.begin(), reads.end(), [](const auto &a, const auto &b) { return a.loadedAt < b.loadedAt; });
    Snapshot snapshot;
    if (reads.empty())
        return snapshot;
    // The envelope comes from the newest read alone, even if that read was cut short and yields no
    // window below. An older envelope is not used in its place.
    if (!reads.back().pages.empty()) {
        try {
            snapshot.envelope = CalendarRangeReader::Envelope::decode(reads.back().pages.back());
        } catch (const std::exception &) {
            // no envelope: the snapshot offers no saved events and covers no source
        }
    }
    for (const auto &read : reads)
        if (auto window = Window::fromRead(read))
            snapshot.windows.push_back(std::move(*window));
    return snapshot;
}

std::vector<TaskCalendarEvent> CalendarSearchSnapshotReader::Snapshot::events(const GregorianCalendar &calendar) const
{
    if (!envelope)
        return {};
    // Readability is judged by the newest envelope, so items of a source that has since stopped
    // being readable are left out of older windows too.
    const QSet<std::int64_t> visible = CalendarRangeReader::readableSourceIDs(*envelope);
    CalendarEventCache cache(64);
    // Windows go in oldest first, each with its own load time, so a newer read of the same block
    // is stored after the older one.
    for (const Window &window : windows) {
        std::vector<TaskCalendarEvent> events;
        for (const auto &item : window.items)
            if (visible.contains(item.sourceID))
                events.push_back(calendarEvent(item, calendar));
        cache.store(std::move(events), window.range, window.loadedAt);
    }
    // The widest possible interval asks for all that was stored, not for a part of it.
    return cache.events({Date::distantPast(), Date::distantFuture()});
}

CalendarSearchSnapshotReader::CalendarSearchSnapshotReader(ReadCache &cache, std::function<std::optional<CalendarRangeReader::Scope>()> scope,
                                                           Decode decode)
    : m_cache(&cache), m_scope(std::move(scope)), m_decode(std::move(decode))
{
    // The reads are moved into the worker, so the decoding shares no data with the cache on the
    // main thread.
    if (!m_decode)
        m_decode = [](std::vector<CalendarRangeReader::Snapshot> reads) { return QtConcurrent::run(&Snapshot::decode, std::move(reads)); };
}

CalendarSearchSnapshotReader &CalendarSearchSnapshotReader::shared()
{
    static CalendarSearchSnapshotReader reader(ReadCache::shared(), &CalendarSearchSnapshotReader::defaultScope);
    return reader;
}

std::optional<CalendarRangeReader::Scope> CalendarSearchSnapshotReader::defaultScope()
{
    if (!AuthClient::shared().isSignedIn())
        return std::nullopt;
    const std::optional<QString> account = AuthClient::shared().accountUserID();
    if (!account)
        return std::nullopt;
    return CalendarRangeReader::Scope{AppIdentity::serverURLString(), *account};
}

QCoro::Task<std::optional<CalendarSearchSnapshotReader::Snapshot>> CalendarSearchSnapshotReader::snapshot()
{
    const std::optional<CalendarRangeReader::Scope> scope = m_scope();
    // Without an account both the kept snapshot and the running decode are let go, so the next
    // account cannot be answered from them.
    if (!scope) {
        m_saved.reset();
        m_flight.reset();
        co_return std::nullopt;
    }
    const Key key{*scope, m_cache->revision(ReadCache::Kind::calendarRange)};
    if (m_saved && m_saved->first == key)
        co_return Snapshot(m_saved->second);   // a copy: the saved one stays
    QUuid id;
    QFuture<Snapshot> task;
    // Callers that ask with the same key while a decode runs wait for that one: three calls in a
    // row start one decode and raise m_decodes by one.
    if (m_flight && m_flight->key == key) {
        id = m_flight->id;
        task = m_flight->task;
    } else {
        // A flight of another key is replaced, not cancelled: its own waiters still get it.
        std::vector<CalendarRangeReader::Snapshot> reads = CalendarRangeReader::snapshots(key.scope, *m_cache);
        id = QUuid::createUuid();
        ++m_decodes;
        task = m_decode(std::move(reads));
        m_flight = Flight{key, id, task};
    }
    // Other calls may run during this wait and replace m_flight or m_saved, so nothing read from
    // the members before it may be relied on afterwards.
    Snapshot decoded = co_await task;
    // The id tells this flight from a later one. If another key has replaced it meanwhile, the
    // newer flight stays in place.
    if (m_flight && m_flight->id == id)
        m_flight.reset();
    const std::optional<CalendarRangeReader::Scope> now = m_scope();
    if (!now || !(*now == key.scope) || !(m_cache->revision(ReadCache::Kind::calendarRange) == key.revision))
        co_return std::nullopt;   // stale: the next call decodes again
    // Each waiter of a shared flight comes through here and saves the same result under the same
    // key, which does no harm.
    m_saved = std::make_pair(key, decoded);
    co_return decoded;
}

QSet<std::int64_t> CalendarSearchSnapshotReader::coveredSourceIDs(const DateInterval &interval, const std::vector<DateInterval> &windows,
                                                                  const std::optional<CalendarRangeReader::Envelope> &envelope,
                                                                  const GregorianCalendar &calendar)
{
    // The blocks are compared for equality, so a loaded window that merely contains a block does
    // not count. If an interval spans two blocks and one was loaded, the result is empty for all
    // sources.
    for (const DateInterval &block : CalendarEventCache::windowIntervals(interval, calendar))
        if (std::find(windows.begin(), windows.end(), block) == windows.end())
            return {};
    if (!envelope)
        return {};
    return CalendarRangeReader::coveredSourceIDs(*envelope, interval);
}

std::vector<TaskCalendarEvent> calendarSearchEvents(const std::vector<TaskCalendarEvent> &desktopEvents, const QSet<QString> &desktopCalendarIDs,
                                                    const CalendarSearchSnapshotReader::Snapshot &snapshot,
                                                    const std::map<QString, std::int64_t> &choices, const DateInterval &window,
                                                    const GregorianCalendar &calendar)
{
    // Every event of the snapshot and of the desktop's calendars is searched; the window only
    // decides where a mirrored calendar's desktop copy stands in for the service's.
    std::vector<TaskCalendarEvent> service = snapshot.events(calendar);
    std::vector<TaskCalendarEvent> desktop;
    // Events without a desktop calendar id, or from a calendar that is not searched, are dropped
    // before the two sides are compared.
    for (const TaskCalendarEvent &event : desktopEvents)
        if (event.macCalendarID && desktopCalendarIDs.contains(*event.macCalendarID))
            desktop.push_back(event);
    std::vector<DateInterval> loaded;
    loaded.reserve(snapshot.windows.size());
    for (const auto &read : snapshot.windows)
        loaded.push_back(read.range);
    const auto covered = [&](const DateInterval &interval) {
        return CalendarSearchSnapshotReader::coveredSourceIDs(interval, loaded, snapshot.envelope, calendar);
    };
    return calendarEventsInChosenSources(desktop, service, choices, desktopCalendarIDs, covered, window);
}

QSet<std::int64_t> mirroredSourceIDs(const std::map<QString, std::int64_t> &choices, const QSet<QString> &desktopCalendarIDs)
{
    // Two desktop calendars that point to the same source give one entry, and a choice for a
    // calendar not searched here gives none.
    QSet<std::int64_t> mirrored;
    for (const auto &[desktopID, sourceID] : choices)
        if (desktopCalendarIDs.contains(desktopID))
            mirrored.insert(sourceID);
    return mirrored;
}

bool remoteCalendarEventShown(const TaskCalendarEvent &event, const QSet<std::int64_t> &mirrored,
                              const std::optional<CalendarSearchSnapshotReader::Snapshot> &snapshot, const DateInterval &window,
                              const GregorianCalendar &calendar)
{
    if (!event.sourceID || !mirrored.contains(*event.sourceID))
        return true;
    // Touching is not overlapping: an event that ends exactly at window.start, or starts exactly
    // at window.end, lies outside and is shown.
    if (!(event.startDate < window.end && event.endDate > window.start))
        return true;
    // Nothing proves coverage here, so inside the window the desktop copy stands and the service's
    // copy is held back.
    if (!snapshot || !snapshot->envelope)
        return false;
    std::vector<DateInterval> loaded;
    loaded.reserve(snapshot->windows.size());
    for (const auto &read : snapshot->windows)
        loaded.push_back(read.range);
    // Coverage is asked for the event's own span, not for the whole window, so a gap elsewhere in
    // the window does not hide this event.
    return CalendarSearchSnapshotReader::coveredSourceIDs({event.startDate, event.endDate}, loaded, snapshot->envelope, calendar)
        .contains(*event.sourceID);
}

} // namespace ostrel::calendar
