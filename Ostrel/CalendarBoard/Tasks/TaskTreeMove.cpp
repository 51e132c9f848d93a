#include "Ostrel/CalendarBoard/Tasks/TaskTreeMove.h"

#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>

namespace ostrel::TaskTreeMove {

namespace {

// Links above a task that stay inside the list; none for a parent cycle. `parentOf` holds each
// task's parent index, -1 for none or one outside the list.
std::optional<int> depthInList(const std::vector<int> &parentOf, int task)
{
    std::vector<char> seen(parentOf.size(), 0);
    seen[size_t(task)] = 1;
    int n = 0;
    for (int at = parentOf[size_t(task)]; at >= 0; at = parentOf[size_t(at)]) {
        if (seen[size_t(at)])
            return std::nullopt;
        seen[size_t(at)] = 1;
        ++n;
    }
    return n;
}

void removeAll(std::vector<int> &list, int value)
{
    std::erase(list, value);
}

} // namespace

std::optional<Plan> plan(const std::vector<TaskOut> &tasks, const QString &taskID, const std::optional<QString> &parentID,
                         int index, bool openSiblingsOnly)
{
    std::optional<Order> planned = order(tasks, taskID, parentID, index, openSiblingsOnly);
    if (!planned)
        return std::nullopt;
    Plan result;
    result.arranged = arranged(std::vector<TaskOut>(tasks), *planned);
    result.changes = std::move(planned->changes);
    result.moves = planned->moves;
    return result;
}

std::vector<TaskOut> arranged(std::vector<TaskOut> &&tasks, const Order &order)
{
    std::vector<TaskOut> out;
    out.reserve(order.from.size());
    for (const std::size_t i : order.from)
        out.push_back(std::move(tasks[i]));
    for (const auto &[at, parent] : order.reparented)
        out[at].parentID = parent;
    return out;
}

std::optional<Order> order(const std::vector<TaskOut> &tasks, const QString &taskID, const std::optional<QString> &parentID,
                           int index, bool openSiblingsOnly)
{
    // Tasks by index: the ids are hashed once, the tree is walked over indices.
    const int n = int(tasks.size());
    QHash<QString, int> byID;
    byID.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (byID.contains(tasks[size_t(i)].id))
            return std::nullopt;
        byID.insert(tasks[size_t(i)].id, i);
    }
    const auto movedAt = byID.constFind(taskID);
    if (movedAt == byID.cend())
        return std::nullopt;
    const int moved = *movedAt;
    const auto indexOf = [&](const std::optional<QString> &id) {
        if (!id)
            return -1;
        const auto it = byID.constFind(*id);
        return it == byID.cend() ? -1 : *it;
    };

    // The child lists (done children too) and the open top-level tasks, in list order.
    std::vector<int> parentOf(size_t(n), -1);
    std::vector<std::vector<int>> children(static_cast<size_t>(n));
    std::vector<int> topLevel;
    for (int i = 0; i < n; ++i) {
        const TaskOut &task = tasks[size_t(i)];
        const int parent = indexOf(task.parentID);
        parentOf[size_t(i)] = parent;
        if (parent >= 0)
            children[size_t(parent)].push_back(i);
        else if (!task.done)
            topLevel.push_back(i);
    }

    int newDepth = 0;
    int newParent = -1;
    if (parentID) {
        newParent = indexOf(parentID);
        if (newParent < 0 || newParent == moved)
            return std::nullopt;
        // Below the moved task: walked over the links, so a cycle cannot hold the check up.
        std::vector<char> below(size_t(n), 0);
        std::vector<int> pending = children[size_t(moved)];
        while (!pending.empty()) {
            const int id = pending.back();
            pending.pop_back();
            if (below[size_t(id)])
                continue;
            below[size_t(id)] = 1;
            pending.insert(pending.end(), children[size_t(id)].begin(), children[size_t(id)].end());
        }
        if (below[size_t(newParent)])
            return std::nullopt;
        const std::optional<int> depth = depthInList(parentOf, newParent);
        if (!depth || *depth > TaskTree::maxDepth - 1)
            return std::nullopt;
        newDepth = *depth + 1;
    }

    // The new parent's children as they stand, to tell whether the open rows change order.
    const std::vector<int> before = newParent >= 0 ? children[size_t(newParent)] : topLevel;

    // Out of its old place.
    if (const int old = parentOf[size_t(moved)]; old >= 0)
        removeAll(children[size_t(old)], moved);
    removeAll(topLevel, moved);

