#pragma once

// A calendar event as the tasks page and its calendar show it: from the service's calendars or
// from the desktop's ("mac:" ids), with what the grid needs to place, colour and edit it.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/CalendarDayPlan.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel::calendar {

struct TaskCalendarEvent {
    QString id;
    QString title;
    Date startDate;
    Date endDate;
    bool isAllDay = false;
    std::optional<std::int64_t> sourceID;
    QString sourceName;
    std::optional<QString> macCalendarID;
    std::optional<QString> macEventID;
    std::optional<std::uint32_t> color;   // 0xAARRGGBB
    CalendarDayPlan::Availability availability = CalendarDayPlan::Availability::busy;
    bool canEditTime = false;
    std::optional<std::int64_t> serverID;
    // The meeting occurrence the event resolves to, when its meeting identity is resolved.
    std::optional<QString> occurrenceID;

    // (start, end) minutes of the part of the event on the day; none for all-day events and days
    // it does not touch. The end is at least start + 1.
    std::optional<std::pair<int, int>> dayMinuteRange(Date day, const GregorianCalendar &calendar) const;
    // The same with the day's bounds already known.
    std::optional<std::pair<int, int>> dayMinuteRange(Date dayStart, Date dayEnd, const GregorianCalendar &calendar) const;
    // "All-day", or the start and end times joined by an en dash.
    QString timeRangeText(const GregorianCalendar &calendar) const;

    friend bool operator==(const TaskCalendarEvent &, const TaskCalendarEvent &) = default;
};

// The second list then the first, each id (and each resolved occurrence) once, ordered by start
// and then id.
std::vector<TaskCalendarEvent> mergeCalendarEvents(const std::vector<TaskCalendarEvent> &first,
                                                   const std::vector<TaskCalendarEvent> &second);

} // namespace ostrel::calendar
