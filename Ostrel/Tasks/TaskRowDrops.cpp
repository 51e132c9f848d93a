// Rows dropped within the task list: a move in the tree of a task list, or a new manual order of
// Today or of one meeting group of the meetings list.

#include "Ostrel/Tasks/TasksPageModel.h"

#include "OstrelKit/Navigation/ListSorts.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace ostrel {

namespace {

// Lists with this system key take the flat meeting-group branch in dropTaskOnRow, and they are
// exempt from the switch to manual sort in moveTodayTask.
const QString kMeetingsListKey = QStringLiteral("from_meetings");

// The candidates with the task moved to `index` among the others, clamped; none when it is not
// one of them.
std::optional<std::vector<QString>> reorderedCandidates(std::vector<QString> candidates, const QString &taskID, int index)
{
    const auto it = std::find(candidates.begin(), candidates.end(), taskID);
    if (it == candidates.end())
        return std::nullopt;
    candidates.erase(it);
    // The task is already out of the list here, so the index counts the others only. Moving A to 2
    // in A, B, C leaves B, C and gives B, C, A; an index of 9 is clamped to 2 with the same
    // result.
    const auto at = std::clamp<std::ptrdiff_t>(index, 0, std::ptrdiff_t(candidates.size()));
    candidates.insert(candidates.begin() + at, taskID);
    return candidates;
}

} // namespace

bool TasksPageModel::acceptsRowDrops() const
{
    // The three conditions are checked before the kind is read, so m_selection is known to be set
    // on the line that dereferences it. dropTaskOnRow relies on that too.
    if (!m_selection || isSearching() || effectiveFilter())
        return false;
    return m_selection->kind == ListSelection::Kind::list || m_selection->kind == ListSelection::Kind::today;
}

bool TasksPageModel::dropTaskOnRow(const QString &taskID, const QString &targetID, RowDropPlace place)
{
    if (!acceptsRowDrops() || taskID == targetID)
        return false;
    // The move methods return nothing, so success is read from the revision of the rows: a move
    // that gives up early leaves it as it was and the drop reports false.
    const std::uint64_t before = m_reads.rows().revision();
    const std::optional<TaskListOut> list = selectedList();
    const bool today = m_selection->kind == ListSelection::Kind::today;
    if (today || (list && list->systemKey == kMeetingsListKey)) {
        // A flat order: no nesting, the place among the others.
        std::vector<QString> candidates;
        if (today) {
            for (const auto &rows : {capturedRows(), mainRows(), overdueRows()}) {
                for (const VisibleRow &row : rows)
                    candidates.push_back(row.task.id);
            }
        } else if (const std::optional<TaskOut> task = m_commands.loadedTask(taskID)) {
            candidates = meetingGroupRootIDs(*task);
        }
        // The dragged task is taken out before the target is looked up, which makes the index one
        // among the others, as reorderedCandidates expects.
        std::erase(candidates, taskID);
        const auto it = std::find(candidates.begin(), candidates.end(), targetID);
        if (it == candidates.end())
            return false;
        // With A dragged in A, B, C the others are B, C: before C gives index 1 and the order B,
        // A, C, after C gives 2 and B, C, A. In a flat order an inside drop counts as after, since
        // there is no nesting.
        const int index = int(it - candidates.begin()) + (place == RowDropPlace::before ? 0 : 1);
        if (today)
            moveTodayTask(taskID, index);
        else
            moveMeetingTask(taskID, index);
        return m_reads.rows().revision() != before;
    }
    const TaskTree tree(listTasks());
    const TaskOut *target = tree.task(targetID);
    if (!target || target->done || !tree.task(taskID))
        return false;
    std::optional<QString> parent;
    int index = 0;
    // An inside drop leaves the index at 0, so the task becomes the first child of the target.
    if (place == RowDropPlace::inside) {
        parent = targetID;
    } else {
        // A parent that is not in this tree is passed over, and the target then counts as a
        // top-level row with the open top-level tasks as its siblings.
        if (target->parentID && tree.task(*target->parentID))
            parent = target->parentID;
        // Counted as a drag shows them: the open siblings, without the dragged task.
        std::vector<QString> siblings;
        for (const TaskOut &t : parent ? tree.children(*parent) : tree.openTopLevelTasks()) {
            if (!t.done && t.id != taskID)
                siblings.push_back(t.id);
        }
        const auto it = std::find(siblings.begin(), siblings.end(), targetID);
        if (it == siblings.end())
            return false;
        index = int(it - siblings.begin()) + (place == RowDropPlace::after ? 1 : 0);
    }
    moveTask(taskID, parent, index, true);
    return m_reads.rows().revision() != before;
}

