/*
 * Holds one account's upcoming meetings on one server and combines the service's calendar pages
 * with the desktop's events. Pages pass from the fetch through decoding, a time window and a
 * duplicate filter into the held list, which is merged with desktop events on demand. setOwner
 * must come first, since without an owner bound to the current server the loads do nothing and the
 * event lists are empty. A random epoch, renewed on owner change or invalidation, lets suspended
 * reads discard answers that came too late. The raw pages and the selected meeting are cached per
 * server and owner and come back marked stale.
 */
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"

#include "OstrelKit/Base/ParallelChunks.h"

#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/JsonWriter.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/CalendarMeetingIdentity.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/NaturalOrder.h"

#include <QtCore/QLocale>
#include <QtCore/QCryptographicHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

namespace ostrel {

namespace {

// The selection and the page snapshot are both stored under this kind, so only the prefix of their
// cache keys keeps them apart.
constexpr auto kKind = ReadCache::Kind::calendarBrowser;

// The occurrence a selection is recognised by after a new read. Selections without one are neither
// retained nor restored, because refreshSelection could not find them again.
std::optional<QUuid> resolvedOccurrence(const UpcomingEvent &event)
{
    return CalendarMeetingIdentity::fromService(event.occurrenceID, event.seriesID, event.identityResolution).resolvedOccurrenceID();
}

// The positions of the first event of each identity key, ordered by start, then key in plain
// text order; `keys` gets every event's key. Each key is made once: making them is most of the
// cost of a long list.
constexpr std::size_t kParallelChunk = 256;

// For example, starts 10, 5, 10 with keys b, a, b keep indices 0 and 1, as the second b is a
// duplicate, and the result is {1, 0}. The first copy in input order wins, so callers put the copy
// they prefer in front.
std::vector<std::size_t> uniqueOrder(const std::vector<UpcomingEvent> &events, std::vector<QString> &keys)
{
    // Building the keys is most of the work: it is spread over the pool as the decoding is.
    keys.assign(events.size(), QString());
    // The vector has its full size before the chunks start and each index is written by one chunk,
    // so the writes need no lock. Resizing it inside the loop would break that.
    forEachChunk(events.size(), kParallelChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            keys[i] = events[i].id();
    });
    // Views of the keys, which outlive the set: no reference counting per entry.
    QSet<QStringView> seen;
    seen.reserve(qsizetype(events.size()));
    // The start is read once per event, not at every comparison of the sort.
    struct Entry {
        double start;
        std::size_t index;
    };
    std::vector<Entry> kept;
    kept.reserve(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Comparing the size before and after the insert shows whether the key was new with one
        // lookup instead of two.
        const qsizetype before = seen.size();
        seen.insert(QStringView(keys[i]));
        if (seen.size() != before)
            kept.push_back({events[i].startsAt.timeIntervalSinceReferenceDate(), i});
    }
    // Kept keys are all different, so events with equal starts still have a fixed order and the
    // sort need not be stable.
    const auto before = [&](const Entry &a, const Entry &b) {
        if (a.start != b.start)
            return a.start < b.start;
        return keys[a.index] < keys[b.index];
    };
    // A service page comes ordered already: no sort is needed then.
    if (!std::is_sorted(kept.begin(), kept.end(), before))
        std::sort(kept.begin(), kept.end(), before);
    std::vector<std::size_t> out;
    out.reserve(kept.size());
    for (const Entry &e : kept)
        out.push_back(e.index);
    return out;
}

// Returns the events in uniqueOrder's order. When keysOut is given, its entry i is the key of
// returned event i; mergedEvents relies on that pairing.
std::vector<UpcomingEvent> orderedUnique(std::vector<UpcomingEvent> events, std::vector<QString> *keysOut = nullptr)
{
    std::vector<QString> keys;
    const std::vector<std::size_t> kept = uniqueOrder(events, keys);
    // Ordered and unique as it came: the list is taken over whole.
    bool same = kept.size() == events.size();
    for (std::size_t i = 0; same && i < kept.size(); ++i)
        same = kept[i] == i;
    if (same) {
        if (keysOut)
            *keysOut = std::move(keys);
        return events;
    }
    std::vector<UpcomingEvent> out;
    out.reserve(kept.size());
    if (keysOut) {
        keysOut->clear();
        keysOut->reserve(kept.size());
    }
    // An index occurs at most once in the kept list, so no event or key is moved from twice.
    for (const std::size_t i : kept) {
        out.push_back(std::move(events[i]));
        if (keysOut)
            keysOut->push_back(std::move(keys[i]));
    }
    return out;
}

// Hashing a JSON array rather than joined text keeps the border between the two parts: server "a"
// with owner "bc" and server "ab" with owner "c" give different keys. Records are found again only
// through this key, so a change to the prefix or the array leaves the stored ones unread.
QString digestKey(const char *prefix, const QString &server, const QString &owner)
{
    const nlohmann::ordered_json array = nlohmann::ordered_json::array({server.toStdString(), owner.toStdString()});
    const QByteArray digest = QCryptographicHash::hash(writeSortedJson(array), QCryptographicHash::Sha256);
    return QString::fromLatin1(prefix) + QString::fromLatin1(digest.toHex());
}

} // namespace

