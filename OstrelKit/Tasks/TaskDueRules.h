#pragma once

// The date rules of task rows: how pressing a due date is, its short text, the due-date filter
// of a list, which open tasks belong on Today, and the counts of a task picker. A due date
// without a time of day is held as 23:59 of its day.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QString>

#include <optional>
#include <utility>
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

// On Today: open, and started (or, without a start, due) before the end of today. Overdue there
// from the day after the due day.
namespace TodayMembership {
bool contains(std::optional<Date> dueAt, std::optional<Date> deferUntil, bool done, Date now, const GregorianCalendar &calendar);
bool isOverdue(std::optional<Date> dueAt, std::optional<Date> deferUntil, bool done, Date now, const GregorianCalendar &calendar);
} // namespace TodayMembership

namespace TaskPickerSummary {
int todayCount(const std::vector<TaskOut> &tasks, Date now, const GregorianCalendar &calendar);
int overdueCount(const std::vector<TaskOut> &tasks, Date now, const GregorianCalendar &calendar);
// Open tasks per tag, by the exact tag text in code-unit order (capitals first).
std::vector<std::pair<QString, int>> tagCounts(const std::vector<TaskOut> &tasks);
} // namespace TaskPickerSummary

} // namespace ostrel
