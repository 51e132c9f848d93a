/*
 * Builds events, tasks and work sessions from a few arguments, and answers the interfaces a
 * calendar model reads from public members that a test assigns directly. Queries filter those
 * lists by time overlap, scope or key and hand back copies. Commands do no real work: they count
 * the call, record its arguments, store the scope or do nothing, so a test sets the members,
 * drives the model and then reads the counters. Nothing here announces a change, so a test that
 * alters a member under a running model must emit the signal itself.
 */
#pragma once

// Small stand-ins for the event store, the desktop calendars and the planning model, holding
// plain lists the tests set.

#include "OstrelKit/Calendar/CalendarSources.h"
#include "OstrelKit/Models/TaskOut.h"

#include <functional>
#include <map>
#include <set>

namespace ostrel::calendar::testing {

// The optional from the calendar is dereferenced unchecked, so the fields must name a date the
// calendar can form.
inline Date at(const GregorianCalendar &calendar, int year, int month, int day, int hour = 0, int minute = 0)
{
    return *calendar.date(year, month, day, hour, minute);
}

inline TaskCalendarEvent event(QString id, Date start, Date end, bool allDay = false)
{
    TaskCalendarEvent e;
    e.id = std::move(id);
    // Read back from the member, because the parameter was moved from on the line above.
    e.title = e.id;
    e.startDate = start;
    e.endDate = end;
    e.isAllDay = allDay;
    return e;
}

inline TaskOut task(QString id, std::optional<Date> due, bool done = false)
{
    TaskOut t;
    t.id = std::move(id);
    t.title = t.id;
    t.dueAt = due;
    t.done = done;
    return t;
}

// The state is passed as text so that a test can ask for another one, such as "cancelled"; the
// time zone is left at its default.
inline WorkSessionOut session(QString id, QString taskID, Date start, Date end, QString state = QStringLiteral("planned"))
{
    WorkSessionOut s;
    s.id = std::move(id);
    s.taskID = std::move(taskID);
    s.startsAt = start;
    s.endsAt = end;
    s.state = WorkSessionState(std::move(state));
    return s;
}

class FakeEventStore : public CalendarEventStore {
public:
    std::vector<TaskCalendarEvent> stored;
    std::optional<CalendarEventScope> currentScope;
    QUuid revision = QUuid::createUuid();
    std::optional<DateInterval> failedRange;
    std::optional<DateInterval> loadingRange;
    QSet<std::int64_t> covered;
    // Keyed by seconds since the reference date and compared as exact doubles, so a window must be
    // inserted with the same value the model asks for.
    std::set<double> cachedWindows;
    int resets = 0;
    int loads = 0;
    int forcedLoads = 0;
    int writeRefreshes = 0;
    std::vector<CalendarEventScope> forgotten;