// Reads the body twice: the envelope gives the cursor, sources and connections, and the document
// gives the items and series. Members missing inside an event fall back to defaults, but a missing
// item array or a malformed series entry throws and the whole page is refused.
CalendarBrowsePage CalendarBrowsePage::decode(const QByteArray &body)
{
    const CalendarRangeReader::Envelope envelope = CalendarRangeReader::Envelope::decode(body);
    const JsonDocument document(body);
    const JsonNode root = document.root();
    CalendarBrowsePage page;
    const JsonNode items = root["items"];
    if (!items.isArray())
        items.fail(QStringLiteral("required array"));
    page.items = items.list<UpcomingEvent>([](const JsonNode &e) { return UpcomingEvent::decode(e); });
    const JsonNode series = root["series"];
    // A null series leaves the optional unset, and the store then takes it as an empty list.
    if (!series.isNull()) {
        if (!series.isArray())
            series.fail(QStringLiteral("expected an array"));
        std::vector<Series> list;
        series.forEach([&](const JsonNode &s) {
            const JsonNode id = s["id"], title = s["title"];
            const auto uuid = id.isString() ? Uuid::parse(id.string()) : std::nullopt;
            if (!uuid)
                id.fail(QStringLiteral("expected a UUID"));
            if (!title.isString())
                title.fail(QStringLiteral("expected text"));
            list.push_back({uuid->qUuid(), title.string()});
        });
        page.series = std::move(list);
    }
    page.nextCursor = envelope.nextCursor;
    page.sources = envelope.sources;
    page.connections = envelope.connections;
    return page;
}

UpcomingMeetingStore::UpcomingMeetingStore(ReadCache &cache, std::function<QString()> server, std::function<Date()> now,
                                           Events localEvents, Events localRecurringEvents, Fetch fetch, QObject *parent)
    : QObject(parent), m_cache(cache), m_server(std::move(server)), m_now(std::move(now)),
      m_localEvents(std::move(localEvents)), m_localRecurringEvents(std::move(localRecurringEvents)),
      m_fetch(std::move(fetch))
{
    // Without localEvents both desktop sources return empty lists, whatever was passed for the
    // recurring ones. With localEvents alone, it serves for both. After this block the three
    // callbacks can be called without a test.
    if (!m_localEvents) {
        m_localEvents = [] { return std::vector<UpcomingEvent>(); };
        m_localRecurringEvents = m_localEvents;
    } else if (!m_localRecurringEvents) {
        m_localRecurringEvents = m_localEvents;
    }
    if (!m_fetch)
        m_fetch = [](Date start, Date end, std::optional<QString> cursor) {
            return CalendarRangeReader::request(start, end, std::move(cursor));
        };
}

// Records a change in m_notify instead of emitting at once, so a method can set many fields and
// send a single changed() at its end. Setting an equal value causes no signal.
template <typename T> void UpcomingMeetingStore::assign(T &field, T value)
{
    if (field == value)
        return;
    field = std::move(value);
    m_notify = true;
}

// The server is asked for anew at each call. If the address changes after setOwner, this turns
// false and the events are hidden until setOwner binds the owner to the new server.
bool UpcomingMeetingStore::scoped() const
{
    return m_owner && m_ownerServer && *m_ownerServer == m_server();
}

