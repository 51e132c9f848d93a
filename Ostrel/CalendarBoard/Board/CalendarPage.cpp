#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/CalendarBoard/Board/CalendarReschedule.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/ActionFeedbackStore.h"

#include "Ostrel/CalendarBoard/Sources/CalendarWorkspacePreferenceStore.h"

#include "Ostrel/CalendarBoard/Planning/LiveWorkSessions.h"
#include "Ostrel/CalendarBoard/Board/CalendarAppHeader.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReview.h"
#include "Ostrel/CalendarBoard/Board/CalendarDrawer.h"
#include "Ostrel/CalendarBoard/Planning/CompactPlanningAgenda.h"
#include "Ostrel/CalendarBoard/Board/CalendarDrawerResizeGrip.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventCancellation.h"
#include "Ostrel/CalendarBoard/Board/CalendarNavigationState.h"
#include "Ostrel/CalendarBoard/Events/CalendarSearchRequests.h"

#include <QtCore/QTimeZone>
#include "Ostrel/CalendarBoard/Planning/CalendarSessionPlanner.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskDragContext.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPanel.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPreviewSurface.h"
#include "Ostrel/CalendarBoard/Planning/WorkSessionPlanningModel.h"
#include "OstrelKit/Models/TaskPatch.h"
#include "OstrelKit/Calendar/WorkSessionCommands.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "OstrelKit/Calendar/WorkSessionStore.h"
#include "OstrelKit/Sync/OpHubDispatch.h"
#include "Ostrel/CalendarBoard/Board/CalendarEventDetailsHost.h"
#include "Ostrel/CalendarBoard/Board/EventDetailsPopover.h"
#include "Ostrel/CalendarBoard/Board/CalendarDrawerGeometry.h"
#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarPane.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningEditor.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/CalendarBoard/Board/TimeGridLayout.h"
#include "Platform/TimeZone/TimeZoneWatcher.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/TaskPlanningCommands.h"
#include "OstrelKit/Calendar/WorkPlanning.h"
#include "OstrelKit/Strings/Strings.h"
#include <QtWidgets/QFrame>
#include "Ostrel/Design/ActionButtons.h"
#include "OstrelKit/Sync/SyncEngine.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QCoro/QCoroTask>
#include <algorithm>
#include <cmath>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QShortcut>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::calendar {

