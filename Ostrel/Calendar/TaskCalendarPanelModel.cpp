/*
 * Stands between the calendar page's state and the task parts, turning changes of state into read
 * refreshes and changes in the parts into one changed signal. The read demand follows from the
 * application's activity, the drawer and the workspace; the last one is kept, so a state change
 * restarts the refresh only when the demand differs. The task scope is tracked separately and
 * synced only while the page is shown.
 */
#include "Ostrel/Calendar/TaskCalendarPanelModel.h"

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "OstrelKit/Strings/Strings.h"

#include <algorithm>

namespace ostrel {

TaskCalendarPanelModel::TaskCalendarPanelModel(Parts parts, CalendarPageState *state, std::function<bool()> workspaceShowsTasks,
                                               std::function<void(const QString &)> showTag, QObject *parent)
    : TaskPanelModel(parent)
    , m_parts(parts)
    , m_state(state)
    , m_workspaceShowsTasks(std::move(workspaceShowsTasks))
    , m_showTag(std::move(showTag))
{
    // The starting point stateChanged() compares with, so the first state signal restarts nothing
    // unless the demand has moved.
    m_lastDemand = readDemand();
    m_parts.reads.setCalendarPage(state);
    connect(&m_parts.refresh, &TaskReadRefresh::rowsChanged, this, &TaskCalendarPanelModel::changed);
    connect(&m_parts.create, &TaskCalendarCreate::changed, this, &TaskCalendarPanelModel::changed);
    connect(&m_parts.quickAdd, &TaskQuickAddModel::changed, this, &TaskCalendarPanelModel::changed);
    connect(&m_parts.reads, &TaskReadModel::changed, this, &TaskCalendarPanelModel::changed);
    connect(&m_parts.commands, &TaskCommandModel::changed, this, &TaskCalendarPanelModel::changed);
    // The toast is set before the signals go out, so whoever renders on changed already finds it,
    // and quickAddCreated comes last.
    connect(&m_parts.submit, &TaskQuickAddSubmit::submittedOnCalendar, this, [this](const QString &taskID, std::int64_t listID) {
        announceCreated(taskID, listID);
        m_parts.commands.taskCreated();
        Q_EMIT changed();
        Q_EMIT quickAddCreated(taskID);
    });
    connect(state, &CalendarPageState::changed, this, &TaskCalendarPanelModel::stateChanged);
}

TaskCalendarPanelModel::~TaskCalendarPanelModel() = default;

void TaskCalendarPanelModel::announceCreated(const QString &taskID, std::int64_t listID)
{
    // The Calendar page shows no list to find the new task in: the notice names where it went.
    const std::vector<TaskListOut> &lists = m_parts.reads.lists();
    // The meetings' list counts as not found, so a task added there gets the general "task added"
    // text, as does one whose list is not loaded. With a list 7 named Home, listID 7 gives the
    // text naming Home.
    const auto list = std::find_if(lists.begin(), lists.end(), [&](const TaskListOut &l) {
        return l.id == listID && l.systemKey != QLatin1String("from_meetings");
    });
    TaskCommandModel::TaskToast toast;
    toast.text = list != lists.end() ? Strings::Tasks::addedToListText(list->name) : Strings::Tasks::taskAdded();
    toast.taskID = taskID;
    m_parts.commands.showToast(std::move(toast));
    m_parts.reads.setLoadError(std::nullopt);
}

void TaskCalendarPanelModel::setSelectedTaskID(const std::optional<QString> &id)
{
    if (m_selectedTaskID == id)
        return;
    m_selectedTaskID = id;
    Q_EMIT changed();
}

QCoro::Task<> TaskCalendarPanelModel::submitQuickAdd()
{
    return m_parts.submit.submitOnCalendar(m_state);
}

void TaskCalendarPanelModel::showTag(const QString &tag)
{
    if (m_showTag)
        m_showTag(tag);
}

// An inactive application asks for nothing. Otherwise an open drawer sets the first two flags,
// while a closed drawer over a workspace showing tasks gives {true, false, false}.
TaskWorkspaceReadDemand TaskCalendarPanelModel::readDemand() const
{
    if (!m_appActive)
        return {};
    const bool drawer = m_state->drawerShown();
    const bool board = m_workspaceShowsTasks && m_workspaceShowsTasks();
    return {drawer || board, drawer, false};
}

void TaskCalendarPanelModel::setAppActive(bool active)
{
    if (m_appActive == active)
        return;
    m_appActive = active;
    // Stored before the restart, so a later state signal with the same demand does not restart a
    // second time.
    m_lastDemand = readDemand();
    m_parts.refresh.restart();
}

void TaskCalendarPanelModel::setShown(bool shown)
{
    if (m_parts.refresh.shown() == shown)
        return;
    m_parts.refresh.setShown(shown);
    // Scope changes are skipped while the page is hidden, so showing it catches up here.
    if (shown)
        syncScope();
}

void TaskCalendarPanelModel::accountChanged()
{
    m_parts.commands.forgetToast();
    Q_EMIT changed();
}

void TaskCalendarPanelModel::stateChanged()
{
    // Checked before the demand, because a scope can change while the demand stays equal and the
    // function returns early.
    if (m_parts.refresh.shown() && m_syncedScope != m_state->taskScope())
        syncScope();
    const TaskWorkspaceReadDemand demand = readDemand();
    if (demand == m_lastDemand)
        return;
    m_lastDemand = demand;
    m_parts.refresh.restart();
}

void TaskCalendarPanelModel::syncScope()
{
    // Recorded first, so a state signal raised during the sync finds the scope already matched and
    // does not start another.
    m_syncedScope = m_state->taskScope();
    m_parts.reads.syncFollowUpStore();
}

} // namespace ostrel

#include "moc_TaskCalendarPanelModel.cpp"
