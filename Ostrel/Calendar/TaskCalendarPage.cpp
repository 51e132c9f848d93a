// The Calendar page: the calendar board with its header, task panel, day review and event pages,
// fed from the page's tasks model; the task detail beside it works on the same model, so every
// edit goes through the task commands.

#include "Ostrel/Calendar/TaskCalendarPage.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Window/WindowState.h"
#include "Ostrel/Window/WindowEscapeDismissal.h"
#include "Ostrel/CalendarBoard/Board/CalendarAppHeader.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReview.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReviewModel.h"
#include "Ostrel/CalendarBoard/Board/CalendarPage.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionPlanner.h"
#include "OstrelKit/Calendar/CalendarSources.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskDragContext.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventGathering.h"
#include "Ostrel/CalendarBoard/Board/CalendarNavigationState.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPanel.h"
#include "Ostrel/CalendarBoard/Sources/CalendarWorkspacePreferenceStore.h"
#include "Ostrel/CalendarBoard/Sources/CalendarWorkspaceSidebar.h"
#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"
#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "Ostrel/Design/Icons.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "OstrelKit/Sync/OpHub.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarPane.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Planning/CalendarTaskReservations.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarColumn.h"
#include "Ostrel/Calendar/TaskCalendarCommands.h"
#include "Ostrel/Calendar/TaskCalendarDrawer.h"
#include "Ostrel/Calendar/TaskCalendarPanelHeader.h"
#include "Ostrel/Shell/ShellCommand.h"
#include "Ostrel/CalendarBoard/Tasks/TaskDetailPane.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPageParts.h"
#include "Ostrel/CalendarBoard/Tasks/TaskToastHost.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventEditor.h"
#include "Ostrel/Design/Dialogs.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Strings/Strings.h"

#include <algorithm>

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QUndoStack>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

TaskCalendarPage::TaskCalendarPage(TaskCalendarPageModel::Workspace workspace, calendar::CalendarPage *board,
                                   CalendarPageState::Environment environment, QWidget *parent)
    : QWidget(parent)
    , m_board(board)
{
    setObjectName(QStringLiteral("calendar.tasks-page"));
    m_calendarState = new CalendarPageState(std::move(environment), this);
    // The board alone shows tasks only where the workspace shows planned tasks or deadlines.
    m_model = std::make_unique<TaskCalendarPageModel>(std::move(workspace), m_calendarState, [this] {
        const auto &preferences = m_board->model().preferences();
        return !preferences || preferences->showsPlannedTasks || preferences->showsDeadlines;
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildCalendarCreateBanner(layout);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_board->setParent(this);
    buildCalendarSidebar(row);
    row->addWidget(m_board, 1);
    layout->addLayout(row, 1);

    m_toastHost = new TaskToastHost(this, m_model->commands());
    // A day review's change is told on the page's toast, with its Undo.
    m_board->setReviewNotice([this](const QString &text, const QString &taskID, std::function<void()> undo) {
        TaskCommandModel::TaskToast toast;
        toast.text = text;
        toast.taskID = taskID;
        toast.symbol = QStringLiteral("checkmark.circle.fill");
        toast.actionLabel = Strings::Common::undo();
        toast.action = std::move(undo);
        m_model->showToast(std::move(toast));
    });
    // A task the day review changed is the page's own row again, as the hub now holds it.
    m_board->setTaskRefresh([this](const TaskOut &fresh) {
        const std::vector<TaskOut> &rows = m_model->reads().rows().get();
        const auto shown = std::find_if(rows.begin(), rows.end(), [&](const TaskOut &t) { return t.id == fresh.id; });
        if (shown == rows.end())
            return;
        m_model->reads().rows().edit()[std::size_t(shown - rows.begin())] = fresh;
        scheduleRender();
    });
    // A toast's "Open task" opens the drawer (kept open) on the task's detail.
    m_model->setOpenToastTask([this](const QString &taskID) {
        m_calendarState->openTaskInDrawer(taskID);
        m_board->model().setSelectedTaskID(taskID);
    });

    connectBoardCallbacks();
    buildCalendarPlanningAndDrawer();
    connectCalendarState();
    buildCalendarTaskPanel();
    connectCalendarOnlyControls();
    render();
}

TaskCalendarPage::~TaskCalendarPage()
{
    // The filters look at the board, which goes first.
    m_sidebarPopover->removeEventFilter(this);
    // The widgets go while the model lives: an editor losing focus on its way out commits to it.
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
}

QUndoStack *TaskCalendarPage::undoStack() const
{
    return m_toastHost->undoStack();
}

TaskCalendarCommands TaskCalendarPage::calendarCommands() const
{
    return TaskCalendarCommands(m_model->commands());
}

void TaskCalendarPage::setOpenTask(std::function<void(const TaskOut &)> open)
{
    if (m_calendarDrawer)
        m_calendarDrawer->setOpenTask(std::move(open));
}

void TaskCalendarPage::setOpenLinks(OpenLinks links)
{
    m_links = std::move(links);
    m_model->setOpenTaskTag([this](const QString &tag) {
        if (m_links.openTaskTag)
            m_links.openTaskTag(tag, m_model->selectedTaskID());
    });
}

void TaskCalendarPage::createCalendarTask(const QString &title, Date due)
{
    TaskPageParts::createAtCalendarTime(this, m_model->create(), m_board->model(), title, due, [this] { scheduleRender(); });
}

void TaskCalendarPage::scheduleRender()
{
    if (m_renderScheduled)
        return;
    m_renderScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_renderScheduled = false;
        render();
    });
}

void TaskCalendarPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first showing: an earlier run's composer draft is dropped, and the account's follow-up
    // planning comes back.
    if (!m_claimedDraft) {
        m_claimedDraft = true;
        m_calendarState->claimComposerDraft();
        m_calendarState->restoreFollowUp();
    }
    queueDayReviewRefresh();
    m_model->setShown(true);
    followWindow();
}

