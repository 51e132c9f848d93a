/*
 * Compares a newly read list with the pooled one so that readers share storage: land does it in
 * one call, landInterned takes a comparison made earlier.
 */
#include "Ostrel/CalendarBoard/Tasks/TaskRecordPool.h"

#include <QtCore/QHash>

namespace ostrel {

bool TaskRecordPool::interned(Tasks &tasks, const Tasks &held)
{
    if (&tasks == &held)
        return true;
    if (tasks == held)
        return true;
    QHash<QString, const TaskOut *> byID;
    byID.reserve(qsizetype(held.size()));
    for (const TaskOut &task : held)
        byID.insert(task.id, &task);
    for (TaskOut &task : tasks) {
        const auto it = byID.constFind(task.id);
        // The id only finds the candidate; a task with any changed value keeps its new record.
        if (it != byID.cend() && **it == task)
            task = **it;
    }
    // Matching records in another order end here too: [B, A] against held [A, B] takes both
    // copies, yet the lists differ.
    return false;
}

void TaskRecordPool::land(Revised<Tasks> &target, Tasks tasks)
{
    const std::shared_ptr<Tasks> current = held();
    const bool equal = current && current.get() != &target.get() && interned(tasks, *current);
    landInterned(target, std::move(tasks), current, equal);
}

void TaskRecordPool::landInterned(Revised<Tasks> &target, Tasks tasks, const std::shared_ptr<Tasks> &against, bool equal)
{
    // The pool may have moved on since the comparison, so the result counts only while `against`
    // is still the list held.
    if (equal && against && against == held()) {
        target.adopt(against);
        return;
    }
    target = std::move(tasks);
    m_all = target.storage();
}

} // namespace ostrel