// Drops all state of the previous owner and then fills in what the cache holds for the new one.
// Calling it again with the same owner and server does nothing, so loaded pages survive.
void UpcomingMeetingStore::setOwner(std::optional<QString> owner)
{
    const QString server = m_server();
    if (owner == m_owner && m_ownerServer == server)
        return;
    // The new epoch comes before any clearing, so a read still waiting for the old owner finds a
    // different value when it resumes and leaves the new state alone.
    m_epoch = QUuid::createUuid();
    m_selectionRevision = QUuid::createUuid();
    m_notify = true;
    assign(m_owner, std::move(owner));
    assign(m_ownerServer, std::optional<QString>(server));
    assign(m_retainedSelection, std::optional<UpcomingEvent>());
    assign(m_selectionIsStale, false);
    // Must follow the assignment of m_owner, which the restore dereferences and uses for the cache
    // key, and the clearing of the old selection, which would otherwise erase the restored one.
    if (m_owner)
        restoreSelection();
    assign(m_series, {});
    assign(m_remoteEvents, {});
    m_remoteKeys.clear();
    m_sources.clear();
    m_connections.clear();
    assign(m_rawPages, {});
    m_range.reset();
    assign(m_nextCursor, std::optional<QString>());
    assign(m_isLoading, false);
    assign(m_hasLoaded, false);
    assign(m_isStale, false);
    assign(m_failed, false);
    assign(m_offline, false);
    if (m_owner)
        restoreSnapshot();
    // The signal is sent unconditionally here, so the pending flag is cleared first; otherwise the
    // next method would emit once more for the same change.
    m_notify = false;
    emit changed();
}

// Replaces the held list with the given pages. There must be at least one page, since the first
// and last are read directly. load adds a page before it can finish normally, and restoreSnapshot
// returns early on an empty list.
void UpcomingMeetingStore::applyPages(std::vector<QByteArray> bodies, std::vector<CalendarBrowsePage> pages,
                                      Range range)
{
    std::vector<UpcomingEvent> items;
    for (CalendarBrowsePage &page : pages)
        items.insert(items.end(), std::make_move_iterator(page.items.begin()), std::make_move_iterator(page.items.end()));
    m_range = range;
    assign(m_rawPages, std::move(bodies));
    std::vector<QString> keys;
    assign(m_remoteEvents, windowedEvents(std::move(items), m_now(), &keys));
    m_remoteKeys = std::move(keys);
    // Sources, connections and series come from the first page, while the cursor comes from the
    // last, because reading goes on from there.
    m_sources = pages.front().sources;
    m_connections = pages.front().connections;
    assign(m_series, pages.front().series.value_or(std::vector<CalendarBrowsePage::Series>{}));
    assign(m_nextCursor, pages.back().nextCursor);
    assign(m_hasLoaded, true);
    m_notify = true;   // sources, connections and range are not compared
}

// Sets the failure flags without emitting. With touchStale, data already loaded is marked stale;
// loadMore passes false, because a missing further page does not make the held ones outdated.
void UpcomingMeetingStore::fail(const std::exception_ptr &error, bool touchStale)
{
    assign(m_failed, true);
    assign(m_offline, FriendlyError::isConnectivityFailure(error));
    if (touchStale)
        assign(m_isStale, m_hasLoaded);
}

// Reads the window again from the present moment and replaces the held pages only after every page
// of this round has been read and decoded. A failure halfway leaves the old list in place. The
// loading flag admits one read at a time, shared with loadMore.
QCoro::Task<> UpcomingMeetingStore::load()
{
    if (!m_ownerServer || *m_ownerServer != m_server() || !m_owner || m_isLoading)
        co_return;
    // The store can be destroyed while the coroutine is suspended. This pointer and the other
    // locals live in the coroutine's frame, so they can still be examined before any member is
    // touched.
    QPointer<UpcomingMeetingStore> alive(this);
    const QUuid epoch = m_epoch;
    const QString server = m_server();
    const Date start = m_now();
    const Date end = start.addingSeconds(kWindow);
    // A refresh reads at most as many pages as were held, so a list extended by loadMore does not
    // shrink to its first page. With three pages held, up to three are read, and a cursor on the
    // third stays available for loadMore.
    const std::size_t limit = std::max<std::size_t>(1, m_rawPages.size());
    assign(m_isLoading, true);
    // Emitted before the first wait so that observers see the loading state while the request
    // runs.
    if (std::exchange(m_notify, false))
        emit changed();

    QSet<QString> seen;
    std::optional<QString> cursor;
    std::vector<QByteArray> bodies;
    std::vector<CalendarBrowsePage> pages;
    std::exception_ptr error;
    bool silent = false;
    try {
        for (;;) {
            QByteArray body = co_await m_fetch(start, end, cursor);
            if (!alive)
                co_return;
            // The answer belongs to an earlier owner, server or invalidation. It is dropped
            // without an error, and the silent flag keeps the possibly empty page list away from
            // applyPages.
            if (m_server() != server || m_epoch != epoch) {
                silent = true;
                break;
            }
            CalendarBrowsePage page = CalendarBrowsePage::decode(body);
            const std::optional<QString> next = page.nextCursor;
            bodies.push_back(std::move(body));
            pages.push_back(std::move(page));
            if (!next)
                break;
            // A cursor that comes back would make the pages go round in a circle. The test stands
            // before the page limit, so it covers the last page read as well.
            if (seen.contains(*next))
                throw URLError(URLError::badServerResponse);
            seen.insert(*next);
            if (pages.size() >= limit)
                break;
            cursor = next;
        }
    } catch (...) {
        error = std::current_exception();
    }
    // A fetch that throws skips the check inside the loop, so the store's existence is tested
    // again before its members are used.
    if (!alive)
        co_return;
    if (error) {
        // A cancelled read is no failure of the calendar and leaves the failure flags as they
        // were.
        if (m_server() == server && m_epoch == epoch && !FriendlyError::isCancellation(error))
            fail(error, true);
    } else if (!silent && m_server() == server && m_epoch == epoch) {
        applyPages(std::move(bodies), std::move(pages), {start, end});
        assign(m_isStale, false);
        assign(m_failed, false);
        assign(m_offline, false);
        // Has to follow applyPages, because the snapshot is written from the range and raw pages
        // set there.
        persistSnapshot();
    }
    // With another epoch, setOwner or invalidate has already reset the flag, and it may now belong
    // to a newer read, so it is left alone.
    if (m_epoch == epoch)
        assign(m_isLoading, false);
    if (std::exchange(m_notify, false))
        emit changed();
}

