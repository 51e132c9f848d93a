/*
 * Turns task ids from the calendar into calls on the task commands. All but reschedule first look
 * the id up among the visible tasks and return false, with no command sent, when it is not there.
 */
#include "Ostrel/Calendar/TaskCalendarCommands.h"

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "OstrelKit/Models/TaskPatch.h"

#include <algorithm>

namespace ostrel {

std::optional<TaskOut> TaskCalendarCommands::shownTask(const QString &taskID, const std::vector<TaskOut> &tasks) const
{
    const auto task = std::find_if(tasks.begin(), tasks.end(), [&](const TaskOut &t) { return t.id == taskID; });
    if (task == tasks.end())
        return std::nullopt;
    return *task;
}

bool TaskCalendarCommands::toggleCompletion(const QString &taskID)
{
    // Keeps the list alive for as long as shown refers to it.
    const std::shared_ptr<const std::vector<TaskOut>> held = sharedTasks();
    const std::vector<TaskOut> &shown = *held;
    const std::optional<TaskOut> task = shownTask(taskID, shown);
    if (!task)
        return false;
    const QStringList ids = CalendarPageState::completionCandidates(*task, shown);
    m_commands.setCompletion(ids, !task->done, *task, nullptr);
    return true;
}

bool TaskCalendarCommands::completeOpenTask(const QString &taskID)
{
    const std::optional<TaskOut> task = shownTask(taskID, tasks());
    // The done test is needed because toggleCompletion would reopen a finished task.
    if (!task || task->done)
        return false;
    return toggleCompletion(taskID);
}

void TaskCalendarCommands::reschedule(const QString &taskID, Date due)
{
    m_commands.patchTaskFields(taskID, TaskPatch::due(due));
}

bool TaskCalendarCommands::deleteTask(const QString &taskID)
{
    const std::optional<TaskOut> task = shownTask(taskID, tasks());
    if (!task)
        return false;
    // Passes on the task as found in the visible list, not just its id.
    m_commands.deleteTasks({*task});
    return true;
}

} // namespace ostrel
