#pragma once

// Where a quick-added task goes (the list the text named, the list being viewed, or the
// Inbox), the one-click due dates, and the four priority levels of the task record.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Tasks/QuickAddParser.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

namespace TaskQuickAddTarget {

// The list new tasks go into when nothing names one: the first whose system key is "inbox".
std::optional<std::int64_t> inboxListID(const std::vector<TaskListOut> &lists);

struct Resolved {
    std::int64_t listID = 0;
    std::optional<Date> dueAt;
    std::vector<QString> tags;
    friend bool operator==(const Resolved &, const Resolved &) = default;
};

std::optional<Resolved> resolve(const QuickAddParser::Result &parsed, std::optional<std::int64_t> listID,
                                const std::optional<QString> &tag, bool defaultsToToday,
                                const std::vector<TaskListOut> &lists, Date now,
                                const GregorianCalendar &calendar = GregorianCalendar::current());

} // namespace TaskQuickAddTarget

enum class TaskQuickDue { today, tomorrow, nextWeek };
Date taskQuickDueDate(TaskQuickDue choice, Date now, const GregorianCalendar &calendar);

enum class TaskPriorityLevel : std::int64_t { none = 0, low = 1, medium = 2, high = 3 };
std::optional<TaskPriorityLevel> taskPriorityLevel(std::int64_t raw);
QString title(TaskPriorityLevel level);

} // namespace ostrel
