#pragma once

// Work sessions on the calendar beside the task list: the program's session store behind the
// page's work-session commands, the placement bar over the calendar while a placement is open,
// and task rows of the page's own list taken when they are let go on the time grid.

#include "Ostrel/CalendarBoard/Planning/CalendarTaskReservations.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarPlanning.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPlacementAvailability.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>

namespace ostrel {

namespace calendar {
class CalendarPage;
class CalendarPlacementBar;
class CalendarPlacementBarModel;
class ServiceCalendarEventStore;
class TasksCalendarPane;
class TasksCalendarView;
} // namespace calendar

class TaskCalendarColumn : public QObject {
    Q_OBJECT
public:
    struct Page {
        // The task rows whose drags the calendar takes, and the task each names.
        QWidget *rows = nullptr;
        QString dragType;
        std::function<std::optional<QString>()> draggedTaskID;
        std::function<void(TaskCalendarPlanning::Notice)> notify;
        // The page's own tasks, for commands on a task the calendar does not show (its detail's
        // "Scheduled for" while the calendar is closed).
        std::function<std::vector<TaskOut>()> tasks;
        // Presents the placement bar in place of the board (the Calendar page's sheet).
        std::function<void(QWidget *bar)> showBar;
    };
    // The calendar the sessions are planned on: the one beside the task list, or the Calendar
    // page's board.
    struct Board {
        calendar::TasksCalendarModel *model = nullptr;
        calendar::ServiceCalendarEventStore *events = nullptr;
        calendar::TasksCalendarView *view = nullptr;
        // Parent of the column and the bar; takes the page's row drops.
        QWidget *host = nullptr;
        // Puts the bar over the calendar.
        std::function<void(QWidget *bar)> showBar;
        // Hands the grid its sessions' source; none when the board has it already.
        std::function<void(calendar::CalendarPlanningModel *)> setPlanning;
        static Board of(calendar::TasksCalendarPane *pane);
    };
    // The program's planning: the shared outbox and session store.
    static TaskCalendarColumn *live(calendar::TasksCalendarPane *pane, Page page);
    // The Calendar page's board, planned through the planning services it was given; the board's
    // drops, session drags, removals and the day review's "Schedule" come here.
    static TaskCalendarColumn *onCalendarPage(calendar::CalendarPage *board, Page page);
    // `keep` holds what the services use for the pane's lifetime.
    TaskCalendarColumn(calendar::TasksCalendarPane *pane, calendar::CalendarPlanningModel *planning,
                       TaskCalendarPlanning::Services services, Page page, std::shared_ptr<void> keep = {});
    TaskCalendarColumn(Board board, calendar::CalendarPlanningModel *planning, TaskCalendarPlanning::Services services, Page page,
                       std::shared_ptr<void> keep = {});

    TaskCalendarPlanning &commands() { return *m_commands; }
    calendar::CalendarPlanningModel *planning() const { return m_planning; }
    // What a task's "Scheduled for" block reads and edits through: these sessions, the same
    // session edits, then the outbox drain.
    calendar::CalendarTaskReservations::Environment reservationsEnvironment() const;
    // What a task's session status reads and resolves through: these sessions and the outbox.
    calendar::CalendarSessionStatus::Environment sessionStatusEnvironment() const;
    calendar::CalendarPlacementBar *bar() const;
    // The events the bar and the submit use for the draft's days, once loaded for that draft.
    std::optional<TaskCalendarPlanning::Availability> availability(const calendar::CalendarPlacementDraft &draft) const;
    TaskPlacementAvailability &placementAvailability() { return *m_availability; }
    // What the placement's events are read through: the board's event store and calendars.
    static TaskPlacementAvailability::Services availabilityServices(const Board &board);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followPlacement();
    void refreshBarInputs();
    std::vector<calendar::TaskCalendarEvent> shownEvents() const;

    Board m_board;
    QPointer<calendar::TasksCalendarModel> m_model;
    calendar::CalendarPlanningModel *m_planning;
    Page m_page;
    std::shared_ptr<void> m_keep;
    TaskCalendarPlanning *m_commands = nullptr;
    TaskPlacementAvailability *m_availability = nullptr;
    QPointer<calendar::CalendarPlacementBarModel> m_barModel;
    QPointer<calendar::CalendarPlacementBar> m_bar;
    bool m_writingFromBar = false;
    std::function<std::optional<QString>()> m_scope;
    std::function<WorkSessionOut(const QString &, const WorkSessionEdit &)> m_editSession;
    // The outbox side of the session status: pending completions, refusals, retry and resolve.
    calendar::CalendarSessionStatus::Environment m_status;
    ScopedObserver m_authObserver;
};

} // namespace ostrel
