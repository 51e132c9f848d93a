// Moves in the tree are planned from the rows as shown and sent by the commands; the rows'
// records are arranged here at once, before the service answers.

#include "Ostrel/Tasks/TaskRowMoves.h"

#include "Ostrel/CalendarBoard/Tasks/TaskCommandModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskTreeMove.h"
#include "OstrelKit/Navigation/ListSorts.h"
#include "OstrelKit/Tasks/TaskArrangement.h"
#include "OstrelKit/Tasks/TaskListOrdering.h"
#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <algorithm>
#include <iterator>

namespace ostrel {

namespace {

// The system key of the list whose rows are ordered flat within a meeting's group. It is compared
// wherever that list is treated apart: its sort is left alone, and its moves go through
// moveMeetingTask.
const QString kMeetingsListSystemKey = QStringLiteral("from_meetings");

// The candidates with the task moved to `index` among the others, clamped; none when it is not
// one of them.
std::optional<std::vector<QString>> reorderedAmong(std::vector<QString> candidates, const QString &taskID, int index)
{
    // A task that is not among the candidates gives none, and moveTodayTask and moveMeetingTask
    // take that as nothing to move.
    const auto it = std::find(candidates.begin(), candidates.end(), taskID);
    if (it == candidates.end())
        return std::nullopt;
    // The task is taken out before its place is worked out, so the index counts the others only.
    // With A, B, C and A moved to index 1, the others are B, C and the result is B, A, C; an index
    // of 9 is held to 2 and gives B, C, A.
    candidates.erase(it);
    const auto at = std::clamp<std::ptrdiff_t>(index, 0, std::ptrdiff_t(candidates.size()));
    candidates.insert(candidates.begin() + at, taskID);
    return candidates;
}

} // namespace

// The read model and the command model are kept by reference, so both must outlive this object;
// the context is its own copy.
TaskRowMoves::TaskRowMoves(TaskReadModel &reads, TaskCommandModel &commands, Context context)
    : m_reads(reads), m_commands(commands), m_context(std::move(context))
{
}

// --- the drag ---------------------------------------------------------------------------------

void TaskRowMoves::setDraggedTaskID(const std::optional<QString> &id)
{
    // Setting the same task again sends no signal, so repeated reports during a drag cost the
    // listeners nothing.
    if (m_draggedTaskID == id)
        return;
    m_draggedTaskID = id;
    // A drop target means something only while a task is dragged. It is cleared before the signal,
    // so that listeners see both values change together.
    if (!id)
        m_dropListID.reset();
    Q_EMIT changed();
}

void TaskRowMoves::setDropListID(const std::optional<std::int64_t> &target)
{
    // Called again with the entry already marked, this sends nothing; listeners hear only of a
    // real change of target.
    if (m_dropListID == target)
        return;
    m_dropListID = target;
    Q_EMIT changed();
}

void TaskRowMoves::endDrag()
{
    // Clears both values without sending changed(), unlike setDraggedTaskID with none.
    m_draggedTaskID.reset();
    m_dropListID.reset();
}

bool TaskRowMoves::canDropTask(std::int64_t target) const
{
    // While Today is shown no sidebar entry takes a task.
    if (m_context.selection() == TaskViewSelection::today() || !m_draggedTaskID)
        return false;
    // The dragged task is kept as an id and looked up in the rows on each call, because the rows
    // may be replaced while the drag runs. Once it has left the rows, no target takes it.
    const auto task = std::find_if(m_reads.rows().begin(), m_reads.rows().end(), [&](const TaskOut &t) { return t.id == *m_draggedTaskID; });
    if (task == m_reads.rows().end())
        return false;
    // Today refuses a task for which dueBeforeTomorrow already holds.
    if (target == kTodayDropTarget)
        return !m_context.dueBeforeTomorrow(*task);
    // The task's own list and the meetings list refuse it, and so does an id that belongs to no
    // loaded list.
    return std::any_of(m_reads.lists().begin(), m_reads.lists().end(), [&](const TaskListOut &list) {
        return list.id == target && list.id != task->listID && list.systemKey != QStringLiteral("from_meetings");
    });
}

bool TaskRowMoves::acceptTaskDrop(std::int64_t target)
{
    if (!canDropTask(target))
        return false;
    // A copy, because the signal and the command below may lead to the rows being changed while
    // the task is still needed. The search cannot come up empty: canDropTask has just found the
    // same id in the same rows.
    const TaskOut task = *std::find_if(m_reads.rows().begin(), m_reads.rows().end(), [&](const TaskOut &t) { return t.id == *m_draggedTaskID; });
    // The drag state is cleared before the command goes out, so the rows' changes that follow are
    // not taken for part of a running drag. The dragged id cannot be read after this line.
    setDraggedTaskID(std::nullopt);
    if (target == kTodayDropTarget)
        m_commands.deferTask(task, m_commands.addToTodayDate(), true);
    else
        m_commands.moveTaskToList(task, target, true);
    return true;
}

// --- moves in the tree ------------------------------------------------------------------------

void TaskRowMoves::sortManually()
{
    // A move by hand only shows under the manual order, so any other known sort is switched to it.
    // The meetings list keeps its sort, and a raw sort that names no known one is left as it is.
    const std::optional<TaskListOut> list = m_context.selectedList();
    if (!(list && list->systemKey == kMeetingsListSystemKey)) {
        const std::optional<TaskListSort> sort = ListSorts::taskSort(m_context.sortRaw());
        if (sort && *sort != TaskListSort::manual)
            m_context.setSort(TaskListSort::manual);
    }
}

void TaskRowMoves::moveTask(const QString &taskID, const std::optional<QString> &parentID, int index, bool fromDrop)
{
    // Read until the planned arrangement replaces the rows; the rows are not copied for it.
    std::vector<TaskOut> storage;
    const std::vector<TaskOut> &current = m_context.listTasks(storage);
    // The planner works out the whole move before anything is touched. When it gives no order, or
    // one that moves nothing, the method ends with the rows as they were, and dropTaskOnRow then
    // sees an unchanged revision.
    std::optional<TaskTreeMove::Order> order = TaskTreeMove::order(current, taskID, parentID, index, fromDrop);
    if (!order)
        return;
    if (!order->moves)
        return;
    // What undo writes back: the order before, and the earlier parent of each task given a new
    // one, shallowest first.
    TaskArrangement snapshot;
    snapshot.ids.reserve(current.size());
    for (const TaskOut &task : current)
        snapshot.ids.push_back(task.id);
    // A copy to be sorted for sending, since the order itself is still needed by arranged() below.
    std::vector<TaskTreeMove::Change> changes = order->changes;
    if (!changes.empty()) {
        // Depths are taken from the tree as it was before the move, both for undo and for the
        // order of sending.
        const TaskTree before(current);
        QSet<QString> moved;
        for (const TaskTreeMove::Change &change : changes)
            moved.insert(change.taskID);
        std::vector<std::pair<int, TaskParentChange>> byDepth;
        for (const TaskOut &task : current) {
            if (moved.contains(task.id))
                byDepth.push_back({before.depth(task.id), TaskParentChange{task.id, task.parentID}});
        }
        // Undo puts parents back from the top down, so a task's earlier parent is in its own place
        // before the task returns under it. The stable sort keeps tasks of equal depth in the
        // order of the rows.
        std::stable_sort(byDepth.begin(), byDepth.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto &[depth, change] : byDepth)
            snapshot.parents.push_back(std::move(change));
        // The changes are sent deepest first, the reverse of undo: tasks at the depths 0, 2 and 1
        // go out as 2, 1, 0 and are written back as 0, 1, 2.
        if (changes.size() > 1)
            std::stable_sort(changes.begin(), changes.end(), [&](const TaskTreeMove::Change &a, const TaskTreeMove::Change &b) {
                return before.depth(b.taskID) < before.depth(a.taskID);
            });
    }
    // The rows' records are moved into the new arrangement rather than copied, unless the page
    // shows a list of its own (a sort or hidden deletions).
    std::vector<TaskOut> arranged = &current == &m_reads.rows().get()
        ? TaskTreeMove::arranged(std::move(m_reads.rows().edit()), *order)
        : TaskTreeMove::arranged(std::vector<TaskOut>(current), *order);

    // Every task takes its 1-based place in the new arrangement.
    QStringList ids;
    ids.reserve(qsizetype(arranged.size()));
    for (std::size_t i = 0; i < arranged.size(); ++i) {
        arranged[i].sortOrder = std::int64_t(i) + 1;
        ids << arranged[i].id;
    }
    // From the planning on, current must not be read: when it was the read model's own vector, its
    // records have been moved out. This assignment gives the model its rows back before any
    // listener hears of the change.
    m_reads.rows() = std::move(arranged);
    sortManually();
    // A folded parent would hide the row that was just put under it.
    if (parentID)
        m_context.unfold(*parentID);
    Q_EMIT changed();
    // The move is sent only while a list is selected, after the rows already show it. It carries
    // the changes of parent, the full order of ids and the snapshot for undo.
    const std::optional<TaskViewSelection> selection = m_context.selection();
    if (selection && selection->kind == TaskViewSelection::Kind::list)
        m_commands.sendTreeMove(std::move(changes), taskID, ids, snapshot);
}

// Whether a task may change its parent by indenting or outdenting. Search results and Today show
// no tree to change.
bool TaskRowMoves::nestingAllowed() const
{
    if (m_context.searching())
        return false;
    const std::optional<TaskViewSelection> selection = m_context.selection();
    if (selection && selection->kind == TaskViewSelection::Kind::today)
        return false;
    // Asked before the sort, because the meetings list allows nesting whatever its sort says.
    if (const std::optional<TaskListOut> list = m_context.selectedList(); list && list->systemKey == kMeetingsListSystemKey)
        return true;
    const std::optional<TaskListSort> sort = ListSorts::taskSort(m_context.sortRaw());
    // An unknown sort counts as manual here, in line with sortManually, which leaves such a sort
    // alone.
    return !sort || *sort == TaskListSort::manual;
}

bool TaskRowMoves::canIndentTask(const QString &taskID) const
{
    if (!nestingAllowed())
        return false;
    const TaskTree tree(m_commands.visibleTasks());
    const TaskOut *task = tree.task(taskID);
    if (!task || task->done)
        return false;
    // Indenting puts a task under a sibling above it, so there has to be one: the first among its
    // siblings cannot be indented. A task whose parent is not among the visible ones is looked for
    // at the top level.
    std::vector<TaskOut> siblings;
    if (task->parentID && tree.task(*task->parentID))
        siblings = tree.children(*task->parentID);
    else
        siblings = tree.openTopLevelTasks();
    // Done siblings do not count as a row to go under. With a done A above an open B, B is first
    // and cannot be indented.
    std::erase_if(siblings, [&](const TaskOut &t) { return t.done && t.id != taskID; });
    const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const TaskOut &t) { return t.id == taskID; });
    return it != siblings.end() && it != siblings.begin();
}

