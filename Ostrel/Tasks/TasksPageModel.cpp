/*
 * Holds the state behind the tasks page (selection, filter, search, sort, folds, picked rows, open
 * task) and joins it to helper objects that read, change, move and draft tasks. The helpers don't
 * know this class: each gets a context of lambdas that read the state at the moment they are
 * called, so a setter must store its values before it calls a helper or emits. Changes in the
 * helpers come back as signals that end in changed(), the signal on which the derived getters are
 * worth reading again. Rows flow from the read model through visibleTasks(), which takes out
 * pending deletions, and listTasks(), which sorts them, to the shown rows, where filter, search
 * and folds are applied.
 */
#include "Ostrel/Tasks/TasksPageModel.h"

#include "OstrelKit/Navigation/ListSorts.h"
#include "OstrelKit/Navigation/LocationResolve.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Tasks/TaskDueRules.h"
#include "OstrelKit/Tasks/TaskQuickAddTarget.h"

#include <QtCore/QHash>
#include <QtCore/QUrl>

#include <algorithm>
#include <set>
#include <map>

namespace ostrel {

namespace {

// Stored under these names in the user defaults. Under another name a saved choice is no longer
// found, and the getters fall back to manual order and to hiding completed tasks.
const QString kSortKey = QStringLiteral("taskListSort");
const QString kShowCompletedKey = QStringLiteral("tasksShowCompleted");
// The list with this system key gets special treatment here: newItemRequested() declines with a
// toast, taskSort() holds it to manual order and moveTargets() leaves it out.
const QString kMeetingsSystemKey = QStringLiteral("from_meetings");

} // namespace

// The contexts are built while later members don't exist yet. That works because the factories
// only store lambdas, with one exception: readContext() copies a callback out of m_workspace, so
// m_workspace has to be initialized before m_reads. A calendar passed in stays as given; without
// one the current calendar is used and follows changes of the time zone.
TasksPageModel::TasksPageModel(Workspace workspace, UserDefaults *defaults, std::optional<GregorianCalendar> calendar, QObject *parent)
    : TaskPanelModel(parent)
    , m_workspace(std::move(workspace))
    , m_defaults(defaults)
    , m_calendar(calendar.value_or(GregorianCalendar::current()))
    , m_reads(m_workspace, readContext())
    , m_commands(m_workspace, m_reads, commandContext(), m_calendar)
    , m_refresh(m_reads, refreshContext())
    , m_calendarCreate(m_workspace, m_reads, [this] { return quickAddTargetListID(); })
    , m_listEditing(m_workspace, m_reads, {[this] { return m_selection; }, [this](const ListSelection &selection) { select(selection); }})
    , m_rowMoves(m_reads, m_commands, rowMovesContext())
    , m_rowDrafts(m_workspace, m_reads, m_commands, rowDraftsContext())
    , m_quickAdd(TaskQuickAddModel::Context{[this] { return quickAddLists(); }, [this] { return now(); }, m_calendar.timeZoneID()})
    , m_submit(m_workspace, m_reads, m_quickAdd, m_calendar)
    , m_shownRows(m_reads, m_commands, m_calendar, shownRowsContext())
    , m_sortCache(std::make_unique<TaskListSortCache>())
{
    m_authObserver = ScopedObserver(NotificationCenter::defaultCenter(), QStringLiteral("ostrel.authChanged"),
                                    [this](const Notification &) { accountChanged(); });
    // Today's days begin at other instants once the zone moves: what was split by the old day is
    // split again, also before the next midnight, and the commands and the quick-add line count
    // their days in the new zone.
    if (!calendar)
        m_zoneObserver = ScopedObserver(NotificationCenter::defaultCenter(), QStringLiteral("ostrel.timeZoneChanged"),
                                        [this](const Notification &) {
                                            // The first weekday and the locale carry over.
                                            // m_calendar is replaced before the four calls below,
                                            // since each hands on the new value, and changed()
                                            // comes last so that listeners find all of them on the
                                            // same zone.
                                            m_calendar = GregorianCalendar(QString(), m_calendar.firstWeekday(), m_calendar.locale());
                                            m_shownRows.setCalendar(m_calendar);
                                            m_commands.setCalendar(m_calendar);
                                            m_submit.setCalendar(m_calendar);
                                            m_quickAdd.setTimeZoneID(m_calendar.timeZoneID());
                                            Q_EMIT changed();
                                        });
    connect(&m_refresh, &TaskReadRefresh::rowsChanged, this, &TasksPageModel::changed);
    connect(&m_calendarCreate, &TaskCalendarCreate::changed, this, &TasksPageModel::changed);
    // Qt calls directly connected slots in the order of connection. Connected here in the
    // constructor, this count has already risen when a listener from outside hears the same
    // changed().
    connect(this, &TasksPageModel::changed, this, [this] { ++m_changesSinceTake; });
    connect(&m_quickAdd, &TaskQuickAddModel::changed, this, &TasksPageModel::changed);
    connect(&m_reads, &TaskReadModel::changed, this, &TasksPageModel::changed);
    connect(&m_commands, &TaskCommandModel::changed, this, &TasksPageModel::changed);
    connect(&m_listEditing, &TaskListEditing::changed, this, &TasksPageModel::changed);
    connect(&m_rowMoves, &TaskRowMoves::changed, this, &TasksPageModel::changed);
    connect(&m_rowDrafts, &TaskRowDrafts::changed, this, &TasksPageModel::changed);
    // The second connection from the same signal: changed() goes out first, then rowsCommanded().
    // An answer of m_reads is connected to changed() alone, so listeners can tell commanded rows
    // from rows that were merely read.
    connect(&m_commands, &TaskCommandModel::changed, this, &TasksPageModel::rowsCommanded);
    connect(&m_rowMoves, &TaskRowMoves::changed, this, &TasksPageModel::rowsCommanded);
    connect(&m_refresh, &TaskReadRefresh::rowsChanged, this, &TasksPageModel::rowsCommanded);
    connect(&m_commands, &TaskCommandModel::undoStepAdded, this, &TasksPageModel::undoStepAdded);
    // Patches of a single row are counted apart from changed(), with the IDs of the rows they
    // touched. The set holds an ID once even if its row is patched repeatedly, while the count
    // rises each time.
    connect(&m_commands, &TaskCommandModel::rowContentChanged, this, [this](const QString &taskID) {
        ++m_rowPatchesSinceTake;
        m_patchedRowIDs.insert(taskID);
    });
}

TaskCommandModel::Context TasksPageModel::commandContext()
{
    TaskCommandModel::Context context;
    context.selection = [this] { return m_selection; };
    context.openTaskID = [this] { return selectedTaskID(); };
    // Only drops the state. Unlike setSelectedTaskID(), it neither clears the picked rows nor
    // emits changed().
    context.closeTask = [this] {
        m_selectedTaskID.reset();
        forgetCreatingTask();
    };
    context.clearPicks = [this] {
        m_rowSelection.clear();
        m_rowSelectionEngaged = false;
        m_rowSelectionAnchor.reset();
    };
    context.searching = [this] { return isSearching(); };
    // Looks at the filter the user set and not at a selected tag: with a tag selected and no
    // filter this is false, while the contexts that ask effectiveFilter() get true.
    context.filtered = [this] { return m_filter.active(); };
    context.sortedByPriority = [this] { return taskSort() == TaskListSort::priority; };
    context.overdueTasks = [this] {
        std::vector<TaskOut> tasks;
        for (VisibleRow &row : m_shownRows.overdueRows())
            tasks.push_back(std::move(row.task));
        return tasks;
    };
    // The selection moves before the task opens, so the changed() for the open task already goes
    // out with the target selected. If select() declines because a title edit can't be ended, the
    // task still opens.
    context.openToastTask = [this](const TaskToast &toast) {
        if (toast.target)
            select(*toast.target);
        if (toast.taskID)
            setSelectedTaskID(*toast.taskID);
    };
    return context;
}

TaskRowMoves::Context TasksPageModel::rowMovesContext()
{
    TaskRowMoves::Context context;
    context.selection = [this] { return m_selection; };
    context.searching = [this] { return isSearching(); };
    context.filtered = [this] { return effectiveFilter().has_value(); };
    context.selectedList = [this] { return selectedList(); };
    context.sortRaw = [this] { return taskSortRaw(); };
    context.setSort = [this](TaskListSort sort) { setSort(sort); };
    // The result may refer to the caller's storage, so the storage has to live as long as the
    // reference is used.
    context.listTasks = [this](std::vector<TaskOut> &storage) -> const std::vector<TaskOut> & { return listTasks(storage); };
    // Flattens the three parts of Today into one order: captured rows [a], main rows [b, c] and
    // overdue rows [d] give a, b, c, d.
    context.todayOrder = [this] {
        std::vector<TaskOut> order;
        for (const auto &rows : {m_shownRows.capturedRows(), m_shownRows.mainRows(), m_shownRows.overdueRows()}) {
            for (const VisibleRow &row : rows)
                order.push_back(row.task);
        }
        return order;
    };
    // Takes the rows of the first group with this ID; an unknown ID gives an empty vector.
    context.meetingGroupRows = [this](const QString &groupID) {
        for (MeetingGroup &group : m_shownRows.meetingGroups()) {
            if (group.id == groupID)
                return std::move(group.rows);
        }
        return std::vector<VisibleRow>{};
    };
    context.dueBeforeTomorrow = [this](const TaskOut &task) { return isDueBeforeTomorrow(task); };
    // Asks for the clock and the calendar on each call, so a task can become overdue without any
    // change to its row.
    context.overdue = [this](const TaskOut &task) {
        return taskDueUrgency(task.dueAt, task.done, now(), m_calendar) == TaskDueUrgency::overdue;
    };
    context.unfold = [this](const QString &parentID) { m_collapsed.remove(parentID); };
    context.forgetCaptured = [this] { m_capturedTodayIDs.clear(); };
    context.focusMoved = [this](const QString &taskID) { m_rowDrafts.focusMoved(taskID); };
    context.collapsed = [this] { return m_collapsed; };
    return context;
}

TaskRowDrafts::Context TasksPageModel::rowDraftsContext()
{
    TaskRowDrafts::Context context;
    context.selection = [this] { return m_selection; };
    context.selectedList = [this] { return selectedList(); };
    context.filtered = [this] { return effectiveFilter().has_value(); };
    context.now = [this] { return now(); };
    context.startOfToday = [this] { return m_calendar.startOfDay(now()); };
    // The draft opens without letting go of rows picked together.
    context.openDraft = [this](const QString &taskID) {
        m_selectedTaskID = taskID;
        forgetCreatingTask();
    };
    // Closes the task only if the draft is still the open one. If draft a ends after task b was
    // opened, b stays open; the creating state is forgotten in both cases.
    context.closeDraft = [this](const QString &taskID) {
        if (m_selectedTaskID == taskID)
            m_selectedTaskID.reset();
        forgetCreatingTask();
    };
    return context;
}

TaskShownRows::Context TasksPageModel::shownRowsContext()
{
    TaskShownRows::Context context;
    context.selection = [this] { return m_selection; };
    context.selectedList = [this] { return selectedList(); };
    context.sort = [this] { return taskSort(); };
    context.listTasks = [this](std::vector<TaskOut> &storage) -> const std::vector<TaskOut> & { return listTasks(storage); };
    context.filter = [this] { return effectiveFilter(); };
    context.matchesFilter = [this](const TaskOut &task, const QStringList &tags, TaskDueWindow due) {
        return matchesFilter(task, tags, due);
    };
    context.searchText = [this] { return m_searchText; };
    context.searchedTasks = [this](std::vector<TaskOut> &storage) { return visibleTasks(storage); };
    // The row whose title is being edited and the row that is to take the focus, as a set: if both
    // are the same row, it holds one ID.
    context.pinnedIDs = [this] {
        QSet<QString> pinned;
        if (const std::optional<QString> &editing = m_rowDrafts.editingRowTaskID())
            pinned.insert(*editing);
        if (const std::optional<QString> &focus = m_rowDrafts.focusTaskID())
            pinned.insert(*focus);
        return pinned;
    };
    context.collapsed = [this] { return m_collapsed; };
    context.collapsedMeetings = [this] { return m_collapsedMeetings; };
    context.capturedTodayIDs = [this] { return m_capturedTodayIDs; };
    context.showCompleted = [this] { return showCompleted(); };
    context.showOverdue = [this] { return m_showOverdue; };
    // Rows picked together win over the open task. With a open and b and c picked, the result is b
    // and c while the picks are engaged, and a once they are not. An engaged but empty pick gives
    // an empty set and does not fall back to the open task.
    context.selectedIDs = [this] {
        QSet<QString> selected;
        if (m_rowSelectionEngaged)
            selected = m_rowSelection;
        else if (m_selectedTaskID)
            selected.insert(*m_selectedTaskID);
        return selected;
    };
    context.owner = [this] { return currentScope(); };
    context.now = [this] { return now(); };
    return context;
}

TaskReadModel::Context TasksPageModel::readContext()
{
    TaskReadModel::Context context;
    context.selection = [this] { return m_selection; };
    context.demand = [this] { return readDemand(); };
    // A read that answers while a row is dragged would rebuild the rows under the pointer.
    context.dragging = [this] { return m_rowMoves.draggedTaskID().has_value(); };
    context.editingRow = [this] { return m_rowDrafts.editingRowTaskID().has_value(); };
    context.openTaskID = [this] { return selectedTaskID(); };
    // A selected list the service no longer has gives way to Today.
    context.listsAnswered = [this] {
        // Today, a tag and the calendar don't depend on the lists that were read, so only a
        // selected list is checked.
        if (!m_selection || m_selection->kind != ListSelection::Kind::list)
            return;
        std::set<std::int64_t> ids;
        for (const TaskListOut &list : m_reads.lists())
            ids.insert(list.id);
        // The resolver works on keys such as "list:42". If it hands back any other key for the IDs
        // just read, the selected list no longer resolves and the selection moves on.
        const QString key = QStringLiteral("list:") + QString::number(m_selection->listID);
        if (LocationResolve::tasksList(key, ids) != key)
            select(ListSelection::today());
    };
    // Copied when the context is built and not looked up on each call like the lambdas above, so a
    // callback put into m_workspace later would not reach the read model.
    context.refreshReminders = m_workspace.refreshReminders;
    return context;
}

TaskReadRefresh::Context TasksPageModel::refreshContext()
{
    TaskReadRefresh::Context context;
    context.selection = [this] { return m_selection; };
    context.select = [this](const ListSelection &selection) { select(selection); };
    context.demand = [this] { return readDemand(); };
    context.appActive = [this] { return m_appActive; };
    return context;
}

// Defined here and not in the header because destroying the std::unique_ptr to the sort cache
// needs the complete TaskListSortCache type.
TasksPageModel::~TasksPageModel() = default;

// --- state ----------------------------------------------------------------------------------

void TasksPageModel::select(const std::optional<ListSelection> &selection)
{
    // Selecting the same thing again is no reset: filter, search text and picked rows stay as they
    // are.
    if (m_selection == selection)
        return;
    // A title being edited in the list is ended (and kept) first; the selection stays if it cannot be.
    if (!m_rowDrafts.endTitleEditing())
        return;
    // The new selection is stored before the helpers are told, because their contexts read
    // m_selection live. Filter, search and picks belong to the old selection and go with it; the
    // open task and the folded rows are kept.
    m_selection = selection;
    m_filter = {};
    m_rowSelection.clear();
    m_rowSelectionEngaged = false;
    m_rowSelectionAnchor.reset();
    m_quickAdd.enableImpliedTag();
    m_searchText.clear();
    m_rowMoves.endDrag();
    // Never the last selection's rows under the new one, not even until its read answers.
    m_reads.selectionMoved();
    Q_EMIT changed();
    // While the page isn't shown, no rows are read here.
    if (m_refresh.shown())
        m_reads.readRows(false);
}

void TasksPageModel::setSearchText(const QString &text)
{
    // Compares the text as typed, so an added space counts as a change, although isSearching()
    // trims the text and treats blanks alone as no search.
    if (m_searchText == text)
        return;
    m_searchText = text;
    Q_EMIT changed();
}

void TasksPageModel::setDueWindow(TaskDueWindow window)
{
    m_filter.due = window;
    // A filter for overdue tasks would show nothing with the overdue rows folded away. Choosing
    // another window later does not fold them again.
    if (window == TaskDueWindow::overdue)
        m_showOverdue = true;
    Q_EMIT changed();
}

void TasksPageModel::removeFilterTag(const QString &tag)
{
    m_filter.tags.remove(tag);
    Q_EMIT changed();
}

void TasksPageModel::clearFilter()
{
    m_filter = {};
    Q_EMIT changed();
}

// The stored text as it is, possibly one that names no known sort; taskSort() turns such a text
// into manual order. Without defaults or a stored value the result is "manual".
QString TasksPageModel::taskSortRaw() const
{
    const std::optional<QString> stored = m_defaults ? m_defaults->string(kSortKey) : std::nullopt;
    return stored.value_or(QStringLiteral("manual"));
}

void TasksPageModel::setSort(TaskListSort sort)
{
    // A drag counts on the order of the rows, so it ends before the order changes.
    m_rowMoves.endDrag();
    if (m_defaults)
        m_defaults->set(kSortKey, ListSorts::rawValue(sort));
    Q_EMIT changed();
}

bool TasksPageModel::showCompleted() const
{
    return m_defaults ? m_defaults->boolValue(kShowCompletedKey).value_or(false) : false;
}

void TasksPageModel::setShowCompleted(bool show)
{
    if (m_defaults)
        m_defaults->set(kShowCompletedKey, show);
    Q_EMIT changed();
}

void TasksPageModel::setShowOverdue(bool show)
{
    m_showOverdue = show;
    Q_EMIT changed();
}

void TasksPageModel::setCollapsed(const QString &taskID, bool collapsed)
{
    if (collapsed)
        m_collapsed.insert(taskID);
    else
        m_collapsed.remove(taskID);
    Q_EMIT changed();
}

bool TasksPageModel::offersSubtaskFold(const QString &taskID) const
{
    // Flat rows (Today, a search, a filter) have nothing to fold.
    if (isSearching() || effectiveFilter() || (m_selection && m_selection->kind == ListSelection::Kind::today))
        return false;
    // Asks the command model and not the reads: a parent whose only subtask is about to be deleted
    // offers no fold.
    const std::vector<TaskOut> &tasks = m_commands.visibleTasks();
    return std::any_of(tasks.begin(), tasks.end(), [&](const TaskOut &t) { return t.parentID == taskID; });
}

void TasksPageModel::setMeetingCollapsed(const QString &groupID, bool collapsed)
{
    if (collapsed)
        m_collapsedMeetings.insert(groupID);
    else
        m_collapsedMeetings.remove(groupID);
    Q_EMIT changed();
}

void TasksPageModel::setSelectedTaskID(const std::optional<QString> &id)
{
    // Opening the task that is already open changes nothing, so rows picked together stay picked.
    if (m_selectedTaskID == id)
        return;
    m_selectedTaskID = id;
    forgetCreatingTask();
    // Another open task (from the calendar, a reveal, the keys) lets go of the rows picked
    // together.
    m_rowSelection.clear();
    m_rowSelectionEngaged = false;
    m_rowSelectionAnchor.reset();
    Q_EMIT changed();
}

void TasksPageModel::showTag(const QString &tag)
{
    select(ListSelection::forTag(tag));
}

void TasksPageModel::setRowSelection(QSet<QString> ids, bool engaged)
{
    // Comes before the comparison below, so that clearing an already empty pick still drops a
    // leftover anchor.
    if (ids.isEmpty())
        m_rowSelectionAnchor.reset();
    if (m_rowSelection == ids && m_rowSelectionEngaged == engaged)
        return;
    m_rowSelection = std::move(ids);
    m_rowSelectionEngaged = engaged;
    Q_EMIT changed();
}

// Drops picked rows that are no longer shown. With a, c and e picked, the anchor at a and the rows
// b, c, d, e shown, c and e stay picked and the anchor moves to c. If no picked row is left, the
// anchor is gone and the pick is no longer engaged.
void TasksPageModel::pruneRowSelection()
{
    if (m_rowSelection.isEmpty())
        return;
    const std::vector<QString> visible = m_shownRows.visibleRowIDs();
    const QSet<QString> shown(visible.begin(), visible.end());
    QSet<QString> kept = m_rowSelection & shown;
    // The kept rows are a subset of the picked ones, so equal sizes mean that nothing was dropped.
    // Returning here also keeps a call made in answer to changed() from emitting again without
    // end.
    if (kept.size() == m_rowSelection.size())
        return;
    // An anchor no longer shown moves to the first shown row still picked.
    if (m_rowSelectionAnchor && !shown.contains(*m_rowSelectionAnchor)) {
        m_rowSelectionAnchor.reset();
        // Walks the vector and not the set, because only the vector keeps the order in which the
        // rows are shown.
        for (const QString &id : visible)
            if (kept.contains(id)) {
                m_rowSelectionAnchor = id;
                break;
            }
    }
    const bool engaged = m_rowSelectionEngaged && !kept.isEmpty();
    setRowSelection(std::move(kept), engaged);
}

void TasksPageModel::setAppActive(bool active)
{
    if (m_appActive == active)
        return;
    m_appActive = active;
    if (!active) {
        // Leaving the foreground drops a reveal that is still waiting, so one found on the return
        // was asked for in between.
        m_revealTask.reset();
        m_rowMoves.endDrag();
    }
    // Runs after m_appActive is stored, since the refresh reads that flag and the demand derived
    // from it through its context.
    m_refresh.restart();
    // A reveal asked for while in the background runs now, not at the next change of the rows.
    if (active && m_revealTask)
        Q_EMIT changed();
}

void TasksPageModel::setShown(bool shown)
{
    m_refresh.setShown(shown);
}

void TasksPageModel::requestTaskDetailsFocus()
{
    if (!m_selectedTaskID)
        return;
    // A count and not a flag: a second request in a row gives a new value too, so a listener that
    // compares values notices it.
    ++m_taskDetailsFocusRequest;
    Q_EMIT changed();
}

// Captured rows, the toast and the undo steps belong to the account that was left. The end of the
// undo history is announced before changed(), so it is over by the time listeners read the page
// again.
void TasksPageModel::accountChanged()
{
    m_capturedTodayIDs.clear();
    m_commands.forgetToast();
    Q_EMIT undoHistoryEnded();
    Q_EMIT changed();
}

// True tells the caller to go on with the new item. False means the selection takes none, and a
// toast has already given the reason.
bool TasksPageModel::newItemRequested()
{
    // Returns false in every case, so that a branch can show its toast and decline in one
    // statement.
    const auto say = [this](QString text, QString symbol) {
        TaskToast toast;
        toast.text = std::move(text);
        toast.symbol = std::move(symbol);
        m_commands.showToast(std::move(toast));
        return false;
    };
    if (const std::optional<TaskListOut> list = selectedList(); list && list->systemKey == kMeetingsSystemKey)
        return say(Strings::Tasks::fromMeetingsFillsItselfAdd(), QStringLiteral("waveform"));
    if (m_selection && m_selection->kind == ListSelection::Kind::calendar)
        return say(Strings::Tasks::pickATimeOnThe(), QStringLiteral("calendar"));
    // Ends a search, so that the rows shown are those of the selection again.
    setSearchText(QString());
    return true;
}

// --- derived --------------------------------------------------------------------------------

TaskWorkspaceReadDemand TasksPageModel::readDemand() const
{
    // The Tasks section needs rows, lists and tags whenever the application is active.
    if (!m_appActive)
        return {};
    return {true, true, true};
}

// Empty also when a list is selected but is not among the lists read, for instance before the
// first answer. Callers can't take an empty result to mean that no list is selected.
std::optional<TaskListOut> TasksPageModel::selectedList() const
{
    if (!m_selection || m_selection->kind != ListSelection::Kind::list)
        return std::nullopt;
    for (const TaskListOut &list : m_reads.lists()) {
        if (list.id == m_selection->listID)
            return list;
    }
    return std::nullopt;
}

bool TasksPageModel::isSearching() const
{
    return !m_searchText.trimmed().isEmpty();
}

// Joins the user's filter with a selected tag: tag "home" selected and "work" filtered give
// "home", "work" and the chosen due window. Only without a selected tag and without an active
// filter is the result empty.
std::optional<std::pair<QStringList, TaskDueWindow>> TasksPageModel::effectiveFilter() const
{
    QSet<QString> tags = m_filter.tags;
    if (m_selection && m_selection->kind == ListSelection::Kind::tag)
        tags.insert(m_selection->tag);
    else if (!m_filter.active())
        return std::nullopt;
    QStringList sorted(tags.cbegin(), tags.cend());
    // A QSet has no dependable order; sorted, the same tags give equal results on each call.
    std::sort(sorted.begin(), sorted.end());
    return std::make_pair(sorted, m_filter.due);
}

bool TasksPageModel::matchesFilter(const TaskOut &task, const QStringList &tags, TaskDueWindow due) const
{
    // A task has to carry all the tags, matched exactly and with regard to case. An empty list of
    // tags leaves the decision to the due window.
    for (const QString &tag : tags) {
        if (std::find(task.tags.begin(), task.tags.end(), tag) == task.tags.end())
            return false;
    }
    return TaskDueWindows::contains(due, task.dueAt, task.done, now(), m_calendar);
}

// The list filled from meetings stays in manual order whatever is stored, and the stored choice is
// left untouched for the other lists.
TaskListSort TasksPageModel::taskSort() const
{
    if (const std::optional<TaskListOut> list = selectedList(); list && list->systemKey == kMeetingsSystemKey)
        return TaskListSort::manual;
    return ListSorts::taskSort(taskSortRaw()).value_or(TaskListSort::manual);
}

// Returns a copy, made before the local storage ends, because the reference from the other
// overload may point into that storage.
std::vector<TaskOut> TasksPageModel::listTasks()
{
    std::vector<TaskOut> storage;
    return listTasks(storage);
}

// Gives the rows with a revision that names their content. The pointer leads either into the
// caller's storage, which is filled only while deletions are pending, or straight to the rows of
// the read model, which saves a copy.
std::pair<const std::vector<TaskOut> *, std::uint64_t> TasksPageModel::visibleTasks(std::vector<TaskOut> &storage)
{
    if (m_commands.deletionPending() || !m_commands.pendingDeletionIDs().isEmpty()) {
        // The rows less the pending deletions: a revision of their own while both stay.
        QSet<QString> hidden = m_commands.pendingDeletionIDs();
        // Reads at revision 5 with a hidden may get revision 9, and further calls return 9 until
        // the reads move on or the hidden set differs, say when b is hidden too. Returning 5 here
        // would give two different sets of rows one revision, and the sort cache could not tell
        // them apart.
        if (!m_hiddenRowsKey || m_hiddenRowsKey->tasks != m_reads.rows().revision() || m_hiddenRowsKey->hidden != hidden)
            m_hiddenRowsKey = HiddenRowsKey{m_reads.rows().revision(), std::move(hidden), newRevision()};
        storage = m_commands.visibleTasks();
        return {&storage, m_hiddenRowsKey->revision};
    }
    return {&m_reads.rows().get(), m_reads.rows().revision()};
}

const std::vector<TaskOut> &TasksPageModel::listTasks(std::vector<TaskOut> &storage)
{
    const auto [tasks, revision] = visibleTasks(storage);
    // The revision lets the cache recognize rows it has sorted before, so it has to be the one
    // that visibleTasks() returned with these very rows.
    return m_sortCache->sorted(*tasks, revision, taskSort());
}

QString TasksPageModel::selectionTitle() const
{
    if (m_selection) {
        switch (m_selection->kind) {
        case ListSelection::Kind::tag:
            return m_selection->tag;
        case ListSelection::Kind::today:
            return Strings::Tasks::today();
        case ListSelection::Kind::calendar:
            return Strings::Tasks::calendar();
        // The name of a list isn't part of the selection and is looked up below. A list not among
        // those read gets the general title.
        case ListSelection::Kind::list:
            break;
        }
    }
    if (const std::optional<TaskListOut> list = selectedList())
        return list->name;
    return Strings::Tasks::tasks();
}

// Names one state of the list by selection, search, filter tags and due window. List 42, the
// search "x:y", the tags b and a and a due value of 1 give "tasks:list:list.42:x%3Ay:a,b.1".
QString TasksPageModel::listScrollKey() const
{
    // Names and texts are percent-encoded so that no two distinct values meet in one key.
    const auto encoded = [](const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    QString selection = QStringLiteral("none");
    if (m_selection) {
        switch (m_selection->kind) {
        case ListSelection::Kind::list: selection = QStringLiteral("list.") + QString::number(m_selection->listID); break;
        case ListSelection::Kind::tag: selection = QStringLiteral("tag.") + encoded(m_selection->tag); break;
        case ListSelection::Kind::today: selection = QStringLiteral("today"); break;
        case ListSelection::Kind::calendar: selection = QStringLiteral("calendar"); break;
        }
    }
    QStringList tags;
    for (const QString &tag : m_filter.tags)
        tags << encoded(tag);
    // Sorted after encoding, since the order of a QSet may differ between two sets with the same
    // tags.
    tags.sort();
    // All four values go into a single arg() call on purpose. Chained calls would search the text
    // already filled in, and an encoded space, "%20", would be taken for a place marker.
    return QStringLiteral("tasks:list:%1:%2:%3.%4")
        .arg(selection, encoded(m_searchText), tags.join(QLatin1Char(',')), QString::number(int(m_filter.due)));
}

std::vector<TaskListOut> TasksPageModel::systemLists() const
{
    std::vector<TaskListOut> result;
    for (const TaskListOut &list : m_reads.lists()) {
        if (list.systemKey)
            result.push_back(list);
    }
    return result;
}

std::vector<TaskListOut> TasksPageModel::organizedLists() const
{
    std::vector<TaskListOut> result;
    for (const TaskListOut &list : m_reads.lists()) {
        if (!list.systemKey)
            result.push_back(list);
    }
    // Stable, so lists with the same sortOrder keep the order in which they were read and don't
    // trade places between calls.
    std::stable_sort(result.begin(), result.end(),
                     [](const TaskListOut &a, const TaskListOut &b) { return a.sortOrder < b.sortOrder; });
    return result;
}

std::vector<TaskListOut> TasksPageModel::moveTargets(const TaskOut &task) const
{
    std::vector<TaskListOut> targets;
    for (const TaskListOut &list : m_reads.lists()) {
        // Leaves out the task's own list and the one filled from meetings. Other system lists
        // remain, and a list without a system key passes as well, because an empty optional
        // differs from any key.
        if (list.id != task.listID && list.systemKey != kMeetingsSystemKey)
            targets.push_back(list);
    }
    return targets;
}

const OrganizerActivityCache::TaskItems &TasksPageModel::organizerActivity() const
{
    return m_organizerActivity.taskItems(m_reads.index(), m_reads.rows(), organizedLists(), currentScope());
}

std::vector<QuickAddParser::ListRef> TasksPageModel::quickAddLists() const
{
    return m_reads.quickAddLists();
}

// Takes the ID from the selection alone, without checking that the list is among those read.
std::optional<std::int64_t> TasksPageModel::selectedQuickAddListID() const
{
    if (m_selection && m_selection->kind == ListSelection::Kind::list)
        return m_selection->listID;
    return std::nullopt;
}

// Works out the target from the selected list, the lists read and the current day, without any
// typed text. The calendar's create helper asks for it through the lambda given in the
// constructor.
std::optional<std::int64_t> TasksPageModel::quickAddTargetListID() const
{
    const auto target = TaskQuickAddTarget::resolve({}, selectedQuickAddListID(), std::nullopt, false, m_reads.lists(), now(), m_calendar);
    return target ? std::optional<std::int64_t>(target->listID) : std::nullopt;
}

// The selected tag applies until the user turns it off in the quick-add line; moving to another
// selection turns it on again in select().
std::optional<QString> TasksPageModel::impliedQuickAddTag() const
{
    if (m_selection && m_selection->kind == ListSelection::Kind::tag && !m_quickAdd.impliedTagDisabled())
        return m_selection->tag;
    return std::nullopt;
}

} // namespace ostrel

#include "moc_TasksPageModel.cpp"