// Appends the page behind the held cursor. It refuses while the list is stale, so after a restored
// snapshot or an invalidation of loaded data, load has to succeed first.
QCoro::Task<> UpcomingMeetingStore::loadMore()
{
    if (!m_nextCursor || !m_range || m_isLoading || m_isStale || !m_ownerServer || *m_ownerServer != m_server() ||
        !m_owner)
        co_return;
    QPointer<UpcomingMeetingStore> alive(this);
    const QUuid epoch = m_epoch;
    const QString server = m_server();
    const QString cursor = *m_nextCursor;
    // The cursor was issued for this range, so the request repeats the stored start and end
    // instead of computing them from the present time.
    const Range range = *m_range;
    assign(m_isLoading, true);
    if (std::exchange(m_notify, false))
        emit changed();
    std::exception_ptr error;
    std::optional<CalendarBrowsePage> page;
    QByteArray body;
    try {
        body = co_await m_fetch(range.start, range.end, cursor);
        if (!alive)
            co_return;
        if (m_server() == server && m_epoch == epoch) {
            page = CalendarBrowsePage::decode(body);
            // A page that points at itself would be asked for again and again.
            if (page->nextCursor == cursor)
                throw URLError(URLError::badServerResponse);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive)
        co_return;
    if (error) {
        if (m_server() == server && m_epoch == epoch && !FriendlyError::isCancellation(error))
            fail(error, false);
    } else if (page && m_server() == server && m_epoch == epoch) {
        std::vector<QByteArray> bodies = m_rawPages;
        bodies.push_back(body);
        // Held events go in front of the new ones, so when a meeting appears on both pages the
        // copy already held is kept. Windowing the joined list also drops meetings that have ended
        // since the last read.
        std::vector<UpcomingEvent> items = m_remoteEvents;
        items.insert(items.end(), std::make_move_iterator(page->items.begin()), std::make_move_iterator(page->items.end()));
        assign(m_rawPages, std::move(bodies));
        std::vector<QString> keys;
        assign(m_remoteEvents, windowedEvents(std::move(items), m_now(), &keys));
        m_remoteKeys = std::move(keys);
        m_sources = page->sources;
        m_connections = page->connections;
        assign(m_series, page->series.value_or(std::vector<CalendarBrowsePage::Series>{}));
        assign(m_nextCursor, page->nextCursor);
        assign(m_failed, false);
        assign(m_offline, false);
        m_notify = true;
        persistSnapshot();
    }
    if (m_epoch == epoch)
        assign(m_isLoading, false);
    if (std::exchange(m_notify, false))
        emit changed();
}

// Keeps the data on show but marks it stale, and makes running reads discard their answers through
// the new epoch and revision. Clearing the loading flag lets a new load start without waiting for
// the old one.
void UpcomingMeetingStore::invalidate()
{
    m_epoch = QUuid::createUuid();
    m_selectionRevision = QUuid::createUuid();
    assign(m_selectionIsStale, m_retainedSelection.has_value());
    assign(m_isLoading, false);
    assign(m_isStale, m_hasLoaded);
    assign(m_nextCursor, std::optional<QString>());
    m_notify = false;
    emit changed();
}

void UpcomingMeetingStore::recordFailure(const std::exception_ptr &error)
{
    fail(error, true);
    if (std::exchange(m_notify, false))
        emit changed();
}

// The desktop source is asked at each call, but the merge runs again only when the remote or local
// list differs from the last one. The returned reference is to the cached list, whose contents
// change on a later rebuild, so callers should copy what they keep.
const std::vector<UpcomingEvent> &UpcomingMeetingStore::events()
{
    static const std::vector<UpcomingEvent> none;
    if (!scoped())
        return none;
    EventKey key{m_remoteEvents, m_localEvents()};
    if (!m_eventKey || !(*m_eventKey == key)) {
        // m_remoteKeys must match m_remoteEvents index by index, which is why both are replaced
        // together wherever pages are applied.
        m_eventValue = mergedEvents(key.remote, m_remoteKeys, key.local);
        m_eventKey = std::move(key);
    }
    return m_eventValue;
}

std::vector<UpcomingEvent> UpcomingMeetingStore::recurringEvents() const
{
    if (!scoped())
        return {};
    return m_localRecurringEvents();
}

// Compares the recurring events with those of the last call and rebuilds only on a difference.
// Outside the owner's server the input is empty, and so is the result.
const std::vector<UpcomingMeetingStore::LocalSeries> &UpcomingMeetingStore::localSeries()
{
    std::vector<UpcomingEvent> key = recurringEvents();
    if (!m_seriesKey || *m_seriesKey != key) {
        m_seriesValue = localSeries(key, m_now());
        m_seriesKey = std::move(key);
    }
    return m_seriesValue;
}

std::vector<UpcomingEvent> UpcomingMeetingStore::windowedEvents(std::vector<UpcomingEvent> events, Date now,
                                                                std::vector<QString> *keys)
{
    const Date horizon = now.addingSeconds(kWindow);
    // Keeps meetings that are still running or start before the horizon: with now at 100, one from
    // 80 to 120 stays and one ending exactly at 100 goes. The last test removes events whose start
    // kept the distantPast default.
    std::erase_if(events, [&](const UpcomingEvent &e) {
        return !(e.endsAt > now && e.startsAt < horizon && e.startsAt > Date::distantPast());
    });
    return orderedUnique(std::move(events), keys);
}

// For a service list that is not yet ordered or unique: it is put in order here and its keys are
// made, as the overload below requires.
std::vector<UpcomingEvent> UpcomingMeetingStore::mergedEvents(const std::vector<UpcomingEvent> &remote,
                                                              const std::vector<UpcomingEvent> &local)
{
    std::vector<QString> remoteKeys;
    const std::vector<UpcomingEvent> ordered = orderedUnique(remote, &remoteKeys);
    return mergedEvents(ordered, remoteKeys, local);
}

std::vector<UpcomingEvent> UpcomingMeetingStore::mergedEvents(const std::vector<UpcomingEvent> &remote,
                                                              const std::vector<QString> &remoteKeys,
                                                              const std::vector<UpcomingEvent> &local)
{
    // The service's list is already ordered and unique: the desktop's events are ordered on
    // their own, those whose key the service's list holds are dropped, and the two are merged.
    std::vector<QString> localKeys;
    const std::vector<std::size_t> desktop = uniqueOrder(local, localKeys);
    // Desktop keys all start "mac:", the service's never do (its events carry no desktop
    // identity): the set of held keys is made only when the two could meet.
    const auto desktopKey = [](const QString &key) { return key.startsWith(QLatin1String("mac:")); };
    QSet<QString> held;
    if (!std::all_of(localKeys.begin(), localKeys.end(), desktopKey) ||
        std::any_of(remoteKeys.begin(), remoteKeys.end(), desktopKey)) {
        held.reserve(qsizetype(remoteKeys.size()));
        for (const QString &key : remoteKeys)
            held.insert(key);
    }
    // The order is settled first; the copies, the other half of the cost, are made over the pool.
    std::vector<const UpcomingEvent *> picks;
    picks.reserve(remote.size() + desktop.size());
    std::size_t r = 0, d = 0;
    while (r < remote.size() || d < desktop.size()) {
        // The 0 is only a placeholder once the desktop events are used up; the conditions below
        // test d before l is used.
        const std::size_t l = d < desktop.size() ? desktop[d] : 0;
        if (d < desktop.size() && !held.isEmpty() && held.contains(localKeys[l])) {
            ++d;
            continue;
        }
        // On equal starts the smaller key goes first, the same rule as in uniqueOrder. Remote
        // starts 100 and 300 with desktop starts 200 and 300 give 100, 200, and then the two at
        // 300 by key. Equal keys cannot meet here, since held ones were skipped above.
        const bool takeRemote =
            d == desktop.size() ||
            (r < remote.size() && (remote[r].startsAt < local[l].startsAt ||
                                   (remote[r].startsAt == local[l].startsAt && remoteKeys[r] < localKeys[l])));
        if (takeRemote) {
            picks.push_back(&remote[r++]);
        } else {
            picks.push_back(&local[l]);
            ++d;
        }
    }
    // Slots are created beforehand so that chunks can fill them independently. The picks point
    // into both input lists, which must stay unchanged until the copies are made.
    std::vector<UpcomingEvent> out(picks.size());
    forEachChunk(picks.size(), kParallelChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            out[i] = *picks[i];
    });
    return out;
}

