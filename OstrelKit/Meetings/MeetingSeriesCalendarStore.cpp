/*
 * Loads one section of a recurring series, from the service or from desktop events, and offers it
 * for display. setScope must come first: it notes account, server and series, clears the state and
 * fills it from memory, a desktop snapshot or the read cache. load then reads the calendar in
 * chunks outward from now until it has enough events. A load can suspend, so it remembers m_epoch
 * and its own number, and publishes only while the scope is still the one it started with. It
 * stores events without a count limit; visibleEvents applies time, window and count when asked.
 */
#include "OstrelKit/Meetings/MeetingSeriesCalendarStore.h"

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QPointer>

#include <algorithm>
#include <limits>

namespace ostrel {

namespace {

// The count given to timelineEvents where events are to be stored uncut; visibleEvents applies
// m_countLimit later.
constexpr std::size_t kEveryEvent = std::numeric_limits<std::size_t>::max();

Date readDate(const JsonNode &node)
{
    const std::optional<double> seconds = node.optionalNumber();
    if (!seconds)
        node.fail(QStringLiteral("expected a number"));
    return Date(*seconds);
}

// The service's page, fetched only while the load that asks still owns the store; a page that
// comes back after the scope changed is dropped.
QCoro::Task<QByteArray> guardedPage(QPointer<MeetingSeriesCalendarStore> store, QUuid epoch, CancellationToken cancel,
                                    CalendarRangeReader::PageFetch fetch, Date start, Date end, std::optional<QString> cursor)
{
    // Asked before and after the wait, because the scope, the server or the token can change while
    // the page is on its way. The pointer is tested first: it turns null when the store is
    // deleted.
    const auto owns = [&] { return store && store->epoch() == epoch && store->isCurrent() && !cancel.isCancelled(); };
    if (!owns() || !fetch)
        throw CancelledError();
    QCoro::Task<QByteArray> fetching = fetch(start, end, std::move(cursor));
    QByteArray page = co_await fetching;
    if (!owns())
        throw CancelledError();
    co_return page;
}

} // namespace

// Pages go in as Base64 because they are raw bytes, while a JSON string must be valid UTF-8.
// Optional fields are left out when unset, and decode takes their absence as unset.
QByteArray MeetingSeriesCalendarStore::Snapshot::encode() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QByteArray &page : pages)
        list.push_back(page.toBase64().toStdString());
    json["pages"] = std::move(list);
    json["incomplete"] = incomplete;
    json["loadedAt"] = loadedAt.timeIntervalSinceReferenceDate();
    if (countLimit)
        json["countLimit"] = *countLimit;
    if (readCursor)
        json["readCursor"] = readCursor->timeIntervalSinceReferenceDate();
    // Written as start and duration, from which decode rebuilds the end: start 1000 with duration
    // 600 comes back as 1000 to 1600.
    if (window)
        json["window"] = {{"start", window->start.timeIntervalSinceReferenceDate()}, {"duration", window->duration()}};
    const std::string text = json.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

