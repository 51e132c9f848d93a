// The tasks page as the Calendar page: the calendar board with its header, task panel, day
// review and event pages, fed from this page's model; the task detail beside it works on the
// same model, so every edit goes through the Tasks section's commands.

#include "Ostrel/Tasks/TasksPage.h"

#include "Ostrel/Calendar/CalendarAppHeader.h"
#include "Ostrel/Calendar/CalendarDayReview.h"
#include "Ostrel/Calendar/CalendarDayReviewModel.h"
#include "Ostrel/Calendar/CalendarPage.h"
#include "Ostrel/Calendar/CalendarSources.h"
#include "Ostrel/Calendar/CalendarTaskDragContext.h"
#include "Ostrel/Calendar/CalendarTaskPanel.h"
#include "Ostrel/Calendar/TasksCalendarModel.h"
#include "Ostrel/Calendar/TasksCalendarPane.h"
#include "Ostrel/Tasks/TaskCalendarDrawer.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QUndoStack>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

// Hosts a calendar board inside TasksPage and keeps three parties in step: the page model with the
// tasks, CalendarPageState with what is open, and the board that draws both. The constructor
// creates the first two, then buildCalendarOnly replaces some of the board's callbacks and header
// connections so that user actions reach the model or the state. Results come back by two routes:
// renderCalendarOnly copies tasks, banner and toast from the model, and applyCalendarState closes
// or opens drawer, review and composer to match the state. Changes on the board itself, such as
// its anchor date, are written into the state as they happen.
class CalendarPageUndoCommand : public QUndoCommand {
public:
    explicit CalendarPageUndoCommand(TasksPageModel::UndoStep step) : QUndoCommand(step.name), m_step(std::move(step)) {}
    void undo() override { m_step.undo(); }
    void redo() override
    {
        // QUndoStack::push() calls redo() at once, so the first call only sets m_pushed and does
        // not run the step. A redo after an undo is the second call, and that one runs it.
        if (m_pushed)
            m_step.redo();
        m_pushed = true;
    }

private:
    TasksPageModel::UndoStep m_step;
    bool m_pushed = false;
};

} // namespace

// The model and the calendar state must both exist before buildCalendarOnly, which connects to
// them and renders once. The state is a child of the page, while the model is owned by m_model.
TasksPage::TasksPage(TasksPageModel::Workspace workspace, UserDefaults *defaults, calendar::CalendarPage *board,
                     CalendarPageState::Environment environment, QWidget *parent)
    : QWidget(parent)
    , m_model(std::make_unique<TasksPageModel>(std::move(workspace), defaults))
    , m_board(board)
{
    setObjectName(QStringLiteral("calendar.tasks-page"));
    m_calendarState = new CalendarPageState(std::move(environment), this);
    // The board alone shows tasks only where the workspace shows planned tasks or deadlines.
    m_model->setCalendarPage(m_calendarState, [this] {
        // Without loaded preferences the answer is yes. With them one flag is enough: planned
        // tasks off and deadlines on still gives true, and only both off gives false.
        const auto &preferences = m_board->model().preferences();
        return !preferences || preferences->showsPlannedTasks || preferences->showsDeadlines;
    });
    buildCalendarOnly();
}

// The page holds either a board or the week pane, so callers get the calendar model through here
// without knowing which one is in use.
calendar::TasksCalendarModel &TasksPage::calendarModel() const
{
    return m_board ? m_board->model() : m_calendar->model();
}

// The callback goes straight to the drawer and is not stored, so a call made while there is no
// drawer has no effect.
void TasksPage::setOpenTask(std::function<void(const TaskOut &)> open)
{
    if (m_calendarDrawer)
        m_calendarDrawer->setOpenTask(std::move(open));
}

