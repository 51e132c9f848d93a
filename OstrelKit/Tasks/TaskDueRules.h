#pragma once

// The date rules of task rows: how pressing a due date is, its short text and the due-date
// filter of a list. A due date without a time of day is held as 23:59 of its day.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

enum class TaskDueUrgency { none, overdue, dueToday, upcoming };
TaskDueUrgency taskDueUrgency(std::optional<Date> dueAt, bool done, Date now, const GregorianCalendar &calendar);

namespace TaskDueBadge {
QString text(Date dueAt, bool includeTime, Date now, const GregorianCalendar &calendar);
bool isDateOnly(Date date, const GregorianCalendar &calendar);
} // namespace TaskDueBadge

enum class TaskDueWindow { any, overdue, today, week };
namespace TaskDueWindows {
const std::vector<TaskDueWindow> &allCases();
QString rawValue(TaskDueWindow window);
std::optional<TaskDueWindow> fromRaw(const QString &raw);
QString title(TaskDueWindow window);
bool contains(TaskDueWindow window, std::optional<Date> dueAt, bool done, Date now, const GregorianCalendar &calendar);
} // namespace TaskDueWindows

} // namespace ostrel
