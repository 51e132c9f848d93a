#pragma once

// The Calendar page: the calendar alone, with the mode and the period chosen in its own bar.
// The mode is kept under "calendarAppView". Tasks come from the service and leave through the
// offline write queue: a quick-created task, a moved due date.

#include "Ostrel/CalendarBoard/Board/CalendarEventDetailsHost.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Calendar/TaskPlanningCommands.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QHBoxLayout;
class QLabel;

namespace ostrel {
class UserDefaults;
}

namespace ostrel::calendar {

class CalendarAppHeader;
class CalendarDayReview;
class CalendarDrawer;
class CompactPlanningAgenda;
class EventDetailsPopover;
class CalendarDrawerResizeGrip;
class CalendarDayReviewModel;
class CalendarSessionPlanner;
class CalendarTaskDragContext;
struct CalendarPlanningServices;
class CalendarTaskPanel;
class CalendarTaskPreviewSurface;
class ServiceCalendarEventStore;
class TasksCalendarView;

// The day review's commands on the outbox, and the cached tasks (pending changes folded in) a
// reviewed task is read back from. By default the shared write engine's.
struct CalendarDayReviewCommands {
    std::function<CalendarDayReviewUndo(const QString &taskID, const DateInterval &day, std::optional<Date> next, Date now)> apply;
    std::function<void(const CalendarDayReviewUndo &undo, Date now)> undo;
    std::function<std::vector<TaskOut>()> cachedTasks;
};

class CalendarPage : public QWidget {
    Q_OBJECT
public:
    explicit CalendarPage(TasksCalendarModel::Environment environment, QWidget *parent = nullptr);
    ~CalendarPage() override;

    TasksCalendarModel &model() { return *m_model; }
    TasksCalendarView *view() const { return m_view; }
    ServiceCalendarEventStore *events() const { return m_events; }
    void setMode(CalendarViewMode mode);
    // Reads the tasks from the service again, or asks the host that feeds them.
    void reloadTasks();
    // The host feeds the board its tasks (through model().setTasks) and reads them when asked;
    // the page then makes no task read of its own.
    void setTaskReader(std::function<void()> read);
    // The task panel follows "calendarPlanTasksVisible" again after the host changed it.
    void planTasksChanged();
    int loadGeneration() const { return m_loads; }
    // Opens the day review beside the calendar on the day.
    void reviewDay(Date day);
    void closeReview();
    CalendarDayReview *dayReview() const { return m_review; }
    CompactPlanningAgenda *agenda() const { return m_agenda; }
    CalendarDayReviewModel *dayReviewModel() const { return m_reviewModel; }
    void setDayReviewCommands(CalendarDayReviewCommands commands);
    // Where a day review's change is told, with its Undo: the host's notice when it gives one,
    // else the planner's strip over the board.
    using ReviewNotice = std::function<void(const QString &text, const QString &taskID, std::function<void()> undo)>;
    void setReviewNotice(ReviewNotice notice) { m_reviewNotice = std::move(notice); }
    // The host fills the day review's events, range and coverage; the page shows them (and the
    // agenda above the review) as they are set.
    void setReviewFromHost(bool fromHost);
    // The review's "schedule" goes to the host, which plans the task on its own terms.
    void setPlanTask(std::function<void(const QString &taskID)> plan) { m_planTask = std::move(plan); }
    // What an event's details offer for its meeting, from the window.
    using EventMeetingActions = calendar::EventMeetingActions;
    void setEventMeetingActions(EventMeetingActions actions);
    // The page's copy of one task replaced by the cached one, without a reload of the list; a
    // task not on the page stays off it. Planning is read again either way.
    void refreshTask(const QString &id);
    // A host that feeds the board its tasks takes the cached copy into its own list too: the board
    // shows the host's list again at its next render.
    void setTaskRefresh(std::function<void(const TaskOut &fresh)> refresh) { m_taskRefresh = std::move(refresh); }
    // The Undo of a cleared day plan: when the plan changed since, the review says so instead.
    void undoDayPlanClear(const CalendarDayReviewUndo &undo, const TaskOut &task);
    // A task's detail, the drawer's second page, made where the window is put together: a task
    // chosen on the board opens the drawer on it (a day under review waits behind it); Escape and
    // its way back return to the page under it.
    void setTaskDrawer(QWidget *drawer, std::function<void(const std::optional<QString> &)> showTask);
    QWidget *taskDrawer() const { return m_taskDrawer; }
    void closeTaskDrawer();

    // The details of one event, with its edit, cancel and reply actions, in a popover beside it.
    void openEvent(const TaskCalendarEvent &event);
    // The card holding the open event's details; none while no event is open.
    QWidget *eventCard() const;

