/*
 * Splits the open tasks into captured, overdue and other, and reuses the result while the same
 * tasks and captured ids come in and the clock stays between the build time and the next midnight.
 * A returned reference is good until the next rebuild or setCalendar.
 */
#include "Ostrel/Tasks/TaskTodaySectionsCache.h"

#include "OstrelKit/Tasks/TaskDueRules.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

namespace ostrel {

void TaskTodaySectionsCache::setCalendar(GregorianCalendar calendar)
{
    m_calendar = std::move(calendar);
    m_value.reset();
}

const TaskTodaySections &TaskTodaySectionsCache::sections(const std::vector<TaskOut> &tasks,
                                                           const std::vector<QString> &captureIDs, Date now)
{
    if (m_value && m_builtAt <= now && now < m_nextDeadline && m_captureIDs == captureIDs && m_tasks == tasks)
        return *m_value;
    m_tasks = tasks;
    m_captureIDs = captureIDs;
    m_builtAt = now;
    const Date startOfToday = m_calendar.startOfDay(now);
    m_nextDeadline = m_calendar.addingDays(startOfToday, 1).value_or(Date::distantFuture());

    TaskTodaySections value;
    QHash<QString, const TaskOut *> open;
    for (const TaskOut &task : tasks) {
        if (!task.done)
            open.insert(task.id, &task);
    }
    QSet<QString> seen;
    // Captured tasks follow the order of the ids, and a repeated id counts once. Ids b, x, b, a
    // with open tasks a, b, c give b, a; x matches nothing, and c is left for the loop below.
    for (const QString &id : captureIDs) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        if (const TaskOut *task = open.value(id))
            value.captured.push_back(*task);
    }
    for (const TaskOut &task : tasks) {
        if (task.done || seen.contains(task.id))
            continue;
        if (taskDueUrgency(task.dueAt, task.done, now, m_calendar) == TaskDueUrgency::overdue)
            value.overdue.push_back(task);
        else
            value.other.push_back(task);
    }
    m_value = std::move(value);
    ++m_builds;
    return *m_value;
}

} // namespace ostrel
