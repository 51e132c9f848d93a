#pragma once

// The calendar occurrences of one meeting series for one section of its timeline (coming or
// past): a series of the service or one of the desktop's calendars. What is known shows at once
// (the last result in memory, the desktop calendars' snapshot, or a snapshot cached on disk);
// loading then reads the calendar in chunks of at most 30 days away from the present until enough
// occurrences are known. A scope change makes an older load's result stale. Main thread.

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/CalendarRangeReader.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Meetings/MeetingTimelineEvents.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class ReadCache;

class MeetingSeriesCalendarStore : public QObject {
    Q_OBJECT
public:
    // The desktop's calendars, as the meetings list hands them over before every scope change.
    struct LocalReader {
        // The events of the selected desktop series in a range.
        std::function<std::vector<UpcomingEvent>(Date start, Date end)> read;
        std::function<bool()> available;
        // A fingerprint of the calendars chosen; a change makes earlier results stale.
        std::function<std::optional<QString>()> scope;
        // The recurring events already held, for a first picture.
        std::function<std::vector<UpcomingEvent>()> snapshot;
    };

    struct Snapshot {
        std::vector<QByteArray> pages;
        bool incomplete = false;
        Date loadedAt;
        std::optional<std::int64_t> countLimit;
        std::optional<Date> readCursor;
        std::optional<DateInterval> window;
        QByteArray encode() const;
        // Throws JsonError when a required member is missing or any member is malformed.
        static Snapshot decode(const QByteArray &json);
    };

    struct MemoryEntry {
        std::vector<UpcomingEvent> events;
        Date loadedAt;
        std::size_t countLimit = 0;
        std::optional<Date> readCursor;
        DateInterval window;
    };

    static constexpr double kChunk = 2592000;   // 30 days
    static constexpr std::size_t kGrowth = 15;
    static constexpr double kFresh = 60;

    MeetingSeriesCalendarStore(MeetingTimelineSection section, std::size_t countLimit, QObject *parent = nullptr);

    // Not observed; production values unless a test or the meetings list sets them.
    void setCache(ReadCache *cache) { m_cache = cache; }
    void setFetch(CalendarRangeReader::PageFetch fetch) { m_fetch = std::move(fetch); }
    void setNow(std::function<Date()> now) { m_now = std::move(now); }
    void setServer(std::function<QString()> server) { m_server = std::move(server); }
    void setCalendar(const GregorianCalendar &calendar) { m_calendar = calendar; }
    void setLocal(std::optional<LocalReader> local) { m_local = std::move(local); }

    MeetingTimelineSection section() const { return m_section; }
    const std::vector<UpcomingEvent> &storedEvents() const { return m_storedEvents; }
    std::size_t countLimit() const { return m_countLimit; }
    const std::optional<Date> &readCursor() const { return m_readCursor; }
    const std::optional<DateInterval> &loadedWindow() const { return m_loadedWindow; }
    const std::vector<QByteArray> &loadedPages() const { return m_loadedPages; }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    bool hasLoaded() const { return m_hasLoaded; }
    bool incomplete() const { return m_incomplete; }
    const std::optional<QString> &owner() const { return m_owner; }
    const std::optional<QUuid> &series() const { return m_series; }
    const std::optional<QString> &localSeries() const { return m_localSeries; }
    const QUuid &epoch() const { return m_epoch; }
    const std::optional<Date> &loadedAt() const { return m_loadedAt; }
    const QHash<QString, MemoryEntry> &memory() const { return m_memory; }

    void setScope(const std::optional<QString> &owner, const std::optional<QUuid> &series,
                  const std::optional<QString> &localSeries);
    // Without `more` refreshes the current count (unless the last result is under a minute old);
    // with it asks for 15 more, going on where the last load stopped.
    // A cancelled load ends silently at its next step, as a scope change does.
    QCoro::Task<void> load(bool more, CancellationToken cancel = {});

    bool isCurrent() const;
    bool hasSeries() const;
    bool isLoaded(const std::optional<QString> &owner, const std::optional<QUuid> &series,
                  const std::optional<QString> &localSeries) const;
    std::vector<UpcomingEvent> events(const std::optional<QString> &owner, const std::optional<QUuid> &series,
                                      const std::optional<QString> &localSeries) const;
    std::vector<UpcomingEvent> visibleEvents() const;
    DateInterval effectiveWindow() const;
    QString cacheKey() const;
    // The resolved timed events of this series from readable sources, one per identity (a later
    // page wins), earliest first. Throws the first page's decoding error.
    std::vector<UpcomingEvent> decodePages(const std::vector<QByteArray> &pages) const;
    void updateEvents(std::vector<UpcomingEvent> events);
    void endLoading(std::uint64_t load);
    // Throws when the bytes are not a calendar browse page.
    static void validatePage(const QByteArray &page);
    // One browse page of the configured service.
    static QCoro::Task<QByteArray> defaultFetch(Date start, Date end, std::optional<QString> cursor);

signals:
    // Some observed value really changed.
    void changed();

private:
    CalendarRangeReader::PageFetch guardedFetch(const QUuid &epoch, CancellationToken cancel);
    std::size_t sectionDefault() const;
    bool passes(const UpcomingEvent &event, Date now, const DateInterval &window) const;
    template <typename T> void assign(T &slot, T value)
    {
        if (slot == value)
            return;
        slot = std::move(value);
        emit changed();
    }

    MeetingTimelineSection m_section;
    std::vector<UpcomingEvent> m_storedEvents;
    std::size_t m_countLimit;
    std::optional<Date> m_readCursor;
    std::optional<DateInterval> m_loadedWindow;
    std::vector<QByteArray> m_loadedPages;
    bool m_loading = false;
    // The running load; a cancelled one gives way to the next at once.
    std::uint64_t m_loadID = 0;
    CancellationToken m_runningCancel;
    bool m_failed = false;
    bool m_hasLoaded = false;
    bool m_incomplete = false;
    std::optional<QString> m_owner;
    std::optional<QUuid> m_series;
    std::optional<QString> m_localSeries;
    std::optional<QString> m_localScope;
    std::optional<QString> m_ownerServer;
    QUuid m_epoch = QUuid::createUuid();
    std::optional<Date> m_loadedAt;
    ReadCache *m_cache;
    CalendarRangeReader::PageFetch m_fetch;
    std::optional<LocalReader> m_local;
    std::function<Date()> m_now;
    std::function<QString()> m_server;
    GregorianCalendar m_calendar = GregorianCalendar::current();
    QHash<QString, MemoryEntry> m_memory;
};

} // namespace ostrel
