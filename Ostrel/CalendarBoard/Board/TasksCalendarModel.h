#pragma once

// The calendar beside the task list and alone on the Calendar page, as a model: its inputs from
// the host, the state it keeps (memos of periods, events, sessions and overview content; hover,
// quick-create and drag state), the period refresh and its reactions, and every intent it hands
// back through the host's callbacks. The widgets only draw its snapshots and forward pointer
// input. Main thread only.

#include "Ostrel/CalendarBoard/Board/CalendarDayHighlight.h"
#include "Ostrel/CalendarBoard/Board/CalendarDragStates.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventGathering.h"
#include "Ostrel/CalendarBoard/Board/CalendarLoadStatus.h"
#include "Ostrel/CalendarBoard/Board/CalendarOverview.h"
#include "Ostrel/CalendarBoard/Board/CalendarPeriods.h"
#include "Ostrel/CalendarBoard/Board/CalendarRenderMemo.h"
#include "OstrelKit/Calendar/CalendarSources.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarDrags.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarInputs.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarQuickCreate.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarSearchReveal.h"
#include "Ostrel/CalendarBoard/Board/TimeGridLayout.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Models/CalendarEventEditContext.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUuid>

#include <QCoro/QCoroTask>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel::calendar {


struct CalendarWorkspacePreferences {
    QSet<QString> hiddenSources;
    bool showsPlannedTasks = true;
    bool showsDeadlines = true;
};

class TasksCalendarModel : public QObject {
    Q_OBJECT
public:
    using Environment = TasksCalendarEnvironment;
    using Callbacks = TasksCalendarCallbacks;


    explicit TasksCalendarModel(Environment environment, QObject *parent = nullptr);
    ~TasksCalendarModel() override;

    // Inputs from the host ------------------------------------------------------------------
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    const Callbacks &callbacks() const { return m_callbacks; }
    void setTasks(std::vector<TaskOut> tasks);
    void setSharedTasks(std::shared_ptr<const std::vector<TaskOut>> tasks);
    const std::vector<TaskOut> &tasks() const { return *m_tasks; }
    // The same tasks for another reader of them (the task panel), shared rather than copied.
    const std::shared_ptr<const std::vector<TaskOut>> &sharedTasks() const { return m_tasks; }
    void setStandalone(bool standalone);
    bool standalone() const { return m_standalone; }
    void setViewMode(CalendarViewMode mode);
    CalendarViewMode viewMode() const { return m_viewMode; }
    void setAnchorDate(Date date);
    Date anchorDate() const { return m_anchorDate; }
    void setSelectedTaskID(std::optional<QString> id);
    const std::optional<QString> &selectedTaskID() const { return m_selectedTaskID; }
    void setHostActive(bool active);
    void setAppActive(bool active);
    bool isActive() const { return m_hostActive && m_appActive; }
    // The one-minute re-read runs only while a host shows the calendar.
    void setShown(bool shown) { shown ? m_minuteTimer.start() : m_minuteTimer.stop(); }
    bool minuteTimerRunning() const { return m_minuteTimer.isActive(); }
    // The anchor day's flash: a new request flashes it again.
    void requestDayHighlight();
    CalendarDayHighlight &dayHighlight() { return m_dayHighlight; }
    void setCreatingTask(bool creating);
    bool creatingTask() const { return m_creatingTask; }
    void setPreferences(std::optional<CalendarWorkspacePreferences> preferences);
    const std::optional<CalendarWorkspacePreferences> &preferences() const { return m_preferences; }
    void setCapture(std::optional<Date> date, int minutes);
    std::optional<Date> captureDate() const { return m_captureDate; }
    int captureMinutes() const { return m_captureMinutes; }
    void setSources(CalendarEventStore *store, CalendarService *service, CalendarPlanningModel *planning);
    // Beside the task list the grid plans only for an account whose service plans work; for any
    // other it is the plain calendar, whose empty slots open the quick-create card.
    void setPlanningNeedsScheduling(bool needs);
    // The planning the grid works with: none while it needs scheduling that the account lacks.
    CalendarPlanningModel *planning() const;
    // The attached model, which the grid keeps reading either way (it tells when planning comes).
    CalendarPlanningModel *planningSource() const { return m_planning; }
    // An event picked in search: the calendar moves to it, shows it before the stores have
    // read it, scrolls the grid to its hour and then clears the request (passed through).
    TasksCalendarSearchReveal &search() { return m_search; }
    void setSearchSnapshot(std::optional<CalendarSearchSelection> snapshot) { m_search.setSearchSnapshot(std::move(snapshot)); }
    bool hasSearchSnapshot() const { return m_search.hasSearchSnapshot(); }
    const std::optional<CalendarSearchSelection> &searchSnapshot() const { return m_search.searchSnapshot(); }
    void setSearchSelection(std::optional<CalendarSearchSelection> selection) { m_search.setSearchSelection(std::move(selection)); }
    const std::optional<CalendarSearchSelection> &searchSelection() const { return m_search.searchSelection(); }
    using GridScrollRequest = TasksCalendarSearchReveal::GridScrollRequest;
    const std::optional<GridScrollRequest> &gridScrollRequest() const { return m_search.gridScrollRequest(); }
    // The account scope the shown work sessions belong to; a change ends every drag.
    void setSessionScope(std::optional<QString> scope);
    const std::optional<QString> &sessionScope() const { return m_sessionScope; }

