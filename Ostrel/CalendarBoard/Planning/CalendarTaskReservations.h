#pragma once

// The "Scheduled for" block of a task's detail: the task's next planned session, its scheduling
// menu and, on request or while the session has one, the time-block control of that session.
// Block changes go out as an edit of the session; the planning model is then read again.
// Main thread.

#include "Ostrel/CalendarBoard/Planning/CalendarBlockControl.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionStatus.h"
#include "OstrelKit/Calendar/WorkSessionDraft.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

class QVBoxLayout;

namespace ostrel {
class DetailActionButton;
class DetailCommandMenu;
}

namespace ostrel::calendar {

class CalendarTaskReservations : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        std::function<std::vector<WorkSessionOut>(const QString &taskID)> sessionsForTask;
        // Throws when the edit cannot be queued.
        std::function<WorkSessionOut(const QString &sessionID, const WorkSessionEdit &edit)> editWorkSession;
        std::function<void()> reload;
        std::function<void()> startDrain;
        // Whether the planning allows changing sessions at all.
        std::function<bool()> canSchedule;
        // Whether switching a block on is offered to this account.
        std::function<bool()> blockingAvailable;
        CalendarBlockControl::Services blockServices;
        std::function<Date()> now = [] { return Date::now(); };
        // The status below the block; its sessionsForTask defaults to the one above.
        CalendarSessionStatus::Environment status;
    };
    struct Task {
        QString id;
        QString title;
        bool done = false;
    };

    explicit CalendarTaskReservations(Environment environment, QWidget *parent = nullptr);

    // A new task, or the same one after its sessions changed.
    void showTask(const Task &task);
    void refresh();
    void setOnSchedule(std::function<void()> action) { m_onSchedule = std::move(action); }
    void setOnRemove(std::function<void(const QString &sessionID)> action) { m_onRemove = std::move(action); }

    const std::optional<WorkSessionOut> &nextSession() const { return m_next; }
    // The menu's calendar-block command: shows the control and asks it to open.
    void requestCalendarBlock();
    // Throws what the edit threw, so the control shows its save failure.
    void commitCalendarBlock(const WorkCalendarBlockIntent &intent);
    CalendarBlockControl *blockControl() const { return m_control; }
    DetailCommandMenu *menu() const { return m_menu; }
    CalendarSessionStatus *status() const { return m_status; }

private:
    bool canSchedule() const { return !m_task.done && m_env.canSchedule && m_env.canSchedule(); }
    void rebuildControl();
    void fillMenu();

    Environment m_env;
    Task m_task;
    std::optional<WorkSessionOut> m_next;
    std::optional<QUuid> m_blockRequest;
    std::function<void()> m_onSchedule;
    std::function<void(const QString &)> m_onRemove;
    QWidget *m_scheduled = nullptr;
    QWidget *m_timeLabel = nullptr;
    QLabel *m_time = nullptr;
    DetailActionButton *m_reschedule = nullptr;
    DetailCommandMenu *m_menu = nullptr;
    QVBoxLayout *m_stack = nullptr;
    QPointer<CalendarBlockControl> m_control;
    CalendarSessionStatus *m_status = nullptr;
};

} // namespace ostrel::calendar
