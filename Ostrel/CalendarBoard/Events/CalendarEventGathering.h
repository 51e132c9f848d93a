#pragma once

// The one list of events the calendar shows for its period: the desktop's events from the local
// cache, the service's from the event store, and a searched event, with the mapped calendars
// shown once, pending writes laid over them, planned-session copies and hidden sources removed.

#include "OstrelKit/Calendar/CalendarSources.h"

#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace ostrel::calendar {

// "gregorian:<zone>": the calendar the local cache and the store scope are kept under.
QString localCalendarKey(const GregorianCalendar &calendar);
// The calendar key, whether the desktop calendars are on, and the sorted watched ids.
QString localCalendarSettingsKey(const GregorianCalendar &calendar, bool desktopCalendarsEnabled, const QStringList &watchedIDs);

// Everything the gathered list depends on; equal keys gather once.
struct EventKey {
    DateInterval range;
    std::optional<QString> owner;
    std::optional<CalendarEventScope> scope;
    std::int64_t generation = 0;
    std::int64_t operations = 0;
    std::int64_t eventRevision = 0;
    QUuid store;
    QUuid local;
    std::optional<QString> localCalendar;
    QString localSettings;
    bool canReadMac = false;
    QSet<QString> macCalendars;
    std::map<QString, std::int64_t> sourceChoices;
    QSet<QString> hiddenSources;
    std::vector<WorkSessionOut> sessions;
    std::optional<QUuid> search;
    friend bool operator==(const EventKey &, const EventKey &) = default;
};

struct GatherInputs {
    DateInterval range;
    GregorianCalendar calendar;
    std::optional<QString> owner;
    std::optional<CalendarEventScope> scope;   // present only when signed in with an account id
    bool canReadMac = false;
    QSet<QString> watched;
    const CalendarEventCache *localCache = nullptr;
    std::optional<QString> localCacheCalendar;
    QString localSettingsKey;
    const CalendarEventStore *store = nullptr;
    std::optional<CalendarSearchSelection> searchSnapshot;
    std::map<QString, std::int64_t> sourceChoices;
    const CalendarPlanningModel *planning = nullptr;
    // Absent without workspace preferences: nothing is hidden.
    std::optional<QSet<QString>> hiddenSources;
};

std::vector<TaskCalendarEvent> gatherPeriodEvents(const GatherInputs &in);

} // namespace ostrel::calendar