    // Derived values ------------------------------------------------------------------------
    GregorianCalendar calendar() const { return m_env.calendar(); }
    const Environment &environment() const { return m_env; }
    const Period &currentPeriod();
    const std::vector<Date> &monthGrid(Date dateInMonth);
    const std::vector<TaskCalendarEvent> &periodEvents();
    // The events of any range gathered as the period's are (a placement's days may lie outside
    // the period); the desktop's are read when the local cache does not hold the range.
    std::vector<TaskCalendarEvent> eventsIn(const DateInterval &range, const CalendarEventScope &scope);
    CalendarService *calendarService() const { return m_service; }
    const std::vector<WorkSessionOut> &visibleSessions();
    const DayContentMap &overviewContent();
    DayItems itemsOfDay(int dayIndex);
    LoadStatusInputs loadStatusInputs();
    bool isLoading() { return calendar::isLoading(loadStatusInputs()); }
    std::optional<QString> loadErrorMessage() { return calendar::loadErrorMessage(loadStatusInputs()); }
    std::optional<QString> statusLine();
    bool showsNothingPlannedHint();
    // Beside the tasks: the desktop's calendars may not be read (never in the demo build).
    bool showsCalendarAccessRow() const;
    QString title();
    double hourHeight() const { return grid::hourHeight(m_standalone); }
    std::size_t gatherCount() const { return m_eventProjection.computations(); }
    std::size_t overviewBuildCount() const { return m_overviewContent.computations(); }

    // Navigation -----------------------------------------------------------------------------
    void shiftWeek(int steps);   // whole weeks from the shown period's start, in every mode
    void showToday();
    void openDate(Date date, CalendarViewMode mode);
    void openOrReviewDay(Date day);
    void createEventOrOpenDay(Date day);

    // Time grid: hover, click and the quick-create card ----------------------------------------
    // (passed through for the widgets)
    TasksCalendarQuickCreate &quickCreate() { return m_quickCreate; }
    std::optional<GridSlot> hoverSlot() const { return m_quickCreate.hoverSlot(); }
    std::optional<GridSlot> lastComputedSlot() const { return m_quickCreate.lastComputedSlot(); }
    std::size_t occupancyTests() const { return m_quickCreate.occupancyTests(); }
    void gridHoverMoved(double x, double y, double dayWidth) { m_quickCreate.gridHoverMoved(x, y, dayWidth); }
    void gridHoverEnded() { m_quickCreate.gridHoverEnded(); }
    void gridClicked(double x, double y, double dayWidth) { m_quickCreate.gridClicked(x, y, dayWidth); }
    const std::optional<CreationDraft> &creationDraft() const { return m_quickCreate.creationDraft(); }
    const QString &creationTitle() const { return m_quickCreate.creationTitle(); }
    void setCreationTitle(const QString &title) { m_quickCreate.setCreationTitle(title); }
    Date creationDate(const CreationDraft &draft) { return m_quickCreate.creationDate(draft); }
    bool canSubmitCreation() const { return m_quickCreate.canSubmitCreation(); }
    void submitCreation() { m_quickCreate.submitCreation(); }
    void cancelCreation() { m_quickCreate.cancelCreation(); }

