#pragma once

// What is done to tasks, without a page: completion with its undo, deletion with an undo window,
// deferral, moves to another list and the sends of moves in the tree, field patches, renames,
// overdue deadlines moved to today, and the commands on a selection of rows, with the notice
// that announces each. A command shows its result at once in the loaded tasks of the reads and
// sends through the write half of the port in a task of its own; a failed send is taken back and
// said. The page around it answers what is selected and shown. Main thread only.

#include "Ostrel/CalendarBoard/Tasks/TaskReadModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskTreeMove.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Tasks/TaskArrangement.h"
#include "OstrelKit/Tasks/TaskReminder.h"
#include "OstrelKit/Tasks/TaskTree.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

namespace app {
class UndoableDeletion;
}

class TaskCommandModel : public QObject {
    Q_OBJECT
public:
    // The notice of a command; an action (Undo) when `actionLabel` is set.
    struct TaskToast {
        Uuid id = Uuid::random();
        QString text;
        std::optional<QString> taskID;
        std::optional<TaskViewSelection> target;
        QString symbol = QStringLiteral("checkmark.circle.fill");
        std::optional<QString> actionLabel;
        std::function<void()> action;
        // The window's undo step this notice's Undo takes back: one step, whichever way it goes.
        std::optional<Uuid> undoStep;
    };
    // The account a command was made for: its scope, and the sign-in in force then (the scope
    // of a stored session may be learnt only at the first renewal after a start).
    struct AccountMark {
        std::optional<QString> scope;
        std::optional<QString> session;
    };
    // One completion, shared by the command, its undo and its send.
    struct SpawnedOccurrence {
        std::optional<QString> id;              // the next occurrence the service made
        std::optional<QString> idVersion;       // its updated_at as first seen
        std::optional<QString> completionAt;
        AccountMark account;
        bool lifecycleAware = false;
        bool cancelled = false;
        // An undo of this completion has started: the completion sends no further patch, which
        // would land after the undo's own.
        bool undoStarted = false;
        // A completion's rows as they were shown, and the read they were shown under: its undo
        // puts back those a read has since taken away (Today drops completed tasks).
        std::vector<TaskOut> shownRows;
        std::optional<QString> shownUnder;
    };
    // A step for the window's undo stack: undo and redo alternate, starting with undo.
    struct UndoStep {
        QString name;
        std::function<void()> undo;
        std::function<void()> redo;
        Uuid id = Uuid::random();
    };
    enum class DueChoice { today, tomorrow, none };

    // What the commands ask of the page around them.
    struct Context {
        std::function<std::optional<TaskViewSelection>()> selection;
        // The task open in the detail, and closing it when a command takes its task away.
        std::function<std::optional<QString>()> openTaskID;
        std::function<void()> closeTask;
        // The rows picked together let go.
        std::function<void()> clearPicks;
        // Whether a search or a filter narrows the rows, and whether they are sorted by priority.
        std::function<bool()> searching;
        std::function<bool()> filtered;
        std::function<bool()> sortedByPriority;
        // The overdue tasks Today shows.
        std::function<std::vector<TaskOut>()> overdueTasks;
        // The toast's "Open task": shows the task or the list it names.
        std::function<void(const TaskToast &)> openToastTask;
    };

    TaskCommandModel(TaskWritePort port, TaskReadModel &reads, Context context, GregorianCalendar calendar,
                     QObject *parent = nullptr);
    ~TaskCommandModel() override;
    // The system's zone moved: "today" and "tomorrow" of the commands are that zone's days.
    void setCalendar(GregorianCalendar calendar) { m_calendar = std::move(calendar); }

    // --- notices ---
    const std::optional<TaskToast> &toast() const { return m_toast; }
    void showToast(TaskToast toast);
    // A task was made here (with or without a time block): the calendar beside the rows reads
    // its sessions again.
    void taskCreated() { Q_EMIT planningStale(); }
    // The notice for a task an edit took out of the view: where it went (out of Today: when it
    // starts or is due, or its list).
    QString movedOutText(const TaskOut &task) const;
    // The toast's button: its action's label, else "Open task" when it names a task or a list.
    static std::optional<QString> toastButtonLabel(const TaskToast &toast);
    // Runs the toast's action (once), or opens what it names, and hides the toast.
    void triggerToastAction();
    // A card's press for the notice it showed (none once it left): where that notice is gone, it
    // runs nothing, and says so when it offered an Undo and no newer notice stands.
    void triggerToastAction(const std::optional<Uuid> &shown, bool offeredUndo);
    void dismissToast();
    // The window's undo stack, where it holds the steps: `undo` takes the step back through the
    // stack when it is the next one there to take back, and says whether it did (or finds it
    // taken back already); otherwise the notice runs its own Undo.
    void setUndoStepRunner(std::function<bool(const Uuid &step)> undo) { m_undoStepRunner = std::move(undo); }
    // The window's stack took a step back: a notice offering the same Undo goes with it.
    void undoStepUndone(const Uuid &step);
    // The account changed: the notice belonged to the old one (the page announces the change).
    // It goes at once: the new account's page has no notice leaving.
    void forgetToast()
    {
        if (m_toast)
            Q_EMIT toastForgotten();
        m_toast.reset();
    }
    // A notice whose Undo runs `undo`, then reads the lists and rows again and says a failure.
    void showUndoToast(const QString &text, std::function<QCoro::Task<>()> undo, std::optional<Uuid> undoStep = std::nullopt);
    // Re-reads the rows after a failed send and says why, unless it was cancelled.
    QCoro::Task<> reloadAndSay(std::exception_ptr failure);