void TaskCalendarPage::followWindow()
{
    if (m_window)
        return;
    m_window = WindowState::of(this);
    if (!m_window)
        return;
    // The window reads the sidebar as the page places it, and its command changes it here.
    const auto report = [this] {
        if (!m_window)
            return;
        m_window->setCalendarSidebarCanInline(m_calendarState->canInline());
        m_window->setCalendarSidebarCompactPresented(m_calendarState->compactPresentedValue());
    };
    connect(m_calendarState, &CalendarPageState::changed, this, report);
    report();
    connect(m_window, &WindowState::calendarSidebarChanged, this, [this] {
        if (!m_window)
            return;
        if (m_calendarState->canInline())
            m_calendarState->setSourcesSidebarVisible(m_window->calendarSourcesSidebarVisible());
        else
            m_calendarState->setCompactCalendarSidebarPresented(m_window->calendarSidebarCompactPresented());
        // The window may have stored the visibility already, in the store this page reads.
        placeCalendarSidebar();
    });
}

void TaskCalendarPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_model->setShown(false);
}

bool TaskCalendarPage::eventFilter(QObject *watched, QEvent *event)
{
    // The sidebar coming on screen, beside the board or in its popover, reads its sources' accounts
    // unless they were read a short while ago.
    if (watched == m_calendarSidebar) {
        if (event->type() == QEvent::Show && !event->spontaneous())
            refreshCalendarSources(false);
        return QWidget::eventFilter(watched, event);
    }
    // The sidebar's popover closed by the person (a press on this program's windows, Escape): it is
    // dismissed. Closed because the window went inactive or help opened, it keeps its place to come
    // back. Another program taking the focus closes the popover a moment before this one is told it
    // is inactive, so any other close is judged once that has had time to arrive.
    if (watched == m_sidebarPopover) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *press = static_cast<QMouseEvent *>(event);
            m_popoverDismissedHere = !m_sidebarPopover->rect().contains(press->position().toPoint())
                                     && QApplication::topLevelAt(press->globalPosition().toPoint());
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            m_popoverDismissedHere = true;
        } else if (event->type() == QEvent::Hide) {
            const bool here = std::exchange(m_popoverDismissedHere, false);
            if (here && m_calendarState->appActive() && !m_calendarState->helpPresented())
                m_calendarState->setCompactCalendarSidebarPresented(false);
            else if (!here)
                QTimer::singleShot(kPopoverLeaveGraceMs, this, [this] {
                    if (m_calendarState->appActive() && !m_calendarState->helpPresented() && !m_sidebarPopover->isVisible())
                        m_calendarState->setCompactCalendarSidebarPresented(false);
                });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TaskCalendarPage::buildCalendarCreateBanner(QVBoxLayout *layout)
{
    // A task the calendar could not add, with its retry; the load-error banner is the Tasks
    // section's alone.
    m_createFailedBanner = TaskPageParts::makeRetryBanner(this, QStringLiteral("tasks.calendar.create-failed"),
                                                          Strings::App::taskCouldntBeAddedTry(), m_retryCreate);
    layout->addWidget(m_createFailedBanner);
    connect(m_retryCreate, &QPushButton::clicked, this, [this] {
        if (const auto &failed = m_model->failedCalendarCreate()) {
            // Signed out: the banner stays with the same task.
            if (AuthClient::shared().accountUserID())
                createCalendarTask(failed->title, failed->date);
        }
    });
}

void TaskCalendarPage::connectBoardCallbacks()
{
    // The board's tasks are this page's; its own read is this page's read.
    QPointer<TaskReadModel> reads(&m_model->reads());
    m_board->setTaskReader([reads] {
        if (reads)
            reads->readRows(false);
    });
    {
        calendar::TasksCalendarModel::Callbacks callbacks = m_board->model().callbacks();
        callbacks.onCreateTask = [this](const QString &title, Date due) { createCalendarTask(title, due); };
        callbacks.onReschedule = [this](const TaskOut &task, Date due) { calendarCommands().reschedule(task.id, due); };
        callbacks.onDeselect = [this] { dismissCalendarLayer(); };
        // The board asks to complete: a task done meanwhile is not reopened by it.
        callbacks.onCompleteTask = [this](const QString &id) { calendarCommands().completeOpenTask(id); };
        // An empty time picked on the board: the capture row opens on it and the next quick add
        // makes a task with a session there, refused while it collides and the checkbox is off.
        callbacks.onStartCapture = [this](Date date) {
            // An open placement closes for the capture.
            if (m_calendarPlanning)
                m_calendarPlanning->commands().cancelPlacement();
            m_calendarState->setCaptureDate(date);
            // The capture row is the task panel's: the panel shows, an open task detail gives way.
            m_calendarState->setDetailPresented(false);
            m_calendarState->setPanelPreferred(true);
            m_calendarState->setCapturePresented(true);
            m_calendarState->setQuickAddFocusRequest(true);
            m_board->model().setCapture(date, m_calendarState->captureMinutes());
            QPointer<CalendarPageState> state(m_calendarState);
            QPointer<calendar::CalendarPage> board(m_board);
            TaskQuickAddModel::CaptureBlock block;
            block.start = date;
            block.minutes = m_calendarState->captureMinutes();
            block.plan = [state, board](const TaskQuickAddModel::CaptureBlock &, std::optional<Date> due) -> std::optional<WorkSessionDraft> {
                calendar::CalendarPlanningModel *planning = board ? board->model().planning() : nullptr;
                if (!state || !planning || !planning->canSchedule() || !state->captureDate())
                    return std::nullopt;
                const QSet<QString> conflicts = CalendarPageState::captureConflicts(state->captureDate(), state->captureMinutes(),
                                                                                    planning->taskSessions(), due,
                                                                                    board->dayReviewModel()->events());
                if (!conflicts.isEmpty() && !state->captureAccepted())
                    return std::nullopt;
                return CalendarPageState::captureSession(*state->captureDate(), state->captureMinutes(),
                                                         board->model().calendar().timeZoneID(), conflicts);
            };
            block.created = [state, board] {
                if (state)
                    state->setCaptureDate(std::nullopt);
                // The planning is read again after every creation, by the panel's commands.
                if (board)
                    board->model().setCapture(std::nullopt, 30);
            };
            m_model->quickAdd().setCaptureBlock(std::move(block));
        };
        // An empty time clicked on the board starts a new event there through the page, which
        // keeps the board to the placement bar while one is open.
        callbacks.onCreateEvent = [this](Date date) { m_calendarState->beginNewEvent(date); };
        callbacks.onRevealSearchedEvent = [this] {
            if (m_calendarPlanning)
                m_calendarPlanning->commands().cancelPlacement();
            m_calendarState->searchedEventRevealed();
        };
        m_board->model().setCallbacks(std::move(callbacks));
    }
    m_board->setPlanTask([this](const QString &taskID) { planCalendarTask(taskID); });
    // The placement bar is the page's one placement: it opens and closes with the page's draft,
    // in a sheet over the page; dismissing the sheet gives the placement up.
    if (calendar::CalendarSessionPlanner *planner = m_board->planner()) {
        QPointer<calendar::CalendarSessionPlanner> held(planner);
        planner->setBarHost([this, held](calendar::CalendarPlacementBar *bar) {
            closePlacementSheet();
            auto *sheet = new AppDialogSheet(bar, this);
            sheet->setObjectName(QStringLiteral("calendar.placement.sheet"));
            sheet->setDismissRequest([held] {
                if (held)
                    held->closePlacement();
            });
            m_placementSheet = sheet;
            sheet->open();
        });
        connect(planner, &calendar::CalendarSessionPlanner::placementOpened, m_calendarState,
                [this](const calendar::CalendarPlacementDraft &draft) { m_calendarState->setPlacement(draft); });
        connect(planner, &calendar::CalendarSessionPlanner::placementClosed, m_calendarState, [this] {
            closePlacementSheet();
            m_calendarState->setPlacement(std::nullopt);
        });
    }
}

void TaskCalendarPage::buildCalendarPlanningAndDrawer()
{
    // The placement bar over the board is the Tasks section's: drops, session drags and removals
    // and the day review's "Schedule" go through the same commands, their notices this page's.
    {
        TaskCalendarColumn::Page planningPage;
        planningPage.tasks = [this] { return calendarCommands().tasks(); };
        planningPage.notify = [this](TaskCalendarPlanning::Notice notice) { TaskToastHost::showPlanningNotice(m_model->commands(), std::move(notice)); };
        // The bar is the page's one placement, in a sheet over the page; dismissing the sheet
        // gives the placement up.
        planningPage.showBar = [this](QWidget *bar) {
            closePlacementSheet();
            auto *sheet = new AppDialogSheet(bar, this);
            sheet->setObjectName(QStringLiteral("calendar.placement.sheet"));
            QPointer<TaskCalendarPage> self(this);
            sheet->setDismissRequest([self] {
                if (self && self->m_calendarPlanning)
                    self->m_calendarPlanning->commands().cancelPlacement();
            });
            m_placementSheet = sheet;
            sheet->open();
        };
        m_calendarPlanning = TaskCalendarColumn::onCalendarPage(m_board, std::move(planningPage));
        if (m_calendarPlanning) {
            connect(&m_model->commands(), &TaskCommandModel::planningStale, m_calendarPlanning, [planning = m_calendarPlanning] {
                planning->commands().reloadPlanning();
            });
            // The page's placement is the commands' one: a new event waits while it is open, and
            // its sheet goes when it closes.
            TaskCalendarPlanning *commands = &m_calendarPlanning->commands();
            connect(commands, &TaskCalendarPlanning::placementChanged, this, [this, commands] {
                m_calendarState->setPlacement(commands->placement());
                if (!commands->placement())
                    closePlacementSheet();
            });
        }
    }

    // A task chosen on the board opens in the drawer, on the page's calendar panel model.
    m_calendarDrawer = new TaskCalendarDrawer(&m_model->panel(), m_calendarState);
    m_tagOrder = new OrganizerPreferences(UserDefaults::standard(), [] { return OpHub::currentAccountScope(); }, this);
    m_calendarDrawer->detail()->setAvailableTags([this] {
        TaskPanelModel &panel = m_model->panel();
        const OrganizerActivityCache::TaskItems &dated =
            m_tagActivity.taskItems(panel.reads().index(), panel.reads().rows(), panel.reads().lists(), OpHub::currentAccountScope());
        return TaskPageParts::orderedTagNames(panel, dated.tags, m_tagOrder);
    });
    // The links go to the window's Calendar hooks, not the Tasks section's.
    connect(m_calendarDrawer->detail(), &TaskDetailPane::openMeetingRequested, this, [this](const QString &id) {
        if (m_links.openMeeting)
            m_links.openMeeting(id);
    });
    connect(m_calendarDrawer->detail(), &TaskDetailPane::openNoteRequested, this, [this](const QString &id) {
        if (m_links.openNote)
            m_links.openNote(id);
    });
    // The drawer's detail plans its task on the board, as a row's schedule button does.
    m_calendarDrawer->detail()->setScheduling([this](const QString &taskID) { planCalendarTask(taskID); }, [this] {
        const calendar::CalendarPlanningModel *planning = m_board->model().planning();
        return planning && planning->canSchedule();
    });
    if (m_calendarPlanning) {
        // The drawer's detail shows the task's "Scheduled for" block over its notes.
        auto *schedule = new calendar::CalendarTaskReservations(m_calendarPlanning->reservationsEnvironment());
        schedule->setObjectName(QStringLiteral("tasks.detail.schedule"));
        schedule->setOnSchedule([this] {
            if (const std::optional<QString> &id = m_model->panel().selectedTaskID())
                planCalendarTask(*id);
        });
        QPointer<TaskCalendarColumn> planning(m_calendarPlanning);
        schedule->setOnRemove([planning](const QString &sessionID) {
            if (planning)
                planning->commands().removeWorkSession(sessionID, true);
        });
        if (calendar::CalendarPlanningModel *model = m_calendarPlanning->planning()) {
            connect(model, &calendar::CalendarPlanningModel::changed, schedule, &calendar::CalendarTaskReservations::refresh);
            // The schedule button follows whether planning is possible.
            connect(model, &calendar::CalendarPlanningModel::changed, m_calendarDrawer, &TaskCalendarDrawer::render);
        }
        // The status under it follows the outbox: waiting changes, failures and the drain.
        for (auto signal : {&OpHub::queueChanged, &OpHub::failuresChanged, &OpHub::drainingChanged})
            connect(&OpHub::shared(), signal, schedule, &calendar::CalendarTaskReservations::refresh);
        m_calendarDrawer->detail()->setScheduleBlock(schedule);
    }
    // Each time the detail appears in the planning context, whether planning is possible is
    // read again when the last answer is older than five minutes.
    connect(m_calendarDrawer, &TaskCalendarDrawer::appeared, this, [this] {
        if (calendar::CalendarPlanningModel *planning = m_board->model().planning())
            planning->refreshCapabilityInBackground(false);
    });
    m_board->setTaskDrawer(m_calendarDrawer, [this](const std::optional<QString> &id) {
        if (id)
            m_calendarState->openTaskInDrawer(*id);
        m_calendarDrawer->showTask(id);
    });
    // Close closes the drawer, whichever page it shows.
    connect(m_calendarDrawer, &TaskCalendarDrawer::closeRequested, m_calendarState, &CalendarPageState::closeDrawer);
}

void TaskCalendarPage::connectCalendarState()
{
    // The header's drawer toggle and new event go through the page.
    calendar::CalendarAppHeader *header = m_board->header();
    disconnect(header, &calendar::CalendarAppHeader::drawerToggleRequested, m_board, nullptr);
    connect(header, &calendar::CalendarAppHeader::drawerToggleRequested, m_calendarState, &CalendarPageState::toggleTaskPanel);
    connect(header, &calendar::CalendarAppHeader::newEventRequested, this, [this] { m_calendarState->beginNewEvent(std::nullopt); });
    connect(m_calendarState, &CalendarPageState::dragReset, this, [this] {
        if (calendar::CalendarTaskDragContext *drag = m_board->taskDrag())
            drag->reset();
    });
    connect(m_calendarState, &CalendarPageState::dayHighlightRequested, this, [this] { m_board->model().requestDayHighlight(); });
    connect(m_calendarState, &CalendarPageState::changed, this, &TaskCalendarPage::applyCalendarState);

    // What the board shows flows back: its anchor and the day under review.
    connect(&m_board->model(), &calendar::TasksCalendarModel::changed, this, [this] {
        m_calendarState->setAnchorDate(m_board->model().anchorDate());
        // The panel lists with the lists' names, which only this page reads.
        feedCalendarTaskPanel();
    });
    connect(m_board, &calendar::CalendarPage::reviewClosed, this, [this] { m_calendarState->setReviewDate(std::nullopt); });
    m_board->setCloseDrawer([this] { m_calendarState->closeDrawer(); });
    // Escape that no view inside the drawer's panel took is the page's.
    m_board->setExit([this] { handleCalendarEscape(); });
    // The review's events and coverage are this page's: the visible range as the calendar gathers
    // it, read again when the calendar, its sessions or the page's state change.
    m_board->setReviewFromHost(true);
    connect(&m_board->model(), &calendar::TasksCalendarModel::changed, this, &TaskCalendarPage::queueDayReviewRefresh);
    connect(m_calendarState, &CalendarPageState::changed, this, &TaskCalendarPage::queueDayReviewRefresh);
    if (calendar::CalendarPlanningModel *planning = m_board->model().planning())
        connect(planning, &calendar::CalendarPlanningModel::changed, this, &TaskCalendarPage::queueDayReviewRefresh);

    // The board opens its review after it sets the day: what it shows is read once it is done.
    connect(m_board->dayReviewModel(), &calendar::CalendarDayReviewModel::changed, this, [this] {
        QTimer::singleShot(0, this, [this] {
            m_calendarState->setReviewDate(m_board->reviewOpen() ? m_board->dayReviewModel()->date() : std::nullopt);
        });
    });

    // The board steps aside when the window is too narrow for it and the drawer, as the drawer
    // tells.
    connect(m_board, &calendar::CalendarPage::boardVisibilityChanged, m_calendarState, &CalendarPageState::setBoardVisible);
    m_calendarObservers.emplace_back(NotificationCenter::defaultCenter(), QString::fromLatin1(calendar::calendarsChangedNotification),
                                     [this](const Notification &note) { calendarsChanged(note); });
}

void TaskCalendarPage::calendarsChanged(const Notification &note)
{
    // A calendar removed or added: what the store holds (and kept on disk) may show a calendar
    // that is gone. The desktop store opening after the start changes none: the disk copy stays,
    // as it is what shows offline.
    if (calendar::ServiceCalendarEventStore *store = m_board->events()) {
        const bool openedAtStart = note.userInfo.value(QString::fromLatin1(calendar::calendarsOpenedAtStartKey)).toBool();
        if (const std::optional<calendar::CalendarEventScope> scope = store->scope(); scope && !openedAtStart)
            store->forgetStoredRanges(*scope);
        store->reset();
    }
    m_board->dayReviewModel()->setEvents({});
    m_calendarRefreshID = QUuid::createUuid();
    applyCalendarState();
}

void TaskCalendarPage::buildCalendarTaskPanel()
{
    // The panel's scope is the page's: a follow-up opens its series, another scope ends it.
    if (calendar::CalendarTaskPanel *panel = m_board->taskPanel()) {
        // The panel's title row, its actions and the capture row.
        m_calendarPanelHeader = new TaskCalendarPanelHeader(&m_model->panel(), m_calendarState, m_board);
        panel->setHeader(m_calendarPanelHeader);
        panel->setCapture(m_calendarPanelHeader->captureRow());
        connect(panel, &calendar::CalendarTaskPanel::scopeChanged, this, [this, panel] { m_calendarState->setTaskScope(panel->scope()); });
        // A series lists its open action items, read into this page's model.
        const auto feedFollowUps = [this, panel] {
            const std::optional<calendar::CalendarFollowUpContext> &context = m_calendarState->followUpContext();
            TaskReadModel &reads = m_model->reads();
            panel->setFollowUps(reads.followUpTaskIDs(), context ? std::optional<QString>(context->title) : std::nullopt);
            const MeetingSeriesStore *series = reads.followUpStore();
            panel->setFollowUpLoading(series && series->isLoading(), [this] { m_model->reads().refreshFollowUps(); });
        };
        connect(m_model.get(), &TaskCalendarPageModel::changed, panel, feedFollowUps);
        connect(m_calendarState, &CalendarPageState::changed, panel, feedFollowUps);
        feedFollowUps();
        calendar::CalendarTaskPanel::RowActions actions;
        actions.onSelect = [this](const QString &taskID) {
            if (const auto &select = m_board->model().callbacks().onSelectTask)
                select(taskID);
        };
        actions.onSchedule = [this](const QString &taskID) { planCalendarTask(taskID); };
        // The panel's check box completes and reopens.
        actions.onToggle = [this](const QString &taskID) { calendarCommands().toggleCompletion(taskID); };
        // Deleted as the task list deletes: at once from view, with Undo on the toast.
        actions.onDelete = [this](const QString &taskID) { calendarCommands().deleteTask(taskID); };
        actions.onTitleEscape = [this] { handleCalendarEscape(); };
        panel->setRowActions(std::move(actions));
        connect(m_calendarState, &CalendarPageState::changed, panel, [this, panel] {
            if (!(panel->scope() == m_calendarState->taskScope()))
                panel->setScope(m_calendarState->taskScope());
        });
    }
}

void TaskCalendarPage::connectCalendarOnlyControls()
{
    connect(m_model.get(), &TaskCalendarPageModel::changed, this, &TaskCalendarPage::scheduleRender);
    m_calendarObservers.emplace_back(NotificationCenter::defaultCenter(), AuthClient::kAuthChanged,
                                     [this](const Notification &) { calendarAccountChanged(); });
    // The menu's commands while this page is in front of an active program: Find with the task
    // drawer goes back from a task's detail to its list and the list's search takes the keys; New
    // opens the event composer at nine on the day shown.
    m_calendarObservers.emplace_back(NotificationCenter::defaultCenter(), QString::fromLatin1(kShellCommandNotification),
                                     [this](const Notification &n) {
                                         const ShellCommand command = n.userInfo.value(QStringLiteral("command")).value<ShellCommand>();
                                         if (!isVisible() || !m_calendarState->appActive())
                                             return;
                                         if (command.kind == ShellCommand::Kind::newItem) {
                                             newItemCommand();
                                             return;
                                         }
                                         if (command.kind != ShellCommand::Kind::findInApp || !m_calendarState->panelPreferred())
                                             return;
                                         m_calendarState->setDetailPresented(false);
                                         if (calendar::CalendarTaskPanel *panel = m_board->taskPanel())
                                             panel->requestSearchFocus();
                                     });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        m_model->setAppActive(active);
        m_calendarState->setAppActive(active);
        if (!active)
            m_toastHost->undoStack()->clear();
    });
}

