#include "Ostrel/Tasks/TaskTreeMove.h"

#include "OstrelKit/Tasks/TaskTree.h"

#include <algorithm>

namespace ostrel::TaskTreeMove {

namespace {

// Levels below the task, counting itself: 1 for a leaf.
int height(const TaskTree &tree, const QString &id, int guard = 0)
{
    if (guard > TaskTree::maxDepth + 2)
        return 1;
    int deepest = 0;
    for (const TaskOut &child : tree.children(id))
        deepest = std::max(deepest, height(tree, child.id, guard + 1));
    return 1 + deepest;
}

} // namespace

std::optional<Plan> plan(const std::vector<TaskOut> &tasks, const QString &taskID, const std::optional<QString> &parentID,
                         int index, bool openSiblingsOnly)
{
    const TaskTree tree(tasks);
    const TaskOut *moved = tree.task(taskID);
    if (!moved || index < 0)
        return std::nullopt;
    const QSet<QString> subtree = tree.descendantIDs(taskID, false);
    if (parentID) {
        if (*parentID == taskID || subtree.contains(*parentID) || !tree.task(*parentID))
            return std::nullopt;
        // Depth counts links above a task; the moved subtree hangs one below the parent.
        if (tree.depth(*parentID) + height(tree, taskID) > TaskTree::maxDepth)
            return std::nullopt;
    }

    // The block that moves: the task and its descendants, in array order.
    std::vector<TaskOut> block;
    std::vector<TaskOut> rest;
    for (const TaskOut &task : tasks) {
        if (task.id == taskID || subtree.contains(task.id))
            block.push_back(task);
        else
            rest.push_back(task);
    }
    std::stable_partition(block.begin(), block.end(), [&](const TaskOut &t) { return t.id == taskID; });
    block.front().parentID = parentID;

    const TaskTree restTree(rest);
    std::vector<TaskOut> siblings;
    if (parentID) {
        siblings = restTree.children(*parentID);
    } else {
        for (const QString &id : restTree.rootIDs())
            siblings.push_back(*restTree.task(id));
    }
    if (openSiblingsOnly)
        std::erase_if(siblings, [](const TaskOut &t) { return t.done; });

    auto position = [&](const QString &id) {
        return int(std::find_if(rest.begin(), rest.end(), [&](const TaskOut &t) { return t.id == id; }) - rest.begin());
    };
    int insertAt = 0;
    if (index < int(siblings.size())) {
        insertAt = position(siblings[size_t(index)].id);
    } else if (!siblings.empty()) {
        // After the last sibling and everything below it.
        const TaskOut &last = siblings.back();
        insertAt = position(last.id) + 1;
        const QSet<QString> below = restTree.descendantIDs(last.id, false);
        while (insertAt < int(rest.size()) && below.contains(rest[size_t(insertAt)].id))
            ++insertAt;
    } else if (parentID) {
        insertAt = position(*parentID) + 1;
    } else {
        insertAt = int(rest.size());
    }
    Plan result;
    result.arranged = rest;
    result.arranged.insert(result.arranged.begin() + insertAt, block.begin(), block.end());
    if (moved->parentID != parentID && !(parentID && !tree.task(*parentID)))
        result.changes.push_back({taskID, parentID});
    return result;
}

Snapshot snapshot(const std::vector<TaskOut> &before, const std::vector<Change> &changes)
{
    Snapshot out;
    for (const TaskOut &task : before)
        out.order.push_back(task.id);
    for (const Change &change : changes) {
        const auto it = std::find_if(before.begin(), before.end(), [&](const TaskOut &t) { return t.id == change.taskID; });
        if (it != before.end())
            out.parents.push_back({change.taskID, it->parentID});
    }
    return out;
}

} // namespace ostrel::TaskTreeMove
