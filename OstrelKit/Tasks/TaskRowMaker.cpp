#include "OstrelKit/Tasks/TaskRowMaker.h"

#include "OstrelKit/Media/MediaAttachments.h"
#include "OstrelKit/Tasks/TaskRowMetadata.h"

namespace ostrel {

TaskRowMaker::TaskRowMaker(Date now, const GregorianCalendar &calendar, std::optional<QString> selectedTaskID,
                           std::optional<QHash<std::int64_t, QString>> listNames, TaskRowMemo *memo)
    : m_now(now)
    , m_calendar(calendar)
    , m_selectedTaskID(std::move(selectedTaskID))
    , m_listNames(std::move(listNames))
    , m_memo(memo)
{
    if (!m_memo)
        return;
    // Another day (or zone, or locale) says "Today" and "Tomorrow" of other dates: every row anew.
    TaskRowMemo::Day day{calendar.startOfDay(now), calendar.timeZoneID(), calendar.locale(), calendar.firstWeekday()};
    if (m_memo->m_day != day) {
        m_memo->m_rows.clear();
        m_memo->m_day = std::move(day);
    }
    const std::uint64_t last = m_memo->m_pass;
    for (auto it = m_memo->m_rows.begin(); it != m_memo->m_rows.end();)
        it = it->pass == last ? std::next(it) : m_memo->m_rows.erase(it);
    ++m_memo->m_pass;
}

TaskColumnRow TaskRowMaker::fresh(const TaskOut &task, int depth, const std::optional<QString> &listName) const
{
    TaskColumnRow row;
    row.taskID = task.id;
    row.title = task.title;
    row.depth = depth;
    row.done = task.done;
    row.priority = task.priority;
    row.attachment = !task.detailMD.isEmpty() && MediaAttachments::hasAttachments(task.detailMD.toString());
    // The list's rows offer no scheduling of their own: no schedule entry.
    TaskRowMetadata line = taskRowMetadata(task, listName, false, std::nullopt, m_now, m_calendar);
    row.meta = std::move(line.entries);
    row.repeatEntry = line.repeatEntry;
    row.dueEntry = line.dueEntry;
    row.objectName = QStringLiteral("tasks.row.") + task.id;
    return row;
}

TaskColumnRow TaskRowMaker::make(const VisibleRow &visible, bool separator) const
{
    const TaskOut &task = visible.task;
    const std::optional<QString> listName =
        m_listNames && m_listNames->contains(task.listID) ? std::optional<QString>(m_listNames->value(task.listID)) : std::nullopt;
    // The second line names a start only while it is still ahead.
    const bool startsLater = !task.done && task.deferUntil && m_now < *task.deferUntil;
    TaskColumnRow row;
    if (!m_memo) {
        row = fresh(task, visible.depth, listName);
    } else {
        auto it = m_memo->m_rows.find(task.id);
        if (it == m_memo->m_rows.end() || it->depth != visible.depth || it->startsLater != startsLater || it->listName != listName
            || !(it->task == task)) {
            ++m_memo->m_made;
            it = m_memo->m_rows.insert(task.id, {task, visible.depth, listName, startsLater, fresh(task, visible.depth, listName), 0});
        }
        it->pass = m_memo->m_pass;
        row = it->row;
    }
    // Red from the due moment on, as the detail colours it (the Today sections split by day).
    row.overdue = task.dueAt && !task.done && *task.dueAt < m_now;
    row.selected = m_selectedTaskID == task.id;
    row.separator = separator;
    return row;
}

TaskColumnRow TaskRowMaker::plain(const VisibleRow &visible, Date now, const GregorianCalendar &calendar)
{
    return TaskRowMaker(now, calendar).make(visible, true);
}

} // namespace ostrel