    // Drags, passed through for the widgets ----------------------------------------------------
    TasksCalendarDrags &drags() { return m_drags; }
    const TasksCalendarDrags &drags() const { return m_drags; }
    void setLaneWidth(double width) { m_drags.setLaneWidth(width); }
    double laneWidth() const { return m_drags.laneWidth(); }
    const std::optional<QString> &draggingTaskID() const { return m_drags.draggingTaskID(); }
    const std::optional<GridSlot> &dragTarget() const { return m_drags.dragTarget(); }
    void taskBlockDragChanged(const TaskOut &task, double x, double y) { m_drags.taskBlockDragChanged(task, x, y); }
    void taskBlockDragEnded(const TaskOut &task, double x, double y) { m_drags.taskBlockDragEnded(task, x, y); }
    void taskBlockDragCancelled() { m_drags.taskBlockDragCancelled(); }
    const std::optional<QString> &draggingAllDayID() const { return m_drags.draggingAllDayID(); }
    std::optional<int> allDayTarget() const { return m_drags.allDayTarget(); }
    void allDayDragChanged(const TaskOut &task, double x) { m_drags.allDayDragChanged(task, x); }
    void allDayDragEnded(const TaskOut &task, double x) { m_drags.allDayDragEnded(task, x); }
    void allDayDragCancelled() { m_drags.allDayDragCancelled(); }
    bool transferIsOurs(const CalendarTaskTransfer &transfer) const { return m_drags.transferIsOurs(transfer); }
    std::optional<TaskOut> openTask(const QString &taskID) const { return m_drags.openTask(taskID); }
    void panelDragMovedOnGrid(const CalendarTaskTransfer &transfer, double x, double y) { m_drags.panelDragMovedOnGrid(transfer, x, y); }
    void panelDragLeftGrid(const CalendarTaskTransfer &transfer) { m_drags.panelDragLeftGrid(transfer); }
    void panelDragEnded() { m_drags.panelDragEnded(); }
    bool carriesPanelTask() const { return m_drags.carriesPanelTask(); }
    std::optional<TaskOut> draggedPanelTask() const { return m_drags.draggedPanelTask(); }
    bool dropTaskOnGrid(const CalendarTaskTransfer &transfer, double x, double y) { return m_drags.dropTaskOnGrid(transfer, x, y); }
    bool dropTaskOnOverview(const CalendarTaskTransfer &transfer, Date day) { return m_drags.dropTaskOnOverview(transfer, day); }
    const std::optional<Date> &overviewDropDay() const { return m_drags.overviewDropDay(); }
    void setOverviewDropDay(std::optional<Date> day) { m_drags.setOverviewDropDay(day); }
    std::optional<CalendarGridPosition> gridPosition(QPointF point, const QRectF &visible, double canvasWidth)
    {
        return m_drags.gridPosition(point, visible, canvasWidth);
    }
    bool canEditSession(const WorkSessionOut &session) const { return m_drags.canEditSession(session); }
    bool sessionStartsOn(const WorkSessionOut &session, Date day) const { return m_drags.sessionStartsOn(session, day); }
    bool sessionEndsOn(const WorkSessionOut &session, Date day) const { return m_drags.sessionEndsOn(session, day); }
    bool endsWithinDay(Date end, Date day) const { return m_drags.endsWithinDay(end, day); }
    const CalendarSessionDragState &sessionDrag() const { return m_drags.sessionDrag(); }
    bool sessionDragBegan(const WorkSessionOut &session, CalendarDragKind kind, const std::optional<CalendarGridPosition> &position)
    {
        return m_drags.sessionDragBegan(session, kind, position);
    }
    void sessionDragChanged(const std::optional<CalendarGridPosition> &position) { m_drags.sessionDragChanged(position); }
    void sessionDragEnded() { m_drags.sessionDragEnded(); }
    void cancelSessionDrag() { m_drags.cancelSessionDrag(); }
    void completeSessionTask(const WorkSessionOut &session) { m_drags.completeSessionTask(session); }
    void editSessionTime(const WorkSessionOut &session) { m_drags.editSessionTime(session); }
    void removeSession(const WorkSessionOut &session) { m_drags.removeSession(session); }
    bool canDragEvent(const TaskCalendarEvent &event) const { return m_drags.canDragEvent(event); }
    const CalendarEventDragState &eventDrag() const { return m_drags.eventDrag(); }
    bool eventDragBegan(const TaskCalendarEvent &event, CalendarDragKind kind, const std::optional<CalendarGridPosition> &position)
    {
        return m_drags.eventDragBegan(event, kind, position);
    }
    void eventDragChanged(const std::optional<CalendarGridPosition> &position) { m_drags.eventDragChanged(position); }
    void eventDragEnded() { m_drags.eventDragEnded(); }
    void eventDragCancelled() { m_drags.eventDragCancelled(); }
    const std::optional<CalendarEventTimeProposal> &eventTimeProposal() const { return m_drags.eventTimeProposal(); }
    void closeEventTimeProposal() { m_drags.closeEventTimeProposal(); }

