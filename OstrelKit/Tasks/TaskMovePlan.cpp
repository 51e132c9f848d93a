/*
 * Works out how a task list looks after one task is moved, leaving the input untouched.
 * planTaskMove checks the move, turns the rows into lists of child ids and top-level ids, edits
 * those lists, then walks them depth-first to emit the rows and note each changed parent.
 * taskMoveDepth gives the new parent's depth and exposes cycles, and liftDeepDescendants reshapes
 * the moved subtree before it is inserted. A refused move returns no plan, so a caller never sees
 * a partial result.
 */
#include "OstrelKit/Tasks/TaskMovePlan.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>

namespace ostrel {

namespace {

// Depth is 0 at the top level, so depths 0 to 3 are allowed.
constexpr int kDeepest = 3;

using ChildMap = QHash<QString, std::vector<QString>>;

void removeAll(std::vector<QString> &list, const QString &id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

// Tasks of the moved subtree that would sit below the deepest level are re-attached at the
// deepest allowed level (or, with no room at all, right after the moved task); their own
// descendants follow them in depth-first order.
void liftDeepDescendants(ChildMap &children, const QString &moving, int room, std::vector<QString> &lifted)
{
    // Guards against parent cycles, which would otherwise keep the stack from emptying.
    QSet<QString> walked;
    // (id, relative depth, path of ids from the moved task to the id's parent)
    struct Step {
        QString id;
        int depth;
        std::vector<QString> path;
    };
    std::vector<Step> stack{{moving, 0, {}}};
    while (!stack.empty()) {
        Step step = std::move(stack.back());
        stack.pop_back();
        if (walked.contains(step.id))
            continue;
        walked.insert(step.id);
        // room is the number of levels left below the moved task. With room 1 and a chain M, A, B,
        // C, both B and C leave their parents and join M, whose children become A, B, C. With room
        // 0, A, B and C all go to lifted.
        if (step.depth > room) {
            if (!step.path.empty())
                removeAll(children[step.path.back()], step.id);
            // The path holds as many ids as the depth, which exceeds room here, so index room - 1
            // exists: it is the ancestor whose children sit at the deepest allowed level.
            if (room >= 1)
                children[step.path[std::size_t(room - 1)]].push_back(step.id);
            else
                lifted.push_back(step.id);
        }
        const std::vector<QString> kids = children.value(step.id);
        std::vector<QString> path = step.path;
        path.push_back(step.id);
        // Pushed in reverse so that the first child is popped first, which keeps lifted tasks in
        // their visible order.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.push_back({*it, step.depth + 1, path});
    }
}

} // namespace

// A task whose parent's parent is top level gives 2. An unknown id gives 0, the same as a
// top-level task, so callers must check that the id exists.
std::optional<int> taskMoveDepth(const TaskTree &tree, const QString &id)
{
    const TaskOut *current = tree.task(id);
    if (!current)
        return 0;
    // Starts with the task itself, so a task that is its own parent counts as a cycle.
    QSet<QString> seen{id};
    int n = 0;
    while (current->parentID) {
        const TaskOut *parent = tree.task(*current->parentID);
        if (!parent)
            return n;
        if (seen.contains(parent->id))
            return std::nullopt;
        seen.insert(parent->id);
        ++n;
        current = parent;
    }
    return n;
}

std::optional<TaskMovePlan> planTaskMove(const std::vector<TaskOut> &tasks, const QString &moving,
                                         const std::optional<QString> &under, int at, bool openOnly)
{
    {
        // Everything below is keyed by id, so two rows sharing one could not be told apart; such a
        // list is refused.
        QSet<QString> ids;
        for (const TaskOut &task : tasks) {
            if (ids.contains(task.id))
                return std::nullopt;
            ids.insert(task.id);
        }
    }
    const TaskTree tree(tasks);
    const TaskOut *moved = tree.task(moving);
    if (!moved)
        return std::nullopt;
    int newDepth = 0;
    if (under) {
        // Under itself or its own descendant, the moved subtree would form a loop cut off from the
        // top level.
        if (!tree.task(*under) || *under == moving || tree.descendantIDs(moving, false).contains(*under))
            return std::nullopt;
        const std::optional<int> parentDepth = taskMoveDepth(tree, *under);
        // A parent at depth 2 is the deepest accepted and puts the task at depth 3.
        if (!parentDepth || *parentDepth > kDeepest - 1)
            return std::nullopt;
        newDepth = *parentDepth + 1;
    }

    ChildMap children;
    children.reserve(qsizetype(tasks.size()));
    // Each task gets an entry, even without children, so contains below also tells whether a
    // parent is in the list.
    for (const TaskOut &task : tasks)
        children.insert(task.id, {});
    for (const TaskOut &task : tasks) {
        if (task.parentID && children.contains(*task.parentID))
            children[*task.parentID].push_back(task.id);
    }
    std::vector<QString> topLevel;
    for (const TaskOut &task : tree.openTopLevelTasks())
        topLevel.push_back(task.id);

    // The task is taken out before the insertion point is worked out, so at counts the remaining
    // siblings: moving a within a, b, c with at 2 gives b, c, a.
    if (moved->parentID && children.contains(*moved->parentID))
        removeAll(children[*moved->parentID], moving);
    removeAll(topLevel, moving);

    std::vector<QString> lifted;
    liftDeepDescendants(children, moving, kDeepest - newDepth, lifted);

    // A reference, so the insertion below changes the list that the walk reads.
    std::vector<QString> &target = under ? children[*under] : topLevel;
    removeAll(target, moving);
    for (const QString &id : lifted)
        removeAll(target, id);

    std::size_t index = 0;
    // Turns a count of open siblings into an index among all of them. For done, a, done, b the
    // open indexes are 1 and 3: at 1 inserts before b, at 2 or more right after b. With no open
    // sibling the task goes first.
    if (openOnly) {
        std::vector<std::size_t> open;
        for (std::size_t p = 0; p < target.size(); ++p) {
            const TaskOut *task = tree.task(target[p]);
            if (task && !task->done)
                open.push_back(p);
        }
        const std::size_t i = std::size_t(std::max(at, 0));
        if (i < open.size())
            index = open[i];
        else if (!open.empty())
            index = open.back() + 1;
    } else {
        index = std::size_t(std::clamp<long long>(at, 0, static_cast<long long>(target.size())));
    }
    std::vector<QString> inserted{moving};
    inserted.insert(inserted.end(), lifted.begin(), lifted.end());
    target.insert(target.begin() + std::ptrdiff_t(index), inserted.begin(), inserted.end());

    TaskMovePlan plan;
    plan.order.reserve(tasks.size());
    QSet<QString> visited;
    // The lambda receives itself as an argument in order to recurse. visited keeps a task from
    // being emitted twice.
    const auto walk = [&](auto &&self, const QString &id, const std::optional<QString> &parent) -> void {
        if (visited.contains(id))
            return;
        visited.insert(id);
        const TaskOut *task = tree.task(id);
        if (!task)
            return;
        TaskOut copy = *task;
        // At the top level a parent that is not in the list is kept: the task already shows at
        // the top, and clearing it would detach it on the service when another task moves.
        const bool orphanAtTop = !parent && copy.parentID && !tree.task(*copy.parentID);
        // The comparison covers lifted tasks as well as the moved one, since it uses the parent
        // under which the walk reached them.
        if (copy.parentID != parent && !orphanAtTop) {
            copy.parentID = parent;
            plan.parentChanges.emplace_back(id, parent);
        }
        plan.order.push_back(std::move(copy));
        const std::vector<QString> kids = children.value(id);
        for (const QString &child : kids)
            self(self, child, id);
    };
    for (const QString &id : topLevel)
        walk(walk, id, std::nullopt);
    // Tasks the walk did not reach, such as those in a parent cycle, follow unchanged in their
    // input order and add no parent change.
    for (const TaskOut &task : tasks) {
        if (!visited.contains(task.id))
            plan.order.push_back(task);
    }
    if (plan.order.size() != tasks.size())
        return std::nullopt;
    return plan;
}

} // namespace ostrel
