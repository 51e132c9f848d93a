#include "Ostrel/CalendarBoard/Board/CalendarReschedule.h"

#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "OstrelKit/Models/TaskPatch.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <algorithm>

namespace ostrel::calendar {

namespace {

// Sets the shown copy's due date; returns the one it had, none when the task is not shown.
std::optional<std::optional<Date>> showDue(TasksCalendarModel &model, const QString &taskID, std::optional<Date> due)
{
    std::vector<TaskOut> tasks = model.tasks();
    const auto shown = std::find_if(tasks.begin(), tasks.end(), [&](const TaskOut &t) { return t.id == taskID; });
    if (shown == tasks.end())
        return std::nullopt;
    const std::optional<Date> earlier = shown->dueAt;
    shown->dueAt = due;
    model.setTasks(std::move(tasks));
    return earlier;
}

} // namespace

QCoro::Task<> rescheduleShownTask(QPointer<TasksCalendarModel> model, TaskOut task, Date due, CalendarReschedule ports)
{
    if (!model)
        co_return;
    const std::optional<std::optional<Date>> earlier = showDue(*model, task.id, due);
    std::exception_ptr failure;
    try {
        co_await ports.patch(task.id, TaskPatch::due(due));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !model)
        co_return;
    // Put back only what this move showed: a later move of the same task keeps its own date.
    const auto shown = std::find_if(model->tasks().begin(), model->tasks().end(), [&](const TaskOut &t) { return t.id == task.id; });
    if (earlier && shown != model->tasks().end() && shown->dueAt == due)
        showDue(*model, task.id, *earlier);
    if (!FriendlyError::isCancellation(failure) && ports.report)
        ports.report(FriendlyError::message(failure));
}

} // namespace ostrel::calendar
