#pragma once

// What each day of the month and year overviews shows (open tasks due that day, the events and
// planned sessions that touch it) and how a month cell picks the few items it has room for.

#include "Ostrel/CalendarBoard/Board/CalendarPeriods.h"
#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel::calendar {

struct DayContent {
    std::vector<TaskOut> tasks;
    std::vector<TaskCalendarEvent> events;
    std::vector<WorkSessionOut> sessions;
    bool empty() const { return tasks.empty() && events.empty() && sessions.empty(); }
    std::size_t count() const { return tasks.size() + events.size() + sessions.size(); }
};

struct ContentKey {
    std::optional<QString> owner;
    DateInterval range;
    GregorianCalendar calendar;
    // The model's own list, shared read-only: every paint of an overview asks again, and a copy
    // of thousands of tasks per ask held the window.
    std::shared_ptr<const std::vector<TaskOut>> tasks;
    std::vector<TaskCalendarEvent> events;
    std::vector<WorkSessionOut> sessions;
    bool deadlines = true;
    friend bool operator==(const ContentKey &a, const ContentKey &b)
    {
        return a.owner == b.owner && a.range == b.range && sameCalendar(a.calendar, b.calendar) && a.deadlines == b.deadlines
            && (a.tasks == b.tasks || (a.tasks && b.tasks && *a.tasks == *b.tasks)) && a.events == b.events && a.sessions == b.sessions;
    }
};

using DayContentMap = std::map<Date, DayContent>;

DayContentMap buildOverviewDayContent(const ContentKey &key);

// The month cell shows at most three chips: events first, then tasks, then sessions.
struct MonthCellItems {
    std::size_t events = 0;
    std::size_t tasks = 0;
    std::size_t sessions = 0;
    std::size_t hidden = 0;
    friend bool operator==(const MonthCellItems &, const MonthCellItems &) = default;
};
MonthCellItems monthCellItems(const DayContent &content);

// max(144, (available height − 36) ÷ whole weeks).
double monthCellHeight(double availableHeight, std::size_t periodDays);

// 09:00 of the day (the next existing time when skipped), or the day's start.
Date nineOClock(Date day, const GregorianCalendar &calendar);

} // namespace ostrel::calendar
