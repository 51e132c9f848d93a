/*
 * Shows one task's detail beside the calendar board. Changes in the panel model or the page state,
 * a new open handler and a new selection all lead to render, which reads the selection and the
 * task afresh. Selecting a task that is not loaded starts a read of the task index, and going to
 * the Tasks section first saves what was typed. Both are coroutines that can resume after the
 * widget is gone, so they hold a QPointer to it.
 */
#include "Ostrel/Calendar/TaskCalendarDrawer.h"

#include "Ostrel/Design/ActionButtons.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/CalendarBoard/Tasks/TaskDetailPane.h"
#include "Ostrel/CalendarBoard/Tasks/TaskNotesEditor.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QPointer>
#include <QtGui/QShowEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

TaskCalendarDrawer::TaskCalendarDrawer(TaskPanelModel *model, CalendarPageState *state, QWidget *parent)
    : QWidget(parent), m_model(model), m_state(state)
{
    setObjectName(QStringLiteral("calendar.task-drawer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 10, 14, 10);
    // The house's subtle solid header actions.
    const auto button = [this](const char *name, const QString &symbol, const QString &help) {
        auto *b = new DetailActionButton(symbol, help, this);
        b->setObjectName(QString::fromLatin1(name));
        b->useDrawerHeaderLook();
        return b;
    };
    m_back = button("calendar.drawer.back", QStringLiteral("chevron.left"), Strings::App::backToTasks());
    header->addWidget(m_back);
    header->addStretch(1);
    m_openInTasks = button("calendar.task.open-in-tasks", QStringLiteral("arrow.up.right"), Strings::App::openInTasks());
    m_openInTasks->setTitle(Strings::App::openInTasks());
    header->addWidget(m_openInTasks);
    m_close = button("calendar.drawer.close", QStringLiteral("xmark"), Strings::Common::close());
    header->addWidget(m_close);
    column->addLayout(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    m_detail = new TaskDetailPane(m_model, this);
    // Under the drawer's header, on the drawer's surface, in the planning form.
    m_detail->setForm({true, 12, false, true});
    column->addWidget(m_detail, 1);
    connect(m_close, &QAbstractButton::clicked, this, &TaskCalendarDrawer::closeRequested);
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_state->setDetailPresented(false); });
    connect(m_openInTasks, &QAbstractButton::clicked, this, [this] { openInTasks(); });
    connect(m_model, &TaskPanelModel::changed, this, &TaskCalendarDrawer::render);
    connect(m_state, &CalendarPageState::changed, this, &TaskCalendarDrawer::render);
    // Comes last because render uses the buttons and the detail pane created above.
    render();
}

TaskCalendarDrawer::~TaskCalendarDrawer()
{
    // The pane commits typed text to the model on its way out, so it goes first.
    delete m_detail;
}

void TaskCalendarDrawer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system; only a show made by the application
    // counts as appearing.
    if (!event->spontaneous())
        Q_EMIT appeared();
}

void TaskCalendarDrawer::setOpenTask(std::function<void(const TaskOut &)> open)
{
    m_openTask = std::move(open);
    // The button's visibility depends on whether a handler is set, so it is worked out again.
    render();
}

void TaskCalendarDrawer::render()
{
    const bool reviewing = m_state->reviewDate().has_value();
    m_back->setTitle(reviewing ? Strings::App::backToSummary() : Strings::App::backToTasks());
    m_back->setToolTip(reviewing ? Strings::App::backToReview() : Strings::App::backToTasks());
    m_back->setAccessibleName(m_back->title());
    const std::optional<QString> &id = m_model->selectedTaskID();
    const std::optional<TaskOut> task = id ? m_model->commands().loadedTask(*id) : std::nullopt;
    // Needs a handler and a loaded task, since openInTasks hands over the task itself and not its
    // id.
    m_openInTasks->setVisible(m_openTask && task);
    // The drawer holding the keyboard is heard by the task it shows.
    setAccessibleName(task && !task->title.trimmed().isEmpty() ? task->title : Strings::Tasks::taskTitle());
    m_detail->render();
}

// Selects and renders before any reading, so the drawer changes at once and load renders again
// when the tasks have arrived.
void TaskCalendarDrawer::showTask(const std::optional<QString> &taskID)
{
    m_model->setSelectedTaskID(taskID);
    render();
    if (taskID && !m_model->commands().loadedTask(*taskID))
        load(*taskID);
}

QCoro::Task<> TaskCalendarDrawer::openInTasks()
{
    // The task the header showed, with what was typed in its detail: the title is committed and
    // the notes editor hands over its text before the task goes.
    const std::optional<QString> id = m_model->selectedTaskID();
    if (!id || !m_openTask)
        co_return;
    QPointer<TaskCalendarDrawer> self(this);
    m_detail->commit();
    if (TaskNotesEditor *notes = m_detail->notesEditor())
        co_await notes->flush();
    // The drawer may have been destroyed or its handler cleared while the notes were being saved,
    // so both are tested again, and from here on members are reached through self.
    if (!self || !self->m_openTask)
        co_return;
    // Read after the saves and by the id kept from the start, so a selection made during the wait
    // does not change which task opens. A task no longer loaded opens nothing.
    if (const std::optional<TaskOut> task = self->m_model->commands().loadedTask(*id))
        self->m_openTask(*task);
}

// Takes the id by value, because a reference could dangle once the coroutine is suspended and the
// caller has gone on.
QCoro::Task<> TaskCalendarDrawer::load(QString taskID)
{
    QPointer<TaskCalendarDrawer> self(this);
    co_await m_model->reads().readAllTasks();
    // When the user has moved from task A to task B during the read, A's read ends without
    // rendering; self is tested first, as m_model belongs to the drawer.
    if (self && m_model->selectedTaskID() == taskID)
        render();
}

} // namespace ostrel

#include "moc_TaskCalendarDrawer.cpp"
