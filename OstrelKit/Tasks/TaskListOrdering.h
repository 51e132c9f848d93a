#pragma once

// The order of a task list: one user list, the Today list, or all tasks. Open tasks come before
// done ones; positions written after a drag are dense and start at 1.

#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel::TaskListOrdering {

enum class Scope { list, today, all };
QString rawValue(Scope scope);
std::optional<Scope> scopeFromRaw(const QString &raw);

bool areInIncreasingOrder(const TaskOut &a, const TaskOut &b, Scope scope);
std::vector<TaskOut> sorted(std::vector<TaskOut> tasks, Scope scope);
// Sorted, except that the open tasks named in `keepingInPlace` stay after the open task that
// preceded them in the current order.
std::vector<TaskOut> ordered(const std::vector<TaskOut> &tasks, Scope scope, const QSet<QString> &keepingInPlace);
// The same, sorting the given rows in place rather than a copy of them.
std::vector<TaskOut> ordered(std::vector<TaskOut> &&tasks, Scope scope, const QSet<QString> &keepingInPlace);
std::vector<TaskOut> renumbered(std::vector<TaskOut> tasks, const std::vector<QString> &order, bool today);
std::vector<TaskOut> settingDone(std::vector<TaskOut> tasks, const QSet<QString> &ids, bool done, Date at, Scope scope);
// One task marked done (at the instant, with its text) or open (no completion), unsorted: the
// mark that settingDone applies, for callers that order the rows themselves.
void markDone(TaskOut &task, bool done, Date at);

// The completion text written for a local mark: UTC ISO-8601 with milliseconds.
QString isoTimestamp(Date date);

} // namespace ostrel::TaskListOrdering