// Gives one entry per series key, titled after its most relevant event: the running or next one,
// otherwise the latest past one. With now at 100, events starting at 40 (ended), 200 and 120 are
// ordered 120, 200, 40, so the title comes from the one at 120. Events without a series key are
// left out.
std::vector<UpcomingMeetingStore::LocalSeries> UpcomingMeetingStore::localSeries(const std::vector<UpcomingEvent> &events,
                                                                                 Date now)
{
    std::vector<const UpcomingEvent *> ordered;
    ordered.reserve(events.size());
    for (const UpcomingEvent &e : events)
        ordered.push_back(&e);
    std::stable_sort(ordered.begin(), ordered.end(), [&](const UpcomingEvent *a, const UpcomingEvent *b) {
        const bool aOn = a->endsAt > now, bOn = b->endsAt > now;
        if (aOn != bOn)
            return aOn;
        return aOn ? a->startsAt < b->startsAt : a->startsAt > b->startsAt;
    });
    std::vector<LocalSeries> out;
    QSet<QString> seen;
    for (const UpcomingEvent *e : ordered) {
        if (!e->localSeriesKey || seen.contains(*e->localSeriesKey))
            continue;
        seen.insert(*e->localSeriesKey);
        out.push_back({*e->localSeriesKey, e->title});
    }
    const NaturalOrder order;
    // Series with the same title are ordered by id, so their places do not depend on the order of
    // the incoming events.
    std::stable_sort(out.begin(), out.end(), [&](const LocalSeries &a, const LocalSeries &b) {
        if (a.title == b.title)
            return a.id < b.id;
        return order(a.title, b.title);
    });
    return out;
}