    // --- the loaded tasks ---
    std::optional<TaskOut> loadedTask(const QString &taskID) const;
    // Loaded tasks without those whose deletion waits for undo; one list shared until the rows or
    // the pending deletions change, so readers on every paint do not copy it.
    std::shared_ptr<const std::vector<TaskOut>> sharedVisibleTasks() const;
    const std::vector<TaskOut> &visibleTasks() const { return *sharedVisibleTasks(); }
    // The rows and the all-tasks index as one tree of links (id, parent, completion).
    TaskTree fullTree() const;
    // The ids below `taskID` in that tree (any depth, a cycle walked once), without building it.
    QSet<QString> descendantIDs(const QString &taskID) const;
    // The rows replaced, in the selection's order.
    void setTasksArranged(std::vector<TaskOut> tasks);

    // --- completion ---
    // The done box of a row: the task and its descendants that share its state.
    void completeTask(const QString &taskID, bool done);
    std::shared_ptr<SpawnedOccurrence> setCompletion(QStringList ids, bool done, TaskOut task,
                                                     std::shared_ptr<SpawnedOccurrence> undoing, bool registerUndo = true,
                                                     std::optional<Uuid> ownStep = std::nullopt);

    // --- deletion ---
    void deleteTasks(const std::vector<TaskOut> &tasks);
    void undoTaskDeletion();
    QSet<QString> pendingDeletionIDs() const;
    bool deletionPending() const;

    // --- deferral and moves ---
    void deferTask(const TaskOut &task, Date until, bool announce);
    // Today at 23:59 local time, and tomorrow at 09:00.
    Date addToTodayDate() const;
    Date postponeDate() const;
    void moveTaskToList(const TaskOut &task, std::int64_t listID, bool announce);
    // How long the rows take to make way for the last change, when its command names a time of its
    // own (a move to another list: 150 ms); taken once by the page.
    std::optional<int> takeMotionMilliseconds() { return std::exchange(m_motionMilliseconds, std::nullopt); }
    // A move in the tree the page has shown already: the parents (the moved task's last), then
    // the order, then "Task moved" with an Undo that puts the snapshot back.
    QCoro::Task<> sendTreeMove(std::vector<TaskTreeMove::Change> changes, QString movedID, QStringList order,
                               TaskArrangement snapshot);
    // A new manual order already shown: sent, then "Task moved" with an Undo back to `undo`.
    QCoro::Task<> sendReorder(QStringList ids, bool today, TaskArrangement undo);
    // Writes an arrangement back: the parents (all cleared first, then set), the order of the
    // loaded tasks and their positions, then the order to the service. Throws the first failed
    // send, leaving the loaded tasks as they were.
    QCoro::Task<> applyArrangement(std::vector<QString> ids, std::vector<TaskParentChange> parents, bool today);

    // --- titles and fields ---
    // A title typed in a row; an empty one leaves the title as it is.
    void renameTask(const QString &taskID, const QString &title);
    // A field edit of the detail pane ("due_at", "defer_until", "priority", "recurrence", "tags",
    // "title"): shown at once, sent, and taken back if the send fails.
    void patchTaskFields(const QString &taskID, nlohmann::ordered_json fields);
    // The detail's schedule: "due_at", and "defer_until" only when the start changed; a changed
    // reminder is stored on this computer and the scheduled reminders refreshed.
    void applyTaskSchedule(const QString &taskID, Date due, std::optional<Date> start, TaskReminder reminder);
    std::optional<TaskReminder> taskReminder(const QString &taskID) const;
    // The notes typed in the detail pane; false when they could not be kept.
    bool saveTaskNotes(const QString &taskID, const QString &notes);

    // Every overdue task of Today due at 23:59 today, with an Undo that puts each deadline back.
    void rescheduleOverdueToToday();
    bool reschedulingOverdue() const { return m_reschedulingOverdue; }

