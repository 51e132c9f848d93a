/*
 * Serves one account scope's calendar events from memory, together with the state of the user's
 * own event writes. Reads come in by two paths: setScope fills the cache from saved pages on disk,
 * while load runs loadRange, which asks fetchWindow for each window that is not fresh. Both leave
 * events in m_cache and the service's report on its sources in m_envelope, and the query methods
 * answer from those two. Until setScope or loadRange has set a scope, events gives nothing. Writes
 * run beside this: refreshEventWrites starts pollWrites, which has its own generation and owner.
 * Code that resumes after an await must find its generation unchanged before it touches the
 * store's state.
 */
#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"

#include "OstrelKit/Base/TimerSleep.h"

#include "OstrelKit/Strings/Strings.h"

#include "OstrelKit/Calendar/PendingEventProjection.h"
#include "OstrelKit/Calendar/TaskCalendarEventPage.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <algorithm>

namespace ostrel::calendar {

namespace {

// The next emission of one of a store's signals (or its end). QCoro's signal awaiter takes the
// signal through a queued call: two settles posted at once reach it after the first has resumed
// the waiter and freed it. Here the second finds the wait already taken. Resumed by the store's
// destruction the waiter may touch nothing of it.
struct NextSignal {
    QPointer<ServiceCalendarEventStore> store;
    void (ServiceCalendarEventStore::*signal)();
    Qt::ConnectionType type = Qt::AutoConnection;
    // With the store already gone no signal could wake the waiter, so it goes on without
    // suspending.
    bool await_ready() const noexcept { return !store; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        auto taken = std::make_shared<bool>(false);
        // Held through pointers because the handler is copied into both connections before connect
        // has returned their handles; the copies see the handles once they are assigned.
        auto emitted = std::make_shared<QMetaObject::Connection>();
        auto gone = std::make_shared<QMetaObject::Connection>();
        const auto resume = [waiter, taken, emitted, gone] {
            if (*taken)
                return;
            *taken = true;
            // Both connections are cut whichever one fired. Otherwise each wait would leave a dead
            // slot on a store that lives for many waits.
            QObject::disconnect(*emitted);
            QObject::disconnect(*gone);
            waiter.resume();
        };
        *emitted = QObject::connect(store.data(), signal, store.data(), resume, type);
        *gone = QObject::connect(store.data(), &QObject::destroyed, resume);
    }
    void await_resume() const noexcept {}
};

CalendarRangeReader::Scope diskScope(const CalendarEventScope &scope)
{
    return {scope.server, scope.account};
}

// Touching ends do not count: an event that ends at 10:00 is outside a range that starts at 10:00.
// An event crossing the border of two windows overlaps both and is kept with each.
bool overlapsRange(const TaskCalendarEvent &event, const DateInterval &range)
{
    return event.startDate < range.end && event.endDate > range.start;
}

// All pages' events of one read, kept where they overlap the window; throws when a page does not
// decode.
std::vector<TaskCalendarEvent> windowEvents(const std::vector<QByteArray> &pages, const DateInterval &window,
                                            const GregorianCalendar &calendar)
{
    std::vector<TaskCalendarEvent> events;
    for (const QByteArray &page : pages)
        for (TaskCalendarEvent &event : calendarEvents({page}, calendar))
            if (overlapsRange(event, window))
                events.push_back(std::move(event));
    return events;
}

} // namespace

ServiceCalendarEventStore::ServiceCalendarEventStore(ReadCache &disk, Environment environment, QObject *parent)
    : CalendarEventStore(parent), m_disk(disk), m_env(std::move(environment))
{
    // The header leaves these four functions empty, so a caller may supply some of them and get
    // the defaults for the rest. They are filled here once, which lets the other methods call them
    // without a check.
    if (!m_env.owner)
        m_env.owner = [] { return OpHub::currentAccountScope(); };
    if (!m_env.readWrites)
        m_env.readWrites = []() -> QCoro::Task<std::vector<CalendarEventWrite>> { co_return co_await ServerClient().calendarEventWrites(); };
    // The outbox can hold operations of other kinds and of other accounts. Only event mutations
    // whose scope equals the current account's are given, and without an account the list is
    // empty.
    if (!m_env.queuedWrites) {
        m_env.queuedWrites = [] {
            std::vector<server::EventMutation> writes;
            const std::optional<QString> scope = OpHub::currentAccountScope();
            if (!scope)
                return writes;
            for (const SyncOp &op : OpHub::shared().allPending()) {
                if (const auto *event = op.eventMutation(); event && event->scope == *scope)
                    writes.push_back(*event);
            }
            return writes;
        };
    }
    if (!m_env.wait)
        m_env.wait = timerSleep;
}

// Runs before QObject's destructor emits destroyed, so a load woken by that signal already finds
// the shared flag false and leaves the members alone.
ServiceCalendarEventStore::~ServiceCalendarEventStore()
{
    *m_alive = false;
}

// The revision changes before the signal goes out, so a listener that compares revisions inside
// its slot sees the new one.
void ServiceCalendarEventStore::touchProjection()
{
    m_projectionRevision = QUuid::createUuid();
    Q_EMIT changed();
}

void ServiceCalendarEventStore::setSourceEnvelope(std::optional<CalendarRangeReader::Envelope> envelope)
{
    m_envelope = std::move(envelope);
    touchProjection();
}

// State is cleared first and the signals come last, since slots and resumed waiters may call back
// into the store. At that moment they find no scope, no envelope and an empty cache; setScope and
// loadRange set the new scope afterwards and signal again.
void ServiceCalendarEventStore::reset()
{
    stopWrites();
    m_writes.clear();
    m_writeOwner.reset();
    m_writesReadAt.reset();
    ++m_generation;
    m_readCancel.cancel();
    // A cancelled source stays cancelled, so later reads need a new one for their tokens.
    m_readCancel = CancellationSource();
    // The same capacity as the member's initializer in the header; the two have to change
    // together.
    m_cache = CalendarEventCache(64);
    m_loading.clear();
    m_failed.clear();
    m_scope.reset();
    m_envelope.reset();
    // A read of the sources still running belongs to the old scope: its answer is dropped.
    m_sourceAccounts.clear();
    m_sourceAccountsReadAt.reset();
    // Remembered before the flag is cleared, because the waiters are woken only at the end. The
    // dropped read returns without a signal of its own, so without this one its waiters would stay
    // suspended.
    const bool reading = m_sourceAccountsReading;
    m_sourceAccountsReading = false;
    touchProjection();
    // Loads waiting on a window of the old scope see the new generation and stop.
    Q_EMIT windowSettled();
    if (reading)
        Q_EMIT sourceAccountsSettled();
}

// Derived from the last accounts read, so a source that came without a connection has no entry
// here.
QHash<std::int64_t, QString> ServiceCalendarEventStore::sourceProviders() const
{
    QHash<std::int64_t, QString> providers;
    for (auto it = m_sourceAccounts.begin(); it != m_sourceAccounts.end(); ++it)
        providers.insert(it.key(), it.value().provider.rawValue());
    return providers;
}

QCoro::Task<> ServiceCalendarEventStore::refreshSourceAccounts(bool force, SourceReader reader)
{
    if (!m_scope)
        co_return;
    if (!force && m_sourceAccountsReadAt && m_env.now().secondsSince(*m_sourceAccountsReadAt) < kFreshSeconds)
        co_return;
    // One read at a time: the one running brings the answer for every caller, who waits for it.
    if (m_sourceAccountsReading) {
        // Named first: GCC 12 destroys a temporary made inside a co_await twice.
        NextSignal end{QPointer<ServiceCalendarEventStore>(this), &ServiceCalendarEventStore::sourceAccountsSettled};
        co_await end;
        co_return;
    }
    const std::uint64_t generation = m_generation;
    const CalendarEventScope scope = *m_scope;
    const std::weak_ptr<bool> alive = m_alive;
    // Set before the await, so that callers arriving while the reader is suspended take the
    // waiting branch above.
    m_sourceAccountsReading = true;
    // Stays empty when the reader throws. The old accounts and their read time are then kept, so a
    // failure does not pass for a fresh answer.
    std::optional<std::vector<CalendarSourceOut>> sources;
    try {
        sources = co_await reader();
    } catch (const std::exception &) {
    }
    if (alive.expired())
        co_return;
    if (generation != m_generation) {
        // The reset ended the read and woke its waiters already.
        co_return;
    }
    m_sourceAccountsReading = false;
    if (sources && m_scope == scope) {
        QHash<std::int64_t, CalendarConnectionRef> accounts;
        // When an id comes twice, the first entry with a connection wins; sources without a
        // connection are left out.
        for (const CalendarSourceOut &source : *sources)
            if (source.connection && !accounts.contains(source.id))
                accounts.insert(source.id, *source.connection);
        m_sourceAccounts = std::move(accounts);
        m_sourceAccountsReadAt = m_env.now();
    }
    // Sent after the flag and the accounts are in place, because a waiter on the same thread
    // resumes inside this emit and reads them at once.
    Q_EMIT sourceAccountsSettled();
}

// Clears the disk only. Events already in memory stay until reset replaces the cache.
void ServiceCalendarEventStore::forgetStoredRanges(const CalendarEventScope &scope)
{
    CalendarRangeReader::clear(diskScope(scope), m_disk);
}

// Shows the saved reads of the new scope without asking the service. Each keeps its original load
// time, so a window saved 600 seconds ago is shown but counts as stale and is read again by the
// next load that covers it. Setting the scope already held does nothing and keeps the cache.
void ServiceCalendarEventStore::setScope(const CalendarEventScope &scope)
{
    if (m_scope == scope)
        return;
    reset();
    m_scope = scope;
    std::vector<CalendarRangeReader::Snapshot> snapshots = CalendarRangeReader::snapshots(diskScope(scope), m_disk);
    // Oldest first, so a newer read of a window wins and the oldest go when over capacity.
    std::stable_sort(snapshots.begin(), snapshots.end(),
                     [](const auto &a, const auto &b) { return a.loadedAt < b.loadedAt; });
    const GregorianCalendar calendar = m_env.calendar();
    struct Read {
        std::vector<TaskCalendarEvent> events;
        // Points into the snapshots vector, which must not grow, shrink or be sorted again until
        // the reads are stored.
        const CalendarRangeReader::Snapshot *snapshot;
        CalendarRangeReader::Envelope envelope;
    };
    std::vector<Read> reads;
    reads.reserve(snapshots.size());
    std::size_t total = 0;
    // Decoding is finished for all snapshots before anything is stored, so a snapshot that fails
    // halfway leaves no part of its events in the cache, and the total is known for the reserve
    // below.
    for (const CalendarRangeReader::Snapshot &snapshot : snapshots) {
        if (snapshot.pages.empty())
            continue;
        try {
            // Each page is parsed once: its items become events at once, and the last page's
            // envelope says whether the read was whole.
            std::vector<TaskCalendarEvent> events;
            std::optional<CalendarRangeReader::Envelope> envelope;
            for (std::size_t i = 0; i < snapshot.pages.size(); ++i) {
                const JsonDocument document(snapshot.pages[i]);
                events.reserve(events.size() + TaskCalendarEventPage::itemCount(document.root()));
                // Saved pages cover a day more on each side than their window, so they are trimmed
                // here just as windowEvents trims a read from the service.
                TaskCalendarEventPage::readItems(document.root(), [&](TaskCalendarEventPage::Item &&item) {
                    // Made where it stays; the rare one outside its window goes again.
                    if (!overlapsRange(appendCalendarEvent(events, std::move(item), calendar), snapshot.window))
                        events.pop_back();
                });
                if (i + 1 == snapshot.pages.size())
                    envelope = CalendarRangeReader::Envelope::decode(document.root());
            }
            if (!envelope || envelope->nextCursor)
                continue;   // not read to its last page
            total += events.size();
            reads.push_back({std::move(events), &snapshot, std::move(*envelope)});
        } catch (const std::exception &) {
            // A saved read that no longer decodes is skipped; the others still show.
        }
    }
    // Stored oldest first, into room made once.
    m_cache.reserve(total);
    for (Read &read : reads) {
        m_cache.store(std::move(read.events), read.snapshot->window, read.snapshot->loadedAt);
        // Overwritten on each turn, so the envelope of the newest usable read remains. With reads
        // from 09:00 and 10:00, the one from 10:00 stays. If no read was usable it stays empty,
        // and needsSourceRefresh answers true.
        m_envelope = std::move(read.envelope);
    }
    touchProjection();
}

QCoro::Task<> ServiceCalendarEventStore::load(const DateInterval &range, const CalendarEventScope &scope, bool force,
                                              CancellationToken cancel)
{
    // The arguments arrive by reference and may be gone after the first suspension, so they are
    // passed by value into a coroutine that keeps its own copies. The lambda captures nothing,
    // since captures would die with the temporary lambda object.
    return [](QPointer<ServiceCalendarEventStore> self, DateInterval range, CalendarEventScope scope, bool force,
              CancellationToken cancel) -> QCoro::Task<> {
        if (self)
            co_await self->loadRange(range, std::move(scope), force, std::move(cancel));
    }(QPointer<ServiceCalendarEventStore>(this), range, scope, force, std::move(cancel));
}

// Reads the windows one after another and stops at the first that fails, leaving later ones
// unread. The cancel token is looked at between windows and does not interrupt a window being
// read; a reset does that through m_readCancel.
QCoro::Task<> ServiceCalendarEventStore::loadRange(DateInterval range, CalendarEventScope scope, bool force, CancellationToken cancel)
{
    if (m_scope != scope) {
        reset();
        m_scope = scope;
        touchProjection();
    }
    const std::uint64_t generation = m_generation;
    const GregorianCalendar calendar = m_env.calendar();
    // Shares ownership of the flag, not of the store, so it can still be read after the store is
    // destroyed. It has to be tested before any member is touched.
    const std::shared_ptr<bool> alive = m_alive;
    for (const DateInterval &window : CalendarEventCache::windowIntervals(range, calendar)) {
        if (!*alive || m_generation != generation || cancel.isCancelled())
            co_return;
        if (!force && windowFresh(window))
            continue;
        // This comes after the freshness test, so even a forced load joins a read in progress
        // instead of starting a second one.
        if (m_loading.count(window.start)) {
            // Another load reads this window: wait for it rather than reading it twice.
            while (*alive && m_generation == generation && m_loading.count(window.start)) {
                // Named first: GCC 12 destroys a temporary made inside a co_await twice.
                NextSignal settle{QPointer<ServiceCalendarEventStore>(this), &ServiceCalendarEventStore::windowSettled, Qt::QueuedConnection};
                // The signal does not say which window ended, hence the loop around it. The queued
                // connection resumes the waiter from the event loop, after the emitting load or
                // reset has finished its own changes.
                co_await settle;
            }
        } else {
            m_loading[window.start] = window.end;
            // A retry takes back the earlier failure, so hasFailed is false for this window while
            // it is being read.
            m_failed.erase(window.start);
            Q_EMIT changed();
            bool failed = false;
            try {
                std::vector<TaskCalendarEvent> events = co_await fetchWindow(window, generation, scope, calendar);
                if (*alive && m_generation == generation) {
                    m_cache.store(std::move(events), window, m_env.now());
                    // Only the revision changes here; the signal follows below, once the window
                    // has left m_loading, so listeners do not see new events in a window still
                    // marked as loading.
                    m_projectionRevision = QUuid::createUuid();
                }
            } catch (const CancelledError &) {
                // a cancelled read is not shown as a failure
            } catch (const std::exception &) {
                failed = true;
            }
            if (!*alive)
                co_return;
            // After a reset m_loading may already hold the new scope's read of the same window
            // start. Erasing the entry from an old load would let that window be read twice.
            if (m_generation == generation) {
                m_loading.erase(window.start);
                if (failed)
                    m_failed[window.start] = window.end;
                Q_EMIT changed();
                Q_EMIT windowSettled();
            }
        }
        if (!*alive || m_generation != generation || m_failed.count(window.start))
            co_return;
    }
}

QCoro::Task<std::vector<TaskCalendarEvent>> ServiceCalendarEventStore::fetchWindow(DateInterval window, std::uint64_t generation,
                                                                                   CalendarEventScope scope, GregorianCalendar calendar)
{
    const std::shared_ptr<bool> alive = m_alive;
    // One day is 86400 seconds. A window from day 29 to day 57 is asked for as day 28 to day 58,
    // and windowEvents drops what lies wholly in the margins.
    const Date start = window.start.addingSeconds(-86400);
    const Date end = window.end.addingSeconds(86400);
    // The callback decodes each page and throws the result away: its purpose is to throw on a page
    // that does not decode.
    std::vector<QByteArray> pages = co_await CalendarRangeReader::readPages(
        start, end, m_env.fetchPage, [&calendar](const QByteArray &page) { calendarEvents({page}, calendar); }, m_readCancel.token());
    if (!*alive || m_generation != generation || m_scope != scope)
        throw CancelledError();
    // Decoded before the envelope or the disk is touched, so a page that fails here leaves both as
    // they were. The pages are moved away last, after their final page has given the envelope.
    std::vector<TaskCalendarEvent> events = windowEvents(pages, window, calendar);
    setSourceEnvelope(CalendarRangeReader::Envelope::decode(pages.back()));
    CalendarRangeReader::store({diskScope(scope), window, m_env.now(), std::move(pages)}, m_disk);
    co_return events;
}

bool ServiceCalendarEventStore::overlapsAny(const std::map<Date, Date> &windows, const DateInterval &range) const
{
    return std::any_of(windows.begin(), windows.end(),
                       [&](const auto &window) { return window.first < range.end && window.second > range.start; });
}

// Fresh means loaded less than 300 seconds ago: 299 passes and 300 does not. The cover test has to
// come first, because the load time is dereferenced without a check.
bool ServiceCalendarEventStore::windowFresh(const DateInterval &window) const
{
    if (!m_cache.covers(window))
        return false;
    // A load time ahead of the clock (the clock was set back) proves nothing: stale.
    const double age = m_env.now().secondsSince(*m_cache.loadedAt(window.start));
    return age >= 0 && age < kFreshSeconds;
}

// One overlapping window is enough here and in hasFailed, whereas isFresh needs all windows of the
// range.
bool ServiceCalendarEventStore::isLoading(const DateInterval &range) const
{
    return overlapsAny(m_loading, range);
}

bool ServiceCalendarEventStore::hasFailed(const DateInterval &range) const
{
    return overlapsAny(m_failed, range);
}

bool ServiceCalendarEventStore::isFresh(const DateInterval &range) const
{
    const auto windows = CalendarEventCache::windowIntervals(range, m_env.calendar());
    return std::all_of(windows.begin(), windows.end(), [&](const DateInterval &window) { return windowFresh(window); });
}

// Looks at the service's own syncing with its sources, not at the age of the reads here. An
// enabled source with no readable sync time counts as stale, as does one synced 1801 seconds ago;
// exactly 1800 still passes. Disabled sources are ignored.
bool ServiceCalendarEventStore::needsSourceRefresh() const
{
    if (!m_envelope)
        return true;
    const Date now = m_env.now();
    for (const CalendarRangeReader::Source &source : m_envelope->sources) {
        if (!source.enabled)
            continue;
        const std::optional<Date> synced = APIDate::parse(source.lastSyncedAt);
        if (!synced || now.secondsSince(*synced) > kSourceSyncSeconds)
            return true;
    }
    return false;
}

bool ServiceCalendarEventStore::isSettled(const DateInterval &range) const
{
    for (const DateInterval &window : CalendarEventCache::windowIntervals(range, m_env.calendar()))
        if (!m_cache.covers(window))
            return false;
    if (!isFresh(range) || hasFailed(range) || needsSourceRefresh() || !m_envelope)
        return false;
    // Fresh windows are not enough: a source that is turned on but not covered over the range
    // could still lack events, so the answer would be partial.
    const QSet<std::int64_t> covering = CalendarRangeReader::coveredSourceIDs(*m_envelope, range);
    for (const CalendarRangeReader::Source &source : m_envelope->sources)
        if (source.enabled && !covering.contains(source.id))
            return false;
    for (const CalendarRangeReader::Connection &connection : m_envelope->connections)
        if (connection.status != QLatin1String("active") || connection.discoveryState == QLatin1String("error"))
            return false;
    return true;
}

// Another scope gets an empty list, so events of two accounts do not mix. Without an envelope
// nothing is filtered, and events that carry no source id are kept in either case.
std::vector<TaskCalendarEvent> ServiceCalendarEventStore::events(const DateInterval &range, const CalendarEventScope &scope) const
{
    if (!m_scope || *m_scope != scope)
        return {};
    std::vector<TaskCalendarEvent> events = m_cache.events(range);
    if (m_envelope) {
        // A calendar turned off or disconnected disappears before its windows are read again.
        const QSet<std::int64_t> readable = CalendarRangeReader::readableSourceIDs(*m_envelope);
        std::erase_if(events, [&](const TaskCalendarEvent &event) { return event.sourceID && !readable.contains(*event.sourceID); });
    }
    return events;
}

// An empty set means that nothing can be said about the span. A single window missing from the
// cache or failed empties it, but age does not matter: stale windows still count. Windows are cut
// with the caller's calendar, not the store's.
QSet<std::int64_t> ServiceCalendarEventStore::coveredSources(const DateInterval &span, const CalendarEventScope &scope,
                                                             const GregorianCalendar &calendar) const
{
    if (!m_scope || *m_scope != scope || !m_envelope)
        return {};
    for (const DateInterval &window : CalendarEventCache::windowIntervals(span, calendar))
        if (!m_cache.covers(window))
            return {};
    if (hasFailed(span))
        return {};
    return CalendarRangeReader::coveredSourceIDs(*m_envelope, span);
}

// Answers true only on positive evidence; a missing scope, source id or envelope, or a window that
// is loading, stale or failed, gives false. The unreadable-source case comes first, since such a
// calendar's windows need not be read again to prove the loss.
bool ServiceCalendarEventStore::confirmsRemoval(
    const TaskCalendarEvent &event, Date seenAt,
    const std::function<std::vector<TaskCalendarEvent>(const std::vector<TaskCalendarEvent> &, const DateInterval &)> &shownElsewhere) const
{
    if (!m_scope || !event.sourceID || !m_envelope)
        return false;
    if (!CalendarRangeReader::readableSourceIDs(*m_envelope).contains(*event.sourceID))
        return true;
    // An event without length, or ending before it starts, is given one second so that its span is
    // not empty.
    const DateInterval span{event.startDate, std::max(event.endDate, event.startDate.addingSeconds(1))};
    for (const DateInterval &window : CalendarEventCache::windowIntervals(span, m_env.calendar())) {
        const std::optional<Date> loaded = m_cache.covers(window) ? m_cache.loadedAt(window.start) : std::nullopt;
        // Strictly later: a read made at the very moment the event was seen proves nothing about
        // its removal.
        if (!loaded || !(*loaded > seenAt))
            return false;
    }
    if (!isFresh(span) || hasFailed(span) || isLoading(span))
        return false;
    if (!CalendarRangeReader::coveredSourceIDs(*m_envelope, span).contains(*event.sourceID))
        return false;
    const std::vector<TaskCalendarEvent> held = events(span, *m_scope);
    const auto same = [&](const TaskCalendarEvent &other) { return other.id == event.id; };
    if (std::any_of(held.begin(), held.end(), same))
        return false;
    // An empty function is allowed and means there is nowhere else to look.
    if (shownElsewhere) {
        const std::vector<TaskCalendarEvent> shown = shownElsewhere(held, span);
        if (std::any_of(shown.begin(), shown.end(), same))
            return false;
    }
    return true;
}

bool ServiceCalendarEventStore::confirmsRemoval(const TaskCalendarEvent &event, Date seenAt) const
{
    return confirmsRemoval(event, seenAt, [this](const std::vector<TaskCalendarEvent> &events, const DateInterval &range) {
        return projectPendingWrites(events, range);
    });
}

// Combines the writes known from the service with those still in the outbox, so an edit can show
// before it has been sent.
std::vector<TaskCalendarEvent> ServiceCalendarEventStore::projectPendingWrites(std::vector<TaskCalendarEvent> events,
                                                                               const DateInterval &range) const
{
    return projectPendingEventWrites(currentEventWrites(), m_env.queuedWrites(), std::move(events), range, m_env.calendar());
}

std::optional<QString> ServiceCalendarEventStore::statusMessage() const
{
    if (!m_envelope)
        return std::nullopt;
    const auto &connections = m_envelope->connections;
    const auto &sources = m_envelope->sources;
    const auto anyConnection = [&](auto test) { return std::any_of(connections.begin(), connections.end(), test); };
    // Disabled sources do not take part in any rule that uses this, so a calendar the user turned
    // off raises no message.
    const auto anyEnabled = [&](auto test) {
        return std::any_of(sources.begin(), sources.end(), [&](const CalendarRangeReader::Source &s) { return s.enabled && test(s); });
    };
    // Each rule looks at every entry before the next rule: a reconsent anywhere comes first.
    if (anyConnection([](const auto &c) { return c.status == QLatin1String("needs_reconsent"); }))
        return Strings::App::signInAgainInCalendar();
    if (anyConnection([](const auto &c) { return c.status != QLatin1String("active"); }))
        return Strings::App::aCalendarAccountIsDisconnected();
    const QString someFailed = Strings::App::someCalendarsCouldntUpdateReview();
    if (anyEnabled([](const auto &s) {
            return s.availability != QLatin1String("available") || s.syncState == QLatin1String("error")
                   || s.syncState == QLatin1String("needs_reconsent");
        }))
        return someFailed;
    if (anyConnection([](const auto &c) { return c.discoveryState == QLatin1String("error"); }))
        return someFailed;
    // Having no sources at all is not the same as having selected none, so an empty list gives no
    // message here.
    if (!sources.empty() && !anyEnabled([](const auto &) { return true; }))
        return Strings::App::noCalendarsAreSelectedChoose();
    const QString updating = Strings::App::calendarUpdatesAreInProgress();
    if (anyEnabled([](const auto &s) { return s.syncState == QLatin1String("pending") || !s.lastSyncedAt; }))
        return updating;
    if (anyConnection([](const auto &c) { return c.discoveryState == QLatin1String("pending"); }))
        return updating;
    return std::nullopt;
}

// Event writes --------------------------------------------------------------------------------

namespace {

// The whole list and the single writes share one cache kind. The list is stored under this prefix
// plus the owner, a single write under the owner plus its operation id.
const QString kListPrefix = QStringLiteral("list:");

// What counts as a newly settled write: synced or deleted, and a synced write's projection ending.
QSet<QString> settlingTokens(const std::vector<CalendarEventWrite> &writes)
{
    QSet<QString> tokens;
    for (const CalendarEventWrite &write : writes) {
        // The suffix gives a synced write two tokens over its life: "a1" is first
        // "a1synced:refreshing" and then "a1synced". The second is new to the set, so the end of
        // the projection is announced as well as the sync.
        if (write.state == QLatin1String("synced"))
            tokens.insert(write.operationID + write.state + (write.projectionPending.value_or(false) ? QStringLiteral(":refreshing") : QString()));
        else if (write.state == QLatin1String("deleted"))
            tokens.insert(write.operationID + write.state);
    }
    return tokens;
}

bool awaitingService(const CalendarEventWrite &write)
{
    return write.awaitsProjection().value_or(false);
}

} // namespace

std::vector<CalendarEventWrite> ServiceCalendarEventStore::savedWrites(const QString &owner) const
{
    const std::optional<QByteArray> bytes = m_disk.data(ReadCache::Kind::calendarEventWrite, kListPrefix + owner);
    return bytes ? CalendarEventWrite::decodeList(*bytes) : std::vector<CalendarEventWrite>{};
}

// Asks for the owner anew on each call, so after an account switch the old list is hidden at once,
// even before refreshEventWrites has run for the new account.
std::vector<CalendarEventWrite> ServiceCalendarEventStore::currentEventWrites() const
{
    if (!m_writeOwner || m_env.owner() != m_writeOwner)
        return {};
    return m_writes;
}

// Does not interrupt a running poll; the poll notices the new generation after its current await
// and returns. The flag is cleared here because a replaced poll no longer touches it.
void ServiceCalendarEventStore::stopWrites()
{
    ++m_writeGeneration;
    m_writesRunning = false;
}

void ServiceCalendarEventStore::refreshEventWrites(bool active, bool force)
{
    const std::optional<QString> owner = m_env.owner();
    // Stops the polling but keeps m_writes, so the list can still be shown while inactive.
    if (!active || !owner) {
        stopWrites();
        return;
    }
    if (m_writeOwner != owner) {
        stopWrites();
        m_writeOwner = owner;
        m_writesReadAt.reset();
        m_writes = savedWrites(*owner);
        touchProjection();
    }
    // Picks up what the outbox wrote since.
    if (m_disk.data(ReadCache::Kind::calendarEventWrite, kListPrefix + *owner)) {
        m_writes = savedWrites(*owner);
        touchProjection();
    }
    // A running poll is enough even for a forced call; the list saved on disk has been taken in
    // above either way.
    if (m_writesRunning)
        return;
    if (!force) {
        const std::vector<CalendarEventWrite> current = currentEventWrites();
        const bool inFlight = std::any_of(current.begin(), current.end(),
                                          [](const CalendarEventWrite &w) { return w.isOutstanding() || awaitingService(w); });
        // The age limit holds back a new read only when nothing is in flight; outstanding writes
        // are asked about again whatever the time of the last read.
        if (!inFlight && m_writesReadAt) {
            const double age = m_env.now().secondsSince(*m_writesReadAt);
            if (age >= 0 && age < kFreshSeconds)
                return;
        }
    }
    // Set before the call because the coroutine runs at once up to its first suspension and may
    // even finish there. Setting it afterwards could leave it true with no poll running.
    m_writesRunning = true;
    pollWrites(m_writeGeneration, *owner);
}

QCoro::Task<> ServiceCalendarEventStore::pollWrites(std::uint64_t generation, QString owner)
{
    const std::shared_ptr<bool> alive = m_alive;
    // The alive flag stands first so that short-circuiting keeps the member reads away from a
    // destroyed store.
    const auto current = [&] { return *alive && m_writeGeneration == generation && m_writeOwner == owner && m_env.owner() == owner; };
    // Waits grow by 1.6 up to a cap of 60 seconds: 3, 4.8, 7.68, about 12.3, 19.7, 31.5, 50.3,
    // then 60.
    double delay = kFirstPoll;
    for (;;) {
        const std::vector<CalendarEventWrite> before = currentEventWrites();
        std::vector<CalendarEventWrite> served;
        try {
            served = co_await m_env.readWrites();
        } catch (const std::exception &) {
            // A failed read ends the polling, with the list and its read time left as they were. A
            // later refreshEventWrites can start it again.
            break;
        }
        if (!current())
            co_return;
        // Read after the await, so that writes the outbox saved during the request take part in
        // the merge.
        const std::vector<CalendarEventWrite> stored = savedWrites(owner);
        std::vector<CalendarEventWrite> merged;
        QSet<QString> seen;
        for (const CalendarEventWrite &write : served) {
            const auto local = std::find_if(stored.begin(), stored.end(), [&](const auto &s) { return s.operationID == write.operationID; });
            merged.push_back(CalendarEventWrite::latest(write, local != stored.end() ? std::optional(*local) : std::nullopt));
            seen.insert(write.operationID);
        }
        for (const CalendarEventWrite &write : stored) {
            if (seen.contains(write.operationID))
                continue;
            // Known unchanged when the read began and no longer listed: the service is done with it.
            const bool gone = std::any_of(before.begin(), before.end(), [&](const CalendarEventWrite &b) {
                // With version 3 both in memory before the read and on disk now, a write the
                // service omits is dropped. If the outbox saved version 4 meanwhile, 3 is lower
                // than 4 and the write stays; one that was unknown before the read stays too.
                return b.operationID == write.operationID && b.state == write.state && b.version >= write.version;
            });
            if (!gone) {
                merged.push_back(write);
                seen.insert(write.operationID);
            }
        }
        // What the service reports of each write, or the copy already on disk: read again on the
        // next poll if lost, so replaced whole without a flush on the window's thread.
        for (const CalendarEventWrite &write : merged)
            m_disk.write(write.jsonData(), ReadCache::Kind::calendarEventWrite, owner + write.operationID,
                         WriteDurability::deferred);
        // Taken before m_writes is replaced, or the two sets would be equal and no change would be
        // announced.
        const QSet<QString> oldTokens = settlingTokens(currentEventWrites());
        const QSet<QString> newTokens = settlingTokens(merged);
        m_writes = merged;
        m_writesReadAt = m_env.now();
        m_disk.write(CalendarEventWrite::encodeList(merged), ReadCache::Kind::calendarEventWrite, kListPrefix + owner,
                     WriteDurability::deferred);
        touchProjection();
        // Only added tokens count. A settled write that leaves the list makes no noise.
        if (!(newTokens - oldTokens).isEmpty())
            NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.calendarEventsChanged"));
        const bool polling = std::any_of(merged.begin(), merged.end(), [](const CalendarEventWrite &w) {
            return w.state == QLatin1String("pending") || w.state == QLatin1String("cancel_pending") || awaitingService(w);
        });
        if (!polling)
            break;
        co_await m_env.wait(delay);
        // The account or generation can change during the wait, so this is tested again before
        // another request is made.
        if (!current())
            co_return;
        delay = std::min(delay * kPollGrowth, kLongestPoll);
    }
    // A replaced poll must leave the flag alone, since it may by now belong to the poll that took
    // its place.
    if (*alive && m_writeGeneration == generation && m_writeOwner == owner)
        m_writesRunning = false;
}

} // namespace ostrel::calendar

#include "moc_ServiceCalendarEventStore.cpp"
