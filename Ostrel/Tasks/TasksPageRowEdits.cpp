// The page's edits of its rows: a row dragged onto the sidebar, moves in the tree planned from
// the rows as shown (sent by the commands), new rows typed as drafts, and which changes only
// altered the rows' content.

#include "Ostrel/Tasks/TasksPageModel.h"

#include "OstrelKit/Navigation/ListSorts.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Tasks/TaskDraft.h"

namespace ostrel {

namespace {

const QString kFromMeetingsKey = QStringLiteral("from_meetings");

bool cancelled(const std::exception_ptr &error)
{
    return error && FriendlyError::isCancellation(error);
}

QString message(const std::exception_ptr &error)
{
    return FriendlyError::message(error);
}

} // namespace

void TasksPageModel::setDraggedTaskID(const std::optional<QString> &id)
{
    if (m_draggedTaskID == id)
        return;
    m_draggedTaskID = id;
    if (!id)
        m_dropListID.reset();
    Q_EMIT changed();
}

void TasksPageModel::setDropListID(const std::optional<std::int64_t> &target)
{
    if (m_dropListID == target)
        return;
    m_dropListID = target;
    Q_EMIT changed();
}

bool TasksPageModel::isDueBeforeTomorrow(const TaskOut &task) const
{
    if (task.done)
        return false;
    const std::optional<Date> when = task.deferUntil ? task.deferUntil : task.dueAt;
    if (!when)
        return false;
    const Date tomorrow = m_calendar.startOfDay(m_calendar.addingDays(now(), 1).value_or(now()));
    return *when < tomorrow;
}

bool TasksPageModel::canDropTask(std::int64_t target) const
{
    // While Today is shown no sidebar entry takes a task.
    if (m_selection == ListSelection::today() || !m_draggedTaskID)
        return false;
    const auto task = std::find_if(m_reads.rows().begin(), m_reads.rows().end(), [&](const TaskOut &t) { return t.id == *m_draggedTaskID; });
    if (task == m_reads.rows().end())
        return false;
    if (target == kTodayDropTarget)
        return !isDueBeforeTomorrow(*task);
    return std::any_of(m_reads.lists().begin(), m_reads.lists().end(), [&](const TaskListOut &list) {
        return list.id == target && list.id != task->listID && list.systemKey != QStringLiteral("from_meetings");
    });
}

bool TasksPageModel::acceptTaskDrop(std::int64_t target)
{
    if (!canDropTask(target))
        return false;
    const TaskOut task = *std::find_if(m_reads.rows().begin(), m_reads.rows().end(), [&](const TaskOut &t) { return t.id == *m_draggedTaskID; });
    setDraggedTaskID(std::nullopt);
    if (target == kTodayDropTarget)
        m_commands.deferTask(task, m_commands.addToTodayDate(), true);
    else
        m_commands.moveTaskToList(task, target, true);
    return true;
}

// --- moves in the tree ------------------------------------------------------------------------------

void TasksPageModel::moveTask(const QString &taskID, const std::optional<QString> &parentID, int index, bool fromDrop)
{
    // Read until the planned arrangement replaces the rows; the rows are not copied for it.
    std::vector<TaskOut> storage;
    const std::vector<TaskOut> &current = listTasks(storage);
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
    std::vector<TaskTreeMove::Change> changes = order->changes;
    if (!changes.empty()) {
        const TaskTree before(current);
        QSet<QString> moved;
        for (const TaskTreeMove::Change &change : changes)
            moved.insert(change.taskID);
        std::vector<std::pair<int, TaskParentChange>> byDepth;
        for (const TaskOut &task : current) {
            if (moved.contains(task.id))
                byDepth.push_back({before.depth(task.id), TaskParentChange{task.id, task.parentID}});
        }
        std::stable_sort(byDepth.begin(), byDepth.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto &[depth, change] : byDepth)
            snapshot.parents.push_back(std::move(change));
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
    m_reads.rows() = std::move(arranged);
    const std::optional<TaskListOut> list = selectedList();
    if (!(list && list->systemKey == kFromMeetingsKey)) {
        const std::optional<TaskListSort> sort = ListSorts::taskSort(taskSortRaw());
        if (sort && *sort != TaskListSort::manual)
            setSort(TaskListSort::manual);
    }
    if (parentID)
        m_collapsed.remove(*parentID);
    Q_EMIT changed();
    if (m_selection && m_selection->kind == ListSelection::Kind::list)
        m_commands.sendTreeMove(std::move(changes), taskID, ids, snapshot);
}

namespace {

bool nestingGate(const TasksPageModel &model)
{
    if (model.isSearching())
        return false;
    if (model.selection() && model.selection()->kind == TasksPageModel::ListSelection::Kind::today)
        return false;
    if (const std::optional<TaskListOut> list = model.selectedList(); list && list->systemKey == kFromMeetingsKey)
        return true;
    const std::optional<TaskListSort> sort = ListSorts::taskSort(model.taskSortRaw());
    return !sort || *sort == TaskListSort::manual;
}

} // namespace

bool TasksPageModel::canIndentTask(const QString &taskID) const
{
    if (!nestingGate(*this))
        return false;
    const TaskTree tree(m_commands.visibleTasks());
    const TaskOut *task = tree.task(taskID);
    if (!task || task->done)
        return false;
    std::vector<TaskOut> siblings;
    if (task->parentID && tree.task(*task->parentID))
        siblings = tree.children(*task->parentID);
    else
        siblings = tree.openTopLevelTasks();
    std::erase_if(siblings, [&](const TaskOut &t) { return t.done && t.id != taskID; });
    const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const TaskOut &t) { return t.id == taskID; });
    return it != siblings.end() && it != siblings.begin();
}

