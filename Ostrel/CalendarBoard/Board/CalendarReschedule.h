#pragma once

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <functional>

namespace ostrel::calendar {

class TasksCalendarModel;

// The Calendar page's own move of a task's due date (the tasks page sends its moves itself).
struct CalendarReschedule {
    std::function<QCoro::Task<>(QString taskID, OpFields fields)> patch;
    // A failure the person must see.
    std::function<void(const QString &message)> report;
};

// Shows the new due date at once, then sends it; a patch that fails puts the earlier date back
// and reports why, as the tasks page does with its own patches.
QCoro::Task<> rescheduleShownTask(QPointer<TasksCalendarModel> model, TaskOut task, Date due, CalendarReschedule ports);

} // namespace ostrel::calendar