QString UpcomingMeetingStore::selectionCacheKey(const QString &server, const QString &owner)
{
    return digestKey("selection-v1-", server, owner);
}

QString UpcomingMeetingStore::browserCacheKey(const QString &server, const QString &owner)
{
    return digestKey("browser-v2-", server, owner);
}

// Writes the selection with its owner and server, which restoreSelection compares before using it.
// Nothing is written without a selection, so an earlier record stays in place.
void UpcomingMeetingStore::persistSelection()
{
    if (!m_retainedSelection || !m_owner)
        return;
    const QString server = m_server();
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["owner"] = m_owner->toStdString();
    record["server"] = server.toStdString();
    // With exceptions turned off, text that does not parse becomes a discarded value, and the
    // record is then not written.
    record["event"] = nlohmann::ordered_json::parse(m_retainedSelection->encode().toStdString(), nullptr, false);
    if (record["event"].is_discarded())
        return;
    m_cache.write(QByteArray::fromStdString(record.dump()), kKind, selectionCacheKey(server, *m_owner));
}

// Stores the pages as they were received, in Base64 so that their bytes fit into a JSON string.
// Restoring decodes them by the same path as a fresh answer.
void UpcomingMeetingStore::persistSnapshot()
{
    if (!m_owner || !m_range)
        return;
    const QString server = m_server();
    nlohmann::ordered_json pages = nlohmann::ordered_json::array();
    for (const QByteArray &page : m_rawPages)
        pages.push_back(page.toBase64().toStdString());
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["server"] = server.toStdString();
    record["owner"] = m_owner->toStdString();
    record["start"] = m_range->start.timeIntervalSinceReferenceDate();
    record["end"] = m_range->end.timeIntervalSinceReferenceDate();
    record["pages"] = std::move(pages);
    m_cache.write(QByteArray::fromStdString(record.dump()), kKind, browserCacheKey(server, *m_owner));
}

