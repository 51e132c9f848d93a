#pragma once

// Plans a move of one task (with its subtree) to a new parent and position: the whole task array
// in its new order with the moved task re-parented, and the parent changes to send. Refuses a
// move into the task's own subtree or under a task already at the deepest level; a subtree that
// would reach below the deepest level has its too-deep tasks lifted to the deepest one.

#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace ostrel::TaskTreeMove {

struct Change {
    QString taskID;
    std::optional<QString> parentID;
    friend bool operator==(const Change &, const Change &) = default;
};

struct Plan {
    std::vector<TaskOut> arranged;
    std::vector<Change> changes;
    // Whether the move changes anything: a parent, or the open rows' sequence (openSequence).
    bool moves = true;
};

// `index` counts the new parent's children (top level: the open root tasks) without the moved
// task, a negative one as 0; with `openSiblingsOnly` it counts only the open ones, as a drag
// shows them.
std::optional<Plan> plan(const std::vector<TaskOut> &tasks, const QString &taskID, const std::optional<QString> &parentID,
                         int index, bool openSiblingsOnly);

// The same plan without the records: `from[i]` is the place in `tasks` of the arranged list's
// i-th task, `reparented` the arranged places whose parent changes (as `changes` says).
struct Order {
    std::vector<std::size_t> from;
    std::vector<std::pair<std::size_t, std::optional<QString>>> reparented;
    std::vector<Change> changes;
    bool moves = true;
};
std::optional<Order> order(const std::vector<TaskOut> &tasks, const QString &taskID, const std::optional<QString> &parentID,
                           int index, bool openSiblingsOnly);
// The arranged list made of `tasks` (the list the order was planned over), moved from it.
std::vector<TaskOut> arranged(std::vector<TaskOut> &&tasks, const Order &order);

// The ids of the open rows, depth first from the open top-level tasks, as a list shows them.
QStringList openSequence(const std::vector<TaskOut> &tasks);

} // namespace ostrel::TaskTreeMove
