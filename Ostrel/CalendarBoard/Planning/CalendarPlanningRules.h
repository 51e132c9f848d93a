#pragma once

// The planning rules the calendar applies to work sessions and to events from two sources:
// minutes of a session on a day, the default length of a new session, the first free start on a
// day, and which of a mapped calendar's two copies of an event is shown.

#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QtCore/QSet>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel::calendar {

bool isPlanned(const WorkSessionOut &session);

// (start, end) minutes of the part of the session on the day; none when it does not touch it.
std::optional<std::pair<int, int>> sessionMinuteRange(Date startsAt, Date endsAt, Date day, const GregorianCalendar &calendar);
std::optional<std::pair<int, int>> sessionMinuteRange(Date startsAt, Date endsAt, Date dayStart, Date dayEnd, const GregorianCalendar &calendar);
// The task's planned session still running or to come that starts first, else its latest one.
std::optional<WorkSessionOut> nextPlannedSession(const QString &taskID, const std::vector<WorkSessionOut> &sessions, Date now);
// The length of the task's next (else latest) planned session, at least 1; 30 without one.
int defaultSessionMinutes(const TaskOut &task, const std::vector<WorkSessionOut> &sessions, Date now = Date::now());
// The first start from 09:00 of the day at which `minutes` are free of the timed events and
// planned sessions.
Date firstFreeSessionStart(Date day, int minutes, const std::vector<TaskCalendarEvent> &events,
                           const std::vector<WorkSessionOut> &sessions, const GregorianCalendar &calendar);

// Of a watched desktop calendar mapped to a service source, the service's copy of an event is
// kept only when the service has loaded that source for the event's span, the desktop's only
// when it has not; everything else is kept. Then merged: service events first.
std::vector<TaskCalendarEvent> calendarEventsInChosenSources(const std::vector<TaskCalendarEvent> &macEvents,
                                                             const std::vector<TaskCalendarEvent> &serverEvents,
                                                             const std::map<QString, std::int64_t> &choices,
                                                             const QSet<QString> &watched,
                                                             const std::function<QSet<std::int64_t>(const DateInterval &)> &covered,
                                                             std::optional<DateInterval> range = std::nullopt);

} // namespace ostrel::calendar