    std::optional<CalendarEventScope> scope() const override { return currentScope; }
    QUuid projectionRevision() const override { return revision; }
    // Without a scope, or for a scope other than the current one, the answer is empty whatever is
    // stored. Otherwise the overlap is half-open: for a range of 10:00-11:00 an event of
    // 9:00-10:00 is left out, since its end is not after the range's start, while 9:00-10:01 is
    // in.
    std::vector<TaskCalendarEvent> events(const DateInterval &range, const CalendarEventScope &scope) const override
    {
        if (!currentScope || !(*currentScope == scope))
            return {};
        std::vector<TaskCalendarEvent> result;
        for (const TaskCalendarEvent &e : stored)
            if (e.startDate < range.end && e.endDate > range.start)
                result.push_back(e);
        return result;
    }
    std::vector<TaskCalendarEvent> projectPendingWrites(std::vector<TaskCalendarEvent> events, const DateInterval &) const override
    {
        return events;
    }
    static bool overlaps(const std::optional<DateInterval> &a, const DateInterval &b) { return a && a->start < b.end && a->end > b.start; }
    bool isLoading(const DateInterval &range) const override { return overlaps(loadingRange, range); }
    bool hasFailed(const DateInterval &range) const override { return overlaps(failedRange, range); }
    bool isFresh(const DateInterval &) const override { return true; }
    bool needsSourceRefresh() const override { return false; }
    std::optional<QString> statusMessage() const override { return std::nullopt; }
    bool cacheHolds(Date window) const override { return cachedWindows.count(window.timeIntervalSinceReferenceDate()) > 0; }
    QSet<std::int64_t> coveredSources(const DateInterval &, const CalendarEventScope &, const GregorianCalendar &) const override
    {
        return covered;
    }
    void setScope(const CalendarEventScope &scope) override { currentScope = scope; }
    void reset() override { ++resets; }
    void forgetStoredRanges(const CalendarEventScope &scope) override { forgotten.push_back(scope); }
    // Both vectors grow together, so index i in each describes the same call and their sizes equal
    // writeRefreshes.
    void refreshEventWrites(bool active, bool force) override
    {
        ++writeRefreshes;
        writeRefreshActive.push_back(active);
        writeRefreshForced.push_back(force);
    }
    std::vector<bool> writeRefreshActive;
    std::vector<bool> writeRefreshForced;
    // Completes without suspending and stores nothing. A forced load raises both counters, so
    // loads minus forcedLoads gives the unforced ones.
    QCoro::Task<> load(const DateInterval &, const CalendarEventScope &, bool force, CancellationToken = {}) override
    {
        ++loads;
        forcedLoads += force;
        co_return;
    }
    // Ids the store says are gone, and since when each question asked.
    QSet<QString> gone;
    // Mutable because the question that records itself here is a const method.
    mutable std::vector<Date> goneAskedSince;
    bool confirmsRemoval(const TaskCalendarEvent &event, Date seenAt) const override
    {
        goneAskedSince.push_back(seenAt);
        return gone.contains(event.id);
    }
};

class FakeCalendarService : public CalendarService {
public:
    bool readable = true;
    QSet<QString> watched;
    std::vector<TaskCalendarEvent> desktopEvents;
    int reads = 0;

    bool canReadCalendars() const override { return readable; }
    QSet<QString> watchedCalendarIDs() const override { return watched; }
    bool authorized() const override { return readable; }
    std::vector<TaskCalendarEvent> events(Date start, Date end) const override
    {
        // The interface makes this method const while the counter is an ordinary member. The cast
        // is defined as long as the fake itself is not declared const.
        ++const_cast<FakeCalendarService *>(this)->reads;
        std::vector<TaskCalendarEvent> result;
        for (const TaskCalendarEvent &e : desktopEvents)
            if (e.startDate < end && e.endDate > start)
                result.push_back(e);
        return result;
    }
};

// One list answers for the shown range's sessions and for the tasks' sessions, so the two cannot
// differ here, and setRange narrows nothing.
class FakePlanning : public CalendarPlanningModel {
public:
    std::vector<WorkSessionOut> all;
    bool schedulable = true;
    std::map<QString, WorkSessionSyncState> states;

    std::vector<WorkSessionOut> sessions() const override { return all; }
    bool isLoading() const override { return false; }
    std::optional<QString> error() const override { return std::nullopt; }
    bool canSchedule() const override { return schedulable; }
    std::vector<WorkSessionOut> taskSessions() const override { return all; }
    std::vector<WorkSessionOut> sessionsForTask(const QString &taskID) const override
    {
        std::vector<WorkSessionOut> result;
        for (const WorkSessionOut &s : all)
            if (s.taskID == taskID)
                result.push_back(s);
        return result;
    }
    // A session without an entry in states has no sync state at all, which differs from having one
    // that is pending or failed.
    std::optional<WorkSessionSyncState> sessionState(const QString &id) const override
    {
        const auto found = states.find(id);
        return found == states.end() ? std::nullopt : std::optional(found->second);
    }
    std::vector<TaskCalendarEvent> eventsExcludingPlannedSessionCopies(std::vector<TaskCalendarEvent> events) const override
    {
        return events;
    }
    void setRange(const DateInterval &) override {}
    int reloads = 0;
    void reload() override { ++reloads; }
    QCoro::Task<> loadSessions(bool) override { co_return; }
    void reset() override {}
    std::vector<bool> capabilityRefreshes;   // the force flag of each
    void refreshCapabilityInBackground(bool force) override { capabilityRefreshes.push_back(force); }
};

} // namespace ostrel::calendar::testing