bool TaskRowMoves::canOutdentTask(const QString &taskID) const
{
    if (!nestingAllowed())
        return false;
    const TaskTree tree(m_commands.visibleTasks());
    const TaskOut *task = tree.task(taskID);
    return task && task->parentID;
}

void TaskRowMoves::indentTask(const QString &taskID)
{
    if (!canIndentTask(taskID))
        return;
    const TaskTree tree(m_commands.visibleTasks());
    const TaskOut *task = tree.task(taskID);
    if (!task)
        return;
    std::vector<TaskOut> siblings;
    if (task->parentID && tree.task(*task->parentID))
        siblings = tree.children(*task->parentID);
    else
        siblings = tree.openTopLevelTasks();
    const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const TaskOut &t) { return t.id == taskID; });
    if (it == siblings.end() || it == siblings.begin())
        return;
    const TaskOut parent = *(it - 1);
    // The number of children the new parent has is passed as the index, which asks for the place
    // after them: with three children at 0 to 2 the task goes to 3.
    moveTask(taskID, parent.id, int(tree.children(parent.id).size()), false);
    m_context.focusMoved(taskID);
}

void TaskRowMoves::outdentTask(const QString &taskID)
{
    if (!canOutdentTask(taskID))
        return;
    const TaskTree tree(m_commands.visibleTasks());
    const TaskOut *task = tree.task(taskID);
    if (!task || !task->parentID)
        return;
    // Without its parent among the visible tasks there is no place to step out to, and nothing
    // moves.
    const TaskOut *parent = tree.task(*task->parentID);
    if (!parent)
        return;
    // None stands for the top level, both when the parent has no parent of its own and when that
    // one is not among the visible tasks.
    const std::optional<QString> grandparent = parent->parentID && tree.task(*parent->parentID) ? parent->parentID : std::nullopt;
    std::vector<QString> siblings;
    if (grandparent) {
        for (const TaskOut &t : tree.children(*grandparent))
            siblings.push_back(t.id);
    } else {
        // Counted as the planner counts the top level: its open tasks.
        for (const TaskOut &t : tree.openTopLevelTasks())
            siblings.push_back(t.id);
    }
    const auto it = std::find(siblings.begin(), siblings.end(), parent->id);
    const int position = it == siblings.end() ? 0 : int(it - siblings.begin());
    // The task lands right after its former parent. With siblings P, Q, R and the parent Q at
    // position 1, the index is 2, between Q and R. The task is no member of that row of siblings,
    // so taking it from its old place shifts none of these positions.
    moveTask(taskID, grandparent, position + 1, false);
    m_context.focusMoved(taskID);
}

