// What the tasks page does on the user's behalf: quick add, list and tag editing, completion.

#include "Ostrel/Tasks/TasksPageModel.h"

#include "OstrelKit/Tasks/TaskCaptureMetadata.h"


#include "OstrelKit/Navigation/ListSorts.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Tasks/TaskTagName.h"

#include <QtCore/QTimeZone>

namespace ostrel {

// --- quick add ------------------------------------------------------------------------------

QCoro::Task<> TasksPageModel::submitQuickAdd()
{
    if (const std::optional<TaskListOut> list = selectedList(); list && list->systemKey == QStringLiteral("from_meetings"))
        co_return;
    const bool today = m_selection && m_selection->kind == ListSelection::Kind::today;
    QPointer<TasksPageModel> self(this);
    const std::optional<TaskOut> sent = co_await m_submit.send({selectedQuickAddListID(), impliedQuickAddTag(), today, false});
    if (!self || !sent)
        co_return;
    const TaskOut created = *sent;
    // The new task opens; rows picked together before let go, as for any other open task.
    m_selectedTaskID = created.id;
    m_rowSelection.clear();
    m_rowSelectionEngaged = false;
    if (today)
        m_capturedTodayIDs.insert(m_capturedTodayIDs.begin(), created.id);
    Q_EMIT changed();
    Q_EMIT quickAddCreated(created.id);
    if (m_workspace.refreshReminders)
        m_workspace.refreshReminders(true);
    co_await reloadAll(true);
    // A task that went where this view does not show it is confirmed in the notice.
    if (self) {
        const std::vector<VisibleRow> open = openRows();
        if (std::none_of(open.begin(), open.end(), [&](const VisibleRow &row) { return row.task.id == created.id; }))
            m_commands.showToast(addedTaskToast(created));
    }
}

TasksPageModel::TaskToast TasksPageModel::addedTaskToast(const TaskOut &task) const
{
    const auto list = std::find_if(m_reads.lists().begin(), m_reads.lists().end(), [&](const TaskListOut &l) { return l.id == task.listID; });
    QString text = list != m_reads.lists().end() ? Strings::Tasks::addedToListText(list->name) : Strings::Tasks::taskAdded();
    if (task.dueAt)
        text += QStringLiteral(" \u00B7 ") + taskDateLabel(*task.dueAt, !isDateOnlyDue(*task.dueAt, m_calendar), now(), m_calendar);
    TaskToast toast;
    toast.text = text;
    toast.taskID = task.id;
    toast.target = ListSelection::list(task.listID);
    return toast;
}

QCoro::Task<> TasksPageModel::createQuickAddList(QString name)
{
    QPointer<TasksPageModel> self(this);
    const bool made = co_await createList(name);
    if (self && made)
        Q_EMIT changed();
}

// --- lists ----------------------------------------------------------------------------------

QCoro::Task<bool> TasksPageModel::createList(QString name)
{
    name = name.trimmed();
    if (name.isEmpty() || !m_workspace.createList)
        co_return false;
    QPointer<TasksPageModel> self(this);
    try {
        const TaskListOut list = co_await m_workspace.createList(name, ListDraft().icon, std::nullopt);
        if (!self)
            co_return false;
        if (std::none_of(m_reads.lists().begin(), m_reads.lists().end(), [&](const TaskListOut &l) { return l.id == list.id; })) {
            std::vector<TaskListOut> lists = m_reads.lists();
            lists.push_back(list);
            setLists(std::move(lists));
        }
    } catch (const std::exception &error) {
        // A cancelled request is no failure to report.
        if (self && !FriendlyError::isCancellation(error))
            setLoadError(FriendlyError::message(error));
        co_return false;
    }
    co_await readLists(true);
    co_return true;
}

// --- revealing a task ------------------------------------------------------------------------

void TasksPageModel::setRevealTask(std::optional<RevealTaskRequest> request)
{
    if (m_revealTask == request)
        return;
    m_revealTask = std::move(request);
    Q_EMIT changed();
}

void TasksPageModel::revealTaskByID(const QString &taskID, std::optional<std::int64_t> listID)
{
    std::optional<TaskOut> task = m_commands.loadedTask(taskID);
    if (!task && m_workspace.cachedTask)
        task = m_workspace.cachedTask(taskID);
    if (task && !listID)
        listID = task->listID;
    select(listID ? ListSelection::list(*listID) : ListSelection::today());
    setSelectedTaskID(taskID);
    if (task && listID && task->listID == *listID)
        setRevealTask(RevealTaskRequest{std::move(*task)});
}

std::optional<QString> TasksPageModel::revealPendingTask()
{
    if (!m_appActive || !m_revealTask)
        return std::nullopt;
    const std::int64_t listID = m_revealTask->task.listID;
    if (m_selection != ListSelection::list(listID)) {
        setRevealTask(std::nullopt);
        return std::nullopt;
    }
    // Not yet loaded: a later read of the list runs this again.
    if (m_reads.loadedListID() != QString::number(listID) || !selectedList())
        return std::nullopt;
    const QString id = m_revealTask->task.id;
    bool changedAny = false;
    if (std::none_of(m_reads.rows().begin(), m_reads.rows().end(), [&](const TaskOut &t) { return t.id == id; })) {
        m_reads.rows().edit().push_back(m_revealTask->task);
        if (m_workspace.adoptBaseVersions)
            m_workspace.adoptBaseVersions({m_revealTask->task});
        changedAny = true;
    }
    const auto it = std::find_if(m_reads.rows().begin(), m_reads.rows().end(), [&](const TaskOut &t) { return t.id == id; });
    if (it == m_reads.rows().end())
        return std::nullopt;
    const TaskOut task = *it;
    if (m_filter != TaskFilter{} || !m_searchText.isEmpty()) {
        m_filter = {};
        m_searchText.clear();
        changedAny = true;
    }
    changedAny = m_collapsedMeetings.remove(task.meetingID.value_or(QString())) || changedAny;
    if (task.parentID)
        changedAny = m_collapsed.remove(*task.parentID) || changedAny;
    if (task.done && !showCompleted())
        setShowCompleted(true);
    if (m_selectedTaskID != id) {
        m_selectedTaskID = id;
        m_rowSelection.clear();
        m_rowSelectionEngaged = false;
        changedAny = true;
    }
    if (changedAny)
        Q_EMIT changed();
    return id;
}

bool TasksPageModel::finishReveal(const RevealTaskRequest &request)
{
    if (!m_appActive || m_revealTask != request)
        return false;
    if (m_selection != ListSelection::list(request.task.listID))
        return false;
    m_revealTask.reset();
    return true;
}

void TasksPageModel::beginNewList()
{
    setEditingList(ListDraft());
}

void TasksPageModel::editList(std::int64_t id)
{
    const auto it = std::find_if(m_reads.lists().begin(), m_reads.lists().end(), [id](const TaskListOut &l) { return l.id == id; });
    if (it != m_reads.lists().end())
        setEditingList(ListDraft::forList(*it));
}

void TasksPageModel::setEditingList(std::optional<ListDraft> draft)
{
    if (m_editingList == draft)
        return;
    m_editingList = std::move(draft);
    Q_EMIT changed();
}

QCoro::Task<bool> TasksPageModel::saveList(ListDraft draft)
{
    QPointer<TasksPageModel> self(this);
    std::exception_ptr failure;
    try {
        if (!draft.id) {
            if (!m_workspace.createList)
                co_return false;
            co_await m_workspace.createList(draft.name, draft.icon, draft.color);
        } else {
            if (!m_workspace.patchList)
                co_return false;
            nlohmann::ordered_json fields = nlohmann::ordered_json::object();
            fields["name"] = draft.name.toStdString();
            fields["icon"] = draft.icon.toStdString();
            fields["color"] = draft.color ? nlohmann::ordered_json(draft.color->toStdString()) : nlohmann::ordered_json(nullptr);
            co_await m_workspace.patchList(*draft.id, std::move(fields));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        if (!FriendlyError::isCancellation(failure)) {
            setLoadError(FriendlyError::message(failure));
            // The editor closed when Save was pressed: offer what was typed again.
            if (!m_editingList)
                setEditingList(std::move(draft));
        }
        co_return false;
    }
    co_await readLists(true);
    co_return true;
}

QCoro::Task<> TasksPageModel::renameList(std::int64_t id, QString name)
{
    if (!m_workspace.renameList)
        co_return;
    QPointer<TasksPageModel> self(this);
    co_await m_workspace.renameList(id, name);
    if (!self)
        co_return;
    // Shown at once; the read below brings the service's own copy.
    std::vector<TaskListOut> lists = m_reads.lists();
    for (TaskListOut &list : lists) {
        if (list.id == id)
            list.name = name;
    }
    setLists(std::move(lists));
    co_await readLists(true);
}

void TasksPageModel::setRenamingTaskListID(std::optional<std::int64_t> id)
{
    if (m_renamingTaskListID == id)
        return;
    m_renamingTaskListID = id;
    Q_EMIT changed();
}

void TasksPageModel::setRenamingTag(std::optional<QString> tag)
{
    if (m_renamingTag == tag)
        return;
    m_renamingTag = std::move(tag);
    Q_EMIT changed();
}

bool TasksPageModel::renameSelectedEntry()
{
    if (m_renamingTag || m_renamingTaskListID || !m_selection)
        return false;
    if (m_selection->kind == ListSelection::Kind::tag) {
        setRenamingTag(m_selection->tag);
        return true;
    }
    if (m_selection->kind == ListSelection::Kind::list
        && std::any_of(m_reads.lists().begin(), m_reads.lists().end(), [&](const TaskListOut &l) { return l.id == m_selection->listID; })) {
        setRenamingTaskListID(m_selection->listID);
        return true;
    }
    return false;
}

QCoro::Task<bool> TasksPageModel::deleteList(std::int64_t id)
{
    if (!m_workspace.deleteList)
        co_return false;
    QPointer<TasksPageModel> self(this);
    try {
        co_await m_workspace.deleteList(id);
    } catch (const std::exception &error) {
        // A cancelled delete is no failure to report.
        if (self && !FriendlyError::isCancellation(error))
            setLoadError(FriendlyError::message(error));
        co_return false;
    }
    if (!self)
        co_return false;
    if (m_selection && m_selection->kind == ListSelection::Kind::list && m_selection->listID == id)
        select(ListSelection::today());
    std::vector<TaskListOut> lists;
    for (const TaskListOut &list : m_reads.lists()) {
        if (list.id != id)
            lists.push_back(list);
    }
    setLists(std::move(lists));
    co_await readLists(true);
    co_return true;
}

// --- tags -----------------------------------------------------------------------------------

void TasksPageModel::setChangingTag(bool changing)
{
    if (m_changingTag == changing)
        return;
    m_changingTag = changing;
    Q_EMIT changed();
}

QCoro::Task<bool> TasksPageModel::changeTag(QString from, std::optional<QString> to)
{
    if (m_changingTag || !m_workspace.changeTag)
        co_return false;
    std::optional<QString> normal;
    if (to) {
        normal = TaskTagName::validated(*to);
        if (*normal == from)
            co_return false;
        // The tag being renamed is left out of the check, so that a tag stored with capitals
        // can take its own lower-case form.
        auto taken = [&](const std::vector<TaskOut> &tasks) {
            for (const TaskOut &task : tasks) {
                for (const QString &tag : task.tags) {
                    if (tag != from && tag.toLower() == *normal)
                        return true;
                }
            }
            return false;
        };
        if (taken(m_reads.index()) || taken(m_reads.rows().get()))
            throw TaskTagName::ValidationError(TaskTagName::ValidationError::duplicate);
    }
    QPointer<TasksPageModel> self(this);
    setChangingTag(true);
    const std::int64_t generation = m_workspace.outboxGeneration ? m_workspace.outboxGeneration() : 0;
    try {
        co_await m_workspace.changeTag(from, normal);
    } catch (const ServerError &error) {
        if (self)
            setChangingTag(false);
        if (error.kind() == ServerError::Kind::http && error.status() == 409)
            throw TaskTagName::ValidationError(TaskTagName::ValidationError::duplicate);
        throw;
    } catch (...) {
        if (self)
            setChangingTag(false);
        throw;
    }
    if (!self)
        co_return true;
    if (m_workspace.outboxGeneration && m_workspace.outboxGeneration() != generation) {
        setChangingTag(false);
        throw CancelledError();
    }
    for (TaskOut &task : m_reads.index().edit())
        task.tags = TaskTagName::renaming(from, normal, task.tags);
    for (TaskOut &task : m_reads.rows().edit())
        task.tags = TaskTagName::renaming(from, normal, task.tags);
    if (m_selection && m_selection->kind == ListSelection::Kind::tag && m_selection->tag == from)
        select(normal ? ListSelection::forTag(*normal) : ListSelection::today());
    Q_EMIT changed();
    co_await readAllTasks();
    if (!self)
        co_return true;
    co_await readRows(true);
    if (self)
        setChangingTag(false);
    co_return true;
}

} // namespace ostrel
