// The page's edits of its rows: new rows typed as drafts, titles committed in place, and which
// changes only altered the rows' content.

#include "Ostrel/Tasks/TasksPageModel.h"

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
