/*
 * Gathers one period's events by passing a list through fixed steps: cached desktop events, stored
 * service events with the searched event added to them, the source choice, pending writes,
 * planned-session copies and finally hidden sources. An absent store, planning model or hidden set
 * skips its step instead of failing. The inputs are only read, and the two key functions give text
 * that can be compared for equality.
 */
#include "Ostrel/CalendarBoard/Events/CalendarEventGathering.h"

#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"

#include <QtCore/QTimeZone>

#include <algorithm>

namespace ostrel::calendar {

QString localCalendarKey(const GregorianCalendar &calendar)
{
    // A calendar without a zone takes the system's, so its key changes when the system zone does.
    QString zone = calendar.timeZoneID();
    if (zone.isEmpty())
        zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return QStringLiteral("gregorian:") + zone;
}

QString localCalendarSettingsKey(const GregorianCalendar &calendar, bool desktopCalendarsEnabled, const QStringList &watchedIDs)
{
    // Sorting a copy makes the order of the ids irrelevant: "b, a" and "a, b" both end in ":a:b".
    QStringList sorted = watchedIDs;
    std::sort(sorted.begin(), sorted.end());
    return localCalendarKey(calendar) + QLatin1Char(':') + (desktopCalendarsEnabled ? QStringLiteral("true") : QStringLiteral("false"))
        + QLatin1Char(':') + sorted.join(QLatin1Char(':'));
}

std::vector<TaskCalendarEvent> gatherPeriodEvents(const GatherInputs &in)
{
    const DateInterval &range = in.range;
    // Desktop events, and whether the cache covers the whole period (its age aside).
    std::vector<TaskCalendarEvent> mac;
    bool covered = false;
    // A cache filled under other settings is ignored whole, which also leaves `covered` false.
    const bool cacheUsable = in.canReadMac && in.localCache && in.localCacheCalendar && *in.localCacheCalendar == in.localSettingsKey;
    if (cacheUsable) {
        mac = in.localCache->events(range);
        covered = true;
        // One window not held clears `covered`, but the events already read stay in the list.
        for (Date window : CalendarEventCache::windows(range, in.calendar))
            if (!in.localCache->holds(window))
                covered = false;
    }

    std::vector<TaskCalendarEvent> server;
    if (in.scope && in.store)
        server = in.store->events(range, *in.scope);

    // A searched event shows before the stores have it, for the account it was searched under.
    if (in.scope && in.searchSnapshot && in.owner && in.searchSnapshot->owner == in.owner) {
        TaskCalendarEvent event = in.searchSnapshot->event;
        bool add = true;
        // With full coverage the cache decides: a searched desktop event it lacks is dropped, and
        // one it has replaces the snapshot. Without it, the snapshot stands.
        if (event.macCalendarID && covered) {
            const auto cached = std::find_if(mac.begin(), mac.end(), [&](const TaskCalendarEvent &e) { return e.id == event.id; });
            if (cached == mac.end())
                add = false;
            else
                event = *cached;
        }
        if (add && event.macCalendarID && !in.watched.contains(*event.macCalendarID))
            add = false;
        if (add && !event.macCalendarID && event.id.startsWith(QLatin1String("mac:")))
            add = false;
        // The store's own copy wins over the snapshot, so the id is not listed twice here.
        if (add && std::any_of(server.begin(), server.end(), [&](const TaskCalendarEvent &e) { return e.id == event.id; }))
            add = false;
        // Both comparisons are strict: for a range of 9:00 to 17:00, an event from 8:00 to 9:00
        // stays out.
        if (add && event.startDate < range.end && event.endDate > range.start)
            server.push_back(event);
    }

    const auto coveredSources = [&](const DateInterval &span) -> QSet<std::int64_t> {
        if (!in.scope || !in.store)
            return {};
        return in.store->coveredSources(span, *in.scope, in.calendar);
    };
    std::vector<TaskCalendarEvent> chosen = calendarEventsInChosenSources(mac, server, in.sourceChoices, in.watched, coveredSources);
    // This needs only the store, so pending writes are laid over even without a scope.
    if (in.store)
        chosen = in.store->projectPendingWrites(std::move(chosen), range);
    if (in.planning)
        chosen = in.planning->eventsExcludingPlannedSessionCopies(std::move(chosen));
    if (!in.hiddenSources)
        return chosen;
    std::vector<TaskCalendarEvent> shown;
    shown.reserve(chosen.size());
    for (TaskCalendarEvent &event : chosen) {
        // The prefixes keep the id spaces apart: source 7 is hidden by "server:7", not by "mac:7".
        // An event with neither id stays.
        if (event.sourceID && in.hiddenSources->contains(QStringLiteral("server:") + QString::number(*event.sourceID)))
            continue;
        if (event.macCalendarID && in.hiddenSources->contains(QStringLiteral("mac:") + *event.macCalendarID))
            continue;
        shown.push_back(std::move(event));
    }
    return shown;
}

} // namespace ostrel::calendar
