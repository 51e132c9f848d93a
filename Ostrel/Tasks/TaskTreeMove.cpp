#include "Ostrel/Tasks/TaskTreeMove.h"

#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>

namespace ostrel::TaskTreeMove {

namespace {

// Links above a task that stay inside the list; none for a parent cycle.
std::optional<int> depthInList(const QHash<QString, int> &index, const std::vector<TaskOut> &tasks, const QString &id)
{
    auto at = index.constFind(id);
    if (at == index.cend())
        return 0;
    QSet<QString> seen{id};
    int n = 0;
    for (;;) {
        const std::optional<QString> &parent = tasks[size_t(*at)].parentID;
        if (!parent)
            return n;
        at = index.constFind(*parent);
        if (at == index.cend())
            return n;
        if (seen.contains(*parent))
            return std::nullopt;
        seen.insert(*parent);
        ++n;
    }
}

} // namespace

std::optional<Plan> plan(const std::vector<TaskOut> &tasks, const QString &taskID, const std::optional<QString> &parentID,
                         int index, bool openSiblingsOnly)
{
    QHash<QString, int> byID;
    byID.reserve(qsizetype(tasks.size()));
    for (int i = 0; i < int(tasks.size()); ++i) {
        if (byID.contains(tasks[size_t(i)].id))
            return std::nullopt;
        byID.insert(tasks[size_t(i)].id, i);
    }
    const auto moved = byID.constFind(taskID);
    if (moved == byID.cend())
        return std::nullopt;
    const auto inList = [&](const QString &id) { return byID.contains(id); };
    const auto isDone = [&](const QString &id) { return tasks[size_t(byID.value(id))].done; };

    // The child map (done children too) and the open top-level tasks, in list order.
    QHash<QString, QStringList> children;
    QStringList topLevel;
    for (const TaskOut &task : tasks) {
        children[task.id];
        if (task.parentID && inList(*task.parentID))
            children[*task.parentID] << task.id;
        else if (!task.done)
            topLevel << task.id;
    }

    int newDepth = 0;
    if (parentID) {
        if (!inList(*parentID) || *parentID == taskID)
            return std::nullopt;
        // Below the moved task: walked over the links, so a cycle cannot hold the check up.
        QSet<QString> below;
        QStringList pending = children.value(taskID);
        while (!pending.isEmpty()) {
            const QString id = pending.takeFirst();
            if (below.contains(id))
                continue;
            below.insert(id);
            pending << children.value(id);
        }
        if (below.contains(*parentID))
            return std::nullopt;
        const std::optional<int> depth = depthInList(byID, tasks, *parentID);
        if (!depth || *depth > TaskTree::maxDepth - 1)
            return std::nullopt;
        newDepth = *depth + 1;
    }

    // Out of its old place.
    if (const std::optional<QString> &old = tasks[size_t(*moved)].parentID; old && children.contains(*old))
        children[*old].removeAll(taskID);
    topLevel.removeAll(taskID);

    // What would sit deeper than the tree allows is lifted to the deepest level it may have: under
    // the moved task's descendant at that level, or right after the moved task itself.
    const int room = TaskTree::maxDepth - newDepth;
    QStringList lifted;
    QSet<QString> walked;
    struct Step {
        QString id;
        int depth;
        QStringList path;   // from the moved task down to this task's parent
    };
    std::vector<Step> stack{{taskID, 0, {}}};
    while (!stack.empty()) {
        Step step = std::move(stack.back());
        stack.pop_back();
        if (walked.contains(step.id))
            continue;
        walked.insert(step.id);
        if (step.depth > room) {
            children[step.path.last()].removeAll(step.id);
            if (room >= 1)
                children[step.path.at(room - 1)] << step.id;
            else
                lifted << step.id;
        }
        // The children as they were before anything below them moved.
        const QStringList below = children.value(step.id);
        QStringList path = step.path;
        path << step.id;
        for (auto child = below.crbegin(); child != below.crend(); ++child)
            stack.push_back({*child, step.depth + 1, path});
    }

    QStringList target = parentID ? children.value(*parentID) : topLevel;
    target.removeAll(taskID);
    for (const QString &id : lifted)
        target.removeAll(id);
    qsizetype insertAt = 0;
    const qsizetype wanted = std::max(index, 0);
    if (openSiblingsOnly) {
        std::vector<qsizetype> open;
        for (qsizetype i = 0; i < target.size(); ++i) {
            if (inList(target.at(i)) && !isDone(target.at(i)))
                open.push_back(i);
        }
        if (wanted < qsizetype(open.size()))
            insertAt = open[size_t(wanted)];
        else if (!open.empty())
            insertAt = open.back() + 1;
    } else {
        insertAt = std::min(wanted, target.size());
    }
    target.insert(insertAt, taskID);
    for (qsizetype i = 0; i < lifted.size(); ++i)
        target.insert(insertAt + 1 + i, lifted.at(i));
    if (parentID)
        children[*parentID] = target;
    else
        topLevel = target;

    // The new order: the open top-level tasks depth first, then what was not reached (the done
    // top-level tasks with their subtrees) as it stood.
    Plan result;
    result.arranged.reserve(tasks.size());
    QSet<QString> visited;
    std::vector<std::pair<QString, std::optional<QString>>> order;
    for (auto root = topLevel.crbegin(); root != topLevel.crend(); ++root)
        order.emplace_back(*root, std::nullopt);
    while (!order.empty()) {
        const auto [id, parent] = order.back();
        order.pop_back();
        if (visited.contains(id))
            continue;
        visited.insert(id);
        if (!inList(id))
            continue;
        TaskOut copy = tasks[size_t(byID.value(id))];
        // A top-level task whose parent lies outside the list keeps that parent: the move did
        // not touch it.
        const bool orphan = !parent && copy.parentID && !inList(*copy.parentID);
        if (copy.parentID != parent && !orphan) {
            copy.parentID = parent;
            result.changes.push_back({id, parent});
        }
        result.arranged.push_back(std::move(copy));
        const QStringList below = children.value(id);
        for (auto child = below.crbegin(); child != below.crend(); ++child)
            order.emplace_back(*child, id);
    }
    for (const TaskOut &task : tasks) {
        if (!visited.contains(task.id))
            result.arranged.push_back(task);
    }
    if (result.arranged.size() != tasks.size())
        return std::nullopt;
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
