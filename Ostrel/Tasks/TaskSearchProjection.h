#pragma once

// The task ids that stay visible while the task list is searched: the matching tasks with all
// their ancestors, plus the pinned ones (the row being edited, the focused task) with theirs.
// Rebuilt only when its inputs change; the tree and the folded texts only when the tasks or the
// account change, so typing a query scans prepared texts. Main thread only.

#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

class TaskSearchProjection {
public:
    struct Key {
        std::optional<QString> owner;
        std::vector<TaskOut> tasks;          // empty when a revision stands for them
        std::optional<std::uint64_t> revision;
        std::vector<TaskListOut> lists;
        QString query;
        friend bool operator==(const Key &, const Key &) = default;
    };

    // With `revision`, a counter that moves whenever `tasks` change, the tasks are not compared.
    QSet<QString> visibleIDs(const std::vector<TaskOut> &tasks, const std::vector<TaskListOut> &lists,
                             const QString &query, const QSet<QString> &pinned, const std::optional<QString> &owner,
                             std::optional<std::uint64_t> revision = std::nullopt);

    int rebuilds() const { return m_rebuilds; }
    int treeBuilds() const { return m_treeBuilds; }
    const QSet<QString> &matched() const { return m_matched; }

    // Case- and diacritic-insensitive form used for matching ("Café" -> "cafe").

private:
    void addAncestors(const QString &id, QSet<QString> &into) const;

    std::optional<Key> m_key;
    TaskTree m_tree;
    // Per task, in key order: folded title, detail and tags joined by a separator no query holds.
    std::vector<QString> m_foldedTexts;
    QSet<QString> m_matched;
    int m_rebuilds = 0;
    int m_treeBuilds = 0;
};

} // namespace ostrel