namespace {

constexpr auto kAnchorKey = "calendarAppAnchorDate";
constexpr auto kPlanTasksKey = "calendarPlanTasksVisible";
constexpr auto kDrawerWidthKey = "calendarDrawerWidth";

double storedDrawerWidth()
{
    return clampDrawerWidth(UserDefaults::standard().doubleValue(QString::fromLatin1(kDrawerWidthKey)).value_or(kDrawerDefaultWidth));
}

bool planTasksVisible()
{
    return UserDefaults::standard().boolValue(QString::fromLatin1(kPlanTasksKey)).value_or(false);
}

QCoro::Task<> loadTasks(QPointer<CalendarPage> page, int generation)
{
    if (!AuthClient::shared().isSignedIn())
        co_return;
    try {
        std::vector<TaskOut> tasks = co_await ServerClient().listTasks(std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
        if (page && page->loadGeneration() == generation)
            page->model().setTasks(std::move(tasks));
    } catch (const std::exception &) {
        // Offline or signed out: the page keeps what it showed.
    }
}

QCoro::Task<> createTask(QPointer<CalendarPage> page, QString title, Date due)
{
    page->model().setCreatingTask(true);
    const std::optional<TaskOut> task = co_await createTaskInInbox(title, due);
    if (!page)
        co_return;
    if (task) {
        std::vector<TaskOut> tasks = page->model().tasks();
        tasks.push_back(*task);
        page->model().setTasks(std::move(tasks));
    }
    page->model().setCreatingTask(false);
}

} // namespace

CalendarPage::CalendarPage(TasksCalendarModel::Environment environment, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("calendar.page"));
    m_accountID = environment.accountID;
    m_serverURL = environment.serverURL;
    m_signedIn = environment.signedIn;
    m_owner = environment.owner;
    m_dayReview.apply = [](const QString &taskID, const DateInterval &day, std::optional<Date> next, Date now) {
        return SyncEngine::planning().applyDayReview(taskID, day, next, now);
    };
    m_dayReview.undo = [](const CalendarDayReviewUndo &undo, Date now) { SyncEngine::planning().undoDayReview(undo, now); };
    m_dayReview.cachedTasks = [] { return OpHub::shared().taskChanges().allTasks(); };
    m_model = new TasksCalendarModel(std::move(environment), this);
    // Not in use until shown: the sources attached below read nothing before then.
    m_model->setHostActive(false);
    // The days follow the system's zone when it changes under the running program.
    TimeZoneWatcher::shared();
    m_model->setStandalone(true);
    // Hidden calendars, planned tasks and deadlines as the tasks page's sidebar sets them.
    new CalendarWorkspacePreferenceFollower(m_model, UserDefaults::standard(), [] { return OpHub::currentAccountScope(); }, this);
    // The mode is the window's one choice: a change on the tasks page's calendar shows here too.
    m_model->setViewMode(CalendarNavigationState::shared().mode());
    // An event picked in search before or after the page was made is revealed here.
    const auto takeSearch = [this] {
        if (std::optional<CalendarSearchSelection> selection = CalendarSearchRequests::shared().take())
            m_model->setSearchSelection(std::move(selection));
    };
    connect(&CalendarSearchRequests::shared(), &CalendarSearchRequests::requested, this, takeSearch);
    QTimer::singleShot(0, this, takeSearch);
    connect(&CalendarNavigationState::shared(), &CalendarNavigationState::rawModeChanged, this, [this] {
        m_model->setViewMode(CalendarNavigationState::shared().mode());
        refreshBar();
    });
    m_storedAnchor = storedCalendarAnchor(UserDefaults::standard(), Date::now());
    m_model->setAnchorDate(m_storedAnchor);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new CalendarAppHeader(this);
    layout->addWidget(m_header);
    connect(m_header, &CalendarAppHeader::anchorChosen, this, [this](Date anchor) { m_model->setAnchorDate(anchor); });
    connect(m_header, &CalendarAppHeader::viewChosen, this, [this](const QString &raw) { setMode(headerViewMode(raw)); });
    connect(m_header, &CalendarAppHeader::drawerToggleRequested, this, &CalendarPage::togglePlanTasks);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_drawer = new CalendarDrawer(this);
    body->addWidget(m_drawer, 1);
    m_view = new TasksCalendarView(*m_model, this);
    m_drawer->setBoard(m_view);
    m_drawer->onExit = [this] {
        if (m_exit)
            m_exit();
        else if (m_detailOpen && m_taskDrawer)
            closeTaskDrawer();
        else if (m_reviewOpen)
            closeReview();
        else
            closeDrawer();
    };
    // The panel closing with the keyboard and no opener to take it back: "Plan tasks", which opens
    // it again.
    m_drawer->fallbackFocus = [this]() -> QWidget * { return m_header->drawerToggle(); };
    m_drawer->onWidthChosen = [this](double width) {
        UserDefaults::standard().set(QString::fromLatin1(kDrawerWidthKey), width);
        applyDrawer();
    };
    m_reviewModel = new CalendarDayReviewModel(this);
    CalendarDayReview::Callbacks reviewCallbacks;
    reviewCallbacks.onDay = [this](Date day) { reviewDay(day); };
    reviewCallbacks.onReview = [this](const TaskOut &task, bool continueTomorrow) { reviewTask(task, continueTomorrow); };
    reviewCallbacks.onSchedule = [this](const QString &taskID) { scheduleFromReview(taskID); };
    // Its tasks in the calendar's own task row, as the task panel lists them.
    reviewCallbacks.row = [this](const TaskOut &task) -> QWidget * { return m_taskPanel ? m_taskPanel->taskRow(task, nullptr) : nullptr; };
    // The summary's place in the drawer: a header row with the way back to the tasks and Close,
    // a divider, then the review. Made in that order, so that Tab follows it: a widget moved
    // within the window keeps its place in the focus chain.
    auto *reviewPage = new QWidget(this);
    // The drawer's panel holding the keyboard on this page is heard by it.
    reviewPage->setProperty(CalendarDrawer::kPageName, Strings::App::daySummary());
    auto *reviewColumn = new QVBoxLayout(reviewPage);
    reviewColumn->setContentsMargins(0, 0, 0, 0);
    reviewColumn->setSpacing(0);
    auto *reviewHeader = new QHBoxLayout;
    reviewHeader->setContentsMargins(14, 10, 14, 10);
    const auto headerAction = [reviewPage](const QString &icon, const QString &help) {
        auto *b = new DetailActionButton(icon, help, reviewPage);
        b->useDrawerHeaderLook();
        return b;
    };
    DetailActionButton *backToTasks = headerAction(QStringLiteral("chevron.left"), Strings::App::backToTasks());
    backToTasks->setTitle(Strings::App::backToTasks());
    connect(backToTasks, &QAbstractButton::clicked, this, &CalendarPage::closeReview);
    DetailActionButton *closeButton = headerAction(QStringLiteral("xmark"), Strings::Common::close());
    closeButton->setObjectName(QStringLiteral("calendar.drawer.close"));
    connect(closeButton, &QAbstractButton::clicked, this, &CalendarPage::closeDrawer);
    reviewHeader->addWidget(backToTasks);
    reviewHeader->addStretch(1);
    reviewHeader->addWidget(closeButton);
    reviewColumn->addLayout(reviewHeader);
    auto *reviewDivider = new QFrame(reviewPage);
    reviewDivider->setFrameShape(QFrame::HLine);
    reviewColumn->addWidget(reviewDivider);
    // While the drawer covers the board, the day's events and sessions in brief under the task
    // panel's header; the panel takes it in once it is made.
    m_agenda = new CompactPlanningAgenda(this);
    m_agenda->hide();
    m_review = new CalendarDayReview(*m_reviewModel, reviewCallbacks, reviewPage);
    // The review's day and "today" follow the board's own clock and calendar.
    m_review->setClock([this] { return m_model->environment().now(); }, [this] { return m_model->calendar(); });
    reviewColumn->addWidget(m_review, 1);
    m_drawer->setPage(CalendarDrawer::Page::review, reviewPage);
    m_agenda->setOnDateChange([this](Date day) { m_model->setAnchorDate(day); });
    m_agenda->setOnShowCalendar([this] { closeDrawer(); });
    m_drawer->onBoardVisibilityChange = [this](bool boardVisible) {
        m_boardVisible = boardVisible;
        applyAgenda();
        Q_EMIT boardVisibilityChanged(boardVisible);
    };
    m_drawer->onSidebarInlineAvailabilityChange = [this](bool fits) { Q_EMIT sidebarInlineAvailabilityChanged(fits); };
    auto *exit = new QShortcut(QKeySequence(Qt::Key_Escape), m_review);
    exit->setContext(Qt::WidgetWithChildrenShortcut);
    connect(exit, &QShortcut::activated, this, [this] { m_drawer->onExit(); });
    layout->addLayout(body, 1);