void TaskCalendarPage::planCalendarTask(const QString &taskID)
{
    calendar::CalendarPlanningModel *planning = m_board->model().planning();
    calendar::CalendarSessionPlanner *planner = m_board->planner();
    if (!planning || !planner)
        return;
    if (!m_calendarState->planTask(taskID, calendarCommands().tasks(), planning->taskSessions(), planning->canSchedule()))
        return;
    const calendar::CalendarPlacementDraft draft = *m_calendarState->placement();
    // Through the page's placement commands, as drops on the board are: their submit checks the
    // draft's calendars and confirms a new session with its Undo.
    if (m_calendarPlanning) {
        TaskCalendarPlanning &commands = m_calendarPlanning->commands();
        if (draft.sessionEdit)
            commands.openPlacementEditor(*draft.sessionEdit, false);
        else
            commands.openPlacement(draft);
        if (!commands.placement())
            m_calendarState->setPlacement(std::nullopt);
        return;
    }
    // The bar replaces one that was open; the page's draft is the new one.
    if (!planner->openPlacement(draft))
        m_calendarState->setPlacement(std::nullopt);
}

void TaskCalendarPage::queueDayReviewRefresh()
{
    if (m_reviewRefreshQueued)
        return;
    m_reviewRefreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_reviewRefreshQueued = false;
        refreshDayReview();
    });
}

