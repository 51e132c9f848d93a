#pragma once

// The tasks section's loaded data without a page: the lists, the rows of a selection and the
// index of all tasks, each shown from the read cache first and then from the service, with the
// cached copy kept when the service cannot be reached; the next page of completed tasks; and, on
// the Calendar page, a meeting series' follow-ups laid over the rows. Everything comes through
// the read half of the port; the page around it answers what is selected and what it needs.
// Main thread only.

#include "Ostrel/CalendarBoard/Board/CalendarTaskPerformance.h"
#include "OstrelKit/Calendar/CalendarTaskScope.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPorts.h"
#include "Ostrel/CalendarBoard/Tasks/TaskScheduleDisplay.h"
#include "Ostrel/CalendarBoard/Tasks/TaskWorkspaceReadDemand.h"
#include "OstrelKit/Tasks/QuickAddParser.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/Revised.h"
#include "OstrelKit/Meetings/MeetingSeriesStore.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Tasks/TaskListOrdering.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

class CalendarPageState;

// What the tasks section shows: Today, the Calendar page's tasks, one list or one tag.
struct TaskViewSelection {
    enum class Kind { today, calendar, list, tag };
    Kind kind = Kind::today;
    std::int64_t listID = 0;
    QString tag;
    static TaskViewSelection today() { return {}; }
    static TaskViewSelection list(std::int64_t id) { return {Kind::list, id, {}}; }
    static TaskViewSelection forTag(QString name) { return {Kind::tag, 0, std::move(name)}; }
    friend bool operator==(const TaskViewSelection &, const TaskViewSelection &) = default;
};

// The rows of the selection and the all-tasks index: what is derived from them is kept until
// their revision moves.
using RevisedTasks = Revised<std::vector<TaskOut>>;

class TaskReadModel : public QObject {
    Q_OBJECT
public:
    // What the reads ask of the page around them.
    struct Context {
        std::function<std::optional<TaskViewSelection>()> selection;
        // What is needed now; a read whose kind is no longer needed drops its answer.
        std::function<TaskWorkspaceReadDemand()> demand;
        // A row is being dragged: cached rows are not laid under it.
        std::function<bool()> dragging;
        // A row's title is being edited: the service's rows wait for the next read.
        std::function<bool()> editingRow;
        // The task open in the detail; its unsaved notes make a fresh read repeat.
        std::function<std::optional<QString>()> openTaskID;
        // The service answered the lists.
        std::function<void()> listsAnswered;
        // After the rows of a selection were read or failed: the scheduled reminders follow.
        std::function<void(bool force)> refreshReminders;
    };
    struct ReadTarget {
        std::optional<QString> listID;
        QString key;
    };

    static constexpr int kCompletedPage = 100;
    static constexpr int kDetailSaveWaitMs = 2000;

    TaskReadModel(TaskReadPort port, Context context, QObject *parent = nullptr);
    ~TaskReadModel() override;

    // Where a selection's rows are read from and cached under.
    static std::optional<ReadTarget> readTarget(const std::optional<TaskViewSelection> &selection);
    std::optional<QString> fetchKey() const;

    // What the reads read through; the commands take the account, the clock and the outbox's
    // copies from it.
    const TaskReadPort &port() const { return m_port; }
    const std::vector<TaskListOut> &lists() const { return m_lists; }
    // The lists as quick add's parser names them (From Meetings marked).
    std::vector<QuickAddParser::ListRef> quickAddLists() const;
    const RevisedTasks &rows() const { return m_rows; }
    const RevisedTasks &index() const { return m_index; }
    // A command's change shown at once, before its send answers.
    RevisedTasks &rows() { return m_rows; }
    RevisedTasks &index() { return m_index; }
    void setRows(std::vector<TaskOut> tasks);
    void setLists(std::vector<TaskListOut> lists);
    const std::optional<QString> &loadError() const { return m_loadError; }
    void setLoadError(std::optional<QString> error);
    const std::optional<QString> &loadedListID() const { return m_loadedListID; }
    const QSet<QString> &loadedFetchIDs() const { return m_loadedFetchIDs; }
    bool canLoadMoreDone() const { return m_canLoadMoreDone; }
    bool loadingMoreDone() const { return m_loadingMoreDone; }
    TaskScheduleDisplay &scheduleDisplay() { return m_scheduleDisplay; }
    const TaskScheduleDisplay &scheduleDisplay() const { return m_scheduleDisplay; }
    // Rows the window holds that the service does not know yet.
    void setDraftIDs(QSet<QString> ids) { m_draftIDs = std::move(ids); }
    const QSet<QString> &draftIDs() const { return m_draftIDs; }
    QSet<QString> &draftIDs() { return m_draftIDs; }
    // Tasks still waiting to be created: the outbox's and the window's drafts.
    QSet<QString> pendingIDs() const;
    // The selection's order of tasks, with those still being created where they were put.
    TaskListOrdering::Scope orderingScope() const;
    std::vector<TaskOut> ordered(std::vector<TaskOut> tasks) const;

    // Rows a local change put back (an Undo) under the selection shown: a read whose answer lacks
    // them (Today's planned rows come from copies that lag the change) leaves them shown until an
    // answer holds them, the task is done, or a later change of the task or another selection
    // lets go of them.
    void holdRows(const std::vector<TaskOut> &tasks);
    void releaseHeld(const QString &taskID);

