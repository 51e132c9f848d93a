#pragma once

// A flat task list, in display order, as a parent and child structure, flattened again into
// indented rows. Tasks name their parent by id; a parent that is not in the list makes the task
// top level, and parent cycles are never followed twice.

#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

struct VisibleRow {
    TaskOut task;
    int depth = 0;

    const QString &id() const { return task.id; }
    friend bool operator==(const VisibleRow &a, const VisibleRow &b) { return a.depth == b.depth && a.task == b.task; }
};

class TaskTree {
public:
    static constexpr int maxDepth = 3;

    TaskTree() = default;
    explicit TaskTree(std::vector<TaskOut> tasks);

    const std::vector<TaskOut> &ordered() const { return m_ordered; }
    const QHash<QString, int> &indexByID() const { return m_indexByID; }
    const QHash<QString, std::vector<QString>> &childIDs() const { return m_childIDs; }
    const std::vector<QString> &rootIDs() const { return m_rootIDs; }

    const TaskOut *task(const QString &id) const;
    std::vector<TaskOut> children(const QString &id) const;
    std::vector<TaskOut> siblings(const TaskOut &task) const;
    QSet<QString> descendantIDs(const QString &id, bool excludingDone) const;
    int depth(const QString &id) const;

    std::vector<TaskOut> topLevelTasks() const;
    std::vector<TaskOut> openTopLevelTasks() const;
    std::vector<TaskOut> doneTopLevelTasks() const;
    std::vector<TaskOut> completedRoots() const;

    std::vector<VisibleRow> visibleRows(const std::vector<TaskOut> &starting, const QSet<QString> &collapsed, bool hideDone) const;
    std::vector<VisibleRow> openRows(const QSet<QString> &collapsed) const;
    std::vector<VisibleRow> completedRows(const QSet<QString> &collapsed) const;

    // The subset named by `order` put into that order within the places it occupies; none when
    // the order repeats an id or names one the list lacks or holds twice.
    static std::optional<std::vector<TaskOut>> reorderedInPlace(const std::vector<TaskOut> &tasks, const std::vector<QString> &order);

    friend bool operator==(const TaskTree &a, const TaskTree &b);

private:
    bool isTopLevel(const TaskOut &task) const;

    std::vector<TaskOut> m_ordered;
    QHash<QString, int> m_indexByID;
    QHash<QString, std::vector<QString>> m_childIDs;
    std::vector<QString> m_rootIDs;
};

// The last tree a page built; rebuilt only when the list it is asked for differs.
class TaskTreeCache {
public:
    const TaskTree &tree(const std::vector<TaskOut> &tasks);
    int rebuilds() const { return m_rebuilds; }

private:
    std::optional<std::vector<TaskOut>> m_indexed;
    TaskTree m_built;
    int m_rebuilds = 0;
};

} // namespace ostrel
