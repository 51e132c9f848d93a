#pragma once

// The calendar beside the task list on the tasks page: the page's tasks by week (or the mode
// kept under "calendarAppView"), the connected calendars' events, and every change handed back
// to the page: a selected task, a moved due date, a task created at a clicked time.

#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"
#include "Ostrel/CalendarBoard/Board/CalendarEventDetailsHost.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

namespace ostrel {
class CalendarSidebarPresentation;
}

namespace ostrel::calendar {

class EventDetailsPopover;
class CalendarWorkspacePreferenceFollower;
class CalendarWorkspacePreferenceStore;
class CalendarWorkspaceSidebar;
class ServiceCalendarEventStore;
class TasksCalendarView;

// Which account each connected calendar comes from; none while signed out or unreadable.
QCoro::Task<std::optional<QHash<std::int64_t, QString>>> readCalendarSourceAccounts();
// The signed-in account's calendar sources from the service, for the store's refresh.
ServiceCalendarEventStore::SourceReader calendarSourceReader();

class TasksCalendarPane : public QWidget {
    Q_OBJECT
public:
    struct Host {
        std::function<void(const QString &)> selectTask;
        std::function<void(const TaskOut &, Date)> reschedule;
        // A task created at a clicked time, already queued; the page reads its lists again.
        std::function<void(const TaskOut &)> taskCreated;
    };
    TasksCalendarPane(TasksCalendarModel::Environment environment, Host host, QWidget *parent = nullptr);

    TasksCalendarModel &model() { return *m_model; }
    TasksCalendarView *view() const { return m_view; }
    void setTasks(std::vector<TaskOut> tasks);
    void setSelectedTaskID(std::optional<QString> id) { m_model->setSelectedTaskID(std::move(id)); }
    // The work sessions shown on the grid, read through the page's planning model; for an account
    // that cannot plan work the grid is the plain calendar.
    void setPlanning(CalendarPlanningModel *planning);
    CalendarWorkspaceSidebar *sidebar() const { return m_sidebar; }
    // The service's events the pane reads and shows.
    ServiceCalendarEventStore *events() const { return m_events; }
    CalendarWorkspacePreferenceStore *preferences() const;
    // The account's provider of each connected calendar (the sidebar groups by it).
    void setSourceAccounts(QHash<std::int64_t, QString> accounts);
    // Inline while the calendar keeps 600 points beside it, else an overlay shown on request.
    CalendarSidebarPresentation *sidebarPresentation() const { return m_presentation; }
    bool sidebarShown() const;
    // The show/hide command: inline it flips the preference, without room it opens or closes
    // the overlay.
    void toggleSidebar();
    // The placement bar floats over the week, as a sheet would, so the grid keeps its width.
    void showPlacementBar(QWidget *bar);
    // An event clicked in the week opens its details over the week, beside the event, with what
    // the window offers for its meeting.
    void setEventMeetingActions(EventMeetingActions actions) { m_eventDetails->setMeetingActions(std::move(actions)); }
    // The card holding the open event's details; none while no event is open.
    QWidget *eventCard() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TasksCalendarModel *m_model = nullptr;
    TasksCalendarView *m_view = nullptr;
    ServiceCalendarEventStore *m_events = nullptr;
    // What the workspace shows for the account, shared with the Calendar page.
    CalendarWorkspacePreferenceFollower *m_preferences = nullptr;
    CalendarWorkspaceSidebar *m_sidebar = nullptr;
    QHash<std::int64_t, QColor> m_sourceColors;
    QHash<std::int64_t, QString> m_sourceAccounts;
    ScopedObserver m_calendarsObserver;
    ScopedObserver m_accountObserver;
    Date m_sidebarAnchor;
    CalendarSidebarPresentation *m_presentation = nullptr;
    bool m_sidebarPreferred = true;
    QPointer<QWidget> m_placementBar;
    int m_placementBarWidth = 0;
    CalendarEventDetailsHost *m_eventDetails = nullptr;
    EventDetailsPopover *m_eventPopover = nullptr;

    void placePlacementBar();

    void applySidebar();
};

// Queues a new task due at `due` in the inbox (else the first list); none when no list can be
// read or nothing could be queued.
QCoro::Task<std::optional<TaskOut>> createTaskInInbox(QString title, Date due);

} // namespace ostrel::calendar
