#pragma once

// What lies ahead in the signed-in account's calendars: the service's browse pages of the next
// seven days with their sources and connections, the desktop's own events laid over them, the
// event the user keeps selected, and snapshots of both per account and server in the read cache
// so a restart shows the last list at once. Scoped to one owner on one server: an owner change
// wipes it, and a late answer of an earlier owner, server or load never lands. Main thread.

#include "OstrelKit/Calendar/CalendarRangeReader.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QUuid>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class JsonNode;
class ReadCache;

// One page of the service's calendar browse read.
struct CalendarBrowsePage {
    struct Series {
        QUuid id;
        QString title;
        friend bool operator==(const Series &, const Series &) = default;
    };
    std::optional<std::vector<Series>> series;
    std::vector<UpcomingEvent> items;
    std::optional<QString> nextCursor;
    std::vector<CalendarRangeReader::Source> sources;
    std::vector<CalendarRangeReader::Connection> connections;

    // Throws JsonError when "items", "sources" or "connections" is missing or malformed.
    static CalendarBrowsePage decode(const QByteArray &body);
};

// How well the calendars stay current, first rule that applies.
enum class UpcomingCalendarState {
    checking, noEvents, offlineWithData, offline, failed, stale, partial, reconnect, disconnected, unselected,
    syncing, ready,
};

class UpcomingMeetingStore : public QObject {
    Q_OBJECT
public:
    struct LocalSeries {
        QString id;
        QString title;
        friend bool operator==(const LocalSeries &, const LocalSeries &) = default;
    };
    struct EventKey {
        std::vector<UpcomingEvent> remote;
        std::vector<UpcomingEvent> local;
        friend bool operator==(const EventKey &, const EventKey &) = default;
    };
    struct Range {
        Date start;
        Date end;
        friend bool operator==(const Range &, const Range &) = default;
    };
    using Fetch = CalendarRangeReader::PageFetch;
    using Events = std::function<std::vector<UpcomingEvent>()>;
    // The resolved events of pages read around a selection, in page and item order; throws
    // when a page does not read.
    using SelectionPages = std::function<std::vector<UpcomingEvent>(const std::vector<QByteArray> &pages)>;

    static constexpr double kWindow = 604800;   // seven days

    UpcomingMeetingStore(ReadCache &cache, std::function<QString()> server, std::function<Date()> now,
                         Events localEvents = {}, Events localRecurringEvents = {}, Fetch fetch = {},
                         QObject *parent = nullptr);

    void setOwner(std::optional<QString> owner);
    QCoro::Task<> load();
    QCoro::Task<> loadMore();
    void invalidate();
    void recordFailure(const std::exception_ptr &error);

    // The service's and the desktop's events merged; empty without an owner or after a server change.
    const std::vector<UpcomingEvent> &events();
    std::vector<UpcomingEvent> recurringEvents() const;
    const std::vector<LocalSeries> &localSeries();
    UpcomingCalendarState status();

    bool retainSelection(const UpcomingEvent &event);
    std::optional<UpcomingEvent> event(const std::optional<QString> &id);
    QCoro::Task<> refreshSelection(QString id);
    void setSelectionPages(SelectionPages read) { m_selectionPages = std::move(read); }

    // Pure parts, shared with the benchmarks.
    // `keys`: when given, the identity keys of the result, in its order.
    static std::vector<UpcomingEvent> windowedEvents(std::vector<UpcomingEvent> events, Date now,
                                                     std::vector<QString> *keys = nullptr);
    static std::vector<UpcomingEvent> mergedEvents(const std::vector<UpcomingEvent> &remote,
                                                   const std::vector<UpcomingEvent> &local);
    // The same for a service list already ordered and unique, with its keys.
    static std::vector<UpcomingEvent> mergedEvents(const std::vector<UpcomingEvent> &remote,
                                                   const std::vector<QString> &remoteKeys,
                                                   const std::vector<UpcomingEvent> &local);
    static std::vector<LocalSeries> localSeries(const std::vector<UpcomingEvent> &events, Date now);
    static QString selectionCacheKey(const QString &server, const QString &owner);
    static QString browserCacheKey(const QString &server, const QString &owner);

    const std::vector<CalendarBrowsePage::Series> &series() const { return m_series; }
    const std::vector<UpcomingEvent> &remoteEvents() const { return m_remoteEvents; }
    const std::vector<CalendarRangeReader::Source> &sources() const { return m_sources; }
    const std::vector<CalendarRangeReader::Connection> &connections() const { return m_connections; }
    bool isLoading() const { return m_isLoading; }
    bool isStale() const { return m_isStale; }
    bool hasLoaded() const { return m_hasLoaded; }
    const std::optional<QString> &nextCursor() const { return m_nextCursor; }
    bool failed() const { return m_failed; }
    bool offline() const { return m_offline; }
    const std::optional<UpcomingEvent> &retainedSelection() const { return m_retainedSelection; }
    bool selectionIsStale() const { return m_selectionIsStale; }
    const std::optional<QString> &owner() const { return m_owner; }
    const std::optional<QString> &ownerServer() const { return m_ownerServer; }
    const std::optional<Range> &range() const { return m_range; }
    const std::vector<QByteArray> &rawPages() const { return m_rawPages; }
    QUuid epoch() const { return m_epoch; }

signals:
    // Some observable property changed (compared ones only on a real change).
    void changed();

private:
    bool scoped() const;
    void persistSelection();
    void persistSnapshot();
    void restoreSelection();
    void restoreSnapshot();
    void applyPages(std::vector<QByteArray> bodies, std::vector<CalendarBrowsePage> pages, Range range);
    void fail(const std::exception_ptr &error, bool touchStale);
    template <typename T> void assign(T &field, T value);

    ReadCache &m_cache;
    std::function<QString()> m_server;
    std::function<Date()> m_now;
    Events m_localEvents;
    Events m_localRecurringEvents;
    Fetch m_fetch;
    SelectionPages m_selectionPages;

    std::vector<CalendarBrowsePage::Series> m_series;
    std::vector<UpcomingEvent> m_remoteEvents;
    std::vector<QString> m_remoteKeys;   // identity keys of m_remoteEvents, in order
    std::vector<CalendarRangeReader::Source> m_sources;
    std::vector<CalendarRangeReader::Connection> m_connections;
    bool m_isLoading = false;
    bool m_isStale = false;
    bool m_hasLoaded = false;
    std::optional<QString> m_nextCursor;
    bool m_failed = false;
    bool m_offline = false;
    std::optional<UpcomingEvent> m_retainedSelection;
    bool m_selectionIsStale = false;
    std::optional<QString> m_ownerServer;
    QUuid m_selectionRevision = QUuid::createUuid();
    std::optional<QString> m_owner;
    QUuid m_epoch = QUuid::createUuid();
    std::optional<Range> m_range;
    std::vector<QByteArray> m_rawPages;

    // One-entry memos of the merged list and the local series.
    std::optional<EventKey> m_eventKey;
    std::vector<UpcomingEvent> m_eventValue;
    std::optional<std::vector<UpcomingEvent>> m_seriesKey;
    std::vector<LocalSeries> m_seriesValue;
    bool m_notify = false;
};

} // namespace ostrel