    // --- selection commands ---
    bool selectionBusy() const { return m_selectionBusy; }
    void setSelectionDue(const std::vector<TaskOut> &tasks, DueChoice due);
    void setSelectionPriority(const std::vector<TaskOut> &tasks, std::int64_t priority);
    void moveSelection(const std::vector<TaskOut> &tasks, std::int64_t listID);
    void addTagToSelection(const std::vector<TaskOut> &tasks, const QString &tag);
    void setSelectionDone(const std::vector<TaskOut> &tasks, bool done);
    void duplicateSelection(const std::vector<TaskOut> &tasks);
    static QString checklistText(const std::vector<TaskOut> &tasks);

Q_SIGNALS:
    void changed();
    void undoStepAdded(const ostrel::TaskCommandModel::UndoStep &step);
    // A change that only altered what this row shows (a title, say), not which rows show or where.
    void rowContentChanged(const QString &taskID);
    // A completion or its undo reached the service or failed, or a task was made: the work
    // sessions it frees, gives back or adds are read again by the calendar beside the rows.
    void planningStale();
    // The notice was dropped with its account, not timed out or answered.
    void toastForgotten();

private:
    using Revisions = std::vector<std::pair<QString, std::int64_t>>;
    QCoro::Task<> sendCompletion(QStringList ids, bool done, std::shared_ptr<SpawnedOccurrence> occurrence,
                                 std::shared_ptr<SpawnedOccurrence> undoing, TaskOut task, Revisions revisions,
                                 std::vector<TaskOut> snapshot);
    QCoro::Task<> finishTaskDeletion(std::exception_ptr error, AccountMark account, std::int64_t generation);
    QCoro::Task<> sendDeferral(TaskOut task, Date until, bool announce);
    QCoro::Task<> sendMoveToList(TaskOut task, std::int64_t listID, bool announce, std::optional<QStringList> restoreOrder);
    QCoro::Task<> undoMoveToList(TaskOut task, std::optional<QStringList> restoreOrder);
    QCoro::Task<> sendTitle(QString taskID, QString title);
    using DueRecords = std::vector<std::pair<QString, std::optional<Date>>>;
    QCoro::Task<> sendOverdueReschedule(DueRecords records, std::string due);
    QCoro::Task<> sendFieldPatch(TaskOut before, nlohmann::ordered_json fields, std::optional<std::int64_t> revision, bool wasInView);
    using SelectionOperation = std::function<QCoro::Task<>(TaskOut task)>;
    void runSelectionCommand(std::vector<TaskOut> tasks, bool clearsSelection, SelectionOperation operation);
    QCoro::Task<> performSelectionRun(std::vector<TaskOut> tasks, bool clearsSelection, SelectionOperation operation,
                                      std::int64_t generation);
    void patchSelection(const std::vector<TaskOut> &tasks, nlohmann::ordered_json fields);
    QCoro::Task<> runUndo(std::function<QCoro::Task<>()> undo);
    // An Undo made for another account than the one signed in now: said, never silently skipped.
    void sayUndoGone();
    // A step of the window's undo stack that writes `undo` back, and `redo` again; either runs
    // only for the account the step was made in.
    Uuid addArrangementStep(TaskArrangement undo, TaskArrangement redo, bool today);
    QCoro::Task<> reloadAfterChange(bool lists);

    std::optional<TaskViewSelection> selection() const
    {
        return m_context.selection ? m_context.selection() : std::optional<TaskViewSelection>(TaskViewSelection::today());
    }
    bool isOpen(const QString &taskID) const { return m_context.openTaskID && m_context.openTaskID() == taskID; }
    std::optional<QString> openTaskID() const { return m_context.openTaskID ? m_context.openTaskID() : std::nullopt; }
    void closeTask()
    {
        if (m_context.closeTask)
            m_context.closeTask();
    }
    bool searching() const { return m_context.searching && m_context.searching(); }
    Date now() const { return m_reads.port().now ? m_reads.port().now() : Date::now(); }
    std::optional<QString> currentScope() const { return m_reads.port().owner ? m_reads.port().owner() : std::nullopt; }
    AccountMark accountMark() const
    {
        return {currentScope(), m_reads.port().session ? m_reads.port().session() : std::nullopt};
    }
    // Whether the account now is the one of the mark: the same scope, or the same sign-in while
    // one of the two scopes is not known.
    bool stillAccountOf(const AccountMark &mark) const;
    std::int64_t outboxGeneration() const
    {
        return m_reads.port().outboxGeneration ? m_reads.port().outboxGeneration() : 0;
    }

    TaskWritePort m_port;
    TaskReadModel &m_reads;
    Context m_context;
    GregorianCalendar m_calendar;
    std::optional<TaskToast> m_toast;
    std::function<bool(const Uuid &)> m_undoStepRunner;
    std::unique_ptr<app::UndoableDeletion> m_deletion;
    struct VisibleTasks {
        std::uint64_t rows = 0;
        QSet<QString> hidden;
        std::shared_ptr<const std::vector<TaskOut>> tasks;
    };
    mutable std::optional<VisibleTasks> m_visible;
    std::optional<Uuid> m_deletionToastID;
    std::optional<int> m_motionMilliseconds;
    bool m_selectionBusy = false;
    bool m_reschedulingOverdue = false;
};

} // namespace ostrel
