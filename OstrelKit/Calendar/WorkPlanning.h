#pragma once

// The interval of one calendar day and the tasks that belong to a day: planned on it as work
// sessions, or due or deferred up to its end.

#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <optional>
#include <vector>

namespace ostrel::WorkPlanning {

// From the start of the date's day to the start of the next; 23 or 25 hours across a change.
std::optional<DateInterval> dayInterval(Date date, const GregorianCalendar &calendar);
std::vector<TaskOut> tasks(const std::vector<TaskOut> &tasks, const std::vector<WorkSessionOut> &sessions, const DateInterval &day);
bool isDue(std::optional<Date> dueAt, std::optional<Date> deferUntil, bool done, bool planned, const DateInterval &day);
bool overlaps(Date start, Date end, const DateInterval &day);

} // namespace ostrel::WorkPlanning