MeetingSeriesCalendarStore::Snapshot MeetingSeriesCalendarStore::Snapshot::decode(const QByteArray &json)
{
    const JsonDocument document(json);
    const JsonNode root = document.root();
    if (!root.isObject())
        root.fail(QStringLiteral("expected an object"));
    Snapshot snapshot;
    const JsonNode pages = root["pages"];
    if (!pages.isArray())
        pages.fail(QStringLiteral("required array"));
    pages.forEach([&](const JsonNode &page) {
        // A page that is not text gets a ready-made failed result, so the one check below rejects
        // it along with broken Base64.
        const auto bytes = page.isString()
                               ? QByteArray::fromBase64Encoding(page.string().toLatin1(), QByteArray::AbortOnBase64DecodingErrors)
                               : QByteArray::FromBase64Result{{}, QByteArray::Base64DecodingStatus::IllegalInputLength};
        if (!bytes)
            page.fail(QStringLiteral("expected Base64 text"));
        snapshot.pages.push_back(*bytes);
    });
    const std::optional<bool> incomplete = root["incomplete"].optionalBoolean();
    if (!incomplete)
        root["incomplete"].fail(QStringLiteral("required Boolean"));
    snapshot.incomplete = *incomplete;
    snapshot.loadedAt = readDate(root["loadedAt"]);
    if (!root["countLimit"].isNull()) {
        const std::optional<std::int64_t> limit = root["countLimit"].optionalInteger();
        if (!limit)
            root["countLimit"].fail(QStringLiteral("expected an integer"));
        snapshot.countLimit = *limit;
    }
    if (!root["readCursor"].isNull())
        snapshot.readCursor = readDate(root["readCursor"]);
    if (const JsonNode window = root["window"]; !window.isNull()) {
        if (!window.isObject())
            window.fail(QStringLiteral("expected an object"));
        const Date start = readDate(window["start"]);
        const std::optional<double> duration = window["duration"].optionalNumber();
        if (!duration)
            window["duration"].fail(QStringLiteral("expected a number"));
        snapshot.window = DateInterval{start, start.addingSeconds(*duration)};
    }
    return snapshot;
}

// The clock, the fetch and the server lookup are held as callables. The server is asked for anew
// at each use, which is how isCurrent notices that it has changed.
MeetingSeriesCalendarStore::MeetingSeriesCalendarStore(MeetingTimelineSection section, std::size_t countLimit, QObject *parent)
    : QObject(parent), m_section(section), m_countLimit(countLimit), m_cache(&ReadCache::shared()), m_fetch(&defaultFetch),
      m_now([] { return Date::now(); }), m_server([] { return AppIdentity::serverURLString(); })
{
}

// A coroutine of its own, so that the client lives in its frame until the awaited request has
// finished.
QCoro::Task<QByteArray> MeetingSeriesCalendarStore::defaultFetch(Date start, Date end, std::optional<QString> cursor)
{
    const ServerClient client;
    QCoro::Task<QByteArray> reading = CalendarRangeReader::request(start, end, std::move(cursor), client);
    co_return co_await reading;
}

// The decoding itself is the check, and its result is dropped; load hands this function to
// readPages.
void MeetingSeriesCalendarStore::validatePage(const QByteArray &page)
{
    (void)CalendarBrowsePage::decode(page);
}

std::size_t MeetingSeriesCalendarStore::sectionDefault() const
{
    return m_section == MeetingTimelineSection::past ? 20 : 5;
}

// The server must still be the one noted by setScope. A desktop series also needs its local source
// to be available and to report the same scope as it did then.
bool MeetingSeriesCalendarStore::isCurrent() const
{
    if (!m_owner || !m_ownerServer || *m_ownerServer != m_server())
        return false;
    if (!m_localSeries)
        return true;
    return m_local && m_local->available && m_local->available() && m_localScope == (m_local->scope ? m_local->scope() : std::nullopt);
}

bool MeetingSeriesCalendarStore::hasSeries() const
{
    return isCurrent() && (m_series || m_localSeries);
}

// Compares the asked scope with the held one, so a caller that has moved on to another series does
// not take the old one's data for its own.
bool MeetingSeriesCalendarStore::isLoaded(const std::optional<QString> &owner, const std::optional<QUuid> &series,
                                          const std::optional<QString> &localSeries) const
{
    return isCurrent() && owner == m_owner && series == m_series && localSeries == m_localSeries && m_hasLoaded;
}

std::vector<UpcomingEvent> MeetingSeriesCalendarStore::events(const std::optional<QString> &owner, const std::optional<QUuid> &series,
                                                              const std::optional<QString> &localSeries) const
{
    if (!owner || owner != m_owner || series != m_series || localSeries != m_localSeries)
        return {};
    return visibleEvents();
}

