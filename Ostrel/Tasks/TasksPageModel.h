#pragma once

// The tasks page without its widgets: what is selected, searched, filtered and sorted, and
// reveals. It is composed of the reads (the loaded lists, rows and index, over the read half of
// the Workspace port), the rows shown (with Today's sections and the meeting groups), the task
// commands and the list and tag editing (over the write half), the row moves, the row drafts and
// quick add; callers reach each through its accessor, so each runs in tests against fakes. As a TaskPanelModel it is what the task detail works on. Main thread only.

#include "Ostrel/CalendarBoard/Board/CalendarTaskPerformance.h"
#include "OstrelKit/Calendar/CalendarTaskScope.h"
#include "Ostrel/Design/OrganizerOrdering.h"
#include "Ostrel/Tasks/ListDraft.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarCreate.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCommandModel.h"
#include "Ostrel/Tasks/TaskListEditing.h"
#include "Ostrel/Tasks/TaskRowDrafts.h"
#include "Ostrel/Tasks/TaskRowMoves.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPanelModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPorts.h"
#include "Ostrel/CalendarBoard/Tasks/TaskQuickAddModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskQuickAddSubmit.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadRefresh.h"
#include "Ostrel/CalendarBoard/Tasks/TaskScheduleDisplay.h"
#include "Ostrel/Tasks/TaskShownRows.h"
#include "Ostrel/CalendarBoard/Tasks/TaskTreeMove.h"
#include "Ostrel/CalendarBoard/Tasks/TaskWorkspaceReadDemand.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/Revised.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Calendar/WorkSessionDraft.h"
#include "OstrelKit/Meetings/MeetingSeriesStore.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Tasks/QuickAddParser.h"
#include "OstrelKit/Tasks/TaskArrangement.h"
#include "OstrelKit/Tasks/TaskDueRules.h"
#include "OstrelKit/Tasks/TaskListOrdering.h"
#include "OstrelKit/Tasks/TaskTree.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ostrel {

class UserDefaults;
class TaskListSortCache;
// Declared with its cases in Shell/ListSorts.h, kept out of this header: the notes page declares
// a sort of the same name that meets this one in the program's combined meta-object unit.
enum class TaskListSort;

class TasksPageModel : public TaskPanelModel {
    Q_OBJECT
public:
    using ListSelection = TaskViewSelection;
    struct TaskFilter {
        QSet<QString> tags;
        TaskDueWindow due = TaskDueWindow::any;
        bool active() const { return !tags.isEmpty() || due != TaskDueWindow::any; }
        friend bool operator==(const TaskFilter &, const TaskFilter &) = default;
    };
    using MeetingGroup = TaskShownRows::MeetingGroup;
    using NewTask = TaskWritePort::NewTask;
    // Where the page's data comes from and goes to.
    using Workspace = TaskWorkspacePort;
    using CaptureBlock = TaskQuickAddModel::CaptureBlock;
    // The page's one notice; an action (Undo) when `actionLabel` is set.
    using TaskToast = TaskCommandModel::TaskToast;
    using SpawnedOccurrence = TaskCommandModel::SpawnedOccurrence;
    using UndoStep = TaskCommandModel::UndoStep;
    using DueChoice = TaskCommandModel::DueChoice;
    // Another part of the window asks for one task to be shown; it lives while the task's list
    // is the selection.
    struct RevealTaskRequest {
        TaskOut task;
        friend bool operator==(const RevealTaskRequest &, const RevealTaskRequest &) = default;
    };

    static constexpr int kRefreshSeconds = TaskReadRefresh::kRefreshSeconds;
    static constexpr int kCompletedPage = TaskReadModel::kCompletedPage;

    // Without a calendar the page reads days in the system's zone, and follows it when it moves.
    TasksPageModel(Workspace workspace, UserDefaults *defaults, std::optional<GregorianCalendar> calendar = std::nullopt,
                   QObject *parent = nullptr);
    ~TasksPageModel() override;