    TasksCalendarModel::Callbacks callbacks;
    callbacks.onChangeViewMode = [this](CalendarViewMode mode) { setMode(mode); };
    callbacks.onSelectTask = [this](const QString &id) {
        // The task whose detail the drawer holds, chosen again after the drawer closed or went
        // back: the selection does not change, the detail comes back.
        if (m_taskDrawer && m_model->selectedTaskID() == id && m_drawerTaskID == id) {
            openTaskDetail(id);
            return;
        }
        m_model->setSelectedTaskID(id);
    };
    callbacks.onDeselect = [this] { m_model->setSelectedTaskID(std::nullopt); };
    callbacks.onReviewDay = [this](Date day) { reviewDay(day); };
    callbacks.onCreateTask = [this](const QString &title, Date due) { createTask(QPointer<CalendarPage>(this), title, due); };
    callbacks.onReschedule = [this](const TaskOut &task, Date due) {
        CalendarReschedule ports;
        ports.patch = [](QString taskID, OpFields fields) -> QCoro::Task<> {
            co_await OpHub::shared().taskChanges().patchTask(std::move(taskID), std::move(fields));
        };
        ports.report = [page = QPointer<CalendarPage>(this)](const QString &message) {
            ActionFeedbackStore *store = page ? ActionFeedbackHost::storeFor(page) : nullptr;
            if (!store)
                return;
            ActionFeedbackStore::Entry entry;
            entry.id = QUuid::createUuid();
            entry.owner = store->owner().value_or(QString());
            entry.content.headline = message;
            entry.content.symbol = QStringLiteral("exclamationmark.circle");
            store->add(std::move(entry), std::nullopt, std::chrono::seconds(10));
        };
        rescheduleShownTask(m_model, task, due, std::move(ports));
    };
    m_model->setCallbacks(callbacks);
    // The connected calendars' events, with every window read kept on disk for the next start.
    m_events = new ServiceCalendarEventStore(ReadCache::shared(), {}, this);
    m_model->setSources(m_events, nullptr, nullptr);
    connect(m_model, &TasksCalendarModel::changed, this, &CalendarPage::refreshBar);
    connect(m_model, &TasksCalendarModel::changed, this, &CalendarPage::refreshReview);
    // An event's details open in a popover beside the event, never in the drawer: it closes when
    // the event stops being chosen, or the page or program is left.
    m_eventPopover = new EventDetailsPopover(this, m_view);
    CalendarEventDetailsHost::Panel details;
    details.show = [this](QWidget *panel) { m_eventPopover->show(panel); };
    details.close = [this] { m_eventPopover->close(); };
    details.followsSelection = true;
    m_eventDetails = new CalendarEventDetailsHost(m_model, m_owner, std::move(details), this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { applicationActivityChanged(state == Qt::ApplicationActive); });
    // A timer of its own, not a posted call: it runs in a turn after the one that paints.
    m_firstActivation.setSingleShot(true);
    m_firstActivation.setInterval(0);
    connect(&m_firstActivation, &QTimer::timeout, this, [this] {
        if (isVisible())
            activate();
    });
    refreshBar();
}