// --- rows dropped on rows ---------------------------------------------------------------------

bool TaskRowMoves::acceptsRowDrops() const
{
    // The sort is not asked about, because moveTask and moveTodayTask switch to the manual one
    // themselves. A search or a filter shows only some of the rows, so a place among them would
    // not settle a place in the full order.
    const std::optional<TaskViewSelection> selection = m_context.selection();
    if (!selection || m_context.searching() || m_context.filtered())
        return false;
    return selection->kind == TaskViewSelection::Kind::list || selection->kind == TaskViewSelection::Kind::today;
}

bool TaskRowMoves::dropTaskOnRow(const QString &taskID, const QString &targetID, RowDropPlace place)
{
    if (!acceptsRowDrops() || taskID == targetID)
        return false;
    // The move methods return nothing and may stop early, for instance when the task would land
    // where it already is. Comparing the revision before and after tells whether the rows were
    // really replaced.
    const std::uint64_t before = m_reads.rows().revision();
    const std::optional<TaskListOut> list = m_context.selectedList();
    const bool today = m_context.selection()->kind == TaskViewSelection::Kind::today;
    if (today || (list && list->systemKey == kMeetingsListSystemKey)) {
        // A flat order: no nesting, the place among the others.
        std::vector<QString> candidates;
        if (today) {
            for (const TaskOut &task : m_context.todayOrder())
                candidates.push_back(task.id);
        } else if (const std::optional<TaskOut> task = m_commands.loadedTask(taskID)) {
            candidates = meetingGroupRootIDs(*task);
        }
        // The dragged task is left out before the target is looked up, as reorderedAmong expects.
        // Dropping A after C in A, B, C finds C at 1 among B, C, so the index is 2 and the order
        // becomes B, C, A.
        std::erase(candidates, taskID);
        const auto it = std::find(candidates.begin(), candidates.end(), targetID);
        if (it == candidates.end())
            return false;
        // A flat order has no inside, so a drop on the middle of a row counts as one after it.
        const int index = int(it - candidates.begin()) + (place == RowDropPlace::before ? 0 : 1);
        if (today)
            moveTodayTask(taskID, index);
        else
            moveMeetingTask(taskID, index);
        return m_reads.rows().revision() != before;
    }
    std::vector<TaskOut> storage;
    // The tree gets a copy of the rows, so what it holds does not hang on the read model's
    // records, which moveTask moves out and replaces.
    const TaskTree tree(std::vector<TaskOut>(m_context.listTasks(storage)));
    const TaskOut *target = tree.task(targetID);
    if (!target || target->done || !tree.task(taskID))
        return false;
    std::optional<QString> parent;
    int index = 0;
    // Inside keeps the index at 0, the first place among the target's children.
    if (place == RowDropPlace::inside) {
        parent = targetID;
    } else {
        // A target whose parent is not among the shown tasks is treated as a top-level row.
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
        // Dropping A before C among the siblings A, B, C leaves B, C, finds C at 1 and gives the
        // index 1, between the two.
        index = int(it - siblings.begin()) + (place == RowDropPlace::after ? 1 : 0);
    }
    moveTask(taskID, parent, index, true);
    return m_reads.rows().revision() != before;
}