    // --- state ---
    const std::optional<ListSelection> &selection() const { return m_selection; }
    void select(const std::optional<ListSelection> &selection);
    const std::vector<TaskListOut> &lists() const { return m_reads.lists(); }
    const std::vector<TaskOut> &tasks() const { return m_reads.rows(); }
    const std::vector<TaskOut> &allTasksIndex() const { return m_reads.index(); }
    // The user lists' and open tags' dates for the sidebar's date sorts, kept while the tasks,
    // the lists and the account stay the same.
    const OrganizerActivityCache::TaskItems &organizerActivity() const;
    // The read cache's key of the selection's tasks; none without a selection.
    std::optional<QString> fetchKey() const { return m_reads.fetchKey(); }
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    void clearSearch() { setSearchText({}); }
    const TaskFilter &filter() const { return m_filter; }
    void setDueWindow(TaskDueWindow window);
    void removeFilterTag(const QString &tag);
    void clearFilter();
    QString taskSortRaw() const;
    void setSort(TaskListSort sort);
    bool showCompleted() const;
    void setShowCompleted(bool show);
    bool showOverdue() const { return m_showOverdue; }
    void setShowOverdue(bool show);
    const QSet<QString> &collapsed() const { return m_collapsed; }
    void setCollapsed(const QString &taskID, bool collapsed);
    // Whether the row offers to fold its subtasks: it has some, and neither a search nor Today
    // shows the rows flat or unfolded.
    bool offersSubtaskFold(const QString &taskID) const;
    const QSet<QString> &collapsedMeetings() const { return m_collapsedMeetings; }
    void setMeetingCollapsed(const QString &groupID, bool collapsed);
    const std::vector<QString> &capturedTodayIDs() const { return m_capturedTodayIDs; }
    const std::optional<QString> &selectedTaskID() const override { return m_selectedTaskID; }
    void setSelectedTaskID(const std::optional<QString> &id) override;
    std::optional<QString> creatingTaskID() const override { return m_creatingTaskID; }
    // Shows the tag's tasks.
    void showTag(const QString &tag) override;
    static constexpr std::int64_t kTodayDropTarget = TaskRowMoves::kTodayDropTarget;
    // Open and due or deferred before the start of tomorrow.
    bool isDueBeforeTomorrow(const TaskOut &task) const;
    // The row menu's Today entries: an open task not yet due before tomorrow may be added to
    // Today, one that is may be postponed to tomorrow; a completed task gets neither.
    bool offersAddToToday(const TaskOut &task) const { return !task.done && !isDueBeforeTomorrow(task); }
    bool offersPostpone(const TaskOut &task) const { return !task.done && isDueBeforeTomorrow(task); }
    // Multi-selection of rows (engaged while it holds more than the detail's task).
    void setRowSelection(QSet<QString> ids, bool engaged);
    const QSet<QString> &rowSelection() const { return m_rowSelection; }
    bool rowSelectionEngaged() const { return m_rowSelectionEngaged; }
    // Where a Shift-click extends the pick from, when not the last row clicked: select all sets
    // it to the first row. Any new pick or click without Shift drops it.
    const std::optional<QString> &rowSelectionAnchor() const { return m_rowSelectionAnchor; }
    void setRowSelectionAnchor(std::optional<QString> anchor) { m_rowSelectionAnchor = std::move(anchor); }
    // Picked rows that are no longer shown (a search, a filter, a move) leave the pick; an empty
    // pick is no longer engaged.
    void pruneRowSelection();
    bool appActive() const { return m_appActive; }
    void setAppActive(bool active);