CalendarPage::~CalendarPage()
{
    // What reads the kept services goes before them.
    delete m_planner;
    if (m_planning && m_planning->parent() == this)
        delete m_planning;
}

void CalendarPage::setDesktopCalendars(CalendarService *desktop)
{
    m_desktop = desktop;
    m_model->setSources(m_events, m_desktop, m_planning);
}

void CalendarPage::setPlanning(CalendarPlanningServices services, std::shared_ptr<void> keep)
{
    if (m_planner)
        return;
    m_planningKeep = std::move(keep);
    m_planning = services.planning;
    // The grid's sessions can be dragged only under the account they belong to.
    m_sessionScope = services.editing.scope;
    followSessionScope();
    m_authObserver = ScopedObserver(NotificationCenter::defaultCenter(), QStringLiteral("ostrel.authChanged"),
                                    [this](const Notification &) { followSessionScope(); });
    m_planningServices = std::make_unique<CalendarPlanningServices>(services);
    m_planner = new CalendarSessionPlanner(*m_model, std::move(services), this);
    layout()->addWidget(m_planner);
    TasksCalendarModel::Callbacks callbacks = m_model->callbacks();
    m_planner->install(callbacks);
    m_model->setCallbacks(callbacks);
    m_model->setSources(m_events, m_desktop, m_planning);

    m_taskDrag = new CalendarTaskDragContext(this);
    m_drawer->setTaskDrag(m_taskDrag);
    CalendarTaskPanel::Environment panel;
    panel.owner = m_owner;
    panel.transfer = [this](const QString &taskID) -> std::optional<CalendarTaskTransfer> {
        const std::optional<QString> account = m_accountID ? m_accountID() : std::nullopt;
        if (!account || !(m_signedIn && m_signedIn()))
            return std::nullopt;
        return CalendarTaskTransfer{taskID, m_serverURL ? m_serverURL() : QString(), *account};
    };
    m_taskPanel = new CalendarTaskPanel(std::move(panel), m_taskDrag, this);
    // The task list is the drawer's first page, the agenda under its header.
    m_taskPanel->setAgenda(m_agenda);
    m_taskPanel->setProperty(CalendarDrawer::kPageName, Strings::App::planTasks());
    m_drawer->setPage(CalendarDrawer::Page::tasks, m_taskPanel);
    applyAgenda();
    applyDrawer();
    // The shown overview or grid owns the drop of this page's panel; the view finds the time or
    // day under the pointer.
    m_model->drags().setTaskDrag(m_taskDrag, m_model);
    m_model->drags().setDropHandler([this](const CalendarTaskTransfer &transfer, QPointF point) {
        // Released over the drawer that covers the board before the task ever left it: the time
        // under the drawer is not in sight, so nothing is planned there.
        if (m_taskDrag->isOccluded(point))
            return;
        m_view->dropTask(transfer, point.toPoint());
    });
    const auto feed = [this] {
        // The lists' names are the host's (the tasks page reads them): a planning change keeps them.
        m_taskPanel->setTasks(m_model->sharedTasks(), m_planning ? m_planning->taskSessions() : std::vector<WorkSessionOut>{});
        m_taskPanel->setSelectedTaskID(m_model->selectedTaskID());
        m_taskPanel->setSchedulingEnabled(m_planning && m_planning->canSchedule());
    };
    // The card of a carried task floats over the whole page, under the pointer.
    m_taskPreview = new CalendarTaskPreviewSurface(this);
    const auto followDrag = [this] {
        std::optional<QString> title;
        if (const std::optional<CalendarTaskTransfer> &transfer = m_taskDrag->transfer())
            for (const TaskOut &task : m_model->tasks())
                if (task.id == transfer->taskID)
                    title = task.title;
        m_taskPreview->setTitle(title);
        m_taskPreview->setScreenPoint(m_taskDrag->screenPoint() ? std::optional(m_taskDrag->screenPoint()->toPoint()) : std::nullopt);
    };
    // The board no longer revealed (the carried task gone or back over the panel, a held session
    // let go) ends the grid's own drags.
    connect(m_taskDrag, &CalendarTaskDragContext::transferChanged, m_taskPreview, followDrag);
    connect(m_taskDrag, &CalendarTaskDragContext::screenPointChanged, m_taskPreview, followDrag);
    // The month or year day under the carried task is outlined, the grid's slot under it shows its
    // ghost; not where the panel covers them.
    connect(m_taskDrag, &CalendarTaskDragContext::screenPointChanged, this, [this] {
        const std::optional<QPointF> &point = m_taskDrag->screenPoint();
        m_view->hoverTask(point && !m_taskDrag->isOccluded(*point) ? std::optional(point->toPoint()) : std::nullopt,
                          m_taskDrag->transfer());
    });
    connect(m_model, &TasksCalendarModel::changed, m_taskPanel, feed);
    if (m_planning) {
        connect(m_planning, &CalendarPlanningModel::changed, m_taskPanel, feed);
        connect(m_planning, &CalendarPlanningModel::changed, this, &CalendarPage::refreshReview);
        if (isVisible())
            m_planning->reload();
        else
            m_planningReloadWaits = true;
    }
    feed();
}