// An event must overlap the window; touching an edge is not enough, and all-day events never pass.
// An end equal to now is past: at 10:00, an event from 09:00 to 10:00 belongs to the past section
// and one that lasts until 10:01 does not.
bool MeetingSeriesCalendarStore::passes(const UpcomingEvent &event, Date now, const DateInterval &window) const
{
    if (event.isAllDay || !(event.endsAt > window.start) || !(event.startsAt < window.end))
        return false;
    return m_section == MeetingTimelineSection::past ? event.endsAt <= now : event.endsAt > now;
}

// Reads the clock at each call, so an upcoming event drops out once it has ended, without a new
// load. The count is filled in stored order, so that order decides which events are shown.
std::vector<UpcomingEvent> MeetingSeriesCalendarStore::visibleEvents() const
{
    if (!isCurrent())
        return {};
    const Date now = m_now();
    const DateInterval window = effectiveWindow();
    std::vector<UpcomingEvent> shown;
    for (const UpcomingEvent &event : m_storedEvents) {
        if (shown.size() >= m_countLimit)
            break;
        if (passes(event, now, window))
            shown.push_back(event);
    }
    return shown;
}

// The near edge is now; the far edge is the further one of the loaded window and the section's
// default, so a window that has grown does not shrink again. If the default began 30 days back and
// the loaded window 50, the past window would begin 50 days back.
DateInterval MeetingSeriesCalendarStore::effectiveWindow() const
{
    const DateInterval fallback = timelineDefaultWindow(m_now(), m_section, m_calendar);
    if (!m_loadedWindow)
        return fallback;
    if (m_section == MeetingTimelineSection::past)
        return DateInterval{std::min(m_loadedWindow->start, fallback.start), m_now()};
    return DateInterval{m_now(), std::max(m_loadedWindow->end, fallback.end)};
}

// Serves both m_memory and the read cache. Section, server, owner and series are all in it so that
// their entries stay apart. A desktop series takes precedence over a service series, and the local
// scope, if any, goes at the end.
QString MeetingSeriesCalendarStore::cacheKey() const
{
    QString key = QStringLiteral("series-section-v6-") + meetingTimelineSectionText(m_section) + QLatin1Char('-') +
                  WorkSessionScope::key(m_ownerServer ? *m_ownerServer : m_server(), m_owner.value_or(QString())) +
                  QLatin1Char('-');
    if (m_localSeries)
        key += *m_localSeries;
    else if (m_series)
        key += m_series->toString(QUuid::WithoutBraces).toUpper();
    return key + m_localScope.value_or(QString());
}

// Keeps timed events that are resolved to this series and whose source the same page reports as
// readable.
std::vector<UpcomingEvent> MeetingSeriesCalendarStore::decodePages(const std::vector<QByteArray> &pages) const
{
    QHash<QString, std::size_t> slot;
    std::vector<UpcomingEvent> kept;
    for (const QByteArray &bytes : pages) {
        const CalendarBrowsePage page = CalendarBrowsePage::decode(bytes);
        const CalendarRangeReader::Envelope envelope{page.sources, page.connections, page.nextCursor};
        const QSet<std::int64_t> readable = CalendarRangeReader::readableSourceIDs(envelope);
        for (const UpcomingEvent &event : page.items) {
            if (event.identityResolution != QLatin1String("resolved") || event.seriesID != m_series || !event.sourceID ||
                !readable.contains(*event.sourceID) || event.isAllDay)
                continue;
            const QString id = event.id();
            // The same event can come with more than one page. A later copy replaces the earlier
            // one in its slot, so the event is listed once, with the later page's data.
            const auto found = slot.constFind(id);
            if (found != slot.cend()) {
                kept[*found] = event;
            } else {
                slot.insert(id, kept.size());
                kept.push_back(event);
            }
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const UpcomingEvent &a, const UpcomingEvent &b) { return a.startsAt < b.startsAt; });
    return kept;
}

void MeetingSeriesCalendarStore::updateEvents(std::vector<UpcomingEvent> events)
{
    assign(m_storedEvents, std::move(events));
}

