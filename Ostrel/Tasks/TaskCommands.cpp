// What the tasks page does to tasks: completion with its undo, deletion with an undo window,
// deferral, moves to another list and within the tree, renaming, and the notices that announce
// them. A command shows its result at once and sends through the outbox in a task of its own.

#include "Ostrel/Tasks/TasksPageModel.h"

#include "OstrelKit/Base/UndoableDeletion.h"
#include "OstrelKit/Models/TaskPatch.h"
#include "OstrelKit/Navigation/ListSorts.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Tasks/TaskDraft.h"
#include "OstrelKit/Tasks/TaskDueRules.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimer>

namespace ostrel {

namespace {

constexpr int kToastMilliseconds = 5000;
const QString kFromMeetingsKey = QStringLiteral("from_meetings");

// A null pointer means there was no failure, so it is not a cancellation either.
bool cancelled(const std::exception_ptr &error)
{
    return error && FriendlyError::isCancellation(error);
}

QString message(const std::exception_ptr &error)
{
    return FriendlyError::message(error);
}

// A send's failure as a value (a task cannot hold a bare exception pointer as its result).
struct SendOutcome {
    // Null when the send went through.
    std::exception_ptr failure;
};

// One task patch whose failure comes back as a value: each caller decides what a failure undoes.
// The workspace is not touched after the send returns.
QCoro::Task<SendOutcome> patchCatching(const TasksPageModel::Workspace &workspace, QString taskID,
                                       nlohmann::ordered_json fields)
{
    // The id and fields are parameters by value, so they live in the coroutine's frame while the
    // send is suspended. A patchTask that is not set throws when called and comes back as a
    // failure like any other.
    SendOutcome outcome;
    try {
        co_await workspace.patchTask(taskID, fields);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

} // namespace

QCoro::Task<> TasksPageModel::reloadAndSay(std::exception_ptr failure)
{
    // The reload comes before the message because a good read clears the page's error. A cancelled
    // send still reloads but says nothing.
    QPointer<TasksPageModel> self(this);
    co_await readRows(true);
    if (self && !cancelled(failure))
        setLoadError(message(failure));
}

// --- notices ------------------------------------------------------------------------------------

void TasksPageModel::showToast(TaskToast toast)
{
    // Each showing gets an id of its own so that an old timer cannot take a newer toast. With
    // toast A shown at 0 s and B at 3 s, A's timer fires at 5 s, finds B's id and does nothing; B
    // goes at 8 s.
    toast.id = Uuid::random();
    const Uuid id = toast.id;
    m_toast = std::move(toast);
    Q_EMIT changed();
    QTimer::singleShot(kToastMilliseconds, this, [this, id] {
        if (m_toast && m_toast->id == id)
            dismissToast();
    });
}

void TasksPageModel::dismissToast()
{
    if (!m_toast)
        return;
    m_toast.reset();
    Q_EMIT changed();
}

void TasksPageModel::triggerToastAction()
{
    if (!m_toast || !m_toast->action)
        return;
    // The action is copied out first because dismissing destroys the toast that holds it.
    // Dismissing before the call also leaves alone a toast the action itself may show.
    const std::function<void()> action = m_toast->action;
    dismissToast();
    action();
}

void TasksPageModel::showUndoToast(const QString &text, std::function<QCoro::Task<>()> undo)
{
    TaskToast toast;
    toast.text = text;
    toast.actionLabel = Strings::Common::undo();
    toast.action = [this, undo] { runUndo(undo); };
    showToast(std::move(toast));
}

// Runs an undo, reloads whether it worked or threw, and then reports a real failure. The function
// is held by value in this coroutine's frame: an undo that is itself a lambda coroutine reads its
// captures from there after each suspension.
QCoro::Task<> TasksPageModel::runUndo(std::function<QCoro::Task<>()> undo)
{
    QPointer<TasksPageModel> self(this);
    std::exception_ptr failure;
    try {
        co_await undo();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    co_await reloadAfterChange(true);
    // After the reload, which clears the page's error when it reads well.
    if (self && failure && !cancelled(failure))
        setLoadError(message(failure));
}

QCoro::Task<> TasksPageModel::reloadAfterChange(bool lists)
{
    // The model can be destroyed during any co_await. Members may be touched after one only once
    // this pointer has been tested, which is the pattern of the coroutines below.
    QPointer<TasksPageModel> self(this);
    if (lists) {
        co_await readLists(true);
        if (!self)
            co_return;
    }
    co_await readRows(true);
}

// --- helpers --------------------------------------------------------------------------------------

std::optional<TaskOut> TasksPageModel::loadedTask(const QString &taskID) const
{
    // The rows on show are searched first, so their copy wins when a task is in both sets.
    for (const std::vector<TaskOut> *tasks : {&m_tasks.get(), &m_allTasks.get()}) {
        const auto it = std::find_if(tasks->begin(), tasks->end(), [&](const TaskOut &t) { return t.id == taskID; });
        if (it != tasks->end())
            return *it;
    }
    return std::nullopt;
}

std::vector<TaskOut> TasksPageModel::visibleTasks() const
{
    // Tasks waiting out their undo window are left out of the result but stay in m_tasks, so
    // cancelling the deletion shows them again without a read.
    const QSet<QString> hidden = m_deletion->pendingIDs();
    if (hidden.isEmpty())
        return m_tasks;
    std::vector<TaskOut> out;
    out.reserve(m_tasks.size());
    for (const TaskOut &task : m_tasks) {
        if (!hidden.contains(task.id))
            out.push_back(task);
    }
    return out;
}

QSet<QString> TasksPageModel::pendingDeletionIDs() const
{
    return m_deletion->pendingIDs();
}

TaskTree TasksPageModel::fullTree() const
{
    // Its readers walk links only: ids, parents and completion, not whole records.
    const auto link = [](const TaskOut &task) {
        TaskOut out;
        out.id = task.id;
        out.parentID = task.parentID;
        out.done = task.done;
        return out;
    };
    // Joins both sets with one entry for each id, the shown row winning: rows A, B and all tasks
    // B, C give A, B, C. The entries lack titles, dates and lists, so take a whole record from
    // loadedTask instead.
    std::vector<TaskOut> all;
    all.reserve(m_tasks.size() + m_allTasks.size());
    QSet<QString> have;
    have.reserve(qsizetype(m_tasks.size()));
    for (const TaskOut &task : m_tasks) {
        all.push_back(link(task));
        have.insert(task.id);
    }
    for (const TaskOut &task : m_allTasks) {
        if (!have.contains(task.id))
            all.push_back(link(task));
    }
    return TaskTree(std::move(all));
}

void TasksPageModel::setTasksArranged(std::vector<TaskOut> tasks)
{
    m_tasks = ordered(std::move(tasks));
    Q_EMIT changed();
}

// --- completion -----------------------------------------------------------------------------------

void TasksPageModel::completeTask(const QString &taskID, bool done)
{
    // An unknown task, or one already in the wanted state, ends here, before any toast, undo step
    // or send.
    const std::optional<TaskOut> task = loadedTask(taskID);
    if (!task || task->done == done)
        return;
    const TaskTree tree = fullTree();
    QStringList ids{taskID};
    const QSet<QString> below = tree.descendantIDs(taskID, false);
    // Subtasks go along only if they share the task's present state. Completing an open task with
    // an open child X and a done child Y sends the task and X; Y is not among the ids, so the undo
    // does not reopen it.
    for (const TaskOut &t : tree.ordered()) {
        if (below.contains(t.id) && t.done == task->done)
            ids << t.id;
    }
    setCompletion(ids, done, *task, nullptr);
}

// The part of a completion that happens at once: it keeps a snapshot, lays the new state over the
// rows, offers the undo and starts sendCompletion. The returned occurrence is still largely empty;
// the send fills it in when the service answers. A non-null undoing is the completion this call
// takes back.
std::shared_ptr<TasksPageModel::SpawnedOccurrence> TasksPageModel::setCompletion(QStringList ids, bool done, TaskOut task,
                                                                                std::shared_ptr<SpawnedOccurrence> undoing,
                                                                                bool registerUndo)
{
    const Date at = now();
    // Taken before the overlay changes the rows, with each id once, because sendCompletion puts
    // done back from these records when a send fails.
    std::vector<TaskOut> snapshot;
    for (const std::vector<TaskOut> *tasks : {&m_tasks.get(), &m_allTasks.get()}) {
        for (const TaskOut &t : *tasks) {
            if (ids.contains(t.id)
                && std::none_of(snapshot.begin(), snapshot.end(), [&](const TaskOut &s) { return s.id == t.id; }))
                snapshot.push_back(t);
        }
    }
    Revisions revisions;
    for (const QString &id : ids) {
        nlohmann::ordered_json fields = TaskPatch::done(done);
        // Ids for which record gives a revision are remembered; those are the ones later rolled
        // back or settled.
        if (const std::optional<std::int64_t> revision = m_scheduleDisplay.record(id, fields, at))
            revisions.emplace_back(id, *revision);
    }
    m_tasks = ordered(m_scheduleDisplay.applied(m_tasks, std::nullopt));
    m_allTasks = m_scheduleDisplay.applied(std::move(m_allTasks.edit()), std::nullopt);

    // Shared by the send, the toast and the undo step. An undo can therefore be started while the
    // completion is still on its way and both see the same record.
    auto occurrence = std::make_shared<SpawnedOccurrence>();
    occurrence->scope = currentScope();
    // Set for completing only. A reopening leaves it empty, and its patch then carries no
    // completion_at.
    if (done)
        occurrence->completionAt = TaskListOrdering::isoTimestamp(at);

    if (registerUndo) {
        // Undo and redo flip the state; the step remembers the last completion it made, so
        // that undoing it takes back the same completion time.
        struct Flip {
            QStringList ids;
            bool done;
            TaskOut task;
            std::shared_ptr<SpawnedOccurrence> last;
        };
        // Trace for a completion: the first undo reopens and passes the original occurrence as
        // undoing, redo completes again and stores a fresh occurrence in last, and the next undo
        // takes back that newer one.
        auto state = std::make_shared<Flip>(Flip{ids, done, task, occurrence});
        QPointer<TasksPageModel> self(this);
        auto flip = [self, state] {
            // A step run after the scope has changed does nothing, since its ids belong to the
            // scope it was made in.
            if (!self || self->currentScope() != state->last->scope)
                return;
            const bool next = !state->done;
            std::shared_ptr<SpawnedOccurrence> undoing = state->done ? state->last : nullptr;
            // The final false keeps this call from adding another undo step; the one step already
            // made serves both directions.
            state->last = self->setCompletion(state->ids, next, state->task, undoing, false);
            state->done = next;
        };
        Q_EMIT undoStepAdded(UndoStep{done ? Strings::Tasks::completeTask() : Strings::Tasks::reopenTask(), flip, flip});
    }

    if (done) {
        // One task of the command with a future work session is enough to choose the text about
        // freed time. Without that function in the workspace the plain text is shown.
        bool freed = false;
        if (m_workspace.hasFutureWorkSession) {
            for (const QString &id : ids)
                freed = freed || m_workspace.hasFutureWorkSession(id, at);
        }
        TaskToast toast;
        toast.text = freed ? Strings::App::taskCompletedFutureTimeFreed() : Strings::Tasks::taskCompleted();
        toast.actionLabel = Strings::Common::undo();
        QPointer<TasksPageModel> self(this);
        toast.action = [self, ids, task, occurrence] {
            if (self && self->currentScope() == occurrence->scope)
                self->setCompletion(ids, false, task, occurrence);
        };
        showToast(std::move(toast));
    }
    Q_EMIT changed();
    sendCompletion(ids, done, occurrence, std::move(undoing), std::move(task), std::move(revisions), std::move(snapshot));
    return occurrence;
}

// Sends the ids one after another and stops at the first failure, which rolls the display back.
// When all went through, it tidies up the next occurrence of a repeating task, reads rows and
// lists again, settles the overlay and shows what the person should know.
QCoro::Task<> TasksPageModel::sendCompletion(QStringList ids, bool done, std::shared_ptr<SpawnedOccurrence> occurrence,
                                             std::shared_ptr<SpawnedOccurrence> undoing, TaskOut task, Revisions revisions,
                                             std::vector<TaskOut> snapshot)
{
    QPointer<TasksPageModel> self(this);
    bool restoreSkipped = false;
    std::optional<QString> spawnedID;
    for (const QString &id : ids) {
        // Tested before each send, so a change of scope during the previous one keeps the
        // remaining ids from being sent.
        if (currentScope() != occurrence->scope)
            co_return;
        nlohmann::ordered_json fields = TaskPatch::done(done);
        if (occurrence->completionAt)
            fields["completion_at"] = occurrence->completionAt->toStdString();
        // Names the completion being taken back by the time it was sent with, next to the done
        // value itself.
        if (undoing && undoing->completionAt)
            fields["undo_completion_at"] = undoing->completionAt->toStdString();
        std::optional<TaskOut> answer;
        std::exception_ptr failure;
        try {
            // Without a way to send, this counts as a cancellation: the display is rolled back and
            // no message appears.
            if (!m_workspace.patchTask)
                throw CancelledError();
            answer = co_await m_workspace.patchTask(id, fields);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            // One failed send rolls back every id recorded for the command, not just the one that
            // failed. After a real failure the rows are also read again before the toast is shown.
            for (const auto &[taskID, revision] : revisions) {
                const QSet<QString> keys = m_scheduleDisplay.rollback(taskID, revision);
                // The old value is put back only where rollback names done among its keys; other
                // rows keep what they show.
                if (!keys.contains(QStringLiteral("done")))
                    continue;
                const auto before = std::find_if(snapshot.begin(), snapshot.end(), [&](const TaskOut &t) { return t.id == taskID; });
                if (before == snapshot.end())
                    continue;
                m_tasks = TaskScheduleDisplay::restore(m_tasks, *before, {QStringLiteral("done")});
                m_allTasks = TaskScheduleDisplay::restore(m_allTasks, *before, {QStringLiteral("done")});
            }
            setTasksArranged(m_tasks);
            if (cancelled(failure))
                co_return;
            co_await readRows(true);
            if (!self)
                co_return;
            TaskToast toast;
            toast.text = Strings::App::couldntUpdateCompletionOpenThe();
            toast.symbol = QStringLiteral("clock");
            showToast(std::move(toast));
            co_return;
        }
        if (answer && answer->workSessionRestoreSkipped > 0)
            restoreSkipped = true;
        // The next occurrence is taken from the answer for the task the command was started on.
        // Subtasks sent along do not set it, though any answer can report a skipped work session.
        if (id == task.id) {
            spawnedID = answer ? answer->spawnedTaskID : std::nullopt;
            occurrence->lifecycleAware = answer && answer->completionLifecycleSupported;
        }
    }

    if (undoing) {
        // Set even when no id is known yet. If the undo overtakes the completion's own answer,
        // that other send finds this flag once it learns the new task's id and deals with the task
        // there.
        undoing->cancelled = true;
        if (!undoing->lifecycleAware && undoing->id) {
            const QString next = *undoing->id;
            // Cleared before the co_await, so a second undo of the same completion finds no id and
            // does not delete again.
            undoing->id.reset();
            // The next occurrence goes only while it is as the service made it: one the user
            // has edited or completed since is kept.
            const std::optional<TaskOut> now = m_workspace.cachedTask ? m_workspace.cachedTask(next) : loadedTask(next);
            // idVersion holds the update mark read after the completion. A different mark or a
            // done state keeps the task; one that cannot be found counts as untouched and is still
            // sent for deletion.
            const bool untouched = !now || (!now->done && now->updatedAtRaw == undoing->idVersion);
            if (untouched && m_workspace.deleteTask) {
                try {
                    co_await m_workspace.deleteTask(next);
                } catch (...) {
                    // a next occurrence that could not be deleted stays as an ordinary task the person sees
                }
                if (!self)
                    co_return;
            }
        }
    }
    if (spawnedID && done) {
        // Normally the reminder moves on to the next occurrence and its id is kept for a later
        // undo. If the completion was undone in the meantime, the new task is deleted instead,
        // unless the service reported that it handles the completion lifecycle.
        if (!occurrence->cancelled) {
            if (m_workspace.moveReminder)
                m_workspace.moveReminder(task.id, *spawnedID);
            occurrence->id = spawnedID;
        } else if (!occurrence->lifecycleAware && m_workspace.deleteTask) {
            try {
                co_await m_workspace.deleteTask(*spawnedID);
            } catch (...) {
                // a next occurrence that could not be deleted stays as an ordinary task the person sees
            }
            if (!self)
                co_return;
        }
    }
    co_await readRows(true);
    if (!self)
        co_return;
    co_await readLists(true);
    if (!self)
        co_return;
    // Settled after both reads, when the rows have been fetched anew, and not as soon as the sends
    // return.
    for (const auto &[taskID, revision] : revisions)
        m_scheduleDisplay.settle(taskID, revision);
    if (m_workspace.refreshReminders)
        m_workspace.refreshReminders(true);
    // The update mark is looked up after the reads, when the new task can be loaded. It is the
    // base an undo compares against to tell whether the person has changed that task.
    if (occurrence->id && !occurrence->idVersion) {
        const std::optional<TaskOut> made = m_workspace.cachedTask ? m_workspace.cachedTask(*occurrence->id)
                                                                   : loadedTask(*occurrence->id);
        if (made)
            occurrence->idVersion = made->updatedAtRaw;
    }
    if (restoreSkipped) {
        TaskToast toast;
        toast.text = Strings::App::taskReopenedReviewFreedTime();
        toast.taskID = task.id;
        showToast(std::move(toast));
    }
    // A next occurrence among the shown rows needs no announcement. Otherwise the toast names its
    // list, or uses a general wording when the list is not loaded, and carries the task and list
    // as its target.
    if (spawnedID && done
        && std::none_of(m_tasks.begin(), m_tasks.end(), [&](const TaskOut &t) { return t.id == *spawnedID; })) {
        const auto list = std::find_if(m_lists.begin(), m_lists.end(), [&](const TaskListOut &l) { return l.id == task.listID; });
        TaskToast toast;
        toast.text = Strings::Tasks::nextOccurrenceText(list == m_lists.end() ? Strings::Tasks::itsList() : list->name);
        toast.taskID = spawnedID;
        toast.target = ListSelection::list(task.listID);
        toast.symbol = QStringLiteral("repeat");
        showToast(std::move(toast));
    }
    Q_EMIT changed();
}

// --- deletion -------------------------------------------------------------------------------------

void TasksPageModel::deleteTasks(const std::vector<TaskOut> &tasks)
{
    // Scope and generation are noted now, when the deletion is asked for. finishTaskDeletion
    // compares them so that a late error is not shown on a page that has since changed either.
    const std::optional<QString> scope = currentScope();
    const std::int64_t generation = outboxGeneration();
    const TaskTree tree = fullTree();
    QPointer<TasksPageModel> self(this);
    for (const TaskOut &task : tasks) {
        // The whole subtree is handed over as ids, which visibleTasks then hides, while the delete
        // that is sent names the top task alone.
        QSet<QString> ids = tree.descendantIDs(task.id, false);
        ids.insert(task.id);
        const QString id = task.id;
        const bool scheduled = m_deletion->schedule(
            id, ids,
            [self, id]() -> QCoro::Task<> {
                if (!self || !self->m_workspace.deleteTask)
                    co_return;
                co_await self->m_workspace.deleteTask(id);
            },
            [self, scope, generation](std::exception_ptr error) -> QCoro::Task<> {
                if (self)
                    co_await self->finishTaskDeletion(error, scope, generation);
            });
        // The selection is dropped when it lies anywhere in the deleted subtree, but stays if the
        // deletion was not scheduled.
        if (scheduled && m_selectedTaskID && ids.contains(*m_selectedTaskID))
            m_selectedTaskID.reset();
    }
    m_rowSelection.clear();
    m_rowSelectionEngaged = false;
    // Count and undo cover everything pending, including deletions from an earlier call that are
    // still in their window, since undoTaskDeletion cancels all of it.
    if (m_deletion->hasPending()) {
        TaskToast toast;
        toast.text = Strings::App::tasksDeletedText(m_deletion->pendingCount());
        toast.actionLabel = Strings::Common::undo();
        toast.action = [self] {
            if (self)
                self->undoTaskDeletion();
        };
        showToast(std::move(toast));
        // Remembered so that finishing the deletion closes this toast and not a different one
        // shown since.
        m_deletionToastID = m_toast ? std::optional<Uuid>(m_toast->id) : std::nullopt;
    }
    Q_EMIT changed();
}

QCoro::Task<> TasksPageModel::finishTaskDeletion(std::exception_ptr error, std::optional<QString> scope, std::int64_t generation)
{
    QPointer<TasksPageModel> self(this);
    // The toast stays while another deletion is pending, because its undo still has something to
    // cancel.
    if (!m_deletion->hasPending() && m_toast && m_deletionToastID && m_toast->id == *m_deletionToastID)
        dismissToast();
    co_await readRows(true);
    if (!self)
        co_return;
    co_await readLists(true);
    if (!self)
        co_return;
    // After the reloads, which clear the page's error when they read well.
    if (currentScope() == scope && outboxGeneration() == generation && error && !cancelled(error))
        setLoadError(message(error));
}

void TasksPageModel::undoTaskDeletion()
{
    m_deletion->cancelPending();
}

// --- deferral ---------------------------------------------------------------------------------------

Date TasksPageModel::addToTodayDate() const
{
    // Today at 23:59:00, or the end of the day if the calendar cannot make that time.
    return m_calendar.dateOnDay(now(), 23, 59, 0).value_or(m_calendar.endOfDay(now()));
}

Date TasksPageModel::postponeDate() const
{
    // Tomorrow at 09:00: called on a Tuesday at 22:30 it gives Wednesday 09:00. If that time
    // cannot be made, tomorrow at the present clock time is used.
    const Date tomorrow = m_calendar.addingDays(now(), 1).value_or(now());
    return m_calendar.dateOnDay(tomorrow, 9, 0, 0).value_or(tomorrow);
}

void TasksPageModel::setDraggedTaskID(const std::optional<QString> &id)
{
    if (m_draggedTaskID == id)
        return;
    m_draggedTaskID = id;
    // The end of a drag also clears the list marked as its drop target, so no mark is left behind.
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
    // A defer date outweighs the due date: a task due today but deferred until Friday is not
    // before tomorrow. Overdue times count as before tomorrow; a task with neither date does not.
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
    const auto task = std::find_if(m_tasks.begin(), m_tasks.end(), [&](const TaskOut &t) { return t.id == *m_draggedTaskID; });
    if (task == m_tasks.end())
        return false;
    // Today refuses a task that already falls before tomorrow, as dropping it there would change
    // nothing of use.
    if (target == kTodayDropTarget)
        return !isDueBeforeTomorrow(*task);
    // The target must be a loaded list, other than the task's own and other than the from_meetings
    // list.
    return std::any_of(m_lists.begin(), m_lists.end(), [&](const TaskListOut &list) {
        return list.id == target && list.id != task->listID && list.systemKey != QStringLiteral("from_meetings");
    });
}

bool TasksPageModel::acceptTaskDrop(std::int64_t target)
{
    if (!canDropTask(target))
        return false;
    // Copied before the drag is cleared, because the search reads m_draggedTaskID and both
    // commands below may remove the row. canDropTask has just shown that the row exists.
    const TaskOut task = *std::find_if(m_tasks.begin(), m_tasks.end(), [&](const TaskOut &t) { return t.id == *m_draggedTaskID; });
    setDraggedTaskID(std::nullopt);
    if (target == kTodayDropTarget)
        deferTask(task, addToTodayDate(), true);
    else
        moveTaskToList(task, target, true);
    return true;
}

void TasksPageModel::deferTask(const TaskOut &task, Date until, bool announce)
{
    // In the Today view a task deferred to another day leaves at once, along with its selection.
    // In other views the row stays, and the new date shows after the read in sendDeferral.
    if (m_selection && m_selection->kind == ListSelection::Kind::today && !m_calendar.isSameDay(until, now())) {
        if (m_selectedTaskID == task.id)
            m_selectedTaskID.reset();
        std::erase_if(m_tasks.edit(), [&](const TaskOut &t) { return t.id == task.id; });
        Q_EMIT changed();
    }
    sendDeferral(task, until, announce);
}

QCoro::Task<> TasksPageModel::sendDeferral(TaskOut task, Date until, bool announce)
{
    QPointer<TasksPageModel> self(this);
    nlohmann::ordered_json fields = TaskPatch::deferUntil(until);
    const SendOutcome sent = co_await patchCatching(m_workspace, task.id, fields);
    const std::exception_ptr failure = sent.failure;
    if (!self)
        co_return;
    if (failure) {
        co_await reloadAndSay(failure);
        co_return;
    }
    co_await readRows(true);
    if (!self || !announce)
        co_return;
    const QString text = m_calendar.isSameDay(until, now())
        ? Strings::Tasks::addedToToday()
        : Strings::Tasks::postponedStartsText(TaskDueBadge::text(until, false, now(), m_calendar));
    // The date from before the change, possibly none; the undo sends it back either way.
    const std::optional<Date> earlier = task.deferUntil;
    const QString id = task.id;
    // Calls patchTask directly and not through patchCatching, so a failure is thrown to runUndo,
    // which reloads and reports it.
    showUndoToast(text, [self, id, earlier]() -> QCoro::Task<> {
        if (!self)
            co_return;
        nlohmann::ordered_json restore = TaskPatch::deferUntil(earlier);
        co_await self->m_workspace.patchTask(id, restore);
    });
}

// --- moves to another list ----------------------------------------------------------------------------

void TasksPageModel::moveTaskToList(const TaskOut &task, std::int64_t listID, bool announce)
{
    if (task.listID == listID)
        return;
    // The order is kept for undo only when the page shows the source list with no filter or
    // search. Otherwise m_tasks may lack some of its tasks, and sending that order back would
    // cover just a part.
    std::optional<QStringList> restoreOrder;
    if (m_selection && m_selection->kind == ListSelection::Kind::list && m_selection->listID == task.listID
        && !m_filter.active() && !isSearching()) {
        QStringList ids;
        for (const TaskOut &t : m_tasks)
            ids << t.id;
        restoreOrder = ids;
    }
    // Subtasks leave the view with their task, though the patch names the task alone. The full
    // tree is used so that descendants known only from m_allTasks are found as well.
    QSet<QString> leaving = fullTree().descendantIDs(task.id, false);
    leaving.insert(task.id);
    std::erase_if(m_tasks.edit(), [&](const TaskOut &t) { return leaving.contains(t.id); });
    if (m_selectedTaskID && leaving.contains(*m_selectedTaskID))
        m_selectedTaskID.reset();
    Q_EMIT changed();
    sendMoveToList(task, listID, announce, restoreOrder);
}

QCoro::Task<> TasksPageModel::sendMoveToList(TaskOut task, std::int64_t listID, bool announce,
                                             std::optional<QStringList> restoreOrder)
{
    QPointer<TasksPageModel> self(this);
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields["list_id"] = listID;
    const SendOutcome sent = co_await patchCatching(m_workspace, task.id, fields);
    const std::exception_ptr failure = sent.failure;
    if (!self)
        co_return;
    // Reloads after success and failure alike; after a failure this is what replaces the rows
    // removed ahead of the send.
    co_await reloadAfterChange(true);
    if (self && failure && !cancelled(failure))
        setLoadError(message(failure));
    if (!self || failure || !announce)
        co_return;
    const auto list = std::find_if(m_lists.begin(), m_lists.end(), [&](const TaskListOut &l) { return l.id == listID; });
    if (list == m_lists.end())
        co_return;
    showUndoToast(Strings::Tasks::movedToListText(list->name), [self, task, restoreOrder]() -> QCoro::Task<> {
        if (self)
            co_await self->undoMoveToList(task, restoreOrder);
    });
}

QCoro::Task<> TasksPageModel::undoMoveToList(TaskOut task, std::optional<QStringList> restoreOrder)
{
    QPointer<TasksPageModel> self(this);
    // The task is the copy from before the move, so its list, parent and position are the old
    // ones. A throw here reaches runUndo and skips the reorder.
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields["list_id"] = task.listID;
    // A top-level task sends an explicit null. Leaving the key out would not say that the parent
    // is to be removed.
    fields["parent_id"] = task.parentID ? nlohmann::ordered_json(task.parentID->toStdString()) : nlohmann::ordered_json(nullptr);
    fields["sort_order"] = task.sortOrder;
    co_await m_workspace.patchTask(task.id, fields);
    if (self && restoreOrder && !restoreOrder->isEmpty() && m_workspace.reorderTasks)
        co_await m_workspace.reorderTasks(*restoreOrder, false);
}

// --- moves in the tree ------------------------------------------------------------------------------

void TasksPageModel::moveTask(const QString &taskID, const std::optional<QString> &parentID, int index, bool fromDrop)
{
    // Read until the planned arrangement replaces the rows; the rows are not copied for it.
    std::vector<TaskOut> storage;
    const std::vector<TaskOut> &current = listTasks(storage);
    // No plan means the move is not possible, and nothing is changed or announced.
    std::optional<TaskTreeMove::Plan> plan = TaskTreeMove::plan(current, taskID, parentID, index, fromDrop);
    if (!plan)
        return;
    // A move that changes neither a parent nor the order of the open tasks ends here, without a
    // send or an undo toast.
    if (plan->changes.empty() && TaskTreeMove::openSequence(plan->arranged) == TaskTreeMove::openSequence(current))
        return;
    // Must be made before m_tasks is replaced below, since current may refer to those very rows.
    // It holds what the undo needs: the former order and parents.
    const TaskArrangement snapshot = TaskArrangement::of(current, plan->arranged);
    std::vector<TaskTreeMove::Change> changes = plan->changes;
    // Deeper tasks come first, by their depth before the move: depths 0, 2, 1 are sent as 2, 1, 0.
    // The stable sort keeps the plan's order among equal depths.
    if (changes.size() > 1) {
        const TaskTree before(current);
        std::stable_sort(changes.begin(), changes.end(), [&](const TaskTreeMove::Change &a, const TaskTreeMove::Change &b) {
            return before.depth(b.taskID) < before.depth(a.taskID);
        });
    }

    // Every task takes its 1-based place in the new arrangement.
    QStringList ids;
    ids.reserve(qsizetype(plan->arranged.size()));
    for (std::size_t i = 0; i < plan->arranged.size(); ++i) {
        // With C, A, B as the new arrangement, C gets 1, A gets 2 and B gets 3, and ids carries
        // the same order to the service.
        plan->arranged[i].sortOrder = std::int64_t(i) + 1;
        ids << plan->arranged[i].id;
    }
    m_tasks = std::move(plan->arranged);
    const std::optional<TaskListOut> list = selectedList();
    // A hand-made order would not show under another sort, so the list switches to manual. The
    // from_meetings list keeps its sort setting.
    if (!(list && list->systemKey == kFromMeetingsKey)) {
        const std::optional<TaskListSort> sort = ListSorts::taskSort(taskSortRaw());
        if (sort && *sort != TaskListSort::manual)
            setSort(TaskListSort::manual);
    }
    // A collapsed parent is opened, or the task just moved under it would be hidden.
    if (parentID)
        m_collapsed.remove(*parentID);
    Q_EMIT changed();
    if (m_selection && m_selection->kind == ListSelection::Kind::list)
        sendTreeMove(std::move(changes), taskID, ids, snapshot);
}

namespace {

// Tells whether the view allows indenting and outdenting at all. Search and Today refuse, the
// from_meetings list allows it under any sort, and other lists need the manual sort or no
// recognised one.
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
    const TaskTree tree(visibleTasks());
    const TaskOut *task = tree.task(taskID);
    if (!task || task->done)
        return false;
    // Indenting makes the sibling above the new parent, so there has to be one. A task whose
    // parent is not visible is treated as top level.
    std::vector<TaskOut> siblings;
    if (task->parentID && tree.task(*task->parentID))
        siblings = tree.children(*task->parentID);
    else
        siblings = tree.openTopLevelTasks();
    // Done siblings do not count: with a done A above an open B, B becomes the first entry and
    // cannot be indented.
    std::erase_if(siblings, [&](const TaskOut &t) { return t.done && t.id != taskID; });
    const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const TaskOut &t) { return t.id == taskID; });
    return it != siblings.end() && it != siblings.begin();
}

bool TasksPageModel::canOutdentTask(const QString &taskID) const
{
    if (!nestingGate(*this))
        return false;
    const TaskTree tree(visibleTasks());
    const TaskOut *task = tree.task(taskID);
    // Having a parent id is enough here; outdentTask also looks for the parent among the visible
    // tasks and does nothing without it.
    return task && task->parentID;
}

void TasksPageModel::indentTask(const QString &taskID)
{
    if (!canIndentTask(taskID))
        return;
    const TaskTree tree(visibleTasks());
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
    // The sibling directly above becomes the parent, and the task goes after its present children:
    // with two of them the index is 2.
    const TaskOut parent = *(it - 1);
    moveTask(taskID, parent.id, int(tree.children(parent.id).size()), false);
    // Focus follows the moved row unless a row is being edited, in which case the editor keeps it.
    if (!m_editingRowTaskID)
        m_focusTaskID = taskID;
}

void TasksPageModel::outdentTask(const QString &taskID)
{
    if (!canOutdentTask(taskID))
        return;
    const TaskTree tree(visibleTasks());
    const TaskOut *task = tree.task(taskID);
    if (!task || !task->parentID)
        return;
    const TaskOut *parent = tree.task(*task->parentID);
    if (!parent)
        return;
    // The new parent is the old parent's own parent if that one is visible; otherwise the task
    // goes to the top level.
    const std::optional<QString> grandparent = parent->parentID && tree.task(*parent->parentID) ? parent->parentID : std::nullopt;
    std::vector<QString> siblings;
    if (grandparent) {
        for (const TaskOut &t : tree.children(*grandparent))
            siblings.push_back(t.id);
    } else {
        siblings = tree.rootIDs();
    }
    const auto it = std::find(siblings.begin(), siblings.end(), parent->id);
    // The task lands directly below its former parent: a parent at position 2 gives index 3.
    const int position = it == siblings.end() ? 0 : int(it - siblings.begin());
    moveTask(taskID, grandparent, position + 1, false);
    if (!m_editingRowTaskID)
        m_focusTaskID = taskID;
}

QCoro::Task<> TasksPageModel::sendTreeMove(std::vector<TaskTreeMove::Change> changes, QString movedID, QStringList order,
                                           TaskArrangement snapshot)
{
    QPointer<TasksPageModel> self(this);
    // The moved task is sent last and the others keep their order, so they have their new parents
    // by the time it gets its own.
    std::vector<TaskTreeMove::Change> sequence;
    for (const TaskTreeMove::Change &change : changes) {
        if (change.taskID != movedID)
            sequence.push_back(change);
    }
    for (const TaskTreeMove::Change &change : changes) {
        if (change.taskID == movedID)
            sequence.push_back(change);
    }
    for (const TaskTreeMove::Change &change : sequence) {
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        fields["parent_id"] = change.parentID ? nlohmann::ordered_json(change.parentID->toStdString()) : nlohmann::ordered_json(nullptr);
        const SendOutcome sent = co_await patchCatching(m_workspace, change.taskID, fields);
        const std::exception_ptr failure = sent.failure;
        if (!self)
            co_return;
        // The first failure ends the run: later parents and the order are not sent, no undo is
        // offered, and the rows are read again.
        if (failure) {
            co_await reloadAndSay(failure);
            co_return;
        }
    }
    // The order goes out after all parents have been changed, as it describes the finished
    // arrangement.
    if (m_workspace.reorderTasks && !order.isEmpty())
        co_await m_workspace.reorderTasks(order, false);
    if (!self)
        co_return;
    showUndoToast(Strings::App::taskMoved(), [self, snapshot]() -> QCoro::Task<> {
        if (self)
            co_await self->applyArrangement(snapshot.ids, snapshot.parents, false);
    });
    co_await readRows(true);
}

QCoro::Task<> TasksPageModel::applyArrangement(std::vector<QString> ids, std::vector<TaskParentChange> parents, bool today)
{
    QPointer<TasksPageModel> self(this);
    // Every moved task is made top level first, and only then given its parent, so that no step
    // of the way back builds a cycle on the service. A failed patch ends it here (it throws).
    for (const TaskParentChange &change : parents) {
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        fields["parent_id"] = nullptr;
        co_await m_workspace.patchTask(change.taskID, fields);
        if (!self)
            co_return;
    }
    // Say A sat under B before and B sits under A now. Giving A its old parent straight away would
    // close a loop; with both at top level first, A can go under B.
    for (const TaskParentChange &change : parents) {
        if (!change.parentID)
            continue;
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        fields["parent_id"] = change.parentID->toStdString();
        co_await m_workspace.patchTask(change.taskID, fields);
        if (!self)
            co_return;
    }
    std::vector<TaskOut> restored = TaskArrangement::applyingParents(m_tasks.get(), parents);
    {
        QSet<QString> present;
        for (const TaskOut &task : restored)
            present.insert(task.id);
        // Rows may have gone since the snapshot, so the local reorder uses only ids still present.
        // If reorderedInPlace gives no result, the rows keep their order with the parents
        // restored.
        std::vector<QString> kept;
        for (const QString &id : ids) {
            if (present.contains(id))
                kept.push_back(id);
        }
        if (std::optional<std::vector<TaskOut>> arranged = TaskTree::reorderedInPlace(restored, kept))
            restored = std::move(*arranged);
    }
    // Positions come from the ids as given, the missing ones included.
    m_tasks = TaskListOrdering::renumbered(std::move(restored), ids, today);
    Q_EMIT changed();
    if (m_workspace.reorderTasks && !ids.empty())
        co_await m_workspace.reorderTasks(QStringList(ids.begin(), ids.end()), today);
}

// --- titles -------------------------------------------------------------------------------------------

void TasksPageModel::renameTask(const QString &taskID, const QString &title)
{
    const QString trimmed = title.trimmed();
    const auto it = std::find_if(m_tasks.begin(), m_tasks.end(), [&](const TaskOut &t) { return t.id == taskID; });
    // Only a shown row can be renamed, and a blank or unchanged title is ignored. A blank title
    // means deletion only in commitRowTitle, which handles it before calling here.
    if (it == m_tasks.end() || trimmed.isEmpty() || it->title == trimmed)
        return;
    m_tasks.edit()[std::size_t(it - m_tasks.begin())].title = trimmed;
    Q_EMIT changed();
    sendTitle(taskID, trimmed);
}

QCoro::Task<> TasksPageModel::sendTitle(QString taskID, QString title)
{
    QPointer<TasksPageModel> self(this);
    nlohmann::ordered_json fields = TaskPatch::title(title);
    const SendOutcome sent = co_await patchCatching(m_workspace, taskID, fields);
    const std::exception_ptr failure = sent.failure;
    // After success the row already shows the new title, so no read is needed.
    if (!self || !failure || cancelled(failure))
        co_return;
    // A task the service no longer has is said so too, and the page goes back to what the
    // outbox holds rather than keeping a title that went nowhere.
    co_await readRows(true);
    if (self)
        setLoadError(message(failure));
}

// --- field edits ----------------------------------------------------------------------------------

void TasksPageModel::patchTaskFields(const QString &taskID, nlohmann::ordered_json fields)
{
    // This copy from before the edit goes to sendFieldPatch, which restores fields from it if the
    // send fails. It has to be taken before the rows are changed below.
    const std::optional<TaskOut> before = loadedTask(taskID);
    if (!before || fields.empty())
        return;
    // Noted before the edit, so that sendFieldPatch can tell a row that left the view from one
    // that was not in it.
    const bool wasInView = std::any_of(m_tasks.begin(), m_tasks.end(), [&](const TaskOut &t) { return t.id == taskID; });
    // A revision comes back when the overlay has recorded something of these fields. It is the
    // handle for rolling the change back or settling it later.
    const std::optional<std::int64_t> revision = m_scheduleDisplay.record(taskID, fields, now());
    if (revision) {
        m_tasks = m_scheduleDisplay.applied(m_tasks, std::nullopt);
        m_allTasks = m_scheduleDisplay.applied(m_allTasks, std::nullopt);
    }
    // The fields the overlay does not carry show at once too.
    for (std::vector<TaskOut> *tasks : {&m_tasks.edit(), &m_allTasks.edit()}) {
        for (TaskOut &task : *tasks) {
            if (task.id != taskID)
                continue;
            if (fields.contains("title") && fields["title"].is_string())
                task.title = QString::fromStdString(fields["title"].get<std::string>());
            if (fields.contains("priority") && fields["priority"].is_number_integer())
                task.priority = fields["priority"].get<std::int64_t>();
            // Only an array of texts is shown; anything else is still sent, for the service to judge.
            if (fields.contains("tags") && fields["tags"].is_array()
                && std::all_of(fields["tags"].begin(), fields["tags"].end(), [](const auto &tag) { return tag.is_string(); })) {
                task.tags.clear();
                for (const auto &tag : fields["tags"])
                    task.tags.push_back(QString::fromStdString(tag.get<std::string>()));
            }
        }
    }
    // A title (or a priority the order does not follow) changes what one row shows, not which
    // rows show or where, unless a search may now match differently.
    bool contentOnly = !revision && !isSearching();
    // Every key must pass. A title alone does, and so does a title with a priority unless the list
    // is sorted by priority; a single other key such as tags makes the change more than row
    // content.
    for (const auto &item : fields.items())
        contentOnly = contentOnly && (item.key() == "title" || (item.key() == "priority" && taskSort() != TaskListSort::priority));
    if (contentOnly) {
        // Counted before changed goes out, so a listener that calls takeRowPatch from that signal
        // already finds this patch.
        ++m_rowPatchesSinceTake;
        m_patchedRowIDs.insert(taskID);
    }
    Q_EMIT changed();
    sendFieldPatch(*before, std::move(fields), revision, wasInView);
}

std::optional<QSet<QString>> TasksPageModel::takeRowPatch()
{
    // Gives the ids to redraw only if every change since the last take was a row patch: 2 changes
    // with 2 patches give the ids, 3 changes with 2 patches give nothing. No change at all gives
    // nothing too. Each call starts the counting anew.
    const bool onlyRowPatches = m_changesSinceTake > 0 && m_changesSinceTake == m_rowPatchesSinceTake;
    std::optional<QSet<QString>> out = onlyRowPatches ? std::optional<QSet<QString>>(std::move(m_patchedRowIDs)) : std::nullopt;
    m_changesSinceTake = 0;
    m_rowPatchesSinceTake = 0;
    // The set may have been moved from above; clearing puts it back into a known empty state.
    m_patchedRowIDs.clear();
    return out;
}

QCoro::Task<> TasksPageModel::sendFieldPatch(TaskOut before, nlohmann::ordered_json fields, std::optional<std::int64_t> revision,
                                             bool wasInView)
{
    QPointer<TasksPageModel> self(this);
    // A patch of tags alone ends after a good send, since the rows already show the tags and no
    // read follows.
    const bool tagsOnly = fields.size() == 1 && fields.contains("tags");
    std::optional<TaskOut> answer;
    std::exception_ptr failure;
    try {
        answer = co_await m_workspace.patchTask(before.id, fields);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (revision) {
            // Restores just the keys that rollback returns, so other fields of the row keep their
            // present values.
            const QSet<QString> keys = m_scheduleDisplay.rollback(before.id, *revision);
            m_tasks = TaskScheduleDisplay::restore(m_tasks, before, keys);
            m_allTasks = TaskScheduleDisplay::restore(m_allTasks, before, keys);
        }
        if (!cancelled(failure))
            setLoadError(message(failure));
        Q_EMIT changed();
        co_return;
    }
    if (tagsOnly)
        co_return;
    co_await readRows(true);
    if (!self)
        co_return;
    co_await readLists(true);
    if (!self)
        co_return;
    if (revision) {
        m_scheduleDisplay.settle(before.id, *revision);
        if (m_workspace.refreshReminders)
            m_workspace.refreshReminders(true);
    }
    // A row that was in view and is missing after the reads has left it because of this edit. The
    // toast names the list from the service's answer and carries it as a target, so the task can
    // be found again.
    if (answer && wasInView && std::none_of(m_tasks.begin(), m_tasks.end(), [&](const TaskOut &t) { return t.id == before.id; })) {
        const auto list = std::find_if(m_lists.begin(), m_lists.end(), [&](const TaskListOut &l) { return l.id == answer->listID; });
        if (list != m_lists.end()) {
            TaskToast toast;
            toast.text = Strings::Tasks::movedToListText(list->name);
            toast.taskID = answer->id;
            toast.target = ListSelection::list(answer->listID);
            showToast(std::move(toast));
        }
    }
}

void TasksPageModel::applyTaskSchedule(const QString &taskID, Date due, std::optional<Date> start, TaskReminder reminder)
{
    const std::optional<TaskOut> task = loadedTask(taskID);
    if (!task)
        return;
    nlohmann::ordered_json fields = TaskPatch::due(due);
    // The start is sent only if it differs from the stored one. An empty start against a stored
    // date is a difference, so a removed start is sent too.
    if (start != task->deferUntil)
        fields.update(TaskPatch::deferUntil(start));
    patchTaskFields(taskID, std::move(fields));
    // No stored reminder compares as a default one, so a default choice on a task without a
    // reminder stops here and writes nothing.
    if (reminder == taskReminder(taskID).value_or(TaskReminder{}))
        return;
    // A default reminder is passed on as none, in line with taskReminder, which reads a default
    // one as none.
    if (m_workspace.setReminder)
        m_workspace.setReminder(taskID, reminder.isDefault() ? std::nullopt : std::optional<TaskReminder>(reminder));
    if (m_workspace.refreshReminders)
        m_workspace.refreshReminders(true);
}

std::optional<TaskReminder> TasksPageModel::taskReminder(const QString &taskID) const
{
    std::optional<TaskReminder> stored = m_workspace.reminder ? m_workspace.reminder(taskID) : std::nullopt;
    // A reminder of no lead, no repeat and not muted is no reminder.
    if (stored && stored->isDefault())
        return std::nullopt;
    return stored;
}

bool TasksPageModel::saveTaskNotes(const QString &taskID, const QString &notes)
{
    const std::optional<TaskOut> task = loadedTask(taskID);
    // Nothing to save counts as success: an unknown task, unchanged notes, or a workspace that
    // cannot save notes. False is left for a save that was tried and refused.
    if (!task || task->detailMD == notes || !m_workspace.saveNotes)
        return true;
    // Saved before the rows are changed. After a refusal they still hold the old notes, so calling
    // again with the same text is not taken for unchanged.
    if (!m_workspace.saveNotes(taskID, notes))
        return false;
    for (std::vector<TaskOut> *tasks : {&m_tasks.edit(), &m_allTasks.edit()}) {
        for (TaskOut &t : *tasks) {
            if (t.id == taskID)
                t.detailMD = notes;
        }
    }
    Q_EMIT changed();
    return true;
}

// --- overdue deadlines ------------------------------------------------------------------------------

void TasksPageModel::rescheduleOverdueToToday()
{
    // The flag keeps a second run from starting while one is being sent, and the command applies
    // to the Today view alone.
    if (m_reschedulingOverdue || !m_selection || m_selection->kind != ListSelection::Kind::today)
        return;
    // Each record pairs a task with its due date from before the run, which is what the undo sends
    // back.
    DueRecords records;
    for (const VisibleRow &row : overdueRows())
        records.emplace_back(row.task.id, row.task.dueAt);
    if (records.empty())
        return;
    m_reschedulingOverdue = true;
    Q_EMIT changed();
    sendOverdueReschedule(std::move(records), TaskPatch::dateText(addToTodayDate()));
}

QCoro::Task<> TasksPageModel::sendOverdueReschedule(DueRecords records, std::string due)
{
    QPointer<TasksPageModel> self(this);
    DueRecords moved;
    int failures = 0;
    for (const auto &record : records) {
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        fields["due_at"] = due;
        const SendOutcome sent = co_await patchCatching(m_workspace, record.first, fields);
        const std::exception_ptr failure = sent.failure;
        if (!self)
            co_return;
        // A cancellation ends the run at once, with no message or toast. The flag is cleared
        // first, or the command could not be used again.
        if (failure && cancelled(failure)) {
            m_reschedulingOverdue = false;
            Q_EMIT changed();
            co_return;
        }
        // Other failures are counted and the run goes on. With three tasks and the second failing,
        // the error speaks of 1, the toast of 2, and the undo covers those 2.
        if (failure)
            ++failures;
        else
            moved.push_back(record);
    }
    co_await readRows(true);
    if (!self)
        co_return;
    if (failures > 0)
        setLoadError(Strings::Tasks::tasksNotRescheduledText(failures));
    if (!moved.empty()) {
        TaskToast toast;
        toast.text = Strings::Tasks::tasksNowDueTodayText(int(moved.size()));
        toast.symbol = QStringLiteral("calendar");
        toast.actionLabel = Strings::Common::undo();
        toast.action = [self, moved] {
            if (!self)
                return;
            // This coroutine lambda captures nothing and gets its data as parameters, which are
            // copied into its frame. Captures would live in the temporary lambda object, which is
            // gone after the first suspension.
            [](QPointer<TasksPageModel> page, DueRecords records) -> QCoro::Task<> {
                for (const auto &record : records) {
                    if (!page)
                        co_return;
                    nlohmann::ordered_json fields = TaskPatch::due(record.second);
                    try {
                        co_await page->m_workspace.patchTask(record.first, fields);
                    } catch (...) {
                        // the rows are read again below, so the list shows each task's real date
                    }
                }
                if (page)
                    co_await page->readRows(true);
            }(self, moved);
        };
        showToast(std::move(toast));
    }
    m_reschedulingOverdue = false;
    Q_EMIT changed();
}

// --- drafts -----------------------------------------------------------------------------------------

void TasksPageModel::commitRowTitle(const QString &taskID, const QString &text, bool addSibling)
{
    const QString title = text.trimmed();
    if (m_drafts.contains(taskID)) {
        if (title.isEmpty()) {
            discardDraft(taskID);
            return;
        }
        // Taken out of the drafts before the send, so a second commit of the row is treated as a
        // rename and does not create the task twice. createDraftTask puts it back after a real
        // failure.
        const QString anchor = m_drafts.take(taskID);
        m_draftIDs.remove(taskID);
        // The title has to be in the row first, because createDraftTask reads the draft back
        // through loadedTask.
        for (TaskOut &task : m_tasks.edit()) {
            if (task.id == taskID)
                task.title = title;
        }
        Q_EMIT changed();
        createDraftTask(taskID, anchor);
    } else if (title.isEmpty()) {
        // An existing task emptied of its title goes the way of every deletion: with its
        // subtasks and notes, so only after the undo window.
        if (const std::optional<TaskOut> task = loadedTask(taskID))
            deleteTasks({*task});
        // Leaves before the sibling step: no draft is opened after a task that is being deleted.
        return;
    } else {
        renameTask(taskID, title);
    }
    if (addSibling)
        addSiblingDraft(taskID);
}

std::optional<QString> TasksPageModel::addSiblingDraft(const QString &anchorID)
{
    const std::optional<TaskListOut> list = selectedList();
    // The from_meetings list and filtered views take no drafts; the caller gets no id and the rows
    // stay as they are.
    if ((list && list->systemKey == kFromMeetingsKey) || effectiveFilter())
        return std::nullopt;
    const auto anchor = std::find_if(m_tasks.begin(), m_tasks.end(), [&](const TaskOut &t) { return t.id == anchorID; });
    if (anchor == m_tasks.end())
        return std::nullopt;
    // In Today the draft starts at the beginning of today; elsewhere it has no start date.
    const std::optional<Date> start = m_selection && m_selection->kind == ListSelection::Kind::today
        ? std::optional<Date>(m_calendar.startOfDay(now()))
        : std::nullopt;
    const QString id = Uuid::random().lowercaseString();
    TaskOut draft = TaskDraft::placeholder(id, *anchor, std::nullopt, start, now());
    // The draft goes below the anchor's whole visible subtree: with rows A, A1, A2, B and A as
    // anchor it lands between A2 and B, not between A and its children.
    const QSet<QString> below = TaskTree(visibleTasks()).descendantIDs(anchorID, false);
    auto at = anchor + 1;
    while (at != m_tasks.end() && below.contains(at->id))
        ++at;
    m_tasks.edit().insert(at, std::move(draft));
    // Maps the draft to the task it follows. The entry is what makes commitRowTitle create a task
    // and not rename one.
    m_drafts.insert(id, anchorID);
    m_draftIDs.insert(id);
    m_selectedTaskID = id;
    m_focusTaskID = id;
    Q_EMIT changed();
    return id;
}

void TasksPageModel::discardDraft(const QString &taskID)
{
    // An id that is not a draft ends here, so this cannot remove the row of an existing task.
    // Nothing is sent, as a draft lives only on the page.
    if (!m_drafts.remove(taskID))
        return;
    m_draftIDs.remove(taskID);
    std::erase_if(m_tasks.edit(), [&](const TaskOut &t) { return t.id == taskID; });
    if (m_selectedTaskID == taskID)
        m_selectedTaskID.reset();
    if (m_focusTaskID == taskID)
        m_focusTaskID.reset();
    Q_EMIT changed();
}

QCoro::Task<> TasksPageModel::createDraftTask(QString draftID, QString anchorID)
{
    QPointer<TasksPageModel> self(this);
    const std::optional<TaskOut> draft = loadedTask(draftID);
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
        m_draftIDs.insert(draftID);
        setLoadError(message(failure));
        co_return;
    }
    // The row takes over the created record, its id included, but keeps its present title, which
    // may have been typed further while the send was under way.
    for (TaskOut &task : m_tasks.edit()) {
        if (task.id == draftID) {
            const QString title = task.title;
            task = created;
            task.title = title;
        }
    }
    Q_EMIT changed();
}

// --- selection commands -----------------------------------------------------------------------------

void TasksPageModel::runSelectionCommand(std::vector<TaskOut> tasks, bool clearsSelection, SelectionOperation operation)
{
    // One selection command runs at a time; a second one is dropped, not queued.
    if (m_selectionBusy)
        return;
    m_selectionBusy = true;
    performSelectionRun(std::move(tasks), clearsSelection, std::move(operation), outboxGeneration());
}

QCoro::Task<> TasksPageModel::performSelectionRun(std::vector<TaskOut> tasks, bool clearsSelection,
                                                  SelectionOperation operation, std::int64_t generation)
{
    QPointer<TasksPageModel> self(this);
    for (const TaskOut &task : tasks) {
        // A changed outbox generation stops the run before the next task. Every way out with the
        // model alive clears m_selectionBusy, or all later selection commands would be dropped.
        if (outboxGeneration() != generation) {
            m_selectionBusy = false;
            co_return;
        }
        std::exception_ptr failure;
        try {
            // The operation sits by value in this frame, which keeps its captures alive while the
            // coroutine it returned is suspended.
            co_await operation(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // The first failure ends the run. Tasks already handled keep their change, later ones are
        // not tried, and the selection stays as it was.
        if (failure) {
            if (outboxGeneration() == generation)
                setLoadError(Strings::App::couldntFinishTheSelectionAction());
            m_selectionBusy = false;
            co_return;
        }
    }
    if (outboxGeneration() != generation) {
        m_selectionBusy = false;
        co_return;
    }
    // The selection is cleared only after every task went through, and before the reads.
    if (clearsSelection) {
        m_rowSelection.clear();
        m_rowSelectionEngaged = false;
        m_selectedTaskID.reset();
        Q_EMIT changed();
    }
    co_await readRows(true);
    if (!self)
        co_return;
    co_await readLists(true);
    if (self)
        m_selectionBusy = false;
}

void TasksPageModel::patchSelection(const std::vector<TaskOut> &tasks, nlohmann::ordered_json fields)
{
    QPointer<TasksPageModel> self(this);
    runSelectionCommand(tasks, false, [self, fields](TaskOut task) -> QCoro::Task<> {
        if (self)
            co_await self->m_workspace.patchTask(task.id, fields);
    });
}

void TasksPageModel::setSelectionDue(const std::vector<TaskOut> &tasks, DueChoice due)
{
    nlohmann::ordered_json fields;
    switch (due) {
    case DueChoice::today:
        fields = TaskPatch::due(m_calendar.startOfDay(now()));
        break;
    case DueChoice::tomorrow:
        // The start of tomorrow: on a Tuesday at 15:20 this is Wednesday 00:00.
        fields = TaskPatch::due(m_calendar.startOfDay(m_calendar.addingDays(now(), 1).value_or(now())));
        break;
    case DueChoice::none:
        fields = TaskPatch::due(std::nullopt);
        break;
    }
    patchSelection(tasks, std::move(fields));
}

void TasksPageModel::setSelectionPriority(const std::vector<TaskOut> &tasks, std::int64_t priority)
{
    nlohmann::ordered_json fields = TaskPatch::priority(priority);
    patchSelection(tasks, std::move(fields));
}

void TasksPageModel::moveSelection(const std::vector<TaskOut> &tasks, std::int64_t listID)
{
    const TaskTree tree(visibleTasks());
    std::vector<TaskOut> topMost;
    for (const TaskOut &task : tasks) {
        // A task below another selected task is left out: with A, its child A1 and B selected,
        // only A and B are sent, so A1 keeps its place under A.
        const bool inside = std::any_of(tasks.begin(), tasks.end(), [&](const TaskOut &other) {
            return other.id != task.id && tree.descendantIDs(other.id, false).contains(task.id);
        });
        if (!inside)
            topMost.push_back(task);
    }
    QPointer<TasksPageModel> self(this);
    runSelectionCommand(std::move(topMost), true, [self, listID](TaskOut task) -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await self->m_workspace.patchTask(task.id, TaskPatch::list(listID));
    });
}

void TasksPageModel::addTagToSelection(const std::vector<TaskOut> &tasks, const QString &tag)
{
    QPointer<TasksPageModel> self(this);
    runSelectionCommand(tasks, false, [self, tag](TaskOut task) -> QCoro::Task<> {
        if (!self)
            co_return;
        // The patch carries the whole tag list, so the new tag is joined to the present ones. The
        // set drops duplicates and sorting gives a fixed order: b, a plus a becomes a, b.
        QSet<QString> set(task.tags.begin(), task.tags.end());
        set.insert(tag);
        QStringList sorted(set.begin(), set.end());
        std::sort(sorted.begin(), sorted.end());
        co_await self->m_workspace.patchTask(task.id, TaskPatch::tags(sorted));
    });
}

void TasksPageModel::setSelectionDone(const std::vector<TaskOut> &tasks, bool done)
{
    if (tasks.empty())
        return;
    const TaskTree tree(visibleTasks());
    QSet<QString> wanted;
    // Unlike completeTask, this takes in all visible descendants whatever their state; those
    // already in the wanted state fall out below.
    for (const TaskOut &task : tasks) {
        wanted.insert(task.id);
        wanted.unite(tree.descendantIDs(task.id, false));
    }
    QStringList ids;
    // Walking the rows and not the set gives the ids in the order shown.
    for (const TaskOut &task : m_tasks) {
        if (wanted.contains(task.id) && task.done != done)
            ids << task.id;
    }
    // The first selected task stands for the whole command, so sendCompletion reads a next
    // occurrence from the answer for that task alone.
    setCompletion(ids, done, tasks.front(), nullptr);
}

void TasksPageModel::duplicateSelection(const std::vector<TaskOut> &tasks)
{
    QPointer<TasksPageModel> self(this);
    runSelectionCommand(tasks, false, [self](TaskOut task) -> QCoro::Task<> {
        // Without a duplicateTask function each step does nothing and the run still ends normally.
        if (self && self->m_workspace.duplicateTask)
            co_await self->m_workspace.duplicateTask(task);
    });
}

// A done "Milk" and an open "Bread" give "- [x] Milk" and "- [ ] Bread" on two lines, with no line
// break at the end. No tasks give an empty text.
QString TasksPageModel::checklistText(const std::vector<TaskOut> &tasks)
{
    QStringList lines;
    for (const TaskOut &task : tasks)
        lines << (task.done ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ")) + task.title;
    return lines.join(QLatin1Char('\n'));
}

} // namespace ostrel