void CalendarPage::applicationActivityChanged(bool active)
{
    // Whether a task was carried before the overview, giving its drop back, ended the drag.
    const bool carried = m_taskDrag && m_taskDrag->transfer();
    m_model->setAppActive(active);
    const CalendarViewMode mode = m_model->viewMode();
    if (active || !carried || (mode != CalendarViewMode::month && mode != CalendarViewMode::year))
        return;
    if (m_taskPanel)
        m_taskPanel->cancelDrag();
    m_taskDrag->reset();
}

void CalendarPage::followSessionScope()
{
    m_model->setSessionScope(m_sessionScope ? m_sessionScope() : std::nullopt);
}

void CalendarPage::openEvent(const TaskCalendarEvent &event)
{
    // As a click on it: the event chosen where it starts, its details beside it; one not drawn in
    // the period shown gets its details at the board's corner.
    m_eventDetails->choose(event, m_model->calendar().startOfDay(event.startDate));
}

QWidget *CalendarPage::eventCard() const
{
    return m_eventPopover->card();
}

void CalendarPage::setEventMeetingActions(EventMeetingActions actions)
{
    m_eventDetails->setMeetingActions(std::move(actions));
}

void CalendarPage::reviewDay(Date day)
{
    m_detailOpen = false;
    m_reviewModel->setDate(day);
    // A change that failed on the day reviewed before is not this day's.
    m_reviewModel->setError(std::nullopt);
    // The calendar's day is the reviewed one (the period follows it, so its events are read).
    m_model->setAnchorDate(day);
    m_reviewOpen = true;
    // The day's summary is a page of the drawer, which opens for it.
    UserDefaults::standard().set(QString::fromLatin1(kPlanTasksKey), true);
    applyDrawer();
    refreshReview();
    refreshBar();
}

void CalendarPage::closeReview()
{
    m_reviewOpen = false;
    applyDrawer();
    Q_EMIT reviewClosed();
}

void CalendarPage::setSidebar(QWidget *sidebar)
{
    // Taken out, it stays where it is, hidden with the drawer's empty region, for its owner to move.
    const bool moves = sidebar && sidebar->parentWidget() != m_drawer->sidebar();
    if (!moves && m_sidebarShown == (sidebar != nullptr))
        return;
    m_sidebarShown = sidebar != nullptr;
    if (moves)
        m_drawer->setSidebar(sidebar);
    applyDrawer();
}

void CalendarPage::closeDrawer()
{
    if (m_closeDrawer) {
        m_closeDrawer();
        return;
    }
    UserDefaults::standard().set(QString::fromLatin1(kPlanTasksKey), false);
    if (m_taskDrag)
        m_taskDrag->reset();
    applyDrawer();
    refreshBar();
}

void CalendarPage::setTaskDrawer(QWidget *drawer, std::function<void(const std::optional<QString> &)> showTask)
{
    m_taskDrawer = drawer;
    m_showTask = std::move(showTask);
    m_drawer->setPage(CalendarDrawer::Page::detail, drawer);
    auto *exit = new QShortcut(QKeySequence(Qt::Key_Escape), drawer);
    exit->setContext(Qt::WidgetWithChildrenShortcut);
    connect(exit, &QShortcut::activated, this, [this] { m_drawer->onExit(); });
    // The board's selection opens the drawer on its task; a new choice replaces the shown one.
    connect(m_model, &TasksCalendarModel::changed, this, [this] {
        const std::optional<QString> &selected = m_model->selectedTaskID();
        if (!selected || selected == m_drawerTaskID)
            return;
        openTaskDetail(*selected);
    });
}