    // --- derived ---
    TaskWorkspaceReadDemand readDemand() const;
    std::optional<TaskListOut> selectedList() const;
    bool isSearching() const;
    std::optional<std::pair<QStringList, TaskDueWindow>> effectiveFilter() const;
    bool matchesFilter(const TaskOut &task, const QStringList &tags, TaskDueWindow due) const;
    TaskListSort taskSort() const;
    std::vector<TaskOut> listTasks();
    // The same without a copy where it can: the page's rows or the sort's, else `storage`. Valid
    // until the rows change or are sorted again.
    const std::vector<TaskOut> &listTasks(std::vector<TaskOut> &storage);
    // The read rows less those waiting for an undoable deletion, unsorted, with their revision.
    std::pair<const std::vector<TaskOut> *, std::uint64_t> visibleTasks(std::vector<TaskOut> &storage);
    QString selectionTitle() const;
    // The list's remembered scroll place: one per selection, search text and filter while the
    // program runs, put back once the selection's tasks have loaded.
    QString listScrollKey() const;
    bool listScrollReady() const { return m_reads.loadedListID() == fetchKey(); }
    std::vector<TaskListOut> systemLists() const;
    std::vector<TaskListOut> organizedLists() const;
    // The lists a row's "Move to list" offers: every list in order but its own and From Meetings.
    std::vector<TaskListOut> moveTargets(const TaskOut &task) const;
    std::vector<QuickAddParser::ListRef> quickAddLists() const;
    std::optional<std::int64_t> quickAddTargetListID() const;
    // The list being viewed, when the selection is one.
    std::optional<std::int64_t> selectedQuickAddListID() const;
    // A task typed into an empty calendar slot, due then, in the quick-add target list (the
    // lists are read first when there is none yet). `inFlight` is told while it runs. A creation
    // that did not go through is kept for the account that started it until the next succeeds.
    QCoro::Task<> createTaskAtCalendarTime(QString title, Date date, std::function<void(bool)> inFlight)
    {
        return m_calendarCreate.create(std::move(title), date, std::move(inFlight));
    }
    TaskCalendarCreate &calendarCreate() { return m_calendarCreate; }
    using FailedCalendarCreate = TaskCalendarCreate::Failed;
    const std::optional<FailedCalendarCreate> &failedCalendarCreate() const { return m_calendarCreate.failed(); }
    std::optional<QString> impliedQuickAddTag() const;

    // --- the rows shown ---
    // The open and completed rows, Today's sections, the meeting groups and the shown ids, built
    // from the selection's tasks and the page's choices.
    TaskShownRows &shownRows() { return m_shownRows; }

    // --- reads ---
    // Reading rows, lists, the index and more completed tasks, the load state and the cache
    // fallback live in the part; the page starts them while it is shown.
    TaskReadModel &reads() override { return m_reads; }
    const TaskReadModel &reads() const override { return m_reads; }
    // Starts the reads and the 30-second refresh while the page is shown.
    void setShown(bool shown);

    // --- quick add ---
    // The title, the capture block and the overrides live in the part; the page adds the submit.
    TaskQuickAddModel &quickAdd() override { return m_quickAdd; }
    const TaskQuickAddModel &quickAdd() const { return m_quickAdd; }
    // Makes a task of the row's parse in its list (or the selection's), with the capture block's
    // planned session when one is set.
    QCoro::Task<> submitQuickAdd() override;
    // The new-list chip: makes the list the text names and parses again.
    QCoro::Task<> createQuickAddList(QString name);

    // --- lists and tags ---
    // Making, saving, renaming and deleting lists and tags, and the rows in rename mode.
    TaskListEditing &listEditing() { return m_listEditing; }
    const TaskListEditing &listEditing() const { return m_listEditing; }

    // --- revealing a task ---
    const std::optional<RevealTaskRequest> &revealTask() const { return m_revealTask; }
    void setRevealTask(std::optional<RevealTaskRequest> request);
    // A reveal of a task known by id: its list is selected (Today without one) and the task
    // opened; the request waits there for the list's rows.
    void revealTaskByID(const QString &taskID, std::optional<std::int64_t> listID);
    // Once the task's list has loaded: puts the task among the rows, clears what would hide it and
    // opens it. Gives the task's id when its row should now be scrolled to.
    std::optional<QString> revealPendingTask();
    // The scroll step: true when the request still stands and its list is shown (the caller then
    // scrolls), which ends the request.
    bool finishReveal(const RevealTaskRequest &request);

    // The account changed: toasts and captured ids belong to the old one.
    void accountChanged();
    // The menu's New Task: From Meetings and the week say with a toast where tasks are made;
    // elsewhere the search is cleared and true asks the quick-add field to take the keys.
    bool newItemRequested();

    // --- task commands ---
    // Completion and its undo, the deletion window, deferral, moves to a list, patches, notices
    // and the selection's commands live in the part; the page adds what needs its rows.
    TaskCommandModel &commands() override { return m_commands; }
    // Moves the keyboard into the open task's notes (the detail takes it at its next render).
    void requestTaskDetailsFocus();
    qint64 taskDetailsFocusRequest() const override { return m_taskDetailsFocusRequest; }
    const TaskCommandModel &commands() const override { return m_commands; }
    // The notice for a created task: the list it went to and its due date.
    TaskToast addedTaskToast(const TaskOut &task) const;

