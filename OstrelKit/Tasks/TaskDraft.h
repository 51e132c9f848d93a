#pragma once

// Tasks the page shows before the service confirms them: the record of a new empty task, and
// the putting back of still-pending tasks into a list freshly read from the service. Also the
// in-memory edit of a detail text and the paging of completed tasks.

#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

namespace TaskDraft {

// A new, empty sibling of `after`: same list, same parent. The record is built the way the
// operation queue builds an optimistic task from creation fields.
TaskOut placeholder(const QString &id, const TaskOut &after, std::optional<Date> dueAt, std::optional<Date> deferUntil, Date now = Date::now());
// `read` with the pending tasks of `previous` put back after the task that preceded them.
std::vector<TaskOut> mergingPending(std::vector<TaskOut> read, const std::vector<TaskOut> &previous, const QSet<QString> &pendingIDs);
// Internet date-time in UTC without a fraction ("2025-03-05T14:00:00Z").
QString internetTimestamp(Date date);

} // namespace TaskDraft

namespace TaskDetailDisplay {
std::vector<TaskOut> applyingDetail(const QString &detail, const QString &taskID, std::vector<TaskOut> tasks);
} // namespace TaskDetailDisplay

namespace DoneLogbook {
inline constexpr int pageSize = 100;
std::optional<std::pair<QString, QString>> nextCursor(const std::vector<TaskOut> &tasks);
bool hasMore(const std::vector<TaskOut> &page);
std::vector<TaskOut> appendingPage(const std::vector<TaskOut> &page, std::vector<TaskOut> loaded);
std::vector<TaskOut> completedTasks(const std::vector<TaskOut> &tasks, const QSet<QString> &excluding);
} // namespace DoneLogbook

} // namespace ostrel
