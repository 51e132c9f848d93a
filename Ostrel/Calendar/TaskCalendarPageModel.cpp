/*
 * Wires the Calendar page's task parts together and holds the one selection they share. The parts
 * get lambdas instead of values, so each call asks the page for its current selection, read demand
 * or open task. Changes come back the other way: the parts signal the panel model, and its changed
 * signal is passed on as the page's own. A new selection enters through select(), which drops the
 * old rows, announces the change and then reads again if the page is shown.
 */
#include "Ostrel/Calendar/TaskCalendarPageModel.h"

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "OstrelKit/Calendar/CalendarTaskScope.h"
#include "OstrelKit/Tasks/TaskQuickAddTarget.h"

#include <algorithm>

namespace ostrel {

namespace {

// The lambdas keep the bare page pointer, which holds because the read model given this context is
// a member of that page and dies with it.
TaskReadModel::Context readContext(TaskCalendarPageModel *page, const TaskWorkspacePort &workspace)
{
    TaskReadModel::Context context;
    context.selection = [page] { return page->selection(); };
    context.demand = [page] { return page->readDemand(); };
    context.dragging = [] { return false; };
    context.editingRow = [] { return false; };
    context.openTaskID = [page] { return page->selectedTaskID(); };
    context.refreshReminders = workspace.refreshReminders;
    return context;
}

TaskCommandModel::Context commandContext(TaskCalendarPageModel *page)
{
    TaskCommandModel::Context context;
    context.selection = [page] { return page->selection(); };
    context.openTaskID = [page] { return page->selectedTaskID(); };
    context.closeTask = [page] { page->panel().closeTask(); };
    // The Calendar page picks no rows, searches, filters nor sorts, and shows no overdue rows.
    context.clearPicks = [] {};
    context.searching = [] { return false; };
    context.filtered = [] { return false; };
    context.sortedByPriority = [] { return false; };
    context.overdueTasks = [] { return std::vector<TaskOut>{}; };
    context.openToastTask = [page](const TaskCommandModel::TaskToast &toast) { page->openToastTask(toast); };
    return context;
}

} // namespace

// The parts are built in the order the header declares them, so m_reads exists before the parts
// that take it. The workspace parameter has been moved from by then, so the parts use m_workspace.
TaskCalendarPageModel::TaskCalendarPageModel(Workspace workspace, CalendarPageState *state, std::function<bool()> workspaceShowsTasks,
                                             GregorianCalendar calendar, QObject *parent)
    : QObject(parent)
    , m_workspace(std::move(workspace))
    , m_calendar(calendar)
    , m_reads(m_workspace, readContext(this, m_workspace))
    , m_commands(m_workspace, m_reads, commandContext(this), calendar)
    , m_refresh(m_reads, TaskReadRefresh::Context{[this] { return m_selection; }, [this](const TaskViewSelection &s) { select(s); },
                                                  [this] { return readDemand(); }, [this] { return m_panel && m_panel->appActive(); }})
    , m_create(m_workspace, m_reads,
               [this]() -> std::optional<std::int64_t> { return slotTaskListID(); })
    , m_quickAdd(TaskQuickAddModel::Context{[this] { return m_reads.quickAddLists(); }, [this] { return now(); }, calendar.timeZoneID()})
    , m_submit(m_workspace, m_reads, m_quickAdd, calendar)
{
    // Until this assignment completes m_panel is null, even while the panel's own constructor
    // runs. A callback made in that time gets an empty read demand, no open task and an inactive
    // application.
    m_panel = std::make_unique<TaskCalendarPanelModel>(TaskCalendarPanelModel::Parts{m_reads, m_commands, m_quickAdd, m_submit, m_refresh, m_create},
                                                       state, std::move(workspaceShowsTasks),
                                                       [this](const QString &tag) {
                                                           // Looked up when a tag is chosen, since
                                                           // setOpenTaskTag() can only run after construction.
                                                           if (m_openTaskTag)
                                                               m_openTaskTag(tag);
                                                       });
    connect(m_panel.get(), &TaskCalendarPanelModel::changed, this, &TaskCalendarPageModel::changed);
}

TaskCalendarPageModel::~TaskCalendarPageModel() = default;

std::optional<std::int64_t> TaskCalendarPageModel::slotTaskListID() const
{
    // The list the task panel is scoped to, unless it is the meetings' own list; else the inbox.
    const std::optional<std::int64_t> scoped = m_panel && m_panel->state() ? m_panel->state()->scopedTaskListID(m_reads.lists()) : std::nullopt;
    const auto target = TaskQuickAddTarget::resolve({}, scoped, std::nullopt, false, m_reads.lists(), now(), m_calendar);
    return target ? std::optional<std::int64_t>(target->listID) : std::nullopt;
}

void TaskCalendarPageModel::openToastTask(const TaskToast &toast)
{
    // A task ID wins over a target: a toast carrying both opens the task and leaves the selection
    // alone, even when no handler is set.
    if (toast.taskID) {
        if (m_openToastTask)
            m_openToastTask(*toast.taskID);
        return;
    }
    if (toast.target)
        select(*toast.target);
}

void TaskCalendarPageModel::select(const TaskViewSelection &selection)
{
    // Choosing the same selection again keeps its rows and causes no signal or read.
    if (m_selection == selection)
        return;
    m_selection = selection;
    m_quickAdd.enableImpliedTag();
    // Never the last selection's rows under the new one, not even until its read answers.
    m_reads.selectionMoved();
    Q_EMIT changed();
    // A hidden page keeps the new selection without reading its rows here.
    if (m_refresh.shown())
        m_reads.readRows(false);
}

} // namespace ostrel

#include "moc_TaskCalendarPageModel.cpp"
