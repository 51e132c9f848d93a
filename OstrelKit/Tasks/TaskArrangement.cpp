/*
 * Records how one ordering and nesting of tasks differs from another, and writes such parent
 * changes back onto a list. `of` copies every id of the target in order but keeps parents only for
 * tasks that differ from `current`, sorted by depth. `applyingParents` takes such a list and sets
 * each parent by task id, leaving the order of its tasks alone.
 */
#include "OstrelKit/Tasks/TaskArrangement.h"

#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QHash>

#include <algorithm>

namespace ostrel {

TaskArrangement TaskArrangement::of(const std::vector<TaskOut> &target, const std::vector<TaskOut> &current)
{
    TaskArrangement out;
    out.ids.reserve(target.size());
    for (const TaskOut &task : target)
        out.ids.push_back(task.id);

    // Holds pointers into `current`, so nothing is copied. A repeated id keeps its last task, as a
    // later insert replaces the earlier.
    QHash<QString, const TaskOut *> before;
    before.reserve(qsizetype(current.size()));
    for (const TaskOut &task : current)
        before.insert(task.id, &task);

    std::vector<const TaskOut *> changed;
    for (const TaskOut &task : target) {
        const auto it = before.constFind(task.id);
        // A task absent from `current` counts as having had no parent: a new top-level task is not
        // recorded, a new nested one is.
        const std::optional<QString> was = it == before.cend() ? std::nullopt : (*it)->parentID;
        if (task.parentID != was)
            changed.push_back(&task);
    }
    if (changed.empty())
        return out;

    const TaskTree tree(target);
    std::vector<std::pair<int, const TaskOut *>> byDepth;
    byDepth.reserve(changed.size());
    for (const TaskOut *task : changed)
        byDepth.emplace_back(tree.depth(task->id), task);
    // Stable, so tasks of equal depth keep the target's order.
    std::stable_sort(byDepth.begin(), byDepth.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    out.parents.reserve(byDepth.size());
    for (const auto &[depth, task] : byDepth)
        out.parents.push_back({task->id, task->parentID});
    return out;
}

std::vector<TaskOut> TaskArrangement::applyingParents(std::vector<TaskOut> tasks, const std::vector<TaskParentChange> &parents)
{
    if (parents.empty())
        return tasks;
    QHash<QString, std::size_t> first;
    first.reserve(qsizetype(tasks.size()));
    // From the end, so that the first task of a repeated id is the one kept.
    for (std::size_t i = tasks.size(); i-- > 0;)
        first.insert(tasks[i].id, i);
    for (const TaskParentChange &change : parents) {
        const auto it = first.constFind(change.taskID);
        if (it != first.cend())
            tasks[*it].parentID = change.parentID;
    }
    return tasks;
}

} // namespace ostrel