    // Events: selection of one drawn occurrence ---------------------------------------------
    static QString eventSelectionKey(const TaskCalendarEvent &event, Date day);
    const std::optional<QString> &selectedEventID() const { return m_selectedEventID; }
    void selectEvent(const TaskCalendarEvent &event, Date day);
    void clearEventSelection();

    // Events: the editor and the cancellation sheet, each open exactly while its context is set.
    // Each store counts, so storing a context again opens a fresh sheet from its draft.
    const std::optional<CalendarEventEditContext> &eventEditorContext() const { return m_eventEditorContext; }
    const std::optional<CalendarEventEditContext> &eventCancellationContext() const { return m_eventCancellationContext; }
    std::uint64_t eventEditorRevision() const { return m_eventEditorRevision; }
    std::uint64_t eventCancellationRevision() const { return m_eventCancellationRevision; }
    void setEventEditorContext(std::optional<CalendarEventEditContext> context);
    void setEventCancellationContext(std::optional<CalendarEventEditContext> context);
    bool eventEditorPresented() const { return m_eventEditorContext.has_value(); }
    bool eventCancellationPresented() const { return m_eventCancellationContext.has_value(); }
    // A dismissed sheet writes false, which clears its context; true changes nothing.
    void setEventEditorPresented(bool presented);
    void setEventCancellationPresented(bool presented);

    // Refresh and reactions ------------------------------------------------------------------
    // A new refresh token, then the reload; force reads past the freshness window.
    void requestRefresh(bool force = false);
    // Renewed by every requested reload; what else is loaded for the calendar's days (an open
    // placement's events) follows it.
    const QUuid &refreshID() const { return m_refreshID; }
    void refreshCalendar();
    // The period's work sessions and service events, read once a token is had.
    QCoro::Task<> loadAfterToken(std::uint64_t run, DateInterval range, QUuid id, std::optional<CalendarEventScope> scope, bool force,
                                 CancellationToken cancel);
    // The sessions and the server events of the range, read at once; finishes when both are read.
    // A newer refresh cancels it: no further window of its range is read.
    QCoro::Task<> loadPeriod(DateInterval range, std::optional<CalendarEventScope> scope, bool force, CancellationToken cancel = {});
    void reloadLocalEvents(bool force);
    const CalendarEventCache &localCache() const { return m_localCache; }
    void resetDragState() { m_drags.resetDragState(); }
    void timeZoneChanged();
    // openedAtStart: only the desktop store opening after the start, which changes no calendar.
    void calendarsChanged(bool openedAtStart = false);
    void authChanged();
    void calendarEventsChanged();

Q_SIGNALS:
    // Anything shown changed; the widgets repaint from the model.
    void changed();
    // Only the hovered slot changed.
    void slotChanged();
    void refreshIDChanged();

private:
    // Inside a burst (showing the page reloads events, sessions and tasks at once) the widgets
    // hear one change at its end, not one per step: each rebuilds a grid over every task.
    void emitChanged()
    {
        if (m_changeBurst)
            m_changePending = true;
        else
            Q_EMIT changed();
    }
    void beginChangeBurst() { ++m_changeBurst; }
    void endChangeBurst();
    void periodChanged();
    void activityChanged();
    void planningChanged();
    void refreshDayHighlight();
    std::optional<CalendarEventScope> serverScope() const;
    void freshLocalCache();
    TasksCalendarDrags::Host dragsHost();
    TasksCalendarQuickCreate::Host quickCreateHost();
    TasksCalendarSearchReveal::Host searchHost();

