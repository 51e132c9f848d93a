#include "OstrelKit/Tasks/TaskRowMaker.h"

#include "OstrelKit/Media/MediaAttachments.h"
#include "OstrelKit/Tasks/TaskRowMetadata.h"

namespace ostrel {

TaskRowMaker::TaskRowMaker(Date now, const GregorianCalendar &calendar, std::optional<QString> selectedTaskID,
                           std::optional<QHash<std::int64_t, QString>> listNames)
    : m_now(now)
    , m_calendar(calendar)
    , m_selectedTaskID(std::move(selectedTaskID))
    , m_listNames(std::move(listNames))
{
}

TaskColumnRow TaskRowMaker::make(const VisibleRow &visible, bool separator) const
{
    const TaskOut &task = visible.task;
    TaskColumnRow row;
    row.taskID = task.id;
    row.title = task.title;
    row.depth = visible.depth;
    row.done = task.done;
    row.priority = task.priority;
    row.attachment = !task.detailMD.isEmpty() && MediaAttachments::hasAttachments(task.detailMD.toString());
    // The list's rows offer no scheduling of their own: no schedule entry.
    const std::optional<QString> listName =
        m_listNames && m_listNames->contains(task.listID) ? std::optional<QString>(m_listNames->value(task.listID)) : std::nullopt;
    TaskRowMetadata line = taskRowMetadata(task, listName, false, std::nullopt, m_now, m_calendar);
    row.meta = std::move(line.entries);
    row.repeatEntry = line.repeatEntry;
    row.dueEntry = line.dueEntry;
    // Red from the due moment on, as the detail colours it (the Today sections split by day).
    row.overdue = task.dueAt && !task.done && *task.dueAt < m_now;
    row.selected = m_selectedTaskID == task.id;
    row.separator = separator;
    row.objectName = QStringLiteral("tasks.row.") + task.id;
    return row;
}

TaskColumnRow TaskRowMaker::plain(const VisibleRow &visible, Date now, const GregorianCalendar &calendar)
{
    return TaskRowMaker(now, calendar).make(visible, true);
}

} // namespace ostrel