bool TasksPageModel::canOutdentTask(const QString &taskID) const
{
    if (!nestingGate(*this))
        return false;
    const TaskTree tree(m_commands.visibleTasks());
    const TaskOut *task = tree.task(taskID);
    return task && task->parentID;
}

void TasksPageModel::indentTask(const QString &taskID)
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
    moveTask(taskID, parent.id, int(tree.children(parent.id).size()), false);
    if (!m_editingRowTaskID)
        m_focusTaskID = taskID;
}

void TasksPageModel::outdentTask(const QString &taskID)
{
    if (!canOutdentTask(taskID))
        return;
    const TaskTree tree(m_commands.visibleTasks());
    const TaskOut *task = tree.task(taskID);
    if (!task || !task->parentID)
        return;
    const TaskOut *parent = tree.task(*task->parentID);
    if (!parent)
        return;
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
    moveTask(taskID, grandparent, position + 1, false);
    if (!m_editingRowTaskID)
        m_focusTaskID = taskID;
}

void TasksPageModel::commitRowTitle(const QString &taskID, const QString &text, bool addSibling)
{
    const QString title = text.trimmed();
    if (m_drafts.contains(taskID)) {
        if (title.isEmpty()) {
            discardDraft(taskID);
            return;
        }
        const QString anchor = m_drafts.take(taskID);
        m_reads.draftIDs().remove(taskID);
        for (TaskOut &task : m_reads.rows().edit()) {
            if (task.id == taskID)
                task.title = title;
        }
        Q_EMIT changed();
        createDraftTask(taskID, anchor);
    } else if (title.isEmpty()) {
        // An existing task emptied of its title goes the way of every deletion: with its
        // subtasks and notes, so only after the undo window.
        if (const std::optional<TaskOut> task = m_commands.loadedTask(taskID))
            m_commands.deleteTasks({*task});
        return;
    } else {
        m_commands.renameTask(taskID, title);
    }
    if (addSibling)
        addSiblingDraft(taskID);
}

std::optional<QString> TasksPageModel::addSiblingDraft(const QString &anchorID)
{
    const std::optional<TaskListOut> list = selectedList();
    if ((list && list->systemKey == kFromMeetingsKey) || effectiveFilter())
        return std::nullopt;
    const auto anchor = std::find_if(m_reads.rows().begin(), m_reads.rows().end(), [&](const TaskOut &t) { return t.id == anchorID; });
    if (anchor == m_reads.rows().end())
        return std::nullopt;
    const std::optional<Date> start = m_selection && m_selection->kind == ListSelection::Kind::today
        ? std::optional<Date>(m_calendar.startOfDay(now()))
        : std::nullopt;
    const QString id = Uuid::random().lowercaseString();
    TaskOut draft = TaskDraft::placeholder(id, *anchor, std::nullopt, start, now());
    const QSet<QString> below = TaskTree(m_commands.visibleTasks()).descendantIDs(anchorID, false);
    auto at = anchor + 1;
    while (at != m_reads.rows().end() && below.contains(at->id))
        ++at;
    const auto place = at - m_reads.rows().begin();
    auto &rows = m_reads.rows().edit();
    rows.insert(rows.begin() + place, std::move(draft));
    m_drafts.insert(id, anchorID);
    m_reads.draftIDs().insert(id);
    m_selectedTaskID = id;
    m_focusTaskID = id;
    Q_EMIT changed();
    return id;
}

void TasksPageModel::discardDraft(const QString &taskID)
{
    if (!m_drafts.remove(taskID))
        return;
    m_reads.draftIDs().remove(taskID);
    std::erase_if(m_reads.rows().edit(), [&](const TaskOut &t) { return t.id == taskID; });
    if (m_selectedTaskID == taskID)
        m_selectedTaskID.reset();
    if (m_focusTaskID == taskID)
        m_focusTaskID.reset();
    Q_EMIT changed();
}

QCoro::Task<> TasksPageModel::createDraftTask(QString draftID, QString anchorID)
{
    QPointer<TasksPageModel> self(this);
    const std::optional<TaskOut> draft = m_commands.loadedTask(draftID);
    if (!draft || !m_workspace.createDraft)
        co_return;
    std::exception_ptr failure;
    TaskOut created;
    try {
        created = co_await m_workspace.createDraft(*draft, anchorID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (cancelled(failure))
            co_return;
        // The row keeps its title; the next commit tries again after the same task.
        m_drafts.insert(draftID, anchorID);
        m_reads.draftIDs().insert(draftID);
        setLoadError(message(failure));
        co_return;
    }
    for (TaskOut &task : m_reads.rows().edit()) {
        if (task.id == draftID) {
            const QString title = task.title;
            task = created;
            task.title = title;
        }
    }
    Q_EMIT changed();
}

// --- row patches ----------------------------------------------------------------------------------

std::optional<QSet<QString>> TasksPageModel::takeRowPatch()
{
    const bool onlyRowPatches = m_changesSinceTake > 0 && m_changesSinceTake == m_rowPatchesSinceTake;
    std::optional<QSet<QString>> out = onlyRowPatches ? std::optional<QSet<QString>>(std::move(m_patchedRowIDs)) : std::nullopt;
    m_changesSinceTake = 0;
    m_rowPatchesSinceTake = 0;
    m_patchedRowIDs.clear();
    return out;
}

} // namespace ostrel
