#pragma once

// Calendar search without the network: the connected calendars' saved range reads of the
// signed-in account, decoded off the main thread into a snapshot that is kept until a saved read
// changes. A snapshot gives the events it holds and which calendars it covers completely over an
// interval. Main thread, except the decoding.

#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Calendar/TaskCalendarEventPage.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/CalendarRangeReader.h"

#include <QtCore/QFuture>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel::calendar {

class CalendarSearchSnapshotReader {
public:
    struct Snapshot {
        struct Window {
            DateInterval range;
            Date loadedAt;
            std::vector<TaskCalendarEventPage::Item> items;
            // None for a read without pages, one not read to its end, or a page that will not decode.
            static std::optional<Window> fromRead(const CalendarRangeReader::Snapshot &read);
        };
        std::vector<Window> windows;   // ascending load time
        std::optional<CalendarRangeReader::Envelope> envelope;

        static Snapshot decode(std::vector<CalendarRangeReader::Snapshot> reads);
        // Every event of the readable calendars once, a later read of a block winning.
        std::vector<TaskCalendarEvent> events(const GregorianCalendar &calendar = GregorianCalendar::current()) const;
    };

    // Starts decoding saved reads, by default on the thread pool.
    using Decode = std::function<QFuture<Snapshot>(std::vector<CalendarRangeReader::Snapshot>)>;

    CalendarSearchSnapshotReader(ReadCache &cache, std::function<std::optional<CalendarRangeReader::Scope>()> scope, Decode decode = {});
    static CalendarSearchSnapshotReader &shared();
    // The signed-in account's server and account id.
    static std::optional<CalendarRangeReader::Scope> defaultScope();

    // None while signed out, or when a saved read or the account changed while decoding.
    QCoro::Task<std::optional<Snapshot>> snapshot();
    int decodes() const { return m_decodes; }

    static QSet<std::int64_t> coveredSourceIDs(const DateInterval &interval, const std::vector<DateInterval> &windows,
                                               const std::optional<CalendarRangeReader::Envelope> &envelope,
                                               const GregorianCalendar &calendar = GregorianCalendar::current());

private:
    struct Key {
        CalendarRangeReader::Scope scope;
        ReadCache::Revision revision;
        friend bool operator==(const Key &, const Key &) = default;
    };
    struct Flight {
        Key key;
        QUuid id;
        QFuture<Snapshot> task;
    };

    ReadCache *m_cache;
    std::function<std::optional<CalendarRangeReader::Scope>()> m_scope;
    Decode m_decode;
    std::optional<std::pair<Key, Snapshot>> m_saved;
    std::optional<Flight> m_flight;
    int m_decodes = 0;
};

// The events quick open searches offline: the watched desktop calendars' events and the saved
// service events inside `window`, each calendar that has both copies once, by the copy the
// source choices pick (the service's only where its saved reads cover the event).
std::vector<TaskCalendarEvent> calendarSearchEvents(const std::vector<TaskCalendarEvent> &desktopEvents, const QSet<QString> &desktopCalendarIDs,
                                                    const CalendarSearchSnapshotReader::Snapshot &snapshot,
                                                    const std::map<QString, std::int64_t> &choices, const DateInterval &window,
                                                    const GregorianCalendar &calendar = GregorianCalendar::current());

// The service sources that carry a desktop calendar searched here, by the source choices.
QSet<std::int64_t> mirroredSourceIDs(const std::map<QString, std::int64_t> &choices, const QSet<QString> &desktopCalendarIDs);

// Whether the service search's copy of an event is shown: within `window` an event of a mirrored
// source shows only where the snapshot covers it completely (the desktop copy stands for it
// otherwise); every other event shows.
bool remoteCalendarEventShown(const TaskCalendarEvent &event, const QSet<std::int64_t> &mirrored,
                              const std::optional<CalendarSearchSnapshotReader::Snapshot> &snapshot, const DateInterval &window,
                              const GregorianCalendar &calendar = GregorianCalendar::current());

} // namespace ostrel::calendar
