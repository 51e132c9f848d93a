/*
 * Indexes a flat task list by id and by parent when the tree is built; the queries then read those
 * indexes without changing them. The tasks themselves lie in m_ordered, while the child and root
 * lists hold ids, so lookups lead back through task(). The functions that pick starting tasks feed
 * visibleRows, which walks down the child ids and gives indented rows. Children keep the order of
 * the list because the index is filled in that order.
 */
#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QHash>

namespace ostrel {

TaskTree::TaskTree(std::vector<TaskOut> tasks)
    : m_ordered(std::move(tasks))
{
    m_indexByID.reserve(int(m_ordered.size()));
    for (int p = 0; p < int(m_ordered.size()); ++p) {
        const TaskOut &task = m_ordered[std::size_t(p)];
        // insert replaces an earlier value, so when two tasks share an id, the later one is found
        // by it.
        m_indexByID.insert(task.id, p);
        // A child is filed under its parent's id even when no task has that id. m_rootIDs
        // therefore holds just the tasks that name no parent, while isTopLevel also accepts those
        // whose parent is absent.
        if (task.parentID)
            m_childIDs[*task.parentID].push_back(task.id);
        else
            m_rootIDs.push_back(task.id);
    }
}

// The pointer leads into m_ordered and lasts only until the tree is destroyed or assigned to. An
// unknown id gives null.
const TaskOut *TaskTree::task(const QString &id) const
{
    const auto it = m_indexByID.constFind(id);
    return it == m_indexByID.cend() ? nullptr : &m_ordered[std::size_t(*it)];
}

std::vector<TaskOut> TaskTree::children(const QString &id) const
{
    std::vector<TaskOut> result;
    const auto it = m_childIDs.constFind(id);
    if (it == m_childIDs.cend())
        return result;
    for (const QString &child : *it) {
        if (const TaskOut *t = task(child))
            result.push_back(*t);
    }
    return result;
}

// The task itself is among the results when it is in the list. If its parent is absent, the result
// is the tasks naming that same absent parent, not the roots.
std::vector<TaskOut> TaskTree::siblings(const TaskOut &of) const
{
    if (of.parentID)
        return children(*of.parentID);
    std::vector<TaskOut> result;
    for (const QString &id : m_rootIDs) {
        if (const TaskOut *t = task(id))
            result.push_back(*t);
    }
    return result;
}

QSet<QString> TaskTree::descendantIDs(const QString &id, bool excludingDone) const
{
    QSet<QString> result;
    std::vector<QString> stack;
    if (const auto it = m_childIDs.constFind(id); it != m_childIDs.cend())
        stack = *it;
    while (!stack.empty()) {
        const QString c = stack.back();
        stack.pop_back();
        // Ends parent cycles: when A and B name each other as parent, the descendants of A are
        // just B.
        if (c == id || result.contains(c))
            continue;
        const TaskOut *t = task(c);
        // An excluded done task takes its subtree with it, open tasks included, because its
        // children are never pushed.
        if (!t || (excludingDone && t->done))
            continue;
        result.insert(c);
        if (const auto it = m_childIDs.constFind(c); it != m_childIDs.cend())
            stack.insert(stack.end(), it->begin(), it->end());
    }
    return result;
}

int TaskTree::depth(const QString &id) const
{
    const TaskOut *current = task(id);
    if (!current)
        return 0;
    QSet<QString> seen{id};
    int n = 0;
    for (;;) {
        if (!current->parentID)
            return n;
        // Stops one level past maxDepth, so long parent chains need no full walk.
        if (n == 4)
            return 4;
        const QString &parent = *current->parentID;
        // A cycle ends at the first repeated id: A and B naming each other both get depth 1.
        if (seen.contains(parent))
            return n;
        seen.insert(parent);
        current = task(parent);
        ++n;
        if (!current)
            return n;
    }
}

bool TaskTree::isTopLevel(const TaskOut &t) const
{
    return !t.parentID || !m_indexByID.contains(*t.parentID);
}

std::vector<TaskOut> TaskTree::topLevelTasks() const
{
    std::vector<TaskOut> result;
    for (const TaskOut &t : m_ordered) {
        if (isTopLevel(t))
            result.push_back(t);
    }
    return result;
}

std::vector<TaskOut> TaskTree::openTopLevelTasks() const
{
    std::vector<TaskOut> result;
    for (const TaskOut &t : m_ordered) {
        if (isTopLevel(t) && !t.done)
            result.push_back(t);
    }
    return result;
}

std::vector<TaskOut> TaskTree::doneTopLevelTasks() const
{
    std::vector<TaskOut> result;
    for (const TaskOut &t : m_ordered) {
        if (isTopLevel(t) && t.done)
            result.push_back(t);
    }
    return result;
}

std::vector<TaskOut> TaskTree::completedRoots() const
{
    std::vector<TaskOut> result;
    for (const TaskOut &t : m_ordered) {
        if (!t.done)
            continue;
        const TaskOut *parent = t.parentID ? task(*t.parentID) : nullptr;
        // A done task under a done parent is left to that parent's rows; under an open or absent
        // parent it starts rows of its own.
        if (!parent || !parent->done)
            result.push_back(t);
    }
    return result;
}

std::vector<VisibleRow> TaskTree::visibleRows(const std::vector<TaskOut> &starting, const QSet<QString> &collapsed, bool hideDone) const
{
    std::vector<VisibleRow> rows;
    rows.reserve(m_ordered.size());
    QSet<QString> visited;
    // Depth-first with an explicit stack; children are pushed in reverse to keep their order.
    std::vector<std::pair<const TaskOut *, int>> stack;
    for (const TaskOut &start : starting) {
        stack.emplace_back(&start, 0);
        while (!stack.empty()) {
            const auto [t, d] = stack.back();
            stack.pop_back();
            // Tested before the children are pushed, so a hidden done task hides what is below it
            // too.
            if (hideDone && t->done)
                continue;
            // The set spans all starting tasks, so one already listed under an earlier start is
            // not listed again.
            if (visited.contains(t->id))
                continue;
            visited.insert(t->id);
            rows.push_back({*t, d});
            // Depths run from 0 to maxDepth: a row at depth 3 is listed, its children are not.
            if (d >= maxDepth || collapsed.contains(t->id))
                continue;
            const auto it = m_childIDs.constFind(t->id);
            if (it == m_childIDs.cend())
                continue;
            for (auto c = it->rbegin(); c != it->rend(); ++c) {
                if (const TaskOut *child = task(*c))
                    stack.emplace_back(child, d + 1);
            }
        }
    }
    return rows;
}

std::vector<VisibleRow> TaskTree::openRows(const QSet<QString> &collapsed) const
{
    return visibleRows(openTopLevelTasks(), collapsed, true);
}

std::vector<VisibleRow> TaskTree::completedRows(const QSet<QString> &collapsed) const
{
    // Done tasks are kept here, and open ones below a completed root show along with it.
    return visibleRows(completedRoots(), collapsed, false);
}

std::optional<std::vector<TaskOut>> TaskTree::reorderedInPlace(const std::vector<TaskOut> &tasks, const std::vector<QString> &order)
{
    QHash<QString, int> rank;
    for (const QString &id : order) {
        if (rank.contains(id))
            return std::nullopt;
        rank.insert(id, int(rank.size()));
    }
    std::vector<std::size_t> positions;
    for (std::size_t p = 0; p < tasks.size(); ++p) {
        if (rank.contains(tasks[p].id))
            positions.push_back(p);
    }
    if (positions.size() != order.size())
        return std::nullopt;
    // Points into the argument, not into the copy being filled, so overwriting a place cannot lose
    // a task still to be moved.
    QHash<QString, const TaskOut *> byID;
    for (const TaskOut &t : tasks)
        byID.insert(t.id, &t);
    std::vector<TaskOut> result = tasks;
    // The places are in ascending order and take the ids in turn: for A B C D with the order D, B
    // the places are 1 and 3, which gives A D C B.
    for (std::size_t k = 0; k < positions.size(); ++k)
        result[positions[k]] = *byID.value(order[k]);
    return result;
}

bool operator==(const TaskTree &a, const TaskTree &b)
{
    return a.m_ordered == b.m_ordered && a.m_indexByID == b.m_indexByID && a.m_childIDs == b.m_childIDs
           && a.m_rootIDs == b.m_rootIDs;
}

// The returned reference names m_built, so a later call with a different list changes the tree
// behind it. The first call builds even for an empty list, since nothing is indexed yet.
const TaskTree &TaskTreeCache::tree(const std::vector<TaskOut> &tasks)
{
    // The count first, then every field of every task.
    const bool same = m_indexed && m_indexed->size() == tasks.size() && *m_indexed == tasks;
    if (!same) {
        m_built = TaskTree(tasks);
        ++m_rebuilds;
    }
    m_indexed = tasks;
    return m_built;
}

} // namespace ostrel
