#pragma once

// What the Calendar page's board and task panel ask of the tasks, over the task commands alone:
// the tasks they show, completing one with the subtasks that share its state, moving its due date
// and deleting it through the deletion window. Holds no state of its own.

#include "Ostrel/CalendarBoard/Tasks/TaskCommandModel.h"

#include <optional>
#include <vector>

namespace ostrel {

class TaskCalendarCommands {
public:
    explicit TaskCalendarCommands(TaskCommandModel &commands) : m_commands(commands) {}

    // The rows without those waiting out their deletion window.
    const std::vector<TaskOut> &tasks() const { return m_commands.visibleTasks(); }
    std::shared_ptr<const std::vector<TaskOut>> sharedTasks() const { return m_commands.sharedVisibleTasks(); }
    // Completed, or reopened, with its subtasks that share its state; false for a task not shown.
    bool toggleCompletion(const QString &taskID);
    // Completed with its open subtasks; a task already done, or not shown, is left as it is.
    bool completeOpenTask(const QString &taskID);
    void reschedule(const QString &taskID, Date due);
    // Deleted with its subtasks as the task list deletes, with Undo on the toast; false for a
    // task not shown.
    bool deleteTask(const QString &taskID);

private:
    std::optional<TaskOut> shownTask(const QString &taskID, const std::vector<TaskOut> &tasks) const;

    TaskCommandModel &m_commands;
};

} // namespace ostrel
