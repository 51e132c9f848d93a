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
    // The tree is read for its links only: ids, parents and completion, not whole records.
    std::vector<TaskOut> links(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        links[i].id = tasks[i].id;
        links[i].parentID = tasks[i].parentID;
        links[i].done = tasks[i].done;
    }
    const TaskTree tree(std::move(links));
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

    // Indices into `tasks`: the block that moves (the task first, then its descendants in
    // array order) and the rest; no record is copied until the result is built.
    std::vector<int> block{tree.indexByID().value(taskID)};
    std::vector<int> rest;
    rest.reserve(tasks.size());
    // A task's place among the rest, by its index in `tasks` (-1 when it moves).
    std::vector<int> restPosition(tasks.size(), -1);
    const auto restAt = [&](const QString &id) {
        const int i = tree.indexByID().value(id, -1);
        return i < 0 ? 0 : std::max(restPosition[size_t(i)], 0);
    };
    for (int i = 0; i < int(tasks.size()); ++i) {
        const QString &id = tasks[size_t(i)].id;
        if (id == taskID)
            continue;
        if (subtree.contains(id)) {
            block.push_back(i);
        } else {
            restPosition[size_t(i)] = int(rest.size());
            rest.push_back(i);
        }
    }
    // The new parent's children (top level: the root tasks) without the moved task, in order.
    std::vector<int> siblings;
    for (int i : rest) {
        const TaskOut &task = tasks[size_t(i)];
        const bool topLevel = !task.parentID || !tree.indexByID().contains(*task.parentID);
        const bool child = parentID ? task.parentID == parentID : topLevel;
        if (child && !(openSiblingsOnly && task.done))
            siblings.push_back(i);
    }
    int insertAt = 0;
    if (index < int(siblings.size())) {
        insertAt = restAt(tasks[size_t(siblings[size_t(index)])].id);
    } else if (!siblings.empty()) {
        // After the last sibling and everything below it.
        const QString &last = tasks[size_t(siblings.back())].id;
        insertAt = restAt(last) + 1;
        const QSet<QString> below = tree.descendantIDs(last, false);
        while (insertAt < int(rest.size()) && below.contains(tasks[size_t(rest[size_t(insertAt)])].id))
            ++insertAt;
    } else if (parentID) {
        insertAt = restAt(*parentID) + 1;
    } else {
        insertAt = int(rest.size());
    }
    Plan result;
    result.arranged.reserve(tasks.size());
    for (int p = 0; p < insertAt; ++p)
        result.arranged.push_back(tasks[size_t(rest[size_t(p)])]);
    for (int i : block)
        result.arranged.push_back(tasks[size_t(i)]);
    for (int p = insertAt; p < int(rest.size()); ++p)
        result.arranged.push_back(tasks[size_t(rest[size_t(p)])]);
    result.arranged[size_t(insertAt)].parentID = parentID;
    if (moved->parentID != parentID)
        result.changes.push_back({taskID, parentID});
    return result;
}

QStringList openSequence(const std::vector<TaskOut> &tasks)
{
    // A task is known by the last index of its id, so that repeated ids share children and a
    // visit; the rest is by index, without a hash of texts per child or per visit.
    const int n = int(tasks.size());
    QHash<QString, int> index;
    index.reserve(n);
    for (int i = 0; i < n; ++i)
        index.insert(tasks[size_t(i)].id, i);
    std::vector<int> canonical(static_cast<size_t>(n));
    std::vector<std::vector<int>> children(static_cast<size_t>(n));
    std::vector<int> roots;
    for (int i = 0; i < n; ++i) {
        const TaskOut &task = tasks[size_t(i)];
        canonical[size_t(i)] = index.value(task.id);
        const auto parent = task.parentID ? index.constFind(*task.parentID) : index.cend();
        if (parent != index.cend())
            children[size_t(*parent)].push_back(i);
        else if (!task.done)
            roots.push_back(i);
    }
    QStringList out;
    out.reserve(n);
    std::vector<char> seen(static_cast<size_t>(n), 0);
    std::vector<std::pair<int, int>> stack;   // index, depth
    for (auto root = roots.rbegin(); root != roots.rend(); ++root)
        stack.emplace_back(*root, 0);
    while (!stack.empty()) {
        const auto [i, depth] = stack.back();
        stack.pop_back();
        const TaskOut &task = tasks[size_t(i)];
        const int self = canonical[size_t(i)];
        if (seen[size_t(self)])
            continue;
        seen[size_t(self)] = 1;
        out << task.id;
        if (depth >= TaskTree::maxDepth)
            continue;
        const std::vector<int> &below = children[size_t(self)];
        for (auto child = below.rbegin(); child != below.rend(); ++child) {
            if (!tasks[size_t(*child)].done)
                stack.emplace_back(*child, depth + 1);
        }
    }
    return out;
}

} // namespace ostrel::TaskTreeMove