    // --- row moves ---
    // The drag of a row and its drop on the sidebar or on another row, nesting and taking rows
    // out of their parents, and the manual orders of Today and of the meeting groups.
    using RowDropPlace = TaskRowMoves::RowDropPlace;
    TaskRowMoves &rowMoves() { return m_rowMoves; }
    const TaskRowMoves &rowMoves() const { return m_rowMoves; }


    // --- row drafts ---
    // The row title edited in place, the row to focus next, and new rows typed as drafts.
    TaskRowDrafts &rowDrafts() { return m_rowDrafts; }
    const TaskRowDrafts &rowDrafts() const { return m_rowDrafts; }

    // Whether every change since the last call only changed what these rows show (a title, say),
    // not which rows show or where: then a view may refresh just them. Resets the count.
    std::optional<QSet<QString>> takeRowPatch();

Q_SIGNALS:
    void quickAddCreated(const QString &taskID);
    void undoStepAdded(const ostrel::TasksPageModel::UndoStep &step);
    // The page's undo steps are over: the account changed (a sign-out, a sign-in).
    void undoHistoryEnded();
    // A command (or a task made elsewhere shown at the top) changed the rows, right after the
    // `changed` it also gives.
    void rowsCommanded();

private:
    QSet<QString> pendingIDs() const { return m_reads.pendingIDs(); }
    std::vector<TaskOut> ordered(std::vector<TaskOut> tasks) const { return m_reads.ordered(std::move(tasks)); }
    void setLists(std::vector<TaskListOut> lists) { m_reads.setLists(std::move(lists)); }
    void setLoadError(std::optional<QString> error) { m_reads.setLoadError(std::move(error)); }
    Date now() const { return m_workspace.now ? m_workspace.now() : Date::now(); }
    TaskReadModel::Context readContext();
    TaskReadRefresh::Context refreshContext();

    TaskCommandModel::Context commandContext();
    TaskRowMoves::Context rowMovesContext();
    TaskRowDrafts::Context rowDraftsContext();
    TaskShownRows::Context shownRowsContext();
    std::optional<QString> currentScope() const { return m_workspace.owner ? m_workspace.owner() : std::nullopt; }

    Workspace m_workspace;
    UserDefaults *m_defaults = nullptr;
    GregorianCalendar m_calendar;
    TaskReadModel m_reads;
    TaskCommandModel m_commands;
    TaskReadRefresh m_refresh;
    TaskCalendarCreate m_calendarCreate;
    TaskListEditing m_listEditing;
    TaskRowMoves m_rowMoves;
    TaskRowDrafts m_rowDrafts;
    // Sign-in and sign-out, whether or not the page is shown.
    ScopedObserver m_authObserver;
    // The system's zone moving, for a page that follows it.
    ScopedObserver m_zoneObserver;

    std::optional<ListSelection> m_selection = ListSelection::today();
    mutable OrganizerActivityCache m_organizerActivity;
    QString m_searchText;
    TaskFilter m_filter;
    bool m_showOverdue = false;
    QSet<QString> m_collapsed;
    QSet<QString> m_collapsedMeetings;
    std::vector<QString> m_capturedTodayIDs;
    std::optional<QString> m_selectedTaskID;
    // The task made from the quick-add row, until another task (or none) is open.
    std::optional<QString> m_creatingTaskID;
    void forgetCreatingTask()
    {
        if (m_creatingTaskID != m_selectedTaskID)
            m_creatingTaskID.reset();
    }
    QSet<QString> m_rowSelection;
    bool m_rowSelectionEngaged = false;
    std::optional<QString> m_rowSelectionAnchor;
    bool m_appActive = true;
    std::optional<RevealTaskRequest> m_revealTask;

    TaskQuickAddModel m_quickAdd;
    TaskQuickAddSubmit m_submit;

    TaskShownRows m_shownRows;
    std::unique_ptr<TaskListSortCache> m_sortCache;
    struct HiddenRowsKey {
        std::uint64_t tasks = 0;
        QSet<QString> hidden;
        std::uint64_t revision = 0;
    };
    std::optional<HiddenRowsKey> m_hiddenRowsKey;
    // Changes since the last takeRowPatch(), and how many of them only changed rows' content.
    int m_changesSinceTake = 0;
    qint64 m_taskDetailsFocusRequest = 0;
    int m_rowPatchesSinceTake = 0;
    QSet<QString> m_patchedRowIDs;
};

} // namespace ostrel