void TaskCalendarPage::refreshDayReview()
{
    // A hidden page reads again when it shows.
    if (!isVisible())
        return;
    calendar::TasksCalendarModel &board = m_board->model();
    // In the background the review keeps what it showed; coming back to the front changes the
    // board, which asks again.
    if (!board.isActive())
        return;
    const calendar::TasksCalendarModel::Environment &env = board.environment();
    // Signed out the review keeps what it showed.
    if (!env.signedIn || !env.signedIn())
        return;
    const std::optional<QString> account = env.accountID ? env.accountID() : std::nullopt;
    if (!account)
        return;
    const calendar::CalendarEventScope scope{env.serverURL ? env.serverURL() : QString(), *account, calendar::localCalendarKey(board.calendar())};
    const DateInterval range = board.currentPeriod().range;
    calendar::CalendarDayReviewModel *review = m_board->dayReviewModel();
    review->setEvents(board.eventsIn(range, scope));
    review->setRange(range);
    CalendarPageState::ReviewSources sources;
    if (const calendar::ServiceCalendarEventStore *store = m_board->events()) {
        sources.storeStatus = store->statusMessage();
        sources.rangeFailed = store->hasFailed(range);
        sources.needsSourceRefresh = store->needsSourceRefresh();
        sources.rangeFresh = store->isFresh(range);
    }
    if (const calendar::CalendarPlanningModel *planning = board.planning())
        sources.planningFailed = planning->error().has_value();
    sources.tokenMissing = m_reviewTokenMissing;
    review->setCoverage(CalendarPageState::reviewCoverage(sources));
}

