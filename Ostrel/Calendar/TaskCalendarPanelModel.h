#pragma once

// The Calendar page's tasks without a tasks page: the task panel, the drawer and its detail work
// on it, and it holds what the page does with tasks and nothing of a task list's rows, filters or
// sort. It is composed over the reads, the task commands, quick add, the read refresh and the
// create in an empty slot that its owner makes and wires (their contexts ask this model for the
// read demand, the application's activity and the open task); it keeps the open task, reads what
// the drawer and the board need while the page is shown, follows the panel's scope with the
// follow-up store, and submits quick add the Calendar page's way. Main thread only.

#include "OstrelKit/Calendar/CalendarTaskScope.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarCreate.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCommandModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPanelModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskQuickAddModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskQuickAddSubmit.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadRefresh.h"
#include "Ostrel/CalendarBoard/Tasks/TaskWorkspaceReadDemand.h"
#include "OstrelKit/Base/Date.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace ostrel {

class CalendarPageState;

class TaskCalendarPanelModel : public TaskPanelModel {
    Q_OBJECT
public:
    struct Parts {
        TaskReadModel &reads;
        TaskCommandModel &commands;
        TaskQuickAddModel &quickAdd;
        TaskQuickAddSubmit &submit;
        TaskReadRefresh &refresh;
        TaskCalendarCreate &create;
    };

    // `workspaceShowsTasks` says whether the calendar workspace shows planned tasks or deadlines
    // (either needs the rows with the drawer closed); `showTag` opens a tag chosen in the detail.
    TaskCalendarPanelModel(Parts parts, CalendarPageState *state, std::function<bool()> workspaceShowsTasks,
                           std::function<void(const QString &)> showTag, QObject *parent = nullptr);
    ~TaskCalendarPanelModel() override;

    CalendarPageState *state() const { return m_state; }

    // --- TaskPanelModel ---
    TaskReadModel &reads() override { return m_parts.reads; }
    const TaskReadModel &reads() const override { return m_parts.reads; }
    TaskCommandModel &commands() override { return m_parts.commands; }
    const TaskCommandModel &commands() const override { return m_parts.commands; }
    TaskQuickAddModel &quickAdd() override { return m_parts.quickAdd; }
    const std::optional<QString> &selectedTaskID() const override { return m_selectedTaskID; }
    void setSelectedTaskID(const std::optional<QString> &id) override;
    // The Calendar page's submit (TaskQuickAddSubmit::submitOnCalendar); a made task is
    // announced with quickAddCreated().
    QCoro::Task<> submitQuickAdd() override;
    void showTag(const QString &tag) override;
    // The open task goes without a notice of its own: the command that closed it announces it.
    void closeTask() { m_selectedTaskID.reset(); }

    // --- reads ---
    // What the page reads: the drawer lists tasks (rows and lists); the board alone shows them
    // only when the workspace shows planned tasks or deadlines; tags never. Nothing while the
    // application is inactive.
    TaskWorkspaceReadDemand readDemand() const;
    bool appActive() const { return m_appActive; }
    // Reads again when the demand comes back, stops the refresh when it goes.
    void setAppActive(bool active);
    bool shown() const { return m_parts.refresh.shown(); }
    // Starts the reads, the 30-second refresh and the change notices while the page is shown, and
    // sets the follow-up store to the panel's scope.
    void setShown(bool shown);
    // The account changed: the last account's notice goes.
    void accountChanged();

    // --- a task typed into an empty calendar slot ---
    QCoro::Task<> createTaskAtCalendarTime(QString title, Date date, std::function<void(bool)> inFlight)
    {
        return m_parts.create.create(std::move(title), date, std::move(inFlight));
    }
    const std::optional<TaskCalendarCreate::Failed> &failedCalendarCreate() const { return m_parts.create.failed(); }

Q_SIGNALS:
    void quickAddCreated(const QString &taskID);

private:
    // The page state changed: the series store follows the panel's scope while the page is shown,
    // and a new demand (the drawer opened, help closed over it) starts the reads it needs.
    void stateChanged();
    void syncScope();
    void announceCreated(const QString &taskID, std::int64_t listID);

    Parts m_parts;
    CalendarPageState *m_state;
    std::function<bool()> m_workspaceShowsTasks;
    std::function<void(const QString &)> m_showTag;
    std::optional<QString> m_selectedTaskID;
    bool m_appActive = true;
    TaskWorkspaceReadDemand m_lastDemand;
    std::optional<calendar::CalendarTaskScope> m_syncedScope;
};

} // namespace ostrel