std::optional<TaskRowMoves::RowDragStart> TaskRowMoves::rowDragStart(const QString &taskID) const
{
    if (m_context.searching())
        return std::nullopt;
    // Only a loaded, open task can be dragged; none tells the caller that no row drag starts.
    const std::optional<TaskOut> task = m_commands.loadedTask(taskID);
    if (!task || task->done)
        return std::nullopt;
    RowDragStart start;
    // Under a filter the row may only leave for the sidebar: it lands nowhere in the list.
    if (m_context.filtered()) {
        start.candidates = {taskID};
        return start;
    }
    const std::optional<TaskViewSelection> selection = m_context.selection();
    if (selection && selection->kind == TaskViewSelection::Kind::today) {
        for (const TaskOut &t : m_context.todayOrder())
            start.candidates.push_back(t.id);
        return start;
    }
    if (const std::optional<TaskListOut> list = m_context.selectedList(); list && list->systemKey == kMeetingsListSystemKey) {
        start.candidates = meetingGroupRootIDs(*task);
        // Only the top rows of a meeting's group can change places, so a row nested under one of
        // them starts no drag.
        if (std::find(start.candidates.begin(), start.candidates.end(), taskID) == start.candidates.end())
            return std::nullopt;
        const QSet<QString> descendants = TaskTree(m_commands.visibleTasks()).descendantIDs(taskID, false);
        start.subtree = std::set<QString>(descendants.begin(), descendants.end());
        return start;
    }
    // A task list: its open roots, each open task's open children, and folded parents kept shut.
    std::vector<TaskOut> storage;
    const TaskTree tree(std::vector<TaskOut>(m_context.listTasks(storage)));
    const std::function<void(const QString &)> collect = [&](const QString &id) {
        // Each task is collected once. This also ends the recursion should parents ever form a
        // loop.
        if (start.children.count(id))
            return;
        // An open task without open children gets an empty entry too. A root R with the open
        // children A and B and a done D gives R the entry A, B, and A and B an empty one each
        // unless they have open children.
        std::vector<QString> &open = start.children[id];
        for (const TaskOut &child : tree.children(id)) {
            if (!child.done)
                open.push_back(child.id);
        }
        // The loop runs over a copy, because each call adds entries to the same container that
        // holds this list.
        for (const QString &child : std::vector<QString>(open))
            collect(child);
    };
    for (const TaskOut &root : tree.openTopLevelTasks()) {
        start.candidates.push_back(root.id);
        collect(root.id);
    }
    const QSet<QString> descendants = tree.descendantIDs(taskID, false);
    start.subtree = std::set<QString>(descendants.begin(), descendants.end());
    // The callback may be unset, and then no parent counts as folded.
    const QSet<QString> folded = m_context.collapsed ? m_context.collapsed() : QSet<QString>();
    start.collapsed = std::set<QString>(folded.begin(), folded.end());
    // Set for task lists alone; the flat orders above return without it, so their slots are places
    // among the candidates only.
    start.nesting = true;
    return start;
}

