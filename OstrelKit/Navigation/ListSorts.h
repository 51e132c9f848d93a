#pragma once

// The orders of the task, note and meeting lists, and a one-list cache that keeps a task list
// from being sorted again while nothing about it changed.

#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

enum class TaskListSort { manual, createdNewest, createdOldest, priority };
enum class NoteListSort { updated, created, title };
enum class MeetingListSort { newest, oldest, title };

namespace ListSorts {
const std::vector<TaskListSort> &allTaskSorts();
QString rawValue(TaskListSort sort);
QString rawValue(NoteListSort sort);
QString rawValue(MeetingListSort sort);
std::optional<TaskListSort> taskSort(const QString &raw);
std::optional<NoteListSort> noteSort(const QString &raw);
std::optional<MeetingListSort> meetingSort(const QString &raw);
QString title(TaskListSort sort);

std::vector<TaskOut> sortTasks(const std::vector<TaskOut> &tasks, TaskListSort sort);
} // namespace ListSorts

class TaskListSortCache {
public:
    // With the manual sort the answer is `tasks` itself. `revision` names the tasks' contents
    // (OstrelKit/Base/Revised.h): the same revision, the same tasks.
    const std::vector<TaskOut> &sorted(const std::vector<TaskOut> &tasks, std::uint64_t revision, TaskListSort sort);
    int sortsRun() const { return m_sortsRun; }

private:
    std::uint64_t m_revision = 0;
    TaskListSort m_sort = TaskListSort::manual;
    std::vector<TaskOut> m_value;
    bool m_filled = false;
    int m_sortsRun = 0;
};

} // namespace ostrel
