/*
 * Answers a search in two layers, so that a changed query does not fold the task texts again. The
 * lower layer is the task tree and one folded text per task, and the upper one is the set of
 * matches with their ancestors, which is stored with the key it was built from. A call first
 * decides which layers still hold, rebuilds the stale ones, then adds the pinned rows to a copy of
 * the stored set. The tree has to be built before the ancestors are walked, as the walk reads
 * parents from it.
 */
#include "Ostrel/Tasks/TaskSearchProjection.h"

#include "OstrelKit/Base/SearchFold.h"

#include <QtCore/QHash>

namespace ostrel {

namespace {

// Separates the folded fields of one task so that a query never matches across two of them.
constexpr QChar kFieldSeparator(0x1F);

} // namespace

void TaskSearchProjection::addAncestors(const QString &id, QSet<QString> &into) const
{
    // `id` is already in `into`. The walk stops at the first parent already there: its own
    // parents are added by the walk that added it (or will be, when it is a match itself), and a
    // loop of parents ends the walk the same way.
    const TaskOut *task = m_tree.task(id);
    while (task && task->parentID) {
        const QString &parent = *task->parentID;
        if (into.contains(parent))
            return;
        into.insert(parent);
        task = m_tree.task(parent);
    }
}

QSet<QString> TaskSearchProjection::visibleIDs(const std::vector<TaskOut> &tasks, const std::vector<TaskListOut> &lists,
                                               const QString &query, const QSet<QString> &pinned,
                                               const std::optional<QString> &owner, std::optional<std::uint64_t> revision)
{
    const QString trimmed = query.trimmed();
    // With a revision the stored tasks are empty, so only the row count is checked beside the
    // counter. That check also keeps `m_foldedTexts[i]` in range, as the texts are read by the
    // index of `tasks`. Going from a revision to none, or back, counts as a change.
    const bool sameTasks = m_key && m_key->owner == owner && m_key->revision == revision
        && (revision ? m_foldedTexts.size() == tasks.size() : m_key->tasks == tasks);
    const bool sameKey = sameTasks && m_key->query == trimmed && m_key->lists == lists;
    if (!sameKey) {
        if (!sameTasks) {
            m_tree = TaskTree(tasks);
            m_foldedTexts.clear();
            m_foldedTexts.reserve(tasks.size());
            for (const TaskOut &task : tasks) {
                QString text = foldedForSearch(task.title);
                text += kFieldSeparator;
                text += foldedForSearch(task.detailMD.toString());
                for (const QString &tag : task.tags) {
                    text += kFieldSeparator;
                    text += foldedForSearch(tag);
                }
                m_foldedTexts.push_back(std::move(text));
            }
            ++m_treeBuilds;
        }
        QSet<QString> matched;
        if (!trimmed.isEmpty()) {
            QHash<std::int64_t, QString> listNames;
            for (const TaskListOut &list : lists) {
                if (!listNames.contains(list.id))
                    listNames.insert(list.id, foldedForSearch(list.name));
            }
            const QString needle = foldedForSearch(trimmed);
            QHash<std::int64_t, bool> listMatches;
            for (auto it = listNames.cbegin(); it != listNames.cend(); ++it)
                listMatches.insert(it.key(), it.value().contains(needle));
            std::vector<std::size_t> direct;
            for (std::size_t i = 0; i < tasks.size(); ++i) {
                // A list's name matches for all its tasks, so searching "work" also keeps a task
                // whose own text lacks it.
                if (m_foldedTexts[i].contains(needle) || listMatches.value(tasks[i].listID, false))
                    direct.push_back(i);
            }
            matched.reserve(qsizetype(direct.size()));
            for (std::size_t i : direct)
                matched.insert(tasks[i].id);
            // With A above B above C, and B and C matching, C's walk stops at B and B's own walk
            // adds A.
            for (std::size_t i : direct)
                addAncestors(tasks[i].id, matched);
        }
        m_matched = std::move(matched);
        ++m_rebuilds;
        m_key = Key{owner, revision ? std::vector<TaskOut>() : tasks, revision, lists, trimmed};
    }
    // A blank query gives an empty set even with pins, the same value as a query that finds
    // nothing with no pins.
    if (trimmed.isEmpty())
        return {};
    // Pins are not in the key, so they go into a copy and a moved focus costs no rebuild.
    QSet<QString> result = m_matched;
    for (const QString &id : pinned) {
        if (result.contains(id))
            continue;
        result.insert(id);
        addAncestors(id, result);
    }
    return result;
}

} // namespace ostrel