// A cancelled load can be overtaken by a new one. When the old one ends afterwards, its number no
// longer matches, and the loading flag of the new one stays up.
void MeetingSeriesCalendarStore::endLoading(std::uint64_t load)
{
    if (load == m_loadID)
        assign(m_loading, false);
}

void MeetingSeriesCalendarStore::setScope(const std::optional<QString> &owner, const std::optional<QUuid> &series,
                                          const std::optional<QString> &localSeries)
{
    const std::optional<QString> localScope =
        localSeries && m_local && m_local->scope ? m_local->scope() : std::optional<QString>();
    const QString server = m_server();
    const bool sameServer = m_ownerServer && *m_ownerServer == server;
    // With the scope unchanged the epoch is kept, so a running load goes on and the loaded events
    // stay.
    if (owner == m_owner && series == m_series && localSeries == m_localSeries && sameServer && localScope == m_localScope)
        return;
    // Remembered desktop events are dropped with the account or the server. A change of series
    // alone keeps them, so going back to an earlier series finds its entry again.
    if (!(owner == m_owner && sameServer)) {
        m_memory.clear();
        emit changed();
    }
    assign(m_owner, owner);
    assign(m_series, series);
    assign(m_localSeries, localSeries);
    assign(m_ownerServer, std::optional<QString>(server));
    assign(m_localScope, localScope);
    // Takes ownership from loads that are still waiting: they compare epochs on resuming and
    // publish nothing.
    m_epoch = QUuid::createUuid();
    emit changed();
    updateEvents({});
    assign(m_countLimit, sectionDefault());
    assign(m_readCursor, std::optional<Date>());
    assign(m_loadedWindow, std::optional<DateInterval>());
    assign(m_loadedAt, std::optional<Date>());
    assign(m_loadedPages, std::vector<QByteArray>());
    assign(m_loading, false);
    assign(m_failed, false);
    assign(m_hasLoaded, false);
    assign(m_incomplete, false);
    if (!owner)
        return;
    if (localSeries && isCurrent()) {
        const auto remembered = m_memory.constFind(cacheKey());
        if (remembered != m_memory.cend()) {
            updateEvents(remembered->events);
            assign(m_loadedAt, std::optional<Date>(remembered->loadedAt));
            assign(m_countLimit, remembered->countLimit);
            assign(m_readCursor, remembered->readCursor);
            assign(m_loadedWindow, std::optional<DateInterval>(remembered->window));
            assign(m_hasLoaded, true);
            return;
        }
        // m_loadedAt stays unset on this path, so the first load is not skipped as fresh and reads
        // the local source itself.
        if (m_local->snapshot) {
            std::vector<UpcomingEvent> mine;
            for (const UpcomingEvent &event : m_local->snapshot())
                if (event.localSeriesKey == localSeries)
                    mine.push_back(event);
            updateEvents(timelineEvents(mine, m_now(), std::nullopt, std::nullopt, m_section, m_calendar));
            assign(m_hasLoaded, true);
        }
        return;
    }
    if (!series || !m_cache)
        return;
    const std::optional<QByteArray> stored = m_cache->data(ReadCache::Kind::calendarBrowser, cacheKey());
    if (!stored)
        return;
    Snapshot snapshot;
    std::vector<UpcomingEvent> decoded;
    // Both decodes go into locals, so a failure in either leaves the cleared state from above
    // untouched.
    try {
        snapshot = Snapshot::decode(*stored);
        decoded = decodePages(snapshot.pages);
    } catch (const std::exception &) {
        // A snapshot that no longer reads is only a missed head start.
        return;
    }
    // Set before the events because effectiveWindow reads it; otherwise events from a window that
    // had grown would be cut to the default.
    assign(m_loadedWindow, snapshot.window);
    updateEvents(timelineEvents(decoded, m_now(), kEveryEvent, effectiveWindow(), m_section, m_calendar));
    assign(m_loadedAt, std::optional<Date>(snapshot.loadedAt));
    assign(m_hasLoaded, true);
    assign(m_incomplete, snapshot.incomplete);
    // A negative limit comes only from a damaged file: the section's own then.
    assign(m_countLimit, snapshot.countLimit && *snapshot.countLimit >= 0 ? std::size_t(*snapshot.countLimit) : sectionDefault());
    assign(m_readCursor, snapshot.readCursor);
    // The raw pages are kept so that a request for more can go on from m_readCursor and decode old
    // and new pages together.
    assign(m_loadedPages, snapshot.pages);
}