    // Another selection: its cached rows at once (none cached is no rows), no error, and the
    // answers of reads made for the last one are dropped.
    void selectionMoved();

    // The rows of the selection; on the Calendar page the follow-ups are merged after every read.
    QCoro::Task<> readRows(bool force);
    QCoro::Task<> readLists(bool force);
    QCoro::Task<> readAllTasks();
    // The next page of completed tasks of the selected list.
    QCoro::Task<> loadMoreDone();
    // Lists, rows and all tasks, in that order.
    QCoro::Task<> reloadAll(bool force);
    // A read's identity for the freshness record: only on the Calendar page and signed in.
    std::optional<calendar::CalendarTaskReadFreshness::Key> readIdentity(ReadCache::Kind kind, const QString &key) const;

    // --- the Calendar page ---
    // Set once: its reads are skipped when repeated within 30 seconds, decode the cache off the
    // window's thread, and carry a series' follow-ups.
    void setCalendarPage(CalendarPageState *state);
    MeetingSeriesStore *followUpStore() const { return m_followUpStore.get(); }
    // The series' action items laid over the rows, while the open follow-up is this account's.
    void mergeFollowUps();
    // What the task panel lists for the series: the store's tasks and those queued for its meetings.
    QSet<QString> followUpTaskIDs() const;
    // The store follows the panel's scope: a series is shown from the cache, then read again;
    // another scope empties it.
    QCoro::Task<> syncFollowUpStore();
    // Reads the series again; its items are merged even when the read failed.
    QCoro::Task<> refreshFollowUps();

Q_SIGNALS:
    void changed();

private:
    // The rows cached for the current selection, at once; nothing cached is no rows.
    void showCachedSelection();
    // `staleRereads`: how many times the read has been made again because the local state moved
    // under it.
    QCoro::Task<> readSelectionRows(bool force, int staleRereads = 0);
    // Whether a target's rows are all the account's tasks, held with the other readers of them.
    bool pools(const QString &key) const;
    // The rows of a target; all the account's tasks share the pool's records.
    void setRowsOf(const QString &key, std::vector<TaskOut> tasks);
    // The all-tasks index, kept when an equal list arrives.
    void setIndex(std::vector<TaskOut> tasks);
    // The local state a read of all tasks fits: its account, outbox generation and queued
    // changes. None without a way to tell the queued changes apart.
    struct IndexMark {
        std::optional<QString> owner;
        std::int64_t generation = 0;
        std::int64_t revision = 0;
        bool operator==(const IndexMark &) const = default;
    };
    std::optional<IndexMark> indexMark() const;
    // The sign-in the reads are made for: its session, else the account.
    std::optional<QString> signInKey() const;
    // Today shown from a read made before this sign-in's first list of all tasks: the planned
    // rows its cached copy now holds and the rows lack are added.
    QCoro::Task<> addPlannedToday();
    // A list never cached, from the index of all tasks, while no change was queued since the
    // index was read; none otherwise.
    std::optional<std::vector<TaskOut>> listFromIndex(const std::optional<TaskViewSelection> &selection) const;
    // A list's tasks in the stored copy of all tasks (read off the window's thread where the port
    // can); none when it holds none of them.
    QCoro::Task<std::optional<std::vector<TaskOut>>> storedListFromAll(std::int64_t listID);
    std::optional<TaskViewSelection> selection() const
    {
        return m_context.selection ? m_context.selection() : std::optional<TaskViewSelection>(TaskViewSelection::today());
    }
    TaskWorkspaceReadDemand demand() const
    {
        return m_context.demand ? m_context.demand() : TaskWorkspaceReadDemand{true, true, true};
    }
    bool dragging() const { return m_context.dragging && m_context.dragging(); }
    bool editingRow() const { return m_context.editingRow && m_context.editingRow(); }
    bool selectionIsList() const;
    Date now() const { return m_port.now ? m_port.now() : Date::now(); }
    std::optional<QString> currentScope() const { return m_port.owner ? m_port.owner() : std::nullopt; }

    TaskReadPort m_port;
    Context m_context;
    CalendarPageState *m_calendarPage = nullptr;
    std::vector<TaskListOut> m_lists;
    RevisedTasks m_rows;
    RevisedTasks m_index;
    std::optional<IndexMark> m_indexMark;
    // After a read landed under `key`: the held rows it lacks are shown again.
    void keepHeld(const QString &key);
    std::vector<TaskOut> m_held;
    std::optional<QString> m_heldUnder;
    // The sign-in whose list of all tasks the service has answered.
    std::optional<std::optional<QString>> m_indexAnsweredFor;
    std::optional<QString> m_loadedListID;
    // The list whose rows stand in from the tasks of all lists until its own answer lands.
    std::optional<QString> m_standInListID;
    QSet<QString> m_loadedFetchIDs;
    std::optional<QString> m_loadError;
    bool m_canLoadMoreDone = false;
    bool m_loadingMoreDone = false;
    QSet<QString> m_draftIDs;
    TaskScheduleDisplay m_scheduleDisplay;
    std::unique_ptr<MeetingSeriesStore> m_followUpStore;
    // Moves with every selection change; a row read whose selection moved drops its answer.
    std::int64_t m_readEpoch = 0;
    // The Calendar page skips a read that would repeat one made under 30 seconds ago.
    calendar::CalendarTaskReadFreshness m_readFreshness;
};

} // namespace ostrel
