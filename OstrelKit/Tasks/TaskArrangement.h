#pragma once

// One arrangement of tasks (their order and nesting) described against another: the order of
// the first, and the parent of every task whose parent differs between the two. A command keeps
// the arrangement it is about to change this way, so that its undo can write it back.

#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

struct TaskParentChange {
    QString taskID;
    std::optional<QString> parentID;
    friend bool operator==(const TaskParentChange &, const TaskParentChange &) = default;
};

struct TaskArrangement {
    std::vector<QString> ids;
    // Shallowest first (depth in the described arrangement), so a parent's entry precedes its
    // children's.
    std::vector<TaskParentChange> parents;

    static TaskArrangement of(const std::vector<TaskOut> &target, const std::vector<TaskOut> &current);
    // `tasks` with the parents set as `parents` names them; an entry whose task is missing
    // changes nothing. Only the first task of an id is touched.
    static std::vector<TaskOut> applyingParents(std::vector<TaskOut> tasks, const std::vector<TaskParentChange> &parents);
};

} // namespace ostrel
