#pragma once

// The Calendar page's tasks, without a tasks page: it makes and owns the reads, the task commands,
// quick add with its submit, the read refresh, the create in an empty slot and the calendar panel
// model over them, their contexts pointed at the panel (its read demand, the application's
// activity and the open task). The page's widget (TaskCalendarPage) renders it; the page state
// (CalendarPageState) is its owner's. Main thread only.

#include "Ostrel/CalendarBoard/Tasks/TaskCalendarCreate.h"
#include "Ostrel/Calendar/TaskCalendarPanelModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCommandModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPorts.h"
#include "Ostrel/CalendarBoard/Tasks/TaskQuickAddModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskQuickAddSubmit.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadRefresh.h"
#include "OstrelKit/Base/GregorianCalendar.h"

#include <QtCore/QObject>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

class CalendarPageState;

class TaskCalendarPageModel : public QObject {
    Q_OBJECT
public:
    using Workspace = TaskWorkspacePort;
    using CaptureBlock = TaskQuickAddModel::CaptureBlock;
    using TaskToast = TaskCommandModel::TaskToast;

    // `workspaceShowsTasks` says whether the calendar workspace shows planned tasks or deadlines.
    TaskCalendarPageModel(Workspace workspace, CalendarPageState *state, std::function<bool()> workspaceShowsTasks,
                          GregorianCalendar calendar = GregorianCalendar::current(), QObject *parent = nullptr);
    ~TaskCalendarPageModel() override;

    TaskCalendarPanelModel &panel() { return *m_panel; }
    TaskReadModel &reads() { return m_reads; }
    const TaskReadModel &reads() const { return m_reads; }
    TaskCommandModel &commands() { return m_commands; }
    const TaskCommandModel &commands() const { return m_commands; }
    TaskQuickAddModel &quickAdd() { return m_quickAdd; }
    const TaskQuickAddModel &quickAdd() const { return m_quickAdd; }
    TaskCalendarCreate &create() { return m_create; }
    CalendarPageState *state() const { return m_panel->state(); }

    // What the reads and commands look at.
    const std::optional<TaskViewSelection> &selection() const { return m_selection; }
    // A tag chosen in the drawer's detail is the window's to open (the Tasks section on that tag);
    // without a window nothing opens.
    void setOpenTaskTag(std::function<void(const QString &tag)> open) { m_openTaskTag = std::move(open); }
    // A toast's "Open task": the page opens the drawer on the task's detail; a toast naming only
    // a list shows that list.
    void setOpenToastTask(std::function<void(const QString &taskID)> open) { m_openToastTask = std::move(open); }
    void openToastTask(const TaskToast &toast);
    // The panel's (nothing and none while it is being made).
    TaskWorkspaceReadDemand readDemand() const { return m_panel ? m_panel->readDemand() : TaskWorkspaceReadDemand{}; }
    const std::optional<QString> &selectedTaskID() const { return m_panel ? m_panel->selectedTaskID() : m_noTask; }
    void setSelectedTaskID(const std::optional<QString> &id) { m_panel->setSelectedTaskID(id); }
    const std::vector<TaskOut> &tasks() const { return m_reads.rows(); }
    const std::vector<TaskListOut> &lists() const { return m_reads.lists(); }
    const std::optional<TaskToast> &toast() const { return m_commands.toast(); }
    void showToast(TaskToast toast) { m_commands.showToast(std::move(toast)); }
    void dismissToast() { m_commands.dismissToast(); }
    const QString &newTaskTitle() const { return m_quickAdd.newTaskTitle(); }
    void setNewTaskTitle(const QString &text) { m_quickAdd.setNewTaskTitle(text); }
    void setQuickAddDue(std::optional<Date> due) { m_quickAdd.setQuickAddDue(due); }
    const std::optional<CaptureBlock> &captureBlock() const { return m_quickAdd.captureBlock(); }
    const std::optional<TaskCalendarCreate::Failed> &failedCalendarCreate() const { return m_create.failed(); }

    // The page shown, the application active, the account changed: the panel's.
    void setShown(bool shown) { m_panel->setShown(shown); }
    void setAppActive(bool active) { m_panel->setAppActive(active); }
    void accountChanged() { m_panel->accountChanged(); }

Q_SIGNALS:
    // Anything the page shows changed (the panel's changes, once each).
    void changed();

private:
    // Looks at another selection: its rows are read while the page is shown.
    void select(const TaskViewSelection &selection);
    Date now() const { return m_workspace.now ? m_workspace.now() : Date::now(); }
    // Where a task typed into an empty slot goes.
    std::optional<std::int64_t> slotTaskListID() const;

    Workspace m_workspace;
    GregorianCalendar m_calendar;
    std::function<void(const QString &)> m_openTaskTag;
    std::function<void(const QString &)> m_openToastTask;
    std::optional<TaskViewSelection> m_selection = TaskViewSelection{TaskViewSelection::Kind::calendar, 0, {}};
    TaskReadModel m_reads;
    TaskCommandModel m_commands;
    TaskReadRefresh m_refresh;
    TaskCalendarCreate m_create;
    TaskQuickAddModel m_quickAdd;
    TaskQuickAddSubmit m_submit;
    // Over the parts above, so it goes first; made once they are.
    std::unique_ptr<TaskCalendarPanelModel> m_panel;
    const std::optional<QString> m_noTask;
};

} // namespace ostrel
