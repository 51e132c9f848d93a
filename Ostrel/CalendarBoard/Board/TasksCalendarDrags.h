#pragma once

// What is dragged on the tasks calendar and where it would land: a task block onto another
// slot, a chip along the all-day lane, a task carried from the task panel onto the grid or an
// overview day, a work session or an event moved or resized on the grid. Each drop is handed
// back through the calendar's callbacks. Owned by the calendar model, which lends it the period,
// the tasks and the hover. Main thread only.

#include "Ostrel/CalendarBoard/Board/CalendarOverview.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarInputs.h"
#include "Ostrel/CalendarBoard/Board/TimeGridLayout.h"
#include "OstrelKit/Calendar/CalendarSources.h"

#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QUuid>

#include <functional>

#include <optional>
#include <vector>

namespace ostrel::calendar {

class CalendarTaskDragContext;

class TasksCalendarDrags {
public:
    // What the drags read of the calendar that owns them.
    struct Host {
        std::function<const Period &()> period;
        // The planning the grid works with; none on the plain calendar.
        std::function<CalendarPlanningModel *()> planning;
        std::function<double()> hourHeight;
        std::function<bool()> active;
        // The two halves of `active`: the host page in front, the program in front.
        std::function<bool()> hostActive;
        std::function<bool()> appActive;
        std::function<bool()> standalone;
        std::function<CalendarViewMode()> viewMode;
        std::function<const std::vector<TaskOut> &()> tasks;
        std::function<const DayContentMap &()> overviewContent;
        // The account scope the shown work sessions belong to.
        std::function<std::optional<QString>()> sessionScope;
        // The hovered slot: set, cleared with its last computation, and whether either is held.
        std::function<void(std::optional<GridSlot>)> setSlot;
        std::function<void()> clearSlotHover;
        std::function<bool()> hovering;
        std::function<void()> changed;
    };

    TasksCalendarDrags(const TasksCalendarEnvironment &env, const TasksCalendarCallbacks &callbacks, Host host);

    // Task block drag onto another slot.
    void setLaneWidth(double width) { m_laneWidth = width; }
    double laneWidth() const { return m_laneWidth; }
    const std::optional<QString> &draggingTaskID() const { return m_draggingTaskID; }
    const std::optional<GridSlot> &dragTarget() const { return m_dragTarget; }
    void taskBlockDragChanged(const TaskOut &task, double x, double y);
    void taskBlockDragEnded(const TaskOut &task, double x, double y);
    void taskBlockDragCancelled();

    // All-day lane chip drag (x from the first day column).
    const std::optional<QString> &draggingAllDayID() const { return m_draggingAllDayID; }
    std::optional<int> allDayTarget() const { return m_allDayTarget; }
    void allDayDragChanged(const TaskOut &task, double x);
    void allDayDragEnded(const TaskOut &task, double x);
    void allDayDragCancelled();

    // A task carried from the task panel, dropped at a grid point or on an overview day. The drop
    // is refused unless it names the signed-in server and account and a shown open task.
    bool transferIsOurs(const CalendarTaskTransfer &transfer) const;
    std::optional<TaskOut> openTask(const QString &taskID) const;
    void panelDragMovedOnGrid(const CalendarTaskTransfer &transfer, double x, double y);
    // The carried task is off the visible grid (or over the panel): no slot under it.
    void panelDragLeftGrid(const CalendarTaskTransfer &transfer);
    // The panel's drag ended: its slot and its hold on the hover go.
    void panelDragEnded();
    // Whether a task carried from the panel is over the grid.
    bool carriesPanelTask() const { return m_panelTransfer.has_value(); }
    // The open task being carried from the panel, if it is one of the shown tasks.
    std::optional<TaskOut> draggedPanelTask() const { return m_panelTransfer ? openTask(m_panelTransfer->taskID) : std::nullopt; }
    bool dropTaskOnGrid(const CalendarTaskTransfer &transfer, double x, double y);
    bool dropTaskOnOverview(const CalendarTaskTransfer &transfer, Date day);
    const std::optional<Date> &overviewDropDay() const { return m_overviewDropDay; }
    void setOverviewDropDay(std::optional<Date> day);