void TaskCalendarPage::feedCalendarTaskPanel()
{
    if (calendar::CalendarTaskPanel *panel = m_board->taskPanel())
        panel->setSharedContent(calendarCommands().sharedTasks(), m_model->reads().lists(),
                                m_board->model().planning() ? m_board->model().planning()->taskSessions() : std::vector<WorkSessionOut>{});
}

void TaskCalendarPage::render()
{
    m_rendering = true;
    std::shared_ptr<const std::vector<TaskOut>> visible = calendarCommands().sharedTasks();
    if (visible != m_board->model().sharedTasks() && *visible != m_board->model().tasks())
        m_board->model().setSharedTasks(std::move(visible));
    // A read of the lists alone changes no board task, so the board says nothing: the panel takes
    // the new lists here.
    if (const calendar::CalendarTaskPanel *panel = m_board->taskPanel(); panel && panel->lists() != m_model->reads().lists())
        feedCalendarTaskPanel();
    m_createFailedBanner->setVisible(m_model->failedCalendarCreate().has_value());
    m_retryCreate->setEnabled(!m_board->model().creatingTask());
    const std::optional<TaskCommandModel::TaskToast> &toast = m_model->commands().toast();
    m_toastHost->render(toast ? std::optional(toast->text) : std::nullopt, toast ? toast->symbol : QString(),
                        toast ? TaskCommandModel::toastButtonLabel(*toast) : std::nullopt);
    m_calendarDrawer->render();
    m_rendering = false;
}