void CalendarPage::openTaskDetail(const QString &taskID)
{
    m_drawerTaskID = taskID;
    m_showTask(taskID);
    // The detail takes the drawer's panel, open for it; a day under review waits behind it.
    m_detailOpen = true;
    UserDefaults::standard().set(QString::fromLatin1(kPlanTasksKey), true);
    applyDrawer();
    refreshBar();
}

void CalendarPage::closeTaskDrawer()
{
    if (!m_taskDrawer)
        return;
    m_detailOpen = false;
    m_drawerTaskID.reset();
    m_model->setSelectedTaskID(std::nullopt);
    applyDrawer();
}

void CalendarPage::applyDrawer()
{
    CalendarDrawer::State state;
    // Events open in a popover and new ones in a sheet: the drawer's event page stays empty.
    state.eventPresented = false;
    state.detailPresented = m_detailOpen && m_taskDrawer;
    state.reviewPresented = m_reviewOpen;
    // The panel is open as the stored choice says; which page it shows, the state above.
    state.presented = planTasksVisible();
    state.resizable = true;
    state.width = storedDrawerWidth();
    state.hasSidebar = m_sidebarShown;
    m_drawer->update(state);
    applyAgenda();
}

CalendarDrawerResizeGrip *CalendarPage::drawerGrip() const
{
    return m_drawer->grip();
}

void CalendarPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyDrawer();
    placePlacementBar();
}

void CalendarPage::refreshReview()
{
    refreshAgenda();
    if (!m_reviewOpen || !m_reviewModel->date())
        return;
    if (!m_reviewFromHost) {
        std::vector<TaskCalendarEvent> events;
        const std::optional<DateInterval> day = WorkPlanning::dayInterval(*m_reviewModel->date(), m_model->calendar());
        if (day)
            for (const TaskCalendarEvent &event : m_model->periodEvents())
                if (event.startDate < day->end && event.endDate > day->start)
                    events.push_back(event);
        m_reviewModel->setEvents(events);
        m_reviewModel->setRange(day);
    }
    // Planning's sessions and its word on scheduling; without planning its commands stay off.
    if (m_planning)
        m_review->setInputs(m_model->tasks(), m_planning->taskSessions(), m_planning->canSchedule());
    else
        m_review->setInputs(m_model->tasks(), {}, false);
}

void CalendarPage::refreshAgenda()
{
    // The agenda shows the calendar's own day, not the reviewed one: a step moves the calendar.
    CompactPlanningAgenda::Inputs agenda;
    agenda.date = m_model->anchorDate();
    agenda.events = m_model->periodEvents();
    const bool plannedShown = !m_model->preferences() || m_model->preferences()->showsPlannedTasks;
    if (m_planning && plannedShown)
        agenda.sessions = m_planning->taskSessions();
    agenda.tasks = m_model->tasks();
    agenda.coverage = m_reviewModel->coverage();
    m_agenda->setInputs(std::move(agenda));
}

void CalendarPage::applyAgenda()
{
    // On the task page alone, and only while the board is out of sight.
    const bool wanted = m_taskPanel && !m_boardVisible && !(m_detailOpen && m_taskDrawer) && !m_reviewOpen;
    if (wanted)
        refreshAgenda();
    m_agenda->setVisible(wanted);
}

void CalendarPage::setReviewFromHost(bool fromHost)
{
    if (m_reviewFromHost == fromHost)
        return;
    m_reviewFromHost = fromHost;
    if (fromHost)
        connect(m_reviewModel, &CalendarDayReviewModel::changed, this, &CalendarPage::refreshReview, Qt::UniqueConnection);
    else
        disconnect(m_reviewModel, &CalendarDayReviewModel::changed, this, &CalendarPage::refreshReview);
}