CalendarRangeReader::PageFetch MeetingSeriesCalendarStore::guardedFetch(const QUuid &epoch, CancellationToken cancel)
{
    // This lambda is no coroutine: it passes its captures as arguments, which guardedPage keeps in
    // its own frame, so a page on its way does not depend on the callable staying alive.
    return [store = QPointer<MeetingSeriesCalendarStore>(this), epoch, cancel, fetch = m_fetch](Date start, Date end,
                                                                                                 std::optional<QString> cursor) {
        return guardedPage(store, epoch, cancel, fetch, start, end, std::move(cursor));
    };
}

QCoro::Task<void> MeetingSeriesCalendarStore::load(bool more, CancellationToken cancel)
{
    // A load in progress blocks another unless its token is cancelled. Then the new load takes
    // over, and the raised m_loadID tells the two apart.
    if (!isCurrent() || (!m_series && !m_localSeries) || (m_loading && !m_runningCancel.isCancelled()) || cancel.isCancelled())
        co_return;
    // A recent successful load is enough for a plain refresh. After a failure, or for a request
    // for more, age does not matter.
    if (!more && !m_failed && m_hasLoaded && m_loadedAt && m_now().secondsSince(*m_loadedAt) < kFresh)
        co_return;
    const bool past = m_section == MeetingTimelineSection::past;
    const QUuid epoch = m_epoch;
    DateInterval window = effectiveWindow();
    // Stays local until the load publishes, so a failed or abandoned request does not raise
    // m_countLimit.
    const std::size_t limit = m_countLimit + (more ? kGrowth : 0);
    // The most chunks a request for more reads in one go. A plain load is bounded by the window's
    // edge instead.
    const std::size_t cap = past ? 6 : 3;
    assign(m_loading, true);
    assign(m_failed, false);
    const std::uint64_t loadID = ++m_loadID;
    m_runningCancel = cancel;

    std::vector<QByteArray> pages;
    std::vector<UpcomingEvent> events;
    bool incomplete = false;
    Date cursor = m_now();
    // A request for more goes on from where the last load stopped, with its pages. A plain load
    // starts again from now, and its pages replace the old ones.
    if (more && m_readCursor) {
        pages = m_loadedPages;
        events = m_storedEvents;
        incomplete = m_incomplete;
        cursor = *m_readCursor;
    }
    std::size_t chunks = 0;
    const bool local = m_localSeries && m_local;
    const std::optional<QString> localSeries = m_localSeries;
    QPointer<MeetingSeriesCalendarStore> self(this);
    // The pointer comes first, since the other tests read members that are gone once the store is
    // deleted.
    const auto owns = [&] { return self && m_epoch == epoch && isCurrent() && !cancel.isCancelled(); };
    // Captures by reference, so the answer follows the events and the window as the loop changes
    // them.
    const auto enough = [&] { return timelineEvents(events, m_now(), limit, window, m_section, m_calendar).size() >= limit; };
    std::exception_ptr failure;
    bool publish = true;
    try {
        if (!enough()) {
            for (;;) {
                // The cursor moves away from now, backward in the past section and forward
                // otherwise. At the window's edge a plain load ends, while a request for more
                // pushes the edge out by one chunk.
                const bool atEdge = past ? cursor <= window.start : cursor >= window.end;
                if (atEdge) {
                    if (!more)
                        break;
                    if (past)
                        window.start = window.start.addingSeconds(-kChunk);
                    else
                        window.end = window.end.addingSeconds(kChunk);
                }
                if (!owns()) {
                    publish = false;
                    break;
                }
                // The last chunk is cut at the edge. If a chunk were 30 days, a past cursor on day
                // 40 with the window starting on day 20 would give day 20, not day 10.
                const Date far = past ? std::max(cursor.addingSeconds(-kChunk), window.start)
                                      : std::min(cursor.addingSeconds(kChunk), window.end);
                const DateInterval range{std::min(far, cursor), std::max(far, cursor)};
                if (local) {
                    // A run of desktop chunks leaves the window responsive between them.
                    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                    if (!self)
                        co_return;
                    if (!owns()) {
                        publish = false;
                        break;
                    }
                    for (UpcomingEvent &event : m_local->read(range.start, range.end))
                        if (event.localSeriesKey == localSeries && !event.isAllDay)
                            events.push_back(std::move(event));
                } else {
                    QCoro::Task<std::vector<QByteArray>> reading =
                        CalendarRangeReader::readPages(range.start, range.end, guardedFetch(epoch, cancel), &validatePage);
                    std::vector<QByteArray> fresh = co_await reading;
                    if (!self)
                        co_return;
                    for (const QByteArray &page : fresh) {
                        const CalendarRangeReader::Envelope envelope = CalendarRangeReader::Envelope::decode(page);
                        const QSet<std::int64_t> readable = CalendarRangeReader::readableSourceIDs(envelope);
                        // A page leaves the load incomplete when it has no readable source or when
                        // a readable one was not covered over the range. Once set, the flag stays
                        // set for the rest of the load.
                        if (readable.isEmpty() || !CalendarRangeReader::coveredSourceIDs(envelope, range).contains(readable))
                            incomplete = true;
                        pages.push_back(page);
                    }
                    // Decodes the whole list and not just the fresh pages, so that copies of an
                    // event from neighbouring chunks are merged.
                    events = decodePages(pages);
                }
                // Moved only once the chunk has been read, so that the published m_readCursor does
                // not run ahead of the data.
                cursor = far;
                ++chunks;
                // Reading goes on while events are short, but a request for more stops at its cap:
                // in the past section after the sixth chunk, even if still short. What was found
                // is published, and the next request continues from the cursor.
                if (!enough() && (!more || chunks != cap))
                    continue;
                break;
            }
        }
        if (publish && owns()) {
            // If enough events were at hand from the start, the list is still the stored, filtered
            // one; the pages give the full set.
            if (!local)
                events = decodePages(pages);
            updateEvents(timelineEvents(events, m_now(), kEveryEvent, window, m_section, m_calendar));
            assign(m_countLimit, limit);
            assign(m_loadedWindow, std::optional<DateInterval>(window));
            assign(m_readCursor, std::optional<Date>(cursor));
            assign(m_loadedPages, pages);
            assign(m_incomplete, incomplete);
            assign(m_hasLoaded, true);
            const Date loadedAt = m_now();
            assign(m_loadedAt, std::optional<Date>(loadedAt));
            // Desktop events are remembered only in this object, while service pages go to the
            // read cache. The entry copies the events, the limit and the cursor from the members,
            // so it must come after the assignments above.
            if (local) {
                m_memory.insert(cacheKey(), MemoryEntry{m_storedEvents, loadedAt, m_countLimit, m_readCursor, window});
                emit changed();
            } else if (m_cache) {
                const Snapshot snapshot{pages, incomplete, loadedAt, std::int64_t(limit), cursor, window};
                m_cache->write(snapshot.encode(), ReadCache::Kind::calendarBrowser, cacheKey());
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // An error can also arrive after the store was deleted, so this comes before any member is
    // read.
    if (!self)
        co_return;
    // Only the latest load of the current scope may report a failure, and a cancellation is none.
    // Events already stored stay, and the flag lets the next plain load past the freshness test.
    if (failure && m_epoch == epoch && loadID == m_loadID && !cancel.isCancelled() && !FriendlyError::isCancellation(failure))
        assign(m_failed, true);
    endLoading(loadID);
}

} // namespace ostrel

#include "moc_MeetingSeriesCalendarStore.cpp"
