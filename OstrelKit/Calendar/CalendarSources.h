#pragma once

// What the calendar view reads of its neighbours: the service's event store of the connected
// calendars, the desktop's calendars, and the planning model of work sessions. Each is an
// interface here; the calendar never writes through them except to ask for loads and resets.

#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include "OstrelKit/Base/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace ostrel::calendar {

struct CalendarEventScope {
    QString server;
    QString account;
    QString calendar;
    friend bool operator==(const CalendarEventScope &, const CalendarEventScope &) = default;
};

struct CalendarSearchSelection {
    QUuid id;
    TaskCalendarEvent event;
    std::optional<QString> owner;

    // A new pick of the event for the account `owner`; a join link still to be found in the
    // event's texts is found now, so the calendar that reveals it need not look again.
    static CalendarSearchSelection picked(TaskCalendarEvent event, std::optional<QString> owner);
    friend bool operator==(const CalendarSearchSelection &, const CalendarSearchSelection &) = default;
};

// Calendar events held by 28-day coverage windows laid out from the start of the day that holds
// the 1970 epoch in the calendar: the unit of loading, freshness and eviction. At most `capacity`
// windows stay; beyond that the window loaded longest ago goes, with the events only it held.
class CalendarEventCache {
public:
    explicit CalendarEventCache(int capacity = 64);

    // The starts of the range's windows, ascending.
    static std::vector<Date> windows(const DateInterval &range, const GregorianCalendar &calendar);
    static std::vector<DateInterval> windowIntervals(const DateInterval &range, const GregorianCalendar &calendar);
    bool holds(Date window) const { return m_coverage.count(window) > 0; }
    bool covers(const DateInterval &window) const;
    std::optional<Date> loadedAt(Date window) const;
    // Held events overlapping the range, each id and each resolved occurrence once, by start then
    // id. Of two events of one occurrence the one with the lower id stays.
    std::vector<TaskCalendarEvent> events(const DateInterval &range) const;
    // The window's events replace every held event overlapping it; the load time replaces the
    // window's earlier one, whatever the two are.
    void store(std::vector<TaskCalendarEvent> events, const DateInterval &window, Date loadedAt);

    int capacity() const { return m_capacity; }
    const QUuid &revision() const { return m_revision; }
    std::size_t itemCount() const { return m_items.size(); }
    // Room for `count` more events, so that many windows stored in a row move none of them.
    void reserve(std::size_t count)
    {
        m_items.reserve(m_items.size() + count);
        m_index.reserve(m_index.size() + qsizetype(count));
    }
    std::size_t windowCount() const { return m_coverage.size(); }

private:
    struct Coverage {
        Date end;
        Date loadedAt;
    };
    int m_capacity;
    std::map<Date, Coverage> m_coverage;   // by window start
    void reindex();
    // Held events in one contiguous list (a lookup walks them all), with their places by id.
    std::vector<TaskCalendarEvent> m_items;
    QHash<QString, std::size_t> m_index;
    // A span that holds every held event (it may be wider): a window outside it replaces nothing.
    std::optional<DateInterval> m_heldSpan;
    void widenHeldSpan(const TaskCalendarEvent &event);
    // Places of the held events by start, and the longest event, rebuilt on the first lookup
    // after a change: a lookup visits only events that can reach into its range.
    mutable std::vector<std::pair<Date, std::uint32_t>> m_byStart;
    mutable double m_longest = 0;
    mutable bool m_byStartValid = false;
    QUuid m_revision = QUuid::createUuid();
};

// The service's calendar events of the signed-in account.
class CalendarEventStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<CalendarEventScope> scope() const = 0;
    // Replaced whenever what events() returns changes.
    virtual QUuid projectionRevision() const = 0;
    virtual std::vector<TaskCalendarEvent> events(const DateInterval &range, const CalendarEventScope &scope) const = 0;
    // The stored pending event writes and the queued event operations laid over the events.
    virtual std::vector<TaskCalendarEvent> projectPendingWrites(std::vector<TaskCalendarEvent> events, const DateInterval &range) const = 0;
    virtual bool isLoading(const DateInterval &range) const = 0;
    virtual bool hasFailed(const DateInterval &range) const = 0;
    virtual bool isFresh(const DateInterval &range) const = 0;
    virtual bool needsSourceRefresh() const = 0;
    virtual std::optional<QString> statusMessage() const = 0;
    // Whether the store's own cache holds the window (the status line's saved-data test).
    virtual bool cacheHolds(Date window) const = 0;
    virtual QSet<std::int64_t> coveredSources(const DateInterval &span, const CalendarEventScope &scope, const GregorianCalendar &calendar) const = 0;
    virtual void setScope(const CalendarEventScope &scope) = 0;
    virtual void reset() = 0;
    // Deletes what complete reads left on disk for the scope's server and account.
    virtual void forgetStoredRanges(const CalendarEventScope &scope) = 0;
    virtual void refreshEventWrites(bool active, bool force) = 0;
    // Finishes when the range is read (or the read is given up). A cancelled caller reads no
    // further window; a window read already running goes on.
    virtual QCoro::Task<> load(const DateInterval &range, const CalendarEventScope &scope, bool force,
                               CancellationToken cancel = {}) = 0;
    // Whether the store knows the event is gone since `seenAt`, its pending writes included;
    // false where it cannot tell.
    virtual bool confirmsRemoval(const TaskCalendarEvent &, Date /*seenAt*/) const { return false; }

Q_SIGNALS:
    void changed();
};

// The desktop's calendars through the system's calendar service.
class CalendarService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool canReadCalendars() const = 0;
    virtual QSet<QString> watchedCalendarIDs() const = 0;
    virtual bool authorized() const = 0;
    // Events of the watched calendars in the interval, already in the calendar's form.
    virtual std::vector<TaskCalendarEvent> events(Date start, Date end) const = 0;

Q_SIGNALS:
    // The store changed outside the program (an edit in another calendar program).
    void storeChanged();
    void authorizationChanged();
};

// Sync state of a work session as the planning model knows it.
enum class WorkSessionSyncState { localOnly, pending, synced, failed, conflict };

// Work sessions of tasks and whether this account may schedule them.
class CalendarPlanningModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::vector<WorkSessionOut> sessions() const = 0;
    virtual bool isLoading() const = 0;
    virtual std::optional<QString> error() const = 0;
    virtual bool canSchedule() const = 0;
    virtual std::vector<WorkSessionOut> taskSessions() const = 0;
    virtual std::vector<WorkSessionOut> sessionsForTask(const QString &taskID) const = 0;
    virtual std::optional<WorkSessionSyncState> sessionState(const QString &sessionID) const = 0;
    // The events without the calendar copies of planned sessions whose sync is not in conflict.
    virtual std::vector<TaskCalendarEvent> eventsExcludingPlannedSessionCopies(std::vector<TaskCalendarEvent> events) const = 0;
    virtual void setRange(const DateInterval &range) = 0;
    virtual void reload() = 0;
    // Finishes when the sessions are read (or the read is given up).
    virtual QCoro::Task<> loadSessions(bool force) = 0;
    virtual void reset() = 0;
    // Reloads, then asks again whether this account may plan unless that was read in the last
    // five minutes (or `force`); runs on by itself, a failure or a late answer changes nothing.
    virtual void refreshCapabilityInBackground(bool force) = 0;

Q_SIGNALS:
    void changed();
};

} // namespace ostrel::calendar