void TaskRowMoves::dropRow(const QString &taskID, const RowDropSlot &slot)
{
    // This also guarantees that there is a selection, which the branches below rely on when they
    // read its kind.
    if (!acceptsRowDrops())
        return;
    const std::optional<TaskViewSelection> selection = m_context.selection();
    // The meetings list is asked for first, since it may be selected as a list like others and
    // would otherwise be moved as a tree. Only the tree move uses the slot's parent.
    if (const std::optional<TaskListOut> list = m_context.selectedList(); list && list->systemKey == kMeetingsListSystemKey)
        moveMeetingTask(taskID, slot.insertAt);
    else if (selection->kind == TaskViewSelection::Kind::today)
        moveTodayTask(taskID, slot.insertAt);
    else if (selection->kind == TaskViewSelection::Kind::list)
        moveTask(taskID, slot.parentID, slot.insertAt, true);
}

std::vector<QString> TaskRowMoves::meetingGroupRootIDs(const TaskOut &task) const
{
    std::vector<QString> ids;
    for (const VisibleRow &row : m_context.meetingGroupRows(task.meetingID.value_or(QString()))) {
        // Nested rows are left out: the group is reordered by its top rows alone.
        if (row.depth == 0)
            ids.push_back(row.task.id);
    }
    return ids;
}

