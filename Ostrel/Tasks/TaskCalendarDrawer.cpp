/*
 * Shows one task in a pane over a page model that the drawer owns. showTask selects the task and
 * renders at once, then starts a read of all tasks if the task is not loaded and renders again
 * when the rows arrive. Edits flow from the pane to the model, whose changed signal renders the
 * pane.
 */
#include "Ostrel/Tasks/TaskCalendarDrawer.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Tasks/TaskDetailPane.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QPointer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

TaskCalendarDrawer::TaskCalendarDrawer(TasksPageModel::Workspace workspace, UserDefaults *defaults, QWidget *parent)
    : QWidget(parent)
    , m_model(std::make_unique<TasksPageModel>(std::move(workspace), defaults))
{
    setObjectName(QStringLiteral("calendar.task-drawer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 10, 14, 10);
    header->addStretch(1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("calendar.drawer.close"));
    m_close->setIcon(Icons::symbolIcon(QStringLiteral("xmark"), SystemAppearance::secondaryTextColor().resolve(Environment::appearance(this))));
    m_close->setToolTip(Strings::Common::close());
    m_close->setAccessibleName(Strings::Common::close());
    m_close->setAutoRaise(true);
    header->addWidget(m_close);
    column->addLayout(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    m_detail = new TaskDetailPane(m_model.get(), this);
    column->addWidget(m_detail, 1);
    connect(m_close, &QToolButton::clicked, this, &TaskCalendarDrawer::closeRequested);
    connect(m_model.get(), &TasksPageModel::changed, m_detail, &TaskDetailPane::render);
}

// Left to QWidget, the pane would be destroyed as a child after the member m_model was already
// gone.
TaskCalendarDrawer::~TaskCalendarDrawer()
{
    // The pane commits typed text to the model on its way out, so it goes first.
    delete m_detail;
}

void TaskCalendarDrawer::showTask(const std::optional<QString> &taskID)
{
    m_model->setSelectedTaskID(taskID);
    m_detail->render();
    if (taskID && !m_model->loadedTask(*taskID))
        load(*taskID);
}

// The id is taken by value because the coroutine outlives the caller's reference once it suspends.
QCoro::Task<> TaskCalendarDrawer::load(QString taskID)
{
    QPointer<TaskCalendarDrawer> self(this);
    co_await m_model->readAllTasks();
    // The drawer may have been destroyed or another task selected during the read; a late answer
    // then draws nothing.
    if (self && m_model->selectedTaskID() == taskID)
        m_detail->render();
}

} // namespace ostrel
