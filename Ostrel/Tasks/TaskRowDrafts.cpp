// Drafts are rows of the read rows with ids of their own until the service makes them tasks.

#include "Ostrel/Tasks/TaskRowDrafts.h"

#include "Ostrel/CalendarBoard/Tasks/TaskCommandModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadModel.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Tasks/TaskDraft.h"
#include "OstrelKit/Tasks/TaskTree.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace ostrel {

namespace {

const QString kDraftsMeetingsListKey = QStringLiteral("from_meetings");

bool draftCancelled(const std::exception_ptr &error)
{
    return error && FriendlyError::isCancellation(error);
}

QString draftFailure(const std::exception_ptr &error)
{
    return FriendlyError::message(error);
}

} // namespace

TaskRowDrafts::TaskRowDrafts(TaskWorkspacePort &workspace, TaskReadModel &reads, TaskCommandModel &commands, Context context)
    : m_workspace(workspace), m_reads(reads), m_commands(commands), m_context(std::move(context))
{
}

bool TaskRowDrafts::endTitleEditing()
{
    return m_endTitleEditing ? m_endTitleEditing() : !m_editingRowTaskID.has_value();
}

void TaskRowDrafts::focusMoved(const QString &taskID)
{
    if (!m_editingRowTaskID)
        m_focusTaskID = taskID;
}

void TaskRowDrafts::commitRowTitle(const QString &taskID, const QString &text, bool addSibling)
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
        // A title emptied by the edit is no rename: the task keeps the title it has.
        return;
    } else {
        m_commands.renameTask(taskID, title);
    }
    if (addSibling)
        addSiblingDraft(taskID);
}

std::optional<QString> TaskRowDrafts::addSiblingDraft(const QString &anchorID)
{
    const std::optional<TaskListOut> list = m_context.selectedList();
    if ((list && list->systemKey == kDraftsMeetingsListKey) || m_context.filtered())
        return std::nullopt;
    // A row read away meanwhile (its task moved out of the view) still gets its sibling, last.
    const std::optional<TaskOut> anchor = m_commands.loadedTask(anchorID);
    if (!anchor)
        return std::nullopt;
    const std::optional<TaskViewSelection> selection = m_context.selection();
    const std::optional<Date> start = selection && selection->kind == TaskViewSelection::Kind::today
        ? std::optional<Date>(m_context.startOfToday())
        : std::nullopt;
    const QString id = Uuid::random().lowercaseString();
    TaskOut draft = TaskDraft::placeholder(id, *anchor, std::nullopt, start, m_context.now());
    const std::vector<TaskOut> &shown = m_reads.rows().get();
    auto at = std::find_if(shown.begin(), shown.end(), [&](const TaskOut &t) { return t.id == anchorID; });
    if (at != shown.end()) {
        const QSet<QString> below = TaskTree(m_commands.visibleTasks()).descendantIDs(anchorID, false);
        ++at;
        while (at != shown.end() && below.contains(at->id))
            ++at;
    }
    // Before edit(), which may copy the rows.
    const auto place = at - shown.begin();
    auto &rows = m_reads.rows().edit();
    rows.insert(rows.begin() + place, std::move(draft));
    m_drafts.insert(id, anchorID);
    m_reads.draftIDs().insert(id);
    m_context.openDraft(id);
    m_focusTaskID = id;
    Q_EMIT changed();
    return id;
}

void TaskRowDrafts::discardDraft(const QString &taskID)
{
    if (!m_drafts.remove(taskID)) {
        // A task that already had no title, left without one: it goes the way of every deletion,
        // with its subtasks and notes, so only after the undo window. One with a title stays.
        const std::optional<TaskOut> task = m_commands.loadedTask(taskID);
        if (task && task->title.trimmed().isEmpty())
            m_commands.deleteTasks({*task});
        return;
    }
    m_reads.draftIDs().remove(taskID);
    std::erase_if(m_reads.rows().edit(), [&](const TaskOut &t) { return t.id == taskID; });
    m_context.closeDraft(taskID);
    if (m_focusTaskID == taskID)
        m_focusTaskID.reset();
    Q_EMIT changed();
}

QCoro::Task<> TaskRowDrafts::createDraftTask(QString draftID, QString anchorID)
{
    QPointer<TaskRowDrafts> self(this);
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
        if (draftCancelled(failure))
            co_return;
        // The row keeps its title; the next commit tries again after the same task.
        m_drafts.insert(draftID, anchorID);
        m_reads.draftIDs().insert(draftID);
        m_reads.setLoadError(draftFailure(failure));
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

} // namespace ostrel
