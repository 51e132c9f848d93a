/*
 * Connects a task calendar, on a pane or on a calendar page, to the planning of work sessions:
 * scheduling tasks, the bar for an open placement, and drops of rows from the page's list. The
 * commands object holds the open placement, and its change signal makes the column open, update or
 * close the bar. Changes in the calendar model, the planning, the event store or the availability
 * meet in one function that works out the bar's inputs again. Edits made in the bar go back to the
 * commands under a flag, so they do not return to the bar as new changes.
 */
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarColumn.h"

#include "Ostrel/CalendarBoard/Planning/LiveWorkSessions.h"
#include "Ostrel/CalendarBoard/Board/CalendarNavigationState.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionPlanner.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningEditor.h"
#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarPane.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Planning/WorkSessionPlanningModel.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Calendar/WorkCalendarBlockingPolicy.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/WorkSessionCommands.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "OstrelKit/Calendar/WorkSessionStore.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubDispatch.h"

#include <QtCore/QMimeData>
#include <QtCore/QSet>
#include <QtGui/QDropEvent>

#include <stdexcept>

namespace ostrel {

using namespace ostrel::calendar;

// Makes a column with session services of its own. The planning model is a child of the pane, so
// Qt deletes it with the pane, while `live` is shared by the column and the status callbacks set
// at the end.
TaskCalendarColumn *TaskCalendarColumn::live(TasksCalendarPane *pane, Page page)
{
    auto live = std::make_shared<LiveWorkSessions>();
    LiveWorkSessions *parts = live.get();
    auto *planning = new WorkSessionPlanningModel(
        WorkSessionPlanningModel::storeDependencies(live->store, ReadCache::shared(), live->client), pane);
    TaskCalendarPlanning::Services services;
    services.planning = planning;
    services.editing = parts->editing();
    // The raw pointer is enough here: the column receives `live` as its keep and holds it as a
    // member.
    services.create = [parts](const QString &taskID, const WorkSessionDraft &timing, const QString &clientID) {
        return parts->commands.createWorkSession(taskID, timing, clientID);
    };
    services.mode = [] { return CalendarNavigationState::shared().mode(); };
    services.serverURL = [] { return AppIdentity::serverURLString(); };
    services.accountID = [] { return AuthClient::shared().accountUserID(); };
    auto *column = new TaskCalendarColumn(pane, planning, std::move(services), std::move(page), live);
    // The status views may outlive the column: they hold the live parts themselves.
    column->m_status.hasPendingCompletion = [live](const QString &taskID) { return live->commands.hasPendingCompletionChange(taskID); };
    column->m_status.schedulingConflicts = [live](const QString &id) { return live->commands.schedulingConflicts(id); };
    column->m_status.retry = [live](const QString &id) { live->commands.retryWorkSession(id); };
    column->m_status.resolve = [live](const QString &id, bool keepLocal) { live->commands.resolveWorkSessionConflict(id, keepLocal); };
    column->m_status.isDraining = [] { return OpHub::shared().isDraining(); };
    return column;
}

// Reduces a pane to the pointers and callbacks the column needs, so that panes and calendar pages
// share one main constructor. The callbacks hold the pane as a raw pointer; the column is a child
// of that same pane and is deleted with it.
TaskCalendarColumn::Board TaskCalendarColumn::Board::of(TasksCalendarPane *pane)
{
    Board board;
    board.model = &pane->model();
    board.events = pane->events();
    board.view = pane->view();
    board.host = pane;
    board.showBar = [pane](QWidget *bar) { pane->showPlacementBar(bar); };
    board.setPlanning = [pane](CalendarPlanningModel *planning) { pane->setPlanning(planning); };
    return board;
}

// Gives null when the board has no planning services, so callers must check the result. Otherwise
// the column works with the board's own planning instead of making another, and holds the board's
// keep for as long as it lives.
TaskCalendarColumn *TaskCalendarColumn::onCalendarPage(CalendarPage *board, Page page)
{
    const CalendarPlanningServices *given = board->planningServices();
    if (!given)
        return nullptr;
    TaskCalendarPlanning::Services services;
    services.planning = given->planning;
    services.editing = given->editing;
    // The board's create function takes no client id, so the third argument is dropped. Only the
    // function is copied into the closure, not the pointer `given`.
    services.create = [create = given->create](const QString &taskID, const WorkSessionDraft &timing, const QString &) {
        return create(taskID, timing);
    };
    services.calendar = given->calendar;
    services.now = given->now;
    services.mode = [] { return CalendarNavigationState::shared().mode(); };
    // The board's own account and server, which are the program's in the window.
    const TasksCalendarModel::Environment &env = board->model().environment();
    services.serverURL = env.serverURL;
    services.accountID = env.accountID;
    Board b;
    b.model = &board->model();
    b.events = board->events();
    b.view = board->view();
    b.host = board;
    // A page may put the bar in a place of its own; the board's place is the fallback. This has to
    // be read before `page` is moved into the constructor below.
    b.showBar = page.showBar ? page.showBar : std::function<void(QWidget *)>([board](QWidget *bar) { board->showPlacementBar(bar); });
    auto *column = new TaskCalendarColumn(std::move(b), given->planning, std::move(services), std::move(page), board->planningKeep());
    // The board keeps the callback below, which may be called after the column is deleted. The
    // weak pointer then makes it answer false, as for a task that was not scheduled.
    QPointer<TaskCalendarColumn> self(column);
    board->setScheduleTask([self](const QString &taskID, Date day, const std::vector<TaskCalendarEvent> &events) {
        return self && self->commands().scheduleTask(taskID, day, events);
    });
    return column;
}

TaskCalendarColumn::TaskCalendarColumn(TasksCalendarPane *pane, CalendarPlanningModel *planning,
                                       TaskCalendarPlanning::Services services, Page page, std::shared_ptr<void> keep)
    : TaskCalendarColumn(Board::of(pane), planning, std::move(services), std::move(page), std::move(keep))
{
}

// Order matters here. The base is initialised before any member, so `board.host` is read before
// `board` is moved from. In the body, the missing services are filled in and the scope and edit
// functions copied out before `services` is moved into the commands.
TaskCalendarColumn::TaskCalendarColumn(Board board, CalendarPlanningModel *planning, TaskCalendarPlanning::Services services,
                                       Page page, std::shared_ptr<void> keep)
    : QObject(board.host), m_board(std::move(board)), m_model(m_board.model), m_planning(planning), m_page(std::move(page)),
      m_keep(std::move(keep))
{
    TasksCalendarModel *calendarModel = m_board.model;
    services.planning = planning;
    if (!services.tasks) {
        // The calendar's tasks come first and win over a page task with the same id: calendar
        // tasks A and B with page tasks B and C give A, B, C. Both lists are read at each call, so
        // the result follows later changes.
        services.tasks = [model = m_model, pageTasks = m_page.tasks] {
            std::vector<TaskOut> tasks = model ? model->tasks() : std::vector<TaskOut>{};
            if (pageTasks) {
                QSet<QString> shown;
                for (const TaskOut &task : tasks)
                    shown.insert(task.id);
                for (TaskOut &task : pageTasks())
                    if (!shown.contains(task.id))
                        tasks.push_back(std::move(task));
            }
            return tasks;
        };
    }
    // Capturing `this` works because the commands object that receives the function is a child of
    // the column.
    if (!services.events)
        services.events = [this] { return shownEvents(); };
    services.notify = m_page.notify;
    // The fallback answers nullopt, so `m_scope` can be called everywhere without testing it
    // first.
    m_scope = services.editing.scope ? services.editing.scope : [] { return std::optional<QString>(); };
    m_editSession = services.editing.writeState;
    m_commands = new TaskCalendarPlanning(std::move(services), this);
    m_availability = new TaskPlacementAvailability(availabilityServices(m_board), this);
    connect(m_availability, &TaskPlacementAvailability::changed, this, &TaskCalendarColumn::refreshBarInputs);
    if (m_board.setPlanning)
        m_board.setPlanning(planning);
    calendarModel->setSessionScope(m_scope());
    // Another account's sessions are never dragged or placed under this one: a change of account
    // ends every drag and closes an open placement.
    m_authObserver = ScopedObserver(NotificationCenter::defaultCenter(), QStringLiteral("ostrel.authChanged"), [this](const Notification &) {
        if (m_model)
            m_model->setSessionScope(m_scope());
        m_commands->cancelPlacement();
    });
    // The callbacks already set on the model are read, handed to install() and put back, so what
    // the host set earlier is not replaced by an empty set.
    TasksCalendarModel::Callbacks callbacks = calendarModel->callbacks();
    m_commands->install(callbacks);
    calendarModel->setCallbacks(callbacks);
    connect(m_commands, &TaskCalendarPlanning::placementChanged, this, &TaskCalendarColumn::followPlacement);
    // Planning is optional: without it the bar gets no sessions and cannot schedule.
    if (planning)
        connect(planning, &CalendarPlanningModel::changed, this, &TaskCalendarColumn::refreshBarInputs);
    connect(calendarModel, &TasksCalendarModel::changed, this, &TaskCalendarColumn::refreshBarInputs);
    // What the calendar's own reads bring for the placement's days reaches the bar without a new
    // load of them.
    if (ServiceCalendarEventStore *store = m_board.events)
        connect(store, &ServiceCalendarEventStore::changed, this, &TaskCalendarColumn::refreshBarInputs);
    // Rows of the page's list are taken on the grid; the drop names the task through the page's
    // drag state, never through the payload.
    if (m_page.rows)
        m_board.host->setAcceptDrops(true);
    // Installed even when the page has no rows, because the filter also renews the session scope
    // each time the host is shown.
    m_board.host->installEventFilter(this);
}

// These callbacks can be kept by others, so they hold the planning and the column weakly. Once the
// planning is gone there are no sessions, scheduling is refused and a reload does nothing. Editing
// throws instead, so that a call which reached nobody cannot pass for a saved edit.
CalendarTaskReservations::Environment TaskCalendarColumn::reservationsEnvironment() const
{
    CalendarTaskReservations::Environment env;
    QPointer<CalendarPlanningModel> planning(m_planning);
    env.sessionsForTask = [planning](const QString &taskID) {
        return planning ? planning->sessionsForTask(taskID) : std::vector<WorkSessionOut>{};
    };
    // The edit runs through the live services this column keeps, so it goes with the column.
    QPointer<const TaskCalendarColumn> self(this);
    env.editWorkSession = [self](const QString &id, const WorkSessionEdit &change) {
        if (!self || !self->m_editSession)
            throw std::runtime_error("work sessions cannot be edited here");
        return self->m_editSession(id, change);
    };
    env.reload = [planning] {
        if (planning)
            planning->reload();
    };
    env.startDrain = [] { OpHub::shared().startDrain(); };
    env.canSchedule = [planning] { return planning && planning->canSchedule(); };
    env.blockingAvailable = [] { return WorkCalendarBlockingPolicy::isAvailable(); };
    env.status = sessionStatusEnvironment();
    return env;
}

// Starts from a copy of `m_status` and then sets the three callbacks that the planning answers,
// replacing whatever the copy held for them.
CalendarSessionStatus::Environment TaskCalendarColumn::sessionStatusEnvironment() const
{
    // The outbox side comes from the live column; the sessions and their states from the planning.
    CalendarSessionStatus::Environment env = m_status;
    QPointer<CalendarPlanningModel> planning(m_planning);
    env.sessionsForTask = [planning](const QString &taskID) {
        return planning ? planning->sessionsForTask(taskID) : std::vector<WorkSessionOut>{};
    };
    env.sessionState = [planning](const QString &id) { return planning ? planning->sessionState(id) : std::nullopt; };
    env.reload = [planning] {
        if (planning)
            planning->reload();
    };
    return env;
}

CalendarPlacementBar *TaskCalendarColumn::bar() const
{
    return m_bar;
}

// The period's events pass through the planning's filter when there is a planning; without one
// they go out as they are, and without a calendar model the list is empty.
std::vector<TaskCalendarEvent> TaskCalendarColumn::shownEvents() const
{
    std::vector<TaskCalendarEvent> events = m_model ? m_model->periodEvents() : std::vector<TaskCalendarEvent>{};
    return m_planning ? m_planning->eventsExcludingPlannedSessionCopies(std::move(events)) : events;
}

// The callbacks built here hold the calendar model and the event store weakly, so they can still
// be called after either is gone: lists come back empty, and no range counts as fresh or complete.
// Functions from `env` are copied now, so replacing them in the environment later has no effect
// here.
TaskPlacementAvailability::Services TaskCalendarColumn::availabilityServices(const Board &board)
{
    TaskPlacementAvailability::Services s;
    QPointer<TasksCalendarModel> p(board.model);
    const TasksCalendarModel::Environment &env = board.model->environment();
    s.owner = env.owner;
    s.accountID = env.accountID;
    s.serverURL = env.serverURL;
    s.calendar = env.calendar;
    // Left unset when the environment has no counters. When it has, the list must hold at least
    // three entries, since the one at index 2 is read.
    if (env.outboxCounters)
        s.eventRevision = [counters = env.outboxCounters] { return counters()[2]; };
    s.refreshCalendar = [p] {
        if (p)
            p->requestRefresh(false);
    };
    s.watchedCalendars = [p]() -> QStringList {
        CalendarService *service = p ? p->calendarService() : nullptr;
        return service ? QStringList(service->watchedCalendarIDs().values()) : QStringList();
    };
    s.hiddenSources = [p]() -> QStringList {
        if (!p || !p->preferences())
            return {};
        return QStringList(p->preferences()->hiddenSources.values());
    };
    // May be null for a board without an event store; a load then finishes at once and brings
    // nothing.
    QPointer<ServiceCalendarEventStore> store(board.events);
    s.setScope = [store](const CalendarEventScope &scope) {
        if (store)
            store->setScope(scope);
    };
    s.isFresh = [store](const DateInterval &range) { return store && store->isFresh(range); };
    s.accessToken = env.accessToken;
    // The parameters are taken by value because a coroutine keeps its parameters in its own frame,
    // but not the objects that references point to; those could be gone once the load has
    // suspended.
    s.load = [store](DateInterval range, CalendarEventScope scope, bool force, CancellationToken cancel) -> QCoro::Task<> {
        if (store)
            co_await store->loadRange(range, std::move(scope), force, std::move(cancel));
    };
    s.isComplete = [store](const DateInterval &range) { return store && store->isSettled(range); };
    s.events = [p](const DateInterval &range, const CalendarEventScope &scope) {
        return p ? p->eventsIn(range, scope) : std::vector<TaskCalendarEvent>{};
    };
    return s;
}

// Nullopt means that nothing is ready for this draft yet. That differs from a snapshot whose
// `complete` is false, which is passed on with the events it has.
std::optional<TaskCalendarPlanning::Availability> TaskCalendarColumn::availability(const CalendarPlacementDraft &draft) const
{
    const std::optional<CalendarPlacementAvailability::Snapshot> snapshot = m_availability->ready(draft);
    if (!snapshot)
        return std::nullopt;
    return TaskCalendarPlanning::Availability{snapshot->events, snapshot->complete};
}

// Runs at each change of the placement, with three outcomes: no draft closes the bar, an open bar
// takes the new draft, and otherwise a bar and its model are made. The availability follows the
// draft before all of this, so a change made in the bar itself also reaches it.
void TaskCalendarColumn::followPlacement()
{
    const std::optional<CalendarPlacementDraft> &draft = m_commands->placement();
    m_availability->follow(draft);
    // The bar made this change and already shows the draft, so setting it again would only send it
    // round in a circle.
    if (m_writingFromBar)
        return;
    if (!draft) {
        // Deleted later, not at once: a placement can end inside a signal of the bar's model, such
        // as cancel, and the sender must survive until that signal returns. The pointers are
        // cleared right away, so a refresh in between finds no bar.
        if (m_bar) {
            m_bar->hide();
            m_bar->deleteLater();
        }
        if (m_barModel)
            m_barModel->deleteLater();
        m_bar = nullptr;
        m_barModel = nullptr;
        return;
    }
    if (m_barModel) {
        // The draft goes first, because the refresh reads it back from the model to find the task
        // and its events.
        m_barModel->setDraft(*draft);
        refreshBarInputs();
        return;
    }
    auto *model = new CalendarPlacementBarModel(*draft, {}, m_board.model->calendar(), [] { return Date::now(); }, this);
    // Set before the refresh, which returns early without it. The `changed` signal is connected
    // only afterwards, so filling in the first inputs does not write the draft back to the
    // commands.
    m_barModel = model;
    refreshBarInputs();
    connect(model, &CalendarPlacementBarModel::changed, this, [this, model] {
        // The flag covers just this direct call, so a placement change arriving at any other time
        // still updates the bar.
        m_writingFromBar = true;
        m_commands->writePlacementDraft(model->draft());
        m_writingFromBar = false;
    });
    connect(model, &CalendarPlacementBarModel::submitRequested, this, [this, model] {
        // The commands' draft is the current one; the bar's own is the fallback when no placement
        // is open. Availability is looked up for the very draft being submitted and may be nullopt
        // if its events are not ready.
        const CalendarPlacementDraft current = m_commands->placement().value_or(model->draft());
        m_commands->submitPlacement(current, availability(current));
    });
    // The placement's own token: its days are read from the service again, and the calendar too.
    connect(model, &CalendarPlacementBarModel::retryRequested, this, [this] {
        m_availability->refresh();
        m_availability->follow(m_commands->placement());
    });
    connect(model, &CalendarPlacementBarModel::cancelRequested, m_commands, &TaskCalendarPlanning::cancelPlacement);
    // The host is the parent, so the bar has an owner even when the board gives no function to
    // place it.
    m_bar = new CalendarPlacementBar(model, m_board.host);
    if (m_board.showBar)
        m_board.showBar(m_bar);
    m_bar->show();
    m_bar->setFocus();
}

// Does nothing while no bar is open, so the signals connected in the constructor may call it at
// any time.
void TaskCalendarColumn::refreshBarInputs()
{
    if (!m_barModel)
        return;
    // Completed, deleted or moved away meanwhile: there is nothing left to place.
    if (m_commands->dropPlacementOfClosedTask())
        return;
    // A pending event write, a watched calendar or a hidden source changed: load again; else the
    // held events take in what the calendar read meanwhile.
    m_availability->follow(m_commands->placement());
    m_availability->settle();
    const CalendarPlacementDraft &draft = m_barModel->draft();
    std::optional<TaskOut> task;
    if (!m_model)
        return;
    for (const TaskOut &candidate : m_model->tasks())
        if (candidate.id == draft.taskID)
            task = candidate;
    if (!task)
        return;
    const std::optional<TaskCalendarPlanning::Availability> events = availability(draft);
    CalendarPlacementInputs inputs;
    inputs.task = *task;
    inputs.sessions = m_planning ? m_planning->taskSessions() : std::vector<WorkSessionOut>{};
    inputs.canSchedule = m_planning && m_planning->canSchedule();
    // The bar can tell three states apart: no value is loading, a value with `complete` false is
    // unavailable though its events are still passed, and a value with `complete` true is neither.
    if (events)
        inputs.events = events->events;
    inputs.eventsLoading = !events;
    inputs.eventsUnavailable = events && !events->complete;
    m_barModel->setInputs(std::move(inputs));
}

// When the page has rows, the filter returns true for each drag enter, move and drop on the host,
// accepted or not, so the host's own handlers never see them. Other events, Show included, go on
// as usual.
bool TaskCalendarColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_board.host)
        return QObject::eventFilter(watched, event);
    // The scope is read again here, since it may have changed while the host was hidden.
    if (event->type() == QEvent::Show && m_model)
        m_model->setSessionScope(m_scope());
    if (!m_page.rows)
        return QObject::eventFilter(watched, event);
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove && event->type() != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    // Qt's drag enter and drag move events derive from QDropEvent, so one cast serves the three
    // types let through above.
    auto *drop = static_cast<QDropEvent *>(event);
    const std::optional<QString> dragged = m_page.draggedTaskID ? m_page.draggedTaskID() : std::nullopt;
    // The source must be the page's own list, so a drag that merely carries the same format is
    // refused; Qt gives a null source for drags from another application. Testing `dragged` here
    // is also what allows it to be dereferenced below.
    const bool ours = m_page.rows && drop->source() == m_page.rows && drop->mimeData()->hasFormat(m_page.dragType) && dragged;
    if (!ours) {
        drop->ignore();
        return true;
    }
    // Enter and move are only accepted, which keeps Qt offering the drop; just the drop itself
    // schedules. The transfer names the server and the account, with an empty string when nobody
    // is signed in. The position is relative to the host, so it is turned into a global one for
    // the view.
    if (event->type() == QEvent::Drop) {
        const std::optional<QString> account = AuthClient::shared().accountUserID();
        const CalendarTaskTransfer transfer{*dragged, AppIdentity::serverURLString(), account.value_or(QString())};
        if (!m_board.view->dropTask(transfer, m_board.host->mapToGlobal(drop->position().toPoint()))) {
            drop->ignore();
            return true;
        }
    }
    // A drop that the view refused has already returned, so the drag's source is told of a move
    // only when the task was taken.
    drop->setDropAction(Qt::MoveAction);
    drop->accept();
    return true;
}

} // namespace ostrel

#include "moc_TaskCalendarColumn.cpp"