void TaskCalendarPage::applyCalendarState()
{
    // The task panel beside the board follows the stored choice.
    m_board->planTasksChanged();
    if (!m_calendarState->detailPresented() && m_board->detailOpen())
        m_board->closeTaskDrawer();
    if (!m_calendarState->reviewDate() && m_board->reviewOpen())
        m_board->closeReview();
    if (m_calendarState->selectedTaskID() != m_model->selectedTaskID())
        m_model->setSelectedTaskID(m_calendarState->selectedTaskID());
    // A capture time given up (Add task, an account change, a created task) takes its block along.
    if (!m_calendarState->captureDate() && m_model->quickAdd().captureBlock()) {
        m_model->quickAdd().setCaptureBlock(std::nullopt);
        m_board->model().setCapture(std::nullopt, m_calendarState->captureMinutes());
    }
    // Another length chosen in the capture bar: the board's block follows.
    if (const std::optional<Date> &date = m_calendarState->captureDate();
        date && m_board->model().captureDate() == date && m_board->model().captureMinutes() != m_calendarState->captureMinutes())
        m_board->model().setCapture(*date, m_calendarState->captureMinutes());
    // A placement given up here (Escape, "Add task", another account) closes its bar.
    if (!m_calendarState->placement())
        if (calendar::CalendarSessionPlanner *planner = m_board->planner(); planner && planner->bar())
            planner->closePlacement();
    openComposerFromState();
    placeCalendarSidebar();
    // With the board covered by the drawer, the plan the drawer shows is read again whenever
    // what it depends on changes; the board reads its own period while it shows.
    const QString key = m_calendarState->calendarLoadKey(calendar::CalendarNavigationState::shared().rawMode(),
                                                         m_calendarRefreshID.toString(QUuid::WithoutBraces),
                                                         SettingsStore::shared().macCalendarsEnabled(),
                                                         SettingsStore::shared().watchedCalendarIDs());
    if (key != m_calendarLoadKey) {
        m_calendarLoadKey = key;
        // A newer key (or "inactive") makes a load still waiting for its token moot.
        ++m_calendarLoadGeneration;
        m_reviewTokenMissing = false;
        if (key != QLatin1String("inactive"))
            loadCalendarPlan(m_calendarLoadGeneration);
    }
}

QCoro::Task<> TaskCalendarPage::loadCalendarPlan(std::uint64_t generation)
{
    const calendar::TasksCalendarModel::Environment &env = m_board->model().environment();
    const auto current = [&env] {
        return std::pair(env.signedIn && env.signedIn() ? (env.accountID ? env.accountID() : std::nullopt) : std::nullopt,
                         env.serverURL ? env.serverURL() : QString());
    };
    const auto startedFor = current();
    const std::function<QCoro::Task<QString>()> accessToken = m_calendarState->environment().accessToken;
    // Signed out, in the demo or without a usable address the board reads nothing itself.
    const bool serverUsable = startedFor.first && !(env.demo && env.demo()) && QUrl(startedFor.second).isValid() && !startedFor.second.isEmpty();
    if (!accessToken || !serverUsable) {
        m_board->model().requestRefresh(false);
        co_return;
    }
    // The review first shows what is cached.
    m_reviewTokenMissing = false;
    queueDayReviewRefresh();
    QPointer<TaskCalendarPage> self(this);
    bool tokenHad = true;
    try {
        QCoro::Task<QString> token = accessToken();
        co_await token;
    } catch (...) {
        tokenHad = false;
    }
    if (!self || generation != self->m_calendarLoadGeneration)
        co_return;
    if (!tokenHad) {
        // Signed out or moved to another account meanwhile: the note stays as it was.
        if (startedFor.first && self->m_board && current() == startedFor) {
            self->m_reviewTokenMissing = true;
            self->refreshDayReview();
        }
        co_return;
    }
    self->m_board->model().requestRefresh(false);
}

void TaskCalendarPage::openComposerFromState()
{
    if (!m_calendarState->composerPresented()) {
        closeComposerSheet();
        return;
    }
    if (m_composerSheet && m_shownComposerID == m_calendarState->composerID())
        return;
    // A new composer id builds a new editor.
    closeComposerSheet();
    m_shownComposerID = m_calendarState->composerID();
    calendar::CalendarEventEditorModel::Inputs inputs;
    inputs.initialDraft = m_calendarState->newEventDraft();
    // The handlers belong to this composer and the account it was opened for.
    const std::optional<QString> owner = m_calendarState->draftOwner();
    const QUuid id = m_shownComposerID;
    QPointer<CalendarPageState> state(m_calendarState);
    inputs.onDiscard = [state, owner, id] {
        if (state)
            state->discardEventComposer(owner, id);
    };
    inputs.onQueued = [state, owner, id] {
        if (state)
            state->eventComposerQueued(owner, id);
    };
    inputs.onClose = [state, id] {
        if (state)
            state->closeEventComposer(id);
    };
    // A sheet over the page, as the house's dialogs are; the board's drawer keeps no event page.
    auto *editor = new calendar::CalendarEventEditor(std::move(inputs), {}, nullptr);
    auto *sheet = new AppDialogSheet(editor, this);
    sheet->setObjectName(QStringLiteral("calendar.composer.sheet"));
    // Escape and the window's close ask the editor, which asks before typed work goes.
    QPointer<calendar::CalendarEventEditor> asked(editor);
    sheet->setDismissRequest([asked] {
        if (asked)
            asked->model().requestLeave();
    });
    m_composerSheet = sheet;
    sheet->open();
}