void CalendarPage::reviewTask(const TaskOut &task, bool continueTomorrow)
{
    if (!m_reviewModel->date())
        return;
    const GregorianCalendar calendar = m_model->calendar();
    const std::optional<DateInterval> day = WorkPlanning::dayInterval(*m_reviewModel->date(), calendar);
    if (!day)
        return;
    const std::optional<Date> next = continueTomorrow ? calendar.addingDays(day->start, 1) : std::nullopt;
    if (continueTomorrow && !next)
        return;
    // Without a planning model nothing says scheduling is available: no change is made.
    if (!m_planning || !m_planning->canSchedule())
        return;
    try {
        const CalendarDayReviewUndo undo = m_dayReview.apply(task.id, *day, next, Date::now());
        m_reviewModel->setError(std::nullopt);
        refreshTask(task.id);
        QPointer<CalendarPage> self(this);
        std::function<void()> undoReview = [self, undo, task] {
            if (self)
                self->undoDayPlanClear(undo, task);
        };
        const QString text = continueTomorrow ? Strings::App::taskPlannedForTomorrow() : Strings::App::dayPlanCleared();
        if (m_reviewNotice)
            m_reviewNotice(text, task.id, std::move(undoReview));
        else if (m_planner)
            m_planner->offerUndo(text, std::move(undoReview));
    } catch (const std::exception &) {
        m_reviewModel->setError(Strings::App::thisPlanChangedOrHas());
    }
}

void CalendarPage::setDayReviewCommands(CalendarDayReviewCommands commands)
{
    m_dayReview = std::move(commands);
}

void CalendarPage::refreshTask(const QString &id)
{
    const std::vector<TaskOut> cached = m_dayReview.cachedTasks();
    const auto fresh = std::find_if(cached.begin(), cached.end(), [&](const TaskOut &t) { return t.id == id; });
    if (fresh != cached.end()) {
        if (m_taskRefresh)
            m_taskRefresh(*fresh);
        std::vector<TaskOut> tasks = m_model->tasks();
        const auto shown = std::find_if(tasks.begin(), tasks.end(), [&](const TaskOut &t) { return t.id == id; });
        if (shown != tasks.end()) {
            *shown = *fresh;
            m_model->setTasks(std::move(tasks));
        }
    }
    // The task's sessions changed with it.
    if (m_planning)
        m_planning->reload();
}

void CalendarPage::undoDayPlanClear(const CalendarDayReviewUndo &undo, const TaskOut &task)
{
    try {
        m_dayReview.undo(undo, Date::now());
    } catch (const std::exception &) {
        m_reviewModel->setError(Strings::App::thePlanChangedReviewIts());
        return;
    }
    refreshTask(task.id);
}

void CalendarPage::scheduleFromReview(const QString &taskID)
{
    if (m_planTask) {
        m_planTask(taskID);
        return;
    }
    if (!m_planner || !m_reviewModel->date())
        return;
    const std::optional<DateInterval> day = WorkPlanning::dayInterval(*m_reviewModel->date(), m_model->calendar());
    if (!day)
        return;
    std::vector<TaskCalendarEvent> events;
    for (const TaskCalendarEvent &event : m_model->periodEvents())
        if (event.startDate < day->end && event.endDate > day->start)
            events.push_back(event);
    if (m_scheduleTask)
        m_scheduleTask(taskID, day->start, events);
    else
        m_planner->scheduleTask(taskID, day->start, events);
}

void CalendarPage::showPlacementBar(QWidget *bar)
{
    // Over the board rather than in a row of its own, so the grid keeps its height.
    if (!m_placementBar) {
        m_view->installEventFilter(this);
        m_drawer->installEventFilter(this);
    }
    m_placementBar = bar;
    bar->setParent(this);
    // A new day for the placement may put the bar over it.
    if (auto *placement = qobject_cast<CalendarPlacementBar *>(bar))
        connect(placement->model(), &CalendarPlacementBarModel::changed, this, &CalendarPage::placePlacementBar, Qt::UniqueConnection);
    placePlacementBar();
    bar->raise();
}

void CalendarPage::placePlacementBar()
{
    if (!m_placementBar)
        return;
    constexpr int margin = 12;
    // The board where it shows, else the drawer that covers it.
    QWidget *under = m_view->isVisibleTo(this) ? static_cast<QWidget *>(m_view) : m_drawer;
    // Only what is in sight: a covered board may reach past the page.
    const QRect area = QRect(under->mapTo(this, QPoint(0, 0)), under->size()).intersected(QRect(m_drawer->mapTo(this, QPoint(0, 0)), m_drawer->size())).intersected(rect());
    const QSize hint = m_placementBar->sizeHint();
    const int width = std::max(0, std::min(std::max(hint.width(), m_placementBar->minimumWidth()), area.width() - 2 * margin));
    const int height = std::max(0, std::min(hint.height(), area.height() - 2 * margin));
    int x = area.right() + 1 - margin - width;
    // On the time grid the bar keeps off the column of the day being placed: to the left when
    // that column is under its right-hand place and the left one is clear of it.
    const auto *placement = qobject_cast<CalendarPlacementBar *>(m_placementBar.data());
    const TimeGridCanvas *canvas = m_view->canvas();
    if (placement && canvas && canvas->isVisibleTo(this) && under == m_view) {
        const TimeGridSpec &spec = canvas->spec();
        const Date start = placement->model()->draft().start;
        for (std::size_t i = 0; i < spec.days.size(); ++i) {
            if (!canvas->calendar().isSameDay(spec.days[i], start))
                continue;
            const int left = canvas->mapTo(this, QPoint(int(grid::gutter + double(i) * spec.dayWidth), 0)).x();
            const int right = left + int(spec.dayWidth);
            const int alternative = area.left() + margin;
            if (x < right && x + width > left && alternative + width <= left)
                x = alternative;
            break;
        }
    }
    m_placementBar->setGeometry(x, area.top() + margin, width, height);
}

