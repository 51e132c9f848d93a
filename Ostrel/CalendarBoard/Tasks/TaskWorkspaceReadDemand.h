#pragma once

// Which workspace data the tasks page needs to read now; the identity of its read tasks, so a
// read restarts exactly when the demand changes.

#include <QtCore/QHashFunctions>

namespace ostrel {

struct TaskWorkspaceReadDemand {
    bool rows = false;
    bool lists = false;
    bool tags = false;

    bool any() const { return rows || lists || tags; }
    friend bool operator==(const TaskWorkspaceReadDemand &, const TaskWorkspaceReadDemand &) = default;
};

inline size_t qHash(const TaskWorkspaceReadDemand &demand, size_t seed = 0)
{
    return qHashMulti(seed, demand.rows, demand.lists, demand.tags);
}

} // namespace ostrel