    // Work sessions on the calendar: the planning source of the grid, the task panel beside it
    // from which tasks are dragged onto it, and the placement bar with its session edits.
    // `keep` holds what the services use for the page's lifetime.
    void setPlanning(CalendarPlanningServices services, std::shared_ptr<void> keep = {});
    // The desktop's own calendars beside the connected ones; none hides them.
    void setDesktopCalendars(CalendarService *desktop);
    CalendarSessionPlanner *planner() const { return m_planner; }
    // The placement bar the host plans with: the services given to setPlanning and what they
    // use, the bar shown over the board, and the day review's "Schedule" handed to it.
    const CalendarPlanningServices *planningServices() const { return m_planningServices.get(); }
    std::shared_ptr<void> planningKeep() const { return m_planningKeep; }
    // A card floating over the board's top right corner, which follows the board's size.
    void showPlacementBar(QWidget *bar);
    void setScheduleTask(std::function<bool(const QString &taskID, Date day, const std::vector<TaskCalendarEvent> &dayEvents)> schedule);
    CalendarTaskPanel *taskPanel() const { return m_taskPanel; }
    CalendarTaskDragContext *taskDrag() const { return m_taskDrag; }
    // The application going to the background or back: the calendar stops or resumes its work,
    // and a task carried over the month or year overview (whose drop the overview takes) ends.
    void applicationActivityChanged(bool active);
    CalendarTaskPreviewSurface *taskPreview() const { return m_taskPreview; }
    CalendarAppHeader *header() const { return m_header; }
    CalendarDrawerResizeGrip *drawerGrip() const;
    CalendarDrawer *drawer() const { return m_drawer; }

    // The drawer's Close and the agenda's "Show calendar": the host closes the drawer (its stored
    // choice) when it gives this.
    void setCloseDrawer(std::function<void()> close) { m_closeDrawer = std::move(close); }
    void closeDrawer();
    // Escape that nothing inside the drawer's panel took: the host's, when it gives one.
    void setExit(std::function<void()> exit) { m_exit = std::move(exit); }
    // Which pages the drawer is asked for, whether it is open or not.
    bool detailOpen() const { return m_detailOpen && m_taskDrawer; }
    bool reviewOpen() const { return m_reviewOpen; }
    // The calendar sources beside the board, at the drawer's leading edge; none takes them out.
    void setSidebar(QWidget *sidebar);

Q_SIGNALS:
    // The day review left the drawer (Escape in it, a task chosen, closeReview).
    void reviewClosed();
    // Told by the drawer on a later turn, once per change.
    void boardVisibilityChanged(bool visible);
    void sidebarInlineAvailabilityChanged(bool fits);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshBar();
    // "Plan tasks": the task panel beside the calendar, shown as the stored choice says.
    void togglePlanTasks();
    void refreshReview();
    void refreshAgenda();
    void openTaskDetail(const QString &taskID);
    void applyAgenda();
    void applyDrawer();
    void reviewTask(const TaskOut &task, bool continueTomorrow);
    void scheduleFromReview(const QString &taskID);
    void followSessionScope();
    void placePlacementBar();
    // The calendar in use: its period read, its sessions and tasks loaded.
    void activate();

    TasksCalendarModel *m_model = nullptr;
    TasksCalendarView *m_view = nullptr;
    ServiceCalendarEventStore *m_events = nullptr;
    CalendarDayReviewModel *m_reviewModel = nullptr;
    CompactPlanningAgenda *m_agenda = nullptr;
    CalendarDayReviewCommands m_dayReview;
    std::function<void()> m_closeDrawer;
    std::function<void()> m_exit;
    bool m_boardVisible = true;
    bool m_sidebarShown = false;
    ReviewNotice m_reviewNotice;
    std::function<void(const TaskOut &)> m_taskRefresh;
    std::function<void(const QString &)> m_planTask;
    CalendarEventDetailsHost *m_eventDetails = nullptr;
    EventDetailsPopover *m_eventPopover = nullptr;
    CalendarDayReview *m_review = nullptr;
    QWidget *m_taskDrawer = nullptr;
    std::function<void(const std::optional<QString> &)> m_showTask;
    std::optional<QString> m_drawerTaskID;
    CalendarAppHeader *m_header = nullptr;
    CalendarDrawer *m_drawer = nullptr;
    bool m_reviewOpen = false;
    bool m_reviewFromHost = false;
    bool m_detailOpen = false;
    int m_loads = 0;
    std::function<void()> m_taskReader;
    std::function<std::optional<QString>()> m_accountID;
    std::function<QString()> m_serverURL;
    std::function<bool()> m_signedIn;
    std::function<std::optional<QString>()> m_owner;
    CalendarSessionPlanner *m_planner = nullptr;
    CalendarTaskPanel *m_taskPanel = nullptr;
    CalendarTaskDragContext *m_taskDrag = nullptr;
    CalendarTaskPreviewSurface *m_taskPreview = nullptr;
    CalendarPlanningModel *m_planning = nullptr;
    QPointer<CalendarService> m_desktop;
    std::shared_ptr<void> m_planningKeep;
    std::unique_ptr<CalendarPlanningServices> m_planningServices;
    QPointer<QWidget> m_placementBar;
    std::function<bool(const QString &, Date, const std::vector<TaskCalendarEvent> &)> m_scheduleTask;
    std::function<std::optional<QString>()> m_sessionScope;
    ScopedObserver m_authObserver;
    Date m_storedAnchor;
    // The page is made in the turn that first shows it: its reads wait for the turn after that
    // frame, so that neither holds the window long.
    QTimer m_firstActivation;
    bool m_shownOnce = false;
    bool m_planningReloadWaits = false;
};

// The anchor the page opens on: the one stored under "calendarAppAnchorDate" (seconds since 1970),
// or `now` when there is none or it is no usable instant (not finite, outside years 1 to 9999).
Date storedCalendarAnchor(const UserDefaults &defaults, Date now);
void storeCalendarAnchor(UserDefaults &defaults, Date anchor);

// The page the window shows for the calendar section.
QWidget *makeCalendarPage(CalendarService *desktop = nullptr);

} // namespace ostrel::calendar