void TaskCalendarPage::closePlacementSheet()
{
    // The bar inside goes with it; its own signal may be on the stack.
    if (QDialog *sheet = std::exchange(m_placementSheet, nullptr)) {
        sheet->hide();
        sheet->deleteLater();
    }
}

void TaskCalendarPage::closeComposerSheet()
{
    // Its own handlers may be on the stack: the sheet goes later.
    if (QDialog *sheet = std::exchange(m_composerSheet, nullptr)) {
        sheet->hide();
        sheet->deleteLater();
    }
}

void TaskCalendarPage::buildCalendarSidebar(QHBoxLayout *row)
{
    // What the workspace shows follows the account's one preferences object, as on the Tasks
    // section's calendar.
    m_calendarPreferences = new calendar::CalendarWorkspacePreferenceFollower(&m_board->model(), UserDefaults::standard(),
                                                                             [] { return OpHub::currentAccountScope(); }, this);
    calendar::CalendarWorkspaceSidebar::Inputs inputs;
    inputs.anchorDate = [this] { return m_board->model().anchorDate(); };
    inputs.setAnchorDate = [this](Date day) { m_board->model().setAnchorDate(day); };
    inputs.savedView = [] { return calendar::CalendarNavigationState::shared().rawMode(); };
    inputs.setSavedView = [](const QString &raw) { calendar::CalendarNavigationState::shared().setRawMode(raw); };
    inputs.preferences = m_calendarPreferences->store();
    inputs.eventStore = m_board->events();
    inputs.calendarService = calendar::DesktopCalendarService::running();
    inputs.sourceColors = [this] { return m_sourceColors; };
    inputs.sourceAccounts = [this] { return m_sourceAccounts; };
    inputs.refreshing = [this] {
        calendar::CalendarPlanningModel *planning = m_board->model().planning();
        return m_board->model().isLoading() || (planning && planning->isLoading());
    };
    inputs.onConnectCalendar = [this] {
        // The sidebar's popover would stay over the settings, holding the keyboard.
        m_calendarState->setCompactCalendarSidebarPresented(false);
        m_calendarState->openCalendarSettings();
    };
    inputs.onSelectDay = [this] { m_calendarState->highlightSelectedDay(); };
    inputs.calendar = m_board->model().calendar();
    m_calendarSidebar = new calendar::CalendarWorkspaceSidebar(std::move(inputs), this);
    m_calendarSidebar->setFixedWidth(kCalendarSidebarWidth);
    // Shown where it is placed: beside the board in the drawer, or in its popover.
    m_calendarSidebar->hide();
    connect(m_calendarPreferences, &calendar::CalendarWorkspacePreferenceFollower::storeReplaced, m_calendarSidebar,
            [this] { m_calendarSidebar->setPreferences(m_calendarPreferences->store()); });

    // Where the sidebar does not fit, a button opens it in its popover.
    m_sidebarStrip = new QWidget(this);
    m_sidebarStrip->setObjectName(QStringLiteral("calendar.sidebar.strip"));
    auto *strip = new QVBoxLayout(m_sidebarStrip);
    strip->setContentsMargins(4, 8, 4, 8);
    m_sidebarButton = new QToolButton(m_sidebarStrip);
    m_sidebarButton->setObjectName(QStringLiteral("calendar.sidebar.show"));
    m_sidebarButton->setIcon(Icons::symbolIcon(QStringLiteral("sidebar.left")));
    m_sidebarButton->setToolTip(Strings::Settings::calendars());
    m_sidebarButton->setAccessibleName(Strings::Settings::calendars());
    // Read by the design's interface: the tip, its name, is not said again as its description.
    DesignAccessibility::setRole(m_sidebarButton, QAccessible::Button);
    m_sidebarButton->setAutoRaise(true);
    strip->addWidget(m_sidebarButton);
    strip->addStretch(1);
    // What the press toggles is what the person sees: a popover closed a moment ago, whose close is
    // still being judged, comes back with one press.
    connect(m_sidebarButton, &QToolButton::clicked, this, [this] {
        const bool shown = m_sidebarPopover->isVisible();
        m_calendarState->setCompactCalendarSidebarPresented(!shown);
        if (!shown)
            placeCalendarSidebar();
    });
    m_sidebarPopover = new QWidget(this, Qt::Popup);
    m_sidebarPopover->setObjectName(QStringLiteral("calendar.sidebar.popover"));
    m_sidebarPopover->setFixedSize(kCalendarSidebarPopoverWidth, kCalendarSidebarPopoverHeight);
    auto *popoverLayout = new QVBoxLayout(m_sidebarPopover);
    popoverLayout->setContentsMargins(0, 0, 0, 0);
    m_sidebarPopover->installEventFilter(this);
    m_calendarSidebar->installEventFilter(this);
    row->addWidget(m_sidebarStrip);
    // Whether it fits beside the board and the drawer's panel, the drawer tells.
    connect(m_board, &calendar::CalendarPage::sidebarInlineAvailabilityChanged, m_calendarState, &CalendarPageState::setCanInline);

    connect(&m_board->model(), &calendar::TasksCalendarModel::changed, m_calendarSidebar, [this] { m_calendarSidebar->anchorChanged(); });
    // The sources' colours follow the review's events: a source hidden since loses its colour.
    connect(m_board->dayReviewModel(), &calendar::CalendarDayReviewModel::changed, m_calendarSidebar, [this] {
        QHash<std::int64_t, QColor> colors;
        const QHash<std::int64_t, std::uint32_t> seen = CalendarPageState::sourceColors(m_board->dayReviewModel()->events());
        for (auto it = seen.begin(); it != seen.end(); ++it)
            colors.insert(it.key(), QColor::fromRgba(it.value()));
        if (colors == m_sourceColors)
            return;
        m_sourceColors = std::move(colors);
        m_calendarSidebar->refresh();
    });
    m_calendarObservers.emplace_back(NotificationCenter::defaultCenter(), QString::fromLatin1(calendar::calendarsChangedNotification),
                                     [this](const Notification &) { refreshCalendarSources(); });
    // The store takes the signed-in account's scope as the board refreshes: its sources are read
    // for each scope (and again once stale).
    if (calendar::ServiceCalendarEventStore *store = m_board->events())
        connect(store, &calendar::ServiceCalendarEventStore::changed, this, [this] { refreshCalendarSources(false); });
}