bool CalendarPage::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_view || watched == m_drawer) && (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show
                              || event->type() == QEvent::Hide))
        placePlacementBar();
    return QWidget::eventFilter(watched, event);
}

void CalendarPage::setScheduleTask(std::function<bool(const QString &, Date, const std::vector<TaskCalendarEvent> &)> schedule)
{
    m_scheduleTask = std::move(schedule);
}

void CalendarPage::setMode(CalendarViewMode mode)
{
    CalendarNavigationState::shared().setMode(mode);
    m_model->setViewMode(mode);
    refreshBar();
}

void CalendarPage::refreshBar()
{
    // Every move of the period is kept for the next launch.
    if (m_model->anchorDate() != m_storedAnchor) {
        m_storedAnchor = m_model->anchorDate();
        storeCalendarAnchor(UserDefaults::standard(), m_storedAnchor);
    }
    m_header->setState(m_model->anchorDate(), CalendarNavigationState::shared().rawMode(), planTasksVisible(), m_model->calendar());
}

void CalendarPage::togglePlanTasks()
{
    UserDefaults::standard().set(QString::fromLatin1(kPlanTasksKey), !planTasksVisible());
    // A drag under way belonged to the panel as it was.
    if (m_taskDrag)
        m_taskDrag->reset();
    applyDrawer();
    refreshBar();
}

void CalendarPage::reloadTasks()
{
    if (m_taskReader) {
        m_taskReader();
        return;
    }
    loadTasks(QPointer<CalendarPage>(this), ++m_loads);
}

void CalendarPage::setTaskReader(std::function<void()> read)
{
    m_taskReader = std::move(read);
}

void CalendarPage::planTasksChanged()
{
    applyDrawer();
    refreshBar();
}

void CalendarPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->setShown(true);
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_firstActivation.start();
        return;
    }
    activate();
}

void CalendarPage::activate()
{
    m_model->setHostActive(true);
    if (m_planner)
        followSessionScope();
    if (std::exchange(m_planningReloadWaits, false) && m_planning)
        m_planning->reload();
    reloadTasks();
}

void CalendarPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_model->setShown(false);
    m_firstActivation.stop();
    m_model->setHostActive(false);
}

Date storedCalendarAnchor(const UserDefaults &defaults, Date now)
{
    const std::optional<double> seconds = defaults.doubleValue(QString::fromLatin1(kAnchorKey));
    // A value no calendar can place would leave the page on no period at all.
    constexpr double kFirst = -62135596800.0;   // 0001-01-01
    constexpr double kLast = 253402300799.0;    // 9999-12-31 23:59:59
    if (!seconds || !std::isfinite(*seconds) || *seconds < kFirst || *seconds > kLast)
        return now;
    return Date::fromUnixSeconds(*seconds);
}

void storeCalendarAnchor(UserDefaults &defaults, Date anchor)
{
    defaults.set(QString::fromLatin1(kAnchorKey), anchor.unixSeconds());
}

QWidget *makeCalendarPage(CalendarService *desktop)
{
    auto *page = new CalendarPage(TasksCalendarModel::Environment::live());
    page->setDesktopCalendars(desktop);
    auto live = std::make_shared<LiveWorkSessions>();
    CalendarPlanningServices services;
    services.planning = new WorkSessionPlanningModel(
        WorkSessionPlanningModel::storeDependencies(live->store, ReadCache::shared(), live->client), page);
    LiveWorkSessions *parts = live.get();
    services.editing = parts->editing();
    services.create = [parts](const QString &taskID, const WorkSessionDraft &timing) {
        return parts->commands.createWorkSession(taskID, timing, QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
    };
    page->setPlanning(std::move(services), std::move(live));
    return page;
}

} // namespace ostrel::calendar

#include "moc_CalendarPage.cpp"
