#pragma once

// The outcome of moving one task in a task list: made the child of another task, placed among
// its siblings or moved to the top level. Pure: the caller shows the new order at once and sends
// the parent changes. No task sits deeper than three levels below the top; a move that would
// push part of the moved subtree deeper lifts those tasks instead of refusing.

#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QString>

#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

struct TaskMovePlan {
    std::vector<TaskOut> order;
    // (task id, new parent id or none), in the order of the new list.
    std::vector<std::pair<QString, std::optional<QString>>> parentChanges;
    friend bool operator==(const TaskMovePlan &, const TaskMovePlan &) = default;
};

// Ancestors reached upward from the task: a parent missing from the list ends the walk (such a
// task is top level), a cycle gives none. Unlike the row indentation of TaskTree::depth it has
// no cap: the planner must see a cycle and refuse it.
std::optional<int> taskMoveDepth(const TaskTree &tree, const QString &id);

// `at` counts the new parent's children (or the top-level tasks); with `openOnly` only those not
// done, as in a list that hides done tasks. None when the move is not allowed.
std::optional<TaskMovePlan> planTaskMove(const std::vector<TaskOut> &tasks, const QString &moving,
                                         const std::optional<QString> &under, int at, bool openOnly);

} // namespace ostrel