// Stacks banner, board and toast from top to bottom, then makes the connections. Both banner and
// toast start hidden, and renderCalendarOnly decides when they show.
void TasksPage::buildCalendarOnly()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // A task the calendar could not add, with its retry; the load-error banner is the Tasks
    // section's alone.
    m_createFailedBanner = new QWidget(this);
    m_createFailedBanner->setObjectName(QStringLiteral("tasks.calendar.create-failed"));
    {
        auto *row = new QHBoxLayout(m_createFailedBanner);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(8);
        auto *label = new QLabel(Strings::App::taskCouldntBeAddedTry(), m_createFailedBanner);
        QFont font = label->font();
        font.setWeight(QFont::Medium);
        // Scaled from the label's own font, so a 10 point font becomes 9 points and a larger one
        // keeps the same proportion.
        font.setPointSizeF(font.pointSizeF() * 0.9);
        label->setFont(font);
        label->setWordWrap(true);
        m_retryCreate = new QPushButton(Strings::Common::tryAgain(), m_createFailedBanner);
        m_retryCreate->setObjectName(QStringLiteral("tasks.calendar.create-failed.retry"));
        row->addWidget(label, 1);
        row->addWidget(m_retryCreate);
    }
    m_createFailedBanner->hide();
    layout->addWidget(m_createFailedBanner);
    connect(m_retryCreate, &QPushButton::clicked, this, [this] {
        if (const auto &failed = m_model->failedCalendarCreate()) {
            // Signed out: the banner stays with the same task.
            if (AuthClient::shared().accountUserID())
                createCalendarTask(failed->title, failed->date);
        }
    });

    // Reparenting makes the page the board's owner. The stretch of 1 below gives the board all
    // height that the banner and the toast leave over.
    m_board->setParent(this);
    layout->addWidget(m_board, 1);

    m_toast = new QWidget(this);
    m_toast->setObjectName(QStringLiteral("tasks.toast"));
    auto *toastLayout = new QHBoxLayout(m_toast);
    toastLayout->setContentsMargins(8, 4, 8, 4);
    m_toastText = new QLabel(m_toast);
    m_toastText->setObjectName(QStringLiteral("tasks.toast.text"));
    m_toastAction = new QPushButton(m_toast);
    m_toastAction->setObjectName(QStringLiteral("tasks.toast.action"));
    toastLayout->addWidget(m_toastText, 1);
    toastLayout->addWidget(m_toastAction);
    layout->addWidget(m_toast);
    m_toast->hide();
    connect(m_toastAction, &QPushButton::clicked, this, [this] { m_model->triggerToastAction(); });

    m_undo = new QUndoStack(this);
    QAction *undo = m_undo->createUndoAction(this);
    undo->setShortcut(QKeySequence::Undo);
    // The shortcut works only while the page or one of its children has the focus, so undo
    // elsewhere in the window is not taken over. addAction is needed too, because the shortcut is
    // tied to the widget the action is added to.
    undo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(undo);
    QAction *redo = m_undo->createRedoAction(this);
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo});
    redo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(redo);
    // The stack takes ownership of the command, and the push leads to the skipped first redo() in
    // CalendarPageUndoCommand.
    connect(m_model.get(), &TasksPageModel::undoStepAdded, this,
            [this](const TasksPageModel::UndoStep &step) { m_undo->push(new CalendarPageUndoCommand(step)); });

    // The board's tasks are this page's; its own read is this page's read.
    QPointer<TasksPageModel> model(m_model.get());
    // The board is a child widget and so is deleted after the page's members, the model among
    // them. The QPointer turns a read requested in between into a no-op.
    m_board->setTaskReader([model] {
        if (model)
            model->readRows(false);
    });
    {
        // Starts from a copy of the present callbacks and replaces three, so the board's other
        // callbacks stay as they were when the set is written back.
        calendar::TasksCalendarModel::Callbacks callbacks = m_board->model().callbacks();
        callbacks.onCreateTask = [this](const QString &title, Date due) { createCalendarTask(title, due); };
        callbacks.onReschedule = [this](const TaskOut &task, Date due) {
            nlohmann::ordered_json fields = nlohmann::ordered_json::object();
            // The due date is sent as UTC in whole seconds, with T and Z as quoted literals: 86400
            // becomes 1970-01-02T00:00:00Z. Converting to UTC first is what makes the fixed Z
            // true.
            fields["due_at"] =
                QDateTime::fromSecsSinceEpoch(qint64(due.unixSeconds()), Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toStdString();
            m_model->patchTaskFields(task.id, std::move(fields));
        };
        // Completed or reopened with the subtasks that share its state.
        callbacks.onCompleteTask = [this](const QString &id) {
            // Looked up among the visible tasks at the time of the call; an id that is no longer
            // there is ignored. The new state is the opposite of the task's present one, so the
            // same callback completes and reopens.
            const std::vector<TaskOut> tasks = m_model->visibleTasks();
            const auto task = std::find_if(tasks.begin(), tasks.end(), [&](const TaskOut &t) { return t.id == id; });
            if (task == tasks.end())
                return;
            const QStringList ids = CalendarPageState::completionCandidates(*task, tasks);
            m_model->setCompletion(ids, !task->done, *task, nullptr);
        };
        m_board->model().setCallbacks(std::move(callbacks));
    }

    // A task chosen on the board opens in the drawer, on this page's model.
    m_calendarDrawer = new TaskCalendarDrawer(m_model.get(), m_calendarState);
    // An id is recorded in the state before the drawer shows it. Without one the state is left
    // alone and the drawer is just given the empty value.
    m_board->setTaskDrawer(m_calendarDrawer, [this](const std::optional<QString> &id) {
        if (id)
            m_calendarState->openTaskInDrawer(*id);
        m_calendarDrawer->showTask(id);
    });
    // The drawer is not closed here. With detailPresented false, applyCalendarState closes it if
    // it is still showing, and dragReset lets the board's drag context go through the connection
    // below.
    connect(m_calendarDrawer, &TaskCalendarDrawer::closeRequested, this, [this] {
        m_calendarState->setDetailPresented(false);
        Q_EMIT m_calendarState->dragReset();
    });

    // The header's drawer toggle and new event go through the page.
    calendar::CalendarAppHeader *header = m_board->header();
    // Cuts every connection of these two signals to the board. Left in place, they would make the
    // board react as well as the page to a single click.
    disconnect(header, &calendar::CalendarAppHeader::drawerToggleRequested, m_board, nullptr);
    disconnect(header, &calendar::CalendarAppHeader::newEventRequested, m_board, nullptr);
    connect(header, &calendar::CalendarAppHeader::drawerToggleRequested, m_calendarState, &CalendarPageState::toggleTaskPanel);
    connect(header, &calendar::CalendarAppHeader::newEventRequested, this, [this] { m_calendarState->beginNewEvent(std::nullopt); });
    connect(m_calendarState, &CalendarPageState::dragReset, this, [this] {
        if (calendar::CalendarTaskDragContext *drag = m_board->taskDrag())
            drag->reset();
    });
    connect(m_calendarState, &CalendarPageState::dayHighlightRequested, this, [this] { m_board->model().requestDayHighlight(); });
    connect(m_calendarState, &CalendarPageState::changed, this, &TasksPage::applyCalendarState);

    // What the board shows flows back: its anchor and the day under review.
    connect(&m_board->model(), &calendar::TasksCalendarModel::changed, this, [this] {
        m_calendarState->setAnchorDate(m_board->model().anchorDate());
        // The panel lists with the lists' names, which only this page reads.
        if (calendar::CalendarTaskPanel *panel = m_board->taskPanel())
            panel->setContent(m_model->visibleTasks(), m_model->lists(),
                              m_board->model().planning() ? m_board->model().planning()->taskSessions() : std::vector<WorkSessionOut>{});
    });
    connect(m_board->dayReviewModel(), &calendar::CalendarDayReviewModel::changed, this, [this] {
        // A date is passed on only while the review is showing, otherwise none. isVisibleTo asks
        // about visibility within the board, so the date is not lost merely because the whole page
        // is hidden.
        m_calendarState->setReviewDate(m_board->dayReview()->isVisibleTo(m_board) ? m_board->dayReviewModel()->date() : std::nullopt);
    });

    // The panel's scope is the page's: a follow-up opens its series, another scope ends it.
    if (calendar::CalendarTaskPanel *panel = m_board->taskPanel()) {
        connect(panel, &calendar::CalendarTaskPanel::scopeChanged, this, [this, panel] { m_calendarState->setTaskScope(panel->scope()); });
        // The scope runs both ways between panel and state. Comparing first means an equal scope
        // is not set again, which keeps the two connections from answering each other endlessly.
        connect(m_calendarState, &CalendarPageState::changed, panel, [this, panel] {
            if (!(panel->scope() == m_calendarState->taskScope()))
                panel->setScope(m_calendarState->taskScope());
        });
    }

    connect(m_model.get(), &TasksPageModel::changed, this, &TasksPage::scheduleRender);
    m_calendarObservers.emplace_back(NotificationCenter::defaultCenter(), AuthClient::kAuthChanged,
                                     [this](const Notification &) { calendarAccountChanged(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        m_model->setAppActive(active);
        m_calendarState->setAppActive(active);
        // Undo steps last only while the app is active: switching to another application empties
        // the stack, so nothing done before can be undone after returning.
        if (!active)
            m_undo->clear();
    });
    // The connections above cover later changes only, so the first content is put in place by
    // hand.
    renderCalendarOnly();
}

void TasksPage::renderCalendarOnly()
{
    m_rendering = true;
    const std::vector<TaskOut> visible = m_model->visibleTasks();
    // The board gets the tasks only when they differ from those it holds, so a render caused by a
    // toast or the banner leaves its task list untouched.
    if (visible != m_board->model().tasks())
        m_board->model().setTasks(visible);
    m_createFailedBanner->setVisible(m_model->failedCalendarCreate().has_value());
    // Retry is disabled while a task is being created, which prevents a second click from sending
    // the same task twice.
    m_retryCreate->setEnabled(!m_board->model().creatingTask());
    const std::optional<TasksPageModel::TaskToast> &toast = m_model->toast();
    m_toast->setVisible(toast.has_value());
    m_toastText->setText(toast ? toast->text : QString());
    m_toastAction->setText(toast ? toast->actionLabel.value_or(QString()) : QString());
    // A toast without an action label hides the button rather than showing an empty one.
    m_toastAction->setVisible(toast && toast->actionLabel.has_value());
    m_calendarDrawer->render();
    m_rendering = false;
}

// Brings the board in line with the state. Each close call is guarded by what is actually showing,
// so running this on every change, however small, does not close things twice. The selection is
// copied from the state to the model here, and only when the two differ.
void TasksPage::applyCalendarState()
{
    // The task panel beside the board follows the stored choice.
    m_board->planTasksChanged();
    if (!m_calendarState->detailPresented() && m_calendarDrawer->isVisibleTo(m_board))
        m_board->closeTaskDrawer();
    if (!m_calendarState->reviewDate() && m_board->dayReview()->isVisibleTo(m_board))
        m_board->closeReview();
    if (m_calendarState->selectedTaskID() != m_model->selectedTaskID())
        m_model->setSelectedTaskID(m_calendarState->selectedTaskID());
    openComposerFromState();
}

void TasksPage::openComposerFromState()
{
    if (!m_calendarState->composerPresented()) {
        // The panel is closed only if a composer was opened from here; otherwise any other event
        // panel on the board would be shut at every state change.
        if (m_composerShown) {
            m_composerShown = false;
            m_board->closeEventPanel();
        }
        return;
    }
    // The state may change many times while one composer is open. The same composerID returns
    // early and keeps what is being typed, while a new id opens a fresh composer.
    if (m_composerShown && m_shownComposerID == m_calendarState->composerID())
        return;
    m_composerShown = true;
    m_shownComposerID = m_calendarState->composerID();
    calendar::CalendarEventEditorModel::Inputs inputs;
    inputs.initialDraft = m_calendarState->newEventDraft();
    // The handlers belong to this composer and the account it was opened for.
    const std::optional<QString> owner = m_calendarState->draftOwner();
    // Copied into the handlers, because m_shownComposerID moves on when another composer opens. A
    // late call from composer A thus still names A, even if B is showing by then.
    const QUuid id = m_shownComposerID;
    // The handlers are handed to the board with the inputs, so they check that the state still
    // exists before calling it.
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
    m_board->openComposer(std::move(inputs));
}

// Model and state are both told of the new account, and a half-typed task title is cleared so that
// it does not carry over. restoreFollowUp comes last, once the state has handled the change.
void TasksPage::calendarAccountChanged()
{
    m_model->accountChanged();
    m_model->setNewTaskTitle(QString());
    m_calendarState->accountChanged();
    m_calendarState->restoreFollowUp();
}

} // namespace ostrel