// A task without a meeting looks for the group whose id is the empty string. Nested rows are left
// out, so the order built from these ids is one of top-level rows; no matching group gives an
// empty list, which both callers treat as nothing to move.
std::vector<QString> TasksPageModel::meetingGroupRootIDs(const TaskOut &task)
{
    const QString groupID = task.meetingID.value_or(QString());
    for (const MeetingGroup &group : meetingGroups()) {
        if (group.id != groupID)
            continue;
        std::vector<QString> ids;
        for (const VisibleRow &row : group.rows) {
            if (row.depth == 0)
                ids.push_back(row.task.id);
        }
        return ids;
    }
    return {};
}

void TasksPageModel::moveTodayTask(const QString &taskID, int index)
{
    std::vector<TaskOut> order;
    // The sections must be joined in the same order as in dropTaskOnRow, because the index was
    // counted over that sequence.
    for (const auto &rows : {capturedRows(), mainRows(), overdueRows()}) {
        for (const VisibleRow &row : rows)
            order.push_back(row.task);
    }
    std::vector<QString> candidates;
    for (const TaskOut &task : order)
        candidates.push_back(task.id);
    const std::optional<std::vector<QString>> newIDs = reorderedCandidates(candidates, taskID, index);
    // An unknown task or an unchanged order ends here, before any state is touched or anything is
    // sent.
    if (!newIDs || *newIDs == candidates)
        return;
    std::vector<TaskOut> arranged;
    for (const QString &id : *newIDs) {
        const auto it = std::find_if(m_reads.rows().begin(), m_reads.rows().end(), [&](const TaskOut &t) { return t.id == id; });
        if (it != m_reads.rows().end())
            arranged.push_back(*it);
    }
    // The undo is built from the order before and after while both are still at hand; below,
    // completed tasks join the arranged rows and then replace the loaded ones.
    const TaskArrangement undo = TaskArrangement::of(order, arranged);
    QStringList sent;
    for (const TaskOut &task : arranged)
        sent << task.id;
    m_capturedTodayIDs.clear();
    // Completed tasks are put behind the arranged ones so that replacing the rows keeps them. The
    // ids to send were collected before this, so these tasks are not part of the sent order.
    for (const TaskOut &task : m_reads.rows()) {
        if (task.done)
            arranged.push_back(task);
    }
    m_reads.rows() = TaskListOrdering::renumbered(std::move(arranged), *newIDs, true);
    const std::optional<TaskListOut> list = selectedList();
    if (!(list && list->systemKey == kMeetingsListKey)) {
        // A hand-made order shows only under the manual sort, so another sort in force is switched
        // to it.
        const std::optional<TaskListSort> sort = ListSorts::taskSort(taskSortRaw());
        if (sort && *sort != TaskListSort::manual)
            setSort(TaskListSort::manual);
    }
    Q_EMIT changed();
    m_commands.sendReorder(sent, true, undo);
}

void TasksPageModel::moveMeetingTask(const QString &taskID, int index)
{
    const std::optional<TaskOut> task = m_commands.loadedTask(taskID);
    if (!task)
        return;
    const std::vector<QString> candidates = meetingGroupRootIDs(*task);
    const std::optional<std::vector<QString>> newIDs = reorderedCandidates(candidates, taskID, index);
    if (!newIDs || *newIDs == candidates)
        return;
    // The group's tasks trade places within the whole list of loaded rows. When that cannot be
    // done nothing has changed yet, and the move is dropped.
    std::optional<std::vector<TaskOut>> permuted = TaskTree::reorderedInPlace(m_reads.rows(), *newIDs);
    if (!permuted)
        return;
    // Both passes filter by the same ids, so the undo covers this group alone and leaves the other
    // loaded tasks out of it.
    const QSet<QString> group(candidates.begin(), candidates.end());
    std::vector<TaskOut> before;
    std::vector<TaskOut> after;
    for (const TaskOut &t : m_reads.rows()) {
        if (group.contains(t.id))
            before.push_back(t);
    }
    for (const TaskOut &t : *permuted) {
        if (group.contains(t.id))
            after.push_back(t);
    }
    const TaskArrangement undo = TaskArrangement::of(before, after);
    m_reads.rows() = TaskListOrdering::renumbered(std::move(*permuted), *newIDs, false);
    Q_EMIT changed();
    m_commands.sendReorder(QStringList(newIDs->begin(), newIDs->end()), false, undo);
}

} // namespace ostrel