// Needs m_owner to be set. The record is accepted only if it names this owner and server and its
// event still resolves to an occurrence; otherwise the selection stays empty.
void UpcomingMeetingStore::restoreSelection()
{
    const QString server = m_server();
    const auto bytes = m_cache.data(kKind, selectionCacheKey(server, *m_owner));
    if (!bytes)
        return;
    try {
        const JsonDocument document(*bytes);
        const JsonNode root = document.root();
        const JsonNode owner = root["owner"], stored = root["server"], event = root["event"];
        if (!owner.isString() || !stored.isString() || !event.isObject())
            return;
        if (owner.string() != *m_owner || stored.string() != server)
            return;
        UpcomingEvent selected = UpcomingEvent::decode(event);
        if (!resolvedOccurrence(selected))
            return;
        assign(m_retainedSelection, std::optional<UpcomingEvent>(std::move(selected)));
        // The stored copy may be out of date, so it counts as stale until refreshSelection finds
        // the meeting or the user selects again.
        assign(m_selectionIsStale, true);
    } catch (const std::exception &) {
        // An unreadable snapshot is as good as none.
    }
}

// Needs m_owner to be set. All pages are decoded before any field changes, so an exception leaves
// the cleared state from setOwner. The number of restored pages also becomes the page limit of the
// next load.
void UpcomingMeetingStore::restoreSnapshot()
{
    const QString server = m_server();
    const auto bytes = m_cache.data(kKind, browserCacheKey(server, *m_owner));
    if (!bytes)
        return;
    try {
        const JsonDocument document(*bytes);
        const JsonNode root = document.root();
        const JsonNode owner = root["owner"], stored = root["server"];
        if (!owner.isString() || owner.string() != *m_owner || !stored.isString() || stored.string() != server)
            return;
        const JsonNode start = root["start"], end = root["end"];
        if (!start.isPresent() || !end.isPresent())
            return;
        std::vector<QByteArray> bodies;
        root["pages"].forEach([&](const JsonNode &page) {
            if (!page.isString())
                page.fail(QStringLiteral("expected text"));
            bodies.push_back(QByteArray::fromBase64(page.string().toLatin1()));
        });
        if (bodies.empty())
            return;
        std::vector<CalendarBrowsePage> pages;
        for (const QByteArray &body : bodies)
            pages.push_back(CalendarBrowsePage::decode(body));
        // The stored range is kept for the record, but the events are windowed by the present
        // time, so meetings that ended since the snapshot do not reappear.
        applyPages(std::move(bodies), std::move(pages), {Date(start.number()), Date(end.number())});
        assign(m_isStale, true);
    } catch (const std::exception &) {
        // A page that does not read restores nothing, not even the pages before it.
    }
}

// The first matching state wins, so the order of the tests is the order of importance. With loaded
// or restored data, a running load does not show as checking.
UpcomingCalendarState UpcomingMeetingStore::status()
{
    using S = UpcomingCalendarState;
    if (m_isLoading && !m_hasLoaded)
        return S::checking;
    // Comes before the stale test because a failed load sets both flags, and the failure is the
    // more specific answer.
    if (m_failed)
        return !m_offline ? S::failed : (m_hasLoaded ? S::offlineWithData : S::offline);
    if (m_isStale)
        return S::stale;
    const auto anyConnection = [&](auto test) { return std::any_of(m_connections.begin(), m_connections.end(), test); };
    const auto anyEnabled = [&](auto test) {
        return std::any_of(m_sources.begin(), m_sources.end(), [&](const auto &s) { return s.enabled && test(s); });
    };
    // Must precede the next test: "needs_reconsent" is also different from "active" and would
    // otherwise be reported as disconnected.
    if (anyConnection([](const auto &c) { return c.status == QLatin1String("needs_reconsent"); }))
        return S::reconnect;
    if (anyConnection([](const auto &c) { return c.status != QLatin1String("active"); }))
        return S::disconnected;
    if (anyEnabled([](const auto &s) {
            return s.availability != QLatin1String("available") || s.syncState == QLatin1String("error") ||
                   s.syncState == QLatin1String("needs_reconsent");
        }))
        return S::partial;
    if (anyConnection([](const auto &c) { return c.discoveryState == QLatin1String("error"); }))
        return S::partial;
    if (anyEnabled([](const auto &s) { return s.syncState == QLatin1String("pending") || !s.lastSyncedAt; }))
        return S::syncing;
    if (anyConnection([](const auto &c) { return c.discoveryState == QLatin1String("pending"); }))
        return S::syncing;
    const Date now = m_now();
    // An available, enabled source makes the calendar stale when its last sync is more than an
    // hour old: 3600 seconds is still current, 3601 is not. A sync time that does not parse is
    // passed over.
    if (anyEnabled([&](const auto &s) {
            if (s.availability != QLatin1String("available"))
                return false;
            const auto synced = APIDate::parse(s.lastSyncedAt);
            return synced && now.timeIntervalSinceReferenceDate() - synced->timeIntervalSinceReferenceDate() > 3600;
        }))
        return S::stale;
    // Before the first load the source and connection lists are empty, so none of the tests above
    // match and the state is checking rather than disconnected.
    if (!m_hasLoaded)
        return S::checking;
    if (m_sources.empty() && m_connections.empty())
        return S::disconnected;
    if (!m_sources.empty() && std::none_of(m_sources.begin(), m_sources.end(), [](const auto &s) { return s.enabled; }))
        return S::unselected;
    // The merged list is used, so desktop events alone are enough for ready.
    return events().empty() ? S::noEvents : S::ready;
}

