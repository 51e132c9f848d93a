// What the tasks page does on the user's behalf: quick add and revealing a task.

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
    // Quick add ends here, before anything is sent, while the selected list has the systemKey
    // from_meetings.
    if (const std::optional<TaskListOut> list = selectedList(); list && list->systemKey == QStringLiteral("from_meetings"))
        co_return;
    // Read before the await, so the new task counts as captured in Today according to where it was
    // submitted, even if the selection moves while the send is running.
    const bool today = m_selection && m_selection->kind == ListSelection::Kind::today;
    QPointer<TasksPageModel> self(this);
    // Named before the await: GCC 12 destroys a braced temporary in an awaiting statement twice.
    TaskQuickAddSubmit::Scope scope{selectedQuickAddListID(), impliedQuickAddTag(), today, false};
    // The model can be destroyed while this waits, so self is tested before any member is touched
    // again. An empty result ends the method with the selection unchanged.
    const std::optional<TaskOut> sent = co_await m_submit.send(std::move(scope));
    if (!self || !sent)
        co_return;
    const TaskOut created = *sent;
    // The new task opens; rows picked together before let go, as for any other open task.
    m_selectedTaskID = created.id;
    m_creatingTaskID = created.id;
    m_rowSelection.clear();
    m_rowSelectionEngaged = false;
    // Newest first: with captures A and B already held as [B, A], a new C gives [C, B, A].
    if (today)
        m_capturedTodayIDs.insert(m_capturedTodayIDs.begin(), created.id);
    Q_EMIT changed();
    m_commands.taskCreated();
    Q_EMIT quickAddCreated(created.id);
    if (m_workspace.refreshReminders)
        m_workspace.refreshReminders(true);
    // The reload comes before the row check below, which would otherwise judge the new task by
    // rows read before it existed.
    co_await m_reads.reloadAll(true);
    // A task that went where this view does not show it is confirmed in the notice.
    if (self) {
        const std::vector<VisibleRow> open = m_shownRows.openRows();
        if (std::none_of(open.begin(), open.end(), [&](const VisibleRow &row) { return row.task.id == created.id; }))
            m_commands.showToast(addedTaskToast(created));
    }
}

TasksPageModel::TaskToast TasksPageModel::addedTaskToast(const TaskOut &task) const
{
    // When the task's list is not among the loaded ones, the text falls back to the plain "added"
    // wording without a list name.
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
    const bool made = co_await m_listEditing.createList(name);
    if (self && made)
        Q_EMIT changed();
}

// --- revealing a task ------------------------------------------------------------------------

void TasksPageModel::setRevealTask(std::optional<RevealTaskRequest> request)
{
    // Setting an equal request again emits nothing, so changed() fires only when the request
    // really differs.
    if (m_revealTask == request)
        return;
    m_revealTask = std::move(request);
    Q_EMIT changed();
}

void TasksPageModel::revealTaskByID(const QString &taskID, std::optional<std::int64_t> listID)
{
    // Loaded tasks are asked first, then the workspace's cache if it has one. A list given by the
    // caller wins over the task's own, and with neither known Today is selected. The reveal
    // request is stored only when the task was found and belongs to the chosen list: a task of
    // list 7 opened with listID 9 selects list 9 and leaves no request.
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
    // While the app is inactive the request is kept, not dropped, so a later call can still serve
    // it.
    if (!m_appActive || !m_revealTask)
        return std::nullopt;
    const std::int64_t listID = m_revealTask->task.listID;
    // Another list was chosen in the meantime, so the request is given up instead of pulling the
    // user back.
    if (m_selection != ListSelection::list(listID)) {
        setRevealTask(std::nullopt);
        return std::nullopt;
    }
    // Not yet loaded: a later read of the list runs this again.
    if (m_reads.loadedListID() != QString::number(listID) || !selectedList())
        return std::nullopt;
    const QString id = m_revealTask->task.id;
    bool changedAny = false;
    // The read of the list may lack the task, so the requested copy is appended, and its base
    // version is adopted along with it.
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
    // remove() stands left of || so that it runs even when changedAny is already true; the other
    // way round, a cleared filter would leave the meeting folded.
    changedAny = m_collapsedMeetings.remove(task.meetingID.value_or(QString())) || changedAny;
    if (task.parentID)
        changedAny = m_collapsed.remove(*task.parentID) || changedAny;
    if (task.done && !showCompleted())
        setShowCompleted(true);
    // A task that is already selected keeps the present row pick; only a change of selection
    // clears it.
    if (m_selectedTaskID != id) {
        m_selectedTaskID = id;
        forgetCreatingTask();
        m_rowSelection.clear();
        m_rowSelectionEngaged = false;
        changedAny = true;
    }
    if (changedAny)
        Q_EMIT changed();
    // The request stays set after this return; finishReveal clears it.
    return id;
}

bool TasksPageModel::finishReveal(const RevealTaskRequest &request)
{
    // Only the request still pending can be finished, so a newer one survives a late call for an
    // older one. After the reset a second call with the same request returns false.
    if (!m_appActive || m_revealTask != request)
        return false;
    if (m_selection != ListSelection::list(request.task.listID))
        return false;
    m_revealTask.reset();
    return true;
}

} // namespace ostrel