    // What would sit deeper than the tree allows is lifted to the deepest level it may have: under
    // the moved task's descendant at that level, or right after the moved task itself.
    const int room = TaskTree::maxDepth - newDepth;
    std::vector<int> lifted;
    std::vector<char> walked(size_t(n), 0);
    struct Step {
        int id;
        int depth;
        std::vector<int> path;   // from the moved task down to this task's parent
    };
    std::vector<Step> stack{{moved, 0, {}}};
    while (!stack.empty()) {
        Step step = std::move(stack.back());
        stack.pop_back();
        if (walked[size_t(step.id)])
            continue;
        walked[size_t(step.id)] = 1;
        if (step.depth > room) {
            removeAll(children[size_t(step.path.back())], step.id);
            if (room >= 1)
                children[size_t(step.path[size_t(room - 1)])].push_back(step.id);
            else
                lifted.push_back(step.id);
        }
        // The children as they were before anything below them moved.
        const std::vector<int> below = children[size_t(step.id)];
        std::vector<int> path = step.path;
        path.push_back(step.id);
        for (auto child = below.crbegin(); child != below.crend(); ++child)
            stack.push_back({*child, step.depth + 1, path});
    }

    std::vector<int> &target = newParent >= 0 ? children[size_t(newParent)] : topLevel;
    removeAll(target, moved);
    for (const int id : lifted)
        removeAll(target, id);
    std::size_t insertAt = 0;
    const std::size_t wanted = std::size_t(std::max(index, 0));
    if (openSiblingsOnly) {
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < target.size(); ++i) {
            if (!tasks[size_t(target[i])].done)
                open.push_back(i);
        }
        if (wanted < open.size())
            insertAt = open[wanted];
        else if (!open.empty())
            insertAt = open.back() + 1;
    } else {
        insertAt = std::min(wanted, target.size());
    }
    target.insert(target.begin() + std::ptrdiff_t(insertAt), moved);
    target.insert(target.begin() + std::ptrdiff_t(insertAt) + 1, lifted.begin(), lifted.end());

    // The new order: the open top-level tasks depth first, then what was not reached (the done
    // top-level tasks with their subtrees) as it stood. Records are named by place, not copied.
    Order result;
    result.from.reserve(tasks.size());
    std::vector<char> visited(size_t(n), 0);
    std::vector<std::pair<int, int>> order;   // task, its parent in the new arrangement (-1: top level)
    for (auto root = topLevel.crbegin(); root != topLevel.crend(); ++root)
        order.emplace_back(*root, -1);
    while (!order.empty()) {
        const std::pair<int, int> next = order.back();
        order.pop_back();
        const int id = next.first, parent = next.second;
        if (visited[size_t(id)])
            continue;
        visited[size_t(id)] = 1;
        const TaskOut &task = tasks[size_t(id)];
        // A top-level task whose parent lies outside the list keeps that parent: the move did
        // not touch it.
        const bool orphan = parent < 0 && task.parentID && parentOf[size_t(id)] < 0;
        const bool sameParent = parent < 0 ? !task.parentID : task.parentID == tasks[size_t(parent)].id;
        if (!sameParent && !orphan) {
            std::optional<QString> newParent = parent < 0 ? std::nullopt : std::optional<QString>(tasks[size_t(parent)].id);
            result.reparented.emplace_back(result.from.size(), newParent);
            result.changes.push_back({task.id, std::move(newParent)});
        }
        result.from.push_back(std::size_t(id));
        const std::vector<int> &below = children[size_t(id)];
        for (auto child = below.crbegin(); child != below.crend(); ++child)
            order.emplace_back(*child, id);
    }
    for (int i = 0; i < n; ++i) {
        if (!visited[size_t(i)])
            result.from.push_back(std::size_t(i));
    }
    if (result.from.size() != tasks.size())
        return std::nullopt;
    if (result.changes.empty()) {
        // With every parent kept and the new parent's row shown (itself and all above it open,
        // up to a top-level task), only that parent's children changed order: the open rows
        // change exactly when its open children come in another order. Under a hidden parent
        // the moved task leaves the walk, so there the sequences are compared.
        bool shown = true;
        std::vector<char> seen(size_t(n), 0);
        for (int at = newParent; at >= 0 && shown; at = parentOf[size_t(at)]) {
            shown = !tasks[size_t(at)].done && !seen[size_t(at)];
            seen[size_t(at)] = 1;
        }
        const auto open = [&](const std::vector<int> &group) {
            std::vector<int> out;
            out.reserve(group.size());
            for (const int i : group) {
                if (!tasks[size_t(i)].done)
                    out.push_back(i);
            }
            return out;
        };
        result.moves = shown ? open(before) != open(target) : openSequence(arranged(std::vector<TaskOut>(tasks), result)) != openSequence(tasks);
    }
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