    Environment m_env;
    Callbacks m_callbacks;
    // Never null; never changed in place, so a reader that shares it sees one list throughout.
    std::shared_ptr<const std::vector<TaskOut>> m_tasks = std::make_shared<const std::vector<TaskOut>>();
    bool m_standalone = false;
    CalendarViewMode m_viewMode = CalendarViewMode::week;
    Date m_anchorDate;
    std::optional<QString> m_selectedTaskID;
    bool m_hostActive = true;
    bool m_appActive = true;
    bool m_creatingTask = false;
    std::optional<CalendarWorkspacePreferences> m_preferences;
    std::optional<Date> m_captureDate;
    int m_captureMinutes = 30;
    QPointer<CalendarEventStore> m_store;
    QPointer<CalendarService> m_service;
    QPointer<CalendarPlanningModel> m_planning;
    bool m_planningNeedsScheduling = false;
    bool m_planningShown = false;
    // In use with a model that may plan: drags end when that stops.
    bool m_planningPossible = false;

    CalendarRenderMemo<PeriodKey, Period> m_periods{8};
    CalendarRenderMemo<PeriodKey, std::vector<Date>> m_monthDates{24};
    struct SessionKey {
        std::optional<QString> owner;
        std::vector<WorkSessionOut> sessions;
        bool shown = true;
        friend bool operator==(const SessionKey &, const SessionKey &) = default;
    };
    CalendarRenderMemo<SessionKey, std::vector<WorkSessionOut>> m_sessionProjection{1};
    CalendarRenderMemo<EventKey, std::vector<TaskCalendarEvent>> m_eventProjection{1};
    CalendarRenderMemo<ContentKey, DayContentMap> m_overviewContent{1};
    std::optional<DateInterval> m_lastRange;

    CalendarEventCache m_localCache{64};
    std::optional<QString> m_localCacheCalendar;
    std::optional<QString> m_sessionLoadError;
    std::optional<QString> m_selectedEventID;
    std::optional<CalendarEventEditContext> m_eventEditorContext;
    std::optional<CalendarEventEditContext> m_eventCancellationContext;
    std::uint64_t m_eventEditorRevision = 0;
    std::uint64_t m_eventCancellationRevision = 0;
    bool m_forceRefresh = false;
    int m_changeBurst = 0;
    bool m_changePending = false;
    bool m_forceAwaitingToken = false;
    QUuid m_refreshID = QUuid::createUuid();
    std::uint64_t m_refreshRun = 0;   // a newer refresh makes a read still waiting for its token moot
    CancellationSource m_loadCancel;  // the running refresh's reads of service events

    std::optional<QString> m_sessionScope;
    TasksCalendarDrags m_drags;
    TasksCalendarQuickCreate m_quickCreate;
    TasksCalendarSearchReveal m_search;

    CalendarDayHighlight m_dayHighlight;
    std::optional<QUuid> m_dayHighlightRequest;
    QTimer m_minuteTimer;
    std::vector<ScopedObserver> m_observers;
    std::int64_t m_seenEventRevision = 0;
    std::int64_t m_seenSessionRevision = 0;
    bool m_planningReloadQueued = false;
};

} // namespace ostrel::calendar