// Returns false and changes nothing when no owner is bound to the current server or the event has
// no resolved occurrence.
bool UpcomingMeetingStore::retainSelection(const UpcomingEvent &event)
{
    if (!scoped() || !resolvedOccurrence(event))
        return false;
    // The new revision makes a refresh still running for the previous selection drop its result
    // instead of overwriting this one.
    m_selectionRevision = QUuid::createUuid();
    assign(m_retainedSelection, std::optional<UpcomingEvent>(event));
    assign(m_selectionIsStale, false);
    persistSelection();
    if (std::exchange(m_notify, false))
        emit changed();
    return true;
}

std::optional<UpcomingEvent> UpcomingMeetingStore::event(const std::optional<QString> &id)
{
    if (!m_ownerServer || *m_ownerServer != m_server() || !id)
        return std::nullopt;
    // The retained selection is looked at first, so it is found even after it has left the window,
    // and its copy wins over one in the lists.
    if (m_retainedSelection && m_retainedSelection->id() == *id)
        return m_retainedSelection;
    for (const UpcomingEvent &e : events())
        if (e.id() == *id)
            return e;
    for (const UpcomingEvent &e : recurringEvents())
        if (e.id() == *id)
            return e;
    return std::nullopt;
}

// Reads the days around the selected meeting and replaces the retained copy with the occurrence
// found there. It runs apart from load and leaves the held pages, loading flag and failure flags
// untouched.
QCoro::Task<> UpcomingMeetingStore::refreshSelection(QString id)
{
    if (!scoped() || !m_retainedSelection || m_retainedSelection->id() != id)
        co_return;
    QPointer<UpcomingMeetingStore> alive(this);
    const QUuid epoch = m_epoch, revision = m_selectionRevision;
    const QString server = m_server();
    // The range runs from one day before the known start to three days after it, so a meeting
    // moved by a day or two can still be found. A start at 1,000,000 gives 913,600 to 1,259,200.
    const Date start = m_retainedSelection->startsAt.addingSeconds(-86400);
    const Date end = m_retainedSelection->startsAt.addingSeconds(259200);
    const std::optional<QUuid> occurrence = resolvedOccurrence(*m_retainedSelection);
    // The pointer is tested first, and the short circuit keeps the member reads from touching a
    // destroyed store.
    const auto current = [&] {
        return alive && m_server() == server && m_epoch == epoch && m_selectionRevision == revision;
    };
    std::vector<UpcomingEvent> found;
    try {
        // The callback decodes a page only for the exception a malformed one raises; the decoded
        // result is thrown away.
        const std::vector<QByteArray> bodies = co_await CalendarRangeReader::readPages(
            start, end, m_fetch, [](const QByteArray &page) { (void)CalendarBrowsePage::decode(page); });
        if (!current())
            co_return;
        if (m_selectionPages) {
            found = m_selectionPages(bodies);
        } else {
            // The inner loop's range is a member of a temporary page, which stays alive for the
            // whole loop, so its events can be moved out.
            for (const QByteArray &body : bodies)
                for (UpcomingEvent &e : CalendarBrowsePage::decode(body).items)
                    found.push_back(std::move(e));
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (current() && !FriendlyError::isCancellation(error)) {
            assign(m_selectionIsStale, true);
            if (std::exchange(m_notify, false))
                emit changed();
        }
        co_return;
    }
    // Matches by occurrence, not by identity key. Two empty optionals compare equal, so the
    // occurrence is tested first to keep events without one from matching.
    const auto match = std::find_if(found.begin(), found.end(),
                                    [&](const UpcomingEvent &e) { return occurrence && resolvedOccurrence(e) == occurrence; });
    if (match != found.end()) {
        assign(m_retainedSelection, std::optional<UpcomingEvent>(*match));
        assign(m_selectionIsStale, false);
        persistSelection();
    } else {
        // A meeting that was not found stays selected with its last known details and is only
        // marked stale.
        assign(m_selectionIsStale, true);
    }
    if (std::exchange(m_notify, false))
        emit changed();
}

} // namespace ostrel

#include "moc_UpcomingMeetingStore.cpp"