QCoro::Task<> TaskCalendarPage::refreshCalendarSources(bool force)
{
    // The store's refresh drops a read that lands after its account changed.
    QPointer<TaskCalendarPage> self(this);
    QPointer<calendar::ServiceCalendarEventStore> store = m_board->events();
    if (!store)
        co_return;
    co_await store->refreshSourceAccounts(force, m_sourceReader ? m_sourceReader : calendar::calendarSourceReader());
    if (!self || !store)
        co_return;
    QHash<std::int64_t, QString> accounts = store->sourceProviders();
    if (accounts == m_sourceAccounts)
        co_return;
    m_sourceAccounts = std::move(accounts);
    m_calendarSidebar->refresh();
}

void TaskCalendarPage::placeCalendarSidebar()
{
    // At the drawer's leading edge while the drawer says it fits there, else in its popover.
    const bool wanted = m_calendarState->sourcesSidebarVisible() && !m_calendarState->helpPresented();
    const bool inline_ = m_calendarState->canInline();
    const bool popover = m_calendarState->compactCalendarSidebarPresented();
    if (inline_) {
        // Straight into the drawer, so it comes on screen once.
        if (m_calendarSidebar->parentWidget() == m_sidebarPopover && wanted)
            m_sidebarPopover->layout()->removeWidget(m_calendarSidebar);
        m_calendarSidebar->setFixedWidth(kCalendarSidebarWidth);
        m_board->setSidebar(wanted ? m_calendarSidebar : nullptr);
    } else {
        m_board->setSidebar(nullptr);
        if (m_calendarSidebar->parentWidget() != m_sidebarPopover) {
            // In its popover the sidebar takes the popover's whole frame.
            m_calendarSidebar->setParent(m_sidebarPopover);
            m_calendarSidebar->setFixedWidth(kCalendarSidebarPopoverWidth);
            m_sidebarPopover->layout()->addWidget(m_calendarSidebar);
            m_calendarSidebar->setVisible(true);
        }
    }
    m_sidebarStrip->setVisible(!inline_ && !m_calendarState->helpPresented());
    m_sidebarButton->setChecked(popover);
    if (popover && !m_sidebarPopover->isVisible()) {
        m_sidebarPopover->move(m_sidebarButton->mapToGlobal(QPoint(0, m_sidebarButton->height())));
        m_sidebarPopover->show();
    } else if (!popover && m_sidebarPopover->isVisible()) {
        m_sidebarPopover->hide();
    }
}

void TaskCalendarPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_toastHost->place();
    applyCalendarState();
}

void TaskCalendarPage::keyPressEvent(QKeyEvent *event)
{
    // Escape that nothing on the Calendar page took.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        handleCalendarEscape();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TaskCalendarPage::handleCalendarEscape()
{
    QWidget *window = QApplication::activeWindow() ? QApplication::activeWindow() : this->window();
    if (app::WindowEscapeDismissal::closeFirst(window, window))
        return;
    closeTopLayer();
}

void TaskCalendarPage::dismissCalendarLayer()
{
    const QWidget *focused = QApplication::focusWidget();
    const auto *line = qobject_cast<const QLineEdit *>(focused);
    const auto *text = qobject_cast<const QTextEdit *>(focused);
    const auto *plain = qobject_cast<const QPlainTextEdit *>(focused);
    if ((line && !line->isReadOnly()) || (text && !text->isReadOnly()) || (plain && !plain->isReadOnly()))
        return;
    closeTopLayer();
}

void TaskCalendarPage::closeTopLayer()
{
    m_calendarState->setDetailPresented(m_board->detailOpen() && m_calendarState->detailPresented());
    m_calendarState->setReviewDate(m_board->reviewOpen() ? m_board->dayReviewModel()->date() : std::nullopt);
    m_calendarState->handleEscape();
}

void TaskCalendarPage::newItemCommand()
{
    const std::optional<TaskViewSelection> &selection = m_model->selection();
    if (selection && selection->kind == TaskViewSelection::Kind::list) {
        const std::vector<TaskListOut> &lists = m_model->lists();
        const auto list = std::find_if(lists.begin(), lists.end(), [&](const TaskListOut &l) { return l.id == selection->listID; });
        if (list != lists.end() && list->systemKey == QLatin1String("from_meetings")) {
            TaskCommandModel::TaskToast toast;
            toast.text = Strings::Tasks::fromMeetingsFillsItselfAdd();
            toast.symbol = QStringLiteral("waveform");
            m_model->showToast(std::move(toast));
            return;
        }
    }
    if (selection && selection->kind == TaskViewSelection::Kind::calendar) {
        m_calendarState->beginNewEvent(std::nullopt);
        return;
    }
    m_calendarState->setQuickAddFocusRequest(true);
    scheduleRender();
}

void TaskCalendarPage::calendarAccountChanged()
{
    m_model->accountChanged();
    m_model->quickAdd().setNewTaskTitle(QString());
    m_calendarState->accountChanged();
    // The day review held the former account's day: nothing of it stays for the next one.
    calendar::CalendarDayReviewModel *review = m_board->dayReviewModel();
    review->setDate(std::nullopt);
    review->setEvents({});
    review->setRange(std::nullopt);
    review->setCoverage(std::nullopt);
    review->setError(std::nullopt);
    m_calendarState->restoreFollowUp();
    m_sourceAccounts.clear();
    refreshCalendarSources();
}

} // namespace ostrel

#include "moc_TaskCalendarPage.cpp"