void TaskRowMoves::moveTodayTask(const QString &taskID, int index)
{
    const std::vector<TaskOut> order = m_context.todayOrder();
    std::vector<QString> candidates;
    for (const TaskOut &task : order)
        candidates.push_back(task.id);
    const std::optional<std::vector<QString>> newIDs = reorderedAmong(candidates, taskID, index);
    // Dropped back in its own place, the task changes nothing: no new rows, no signal and no
    // command.
    if (!newIDs || *newIDs == candidates)
        return;
    if (m_context.overdue) {
        // Today shows its overdue tasks below the others whatever their order: a task taken only
        // across that line (once the captured rows have joined the rest) shows where it was.
        QSet<QString> overdue;
        for (const TaskOut &task : order) {
            if (m_context.overdue(task))
                overdue.insert(task.id);
        }
        // The new order is split as Today shows it. With A, B and the overdue X, moving B to the
        // end gives A, X, B, which is shown as A, B, X again, so nothing is sent.
        std::vector<QString> shown;
        std::copy_if(newIDs->begin(), newIDs->end(), std::back_inserter(shown), [&](const QString &id) { return !overdue.contains(id); });
        std::copy_if(newIDs->begin(), newIDs->end(), std::back_inserter(shown), [&](const QString &id) { return overdue.contains(id); });
        if (shown == candidates)
            return;
    }
    std::vector<TaskOut> arranged;
    for (const QString &id : *newIDs) {
        const auto it = std::find_if(m_reads.rows().begin(), m_reads.rows().end(), [&](const TaskOut &t) { return t.id == id; });
        if (it != m_reads.rows().end())
            arranged.push_back(*it);
    }
    const TaskArrangement undo = TaskArrangement::of(order, arranged);
    // The ids are gathered before the done rows are added below, so the command names only the
    // tasks that were put in order.
    QStringList sent;
    for (const TaskOut &task : arranged)
        sent << task.id;
    m_context.forgetCaptured();
    // The assignment below replaces all the rows, so the done ones are carried over behind the
    // others. They have to be read before it.
    for (const TaskOut &task : m_reads.rows()) {
        if (task.done)
            arranged.push_back(task);
    }
    m_reads.rows() = TaskListOrdering::renumbered(std::move(arranged), *newIDs, true);
    sortManually();
    Q_EMIT changed();
    m_commands.sendReorder(sent, true, undo);
}

void TaskRowMoves::moveMeetingTask(const QString &taskID, int index)
{
    const std::optional<TaskOut> task = m_commands.loadedTask(taskID);
    if (!task)
        return;
    const std::vector<QString> candidates = meetingGroupRootIDs(*task);
    const std::optional<std::vector<QString>> newIDs = reorderedAmong(candidates, taskID, index);
    if (!newIDs || *newIDs == candidates)
        return;
    // The group's new order is worked into a copy of all the loaded rows; when that cannot be
    // done, nothing has been changed yet.
    std::optional<std::vector<TaskOut>> permuted = TaskTree::reorderedInPlace(m_reads.rows(), *newIDs);
    if (!permuted)
        return;
    // Undo concerns this group alone, so its rows are picked out of the old and the new
    // arrangement. Both must be gathered before the next assignment, which replaces the old rows
    // and moves the new ones away.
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
    // The sort is not touched here, unlike in the other two moves, since sortManually passes over
    // the meetings list anyway.
    Q_EMIT changed();
    m_commands.sendReorder(QStringList(newIDs->begin(), newIDs->end()), false, undo);
}

} // namespace ostrel