    // Work sessions and events moved on the grid.
    // A canvas point (y from midnight) to a grid position: none outside the visible part of the
    // grid, in the hour gutter, or while the calendar is not in use.
    std::optional<CalendarGridPosition> gridPosition(QPointF point, const QRectF &visible, double canvasWidth);
    bool canEditSession(const WorkSessionOut &session) const;
    // Whether the column of `day` carries the session's start (end) edge.
    bool sessionStartsOn(const WorkSessionOut &session, Date day) const;
    bool sessionEndsOn(const WorkSessionOut &session, Date day) const { return endsWithinDay(session.endsAt, day); }
    bool endsWithinDay(Date end, Date day) const;
    const CalendarSessionDragState &sessionDrag() const { return m_sessionDrag; }
    bool sessionDragBegan(const WorkSessionOut &session, CalendarDragKind kind, const std::optional<CalendarGridPosition> &position);
    void sessionDragChanged(const std::optional<CalendarGridPosition> &position);
    void sessionDragEnded();
    // Escape while a session is held: every drag state is cleared, nothing is handed on.
    void cancelSessionDrag();
    // The task panel's drag shared with the page (none beside the tasks): a held session reveals
    // the board under the panel until it is let go, and the board no longer revealed ends the
    // grid's drags. `context` carries the connection.
    void setTaskDrag(CalendarTaskDragContext *drag, QObject *context);
    // The month and year overviews and the time grid each own the carried task's drop under an id
    // of their own, created with the calendar: the shown one claims it with `drop` (the page's
    // handler, which finds the day or time under the pointer) while shown on the Calendar page. The
    // overviews give it back when the program goes inactive, both when the page is left.
    void setDropHandler(std::function<void(const CalendarTaskTransfer &, QPointF)> drop);
    void updateDropOwnership();
    const QUuid &overviewDropOwner() const { return m_overviewDropOwner; }
    const QUuid &gridDropOwner() const { return m_gridDropOwner; }
    void completeSessionTask(const WorkSessionOut &session);
    void editSessionTime(const WorkSessionOut &session);
    void removeSession(const WorkSessionOut &session);

    bool canDragEvent(const TaskCalendarEvent &event) const;
    const CalendarEventDragState &eventDrag() const { return m_eventDrag; }
    bool eventDragBegan(const TaskCalendarEvent &event, CalendarDragKind kind, const std::optional<CalendarGridPosition> &position);
    void eventDragChanged(const std::optional<CalendarGridPosition> &position);
    void eventDragEnded();
    void eventDragCancelled();
    // The new time of a dragged event, waiting for its review.
    const std::optional<CalendarEventTimeProposal> &eventTimeProposal() const { return m_eventTimeProposal; }
    void closeEventTimeProposal();

    // Ends the drags without a notice: every one, or only the task block's or the all-day chip's.
    void resetDragState();
    void endTaskBlockDrag()
    {
        m_draggingTaskID.reset();
        m_dragTarget.reset();
    }
    void endAllDayDrag()
    {
        m_draggingAllDayID.reset();
        m_allDayTarget.reset();
    }
    // The shown tasks changed: their completions are read again when asked.
    void tasksChanged() { m_taskDone.reset(); }

private:
    GregorianCalendar calendar() const { return m_env.calendar(); }

    const TasksCalendarEnvironment &m_env;
    const TasksCalendarCallbacks &m_callbacks;
    Host m_host;
    // Each id's completion (its first record's), built once per list for the sessions asked of it.
    mutable std::optional<QHash<QString, bool>> m_taskDone;
    double m_laneWidth = 0;
    std::optional<QString> m_draggingTaskID;
    std::optional<GridSlot> m_dragTarget;
    std::optional<QString> m_draggingAllDayID;
    std::optional<int> m_allDayTarget;
    std::optional<CalendarTaskTransfer> m_panelTransfer;
    std::optional<Date> m_overviewDropDay;
    CalendarSessionDragState m_sessionDrag;
    QPointer<CalendarTaskDragContext> m_taskDrag;
    std::function<void(const CalendarTaskTransfer &, QPointF)> m_dropHandler;
    QUuid m_overviewDropOwner = QUuid::createUuid();
    QUuid m_gridDropOwner = QUuid::createUuid();
    CalendarEventDragState m_eventDrag;
    std::optional<CalendarEventTimeProposal> m_eventTimeProposal;
};

} // namespace ostrel::calendar
