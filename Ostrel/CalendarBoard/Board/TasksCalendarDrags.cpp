/*
 * Turns pointer movement on the calendar into previews, and drops into calls on the callbacks that
 * reschedule tasks, place them from the panel or edit sessions. The host supplies the period,
 * tasks, planning and view mode, and is told to redraw through changed() after the preview state
 * changes. Each gesture runs as begin or move, then end or cancel; ending clears the drag's own
 * state before handing the result on. A panel drag, a session drag and an event drag exclude one
 * another through checks made when a session or event drag begins. A moved event ends as a
 * proposal held for review rather than as a callback. Most checks are repeated on the drop, since
 * the host's state may have changed since the last move.
 */
#include "Ostrel/CalendarBoard/Board/TasksCalendarDrags.h"

#include "Ostrel/CalendarBoard/Board/CalendarTaskDragContext.h"

#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"
#include "OstrelKit/Calendar/WorkPlanning.h"

#include <QtCore/QUrl>

#include <algorithm>

namespace ostrel::calendar {

TasksCalendarDrags::TasksCalendarDrags(const TasksCalendarEnvironment &env, const TasksCalendarCallbacks &callbacks, Host host)
    : m_env(env), m_callbacks(callbacks), m_host(std::move(host))
{
}

// Tasks dragged ---------------------------------------------------------------------------------

void TasksCalendarDrags::taskBlockDragChanged(const TaskOut &task, double x, double y)
{
    // The slot gets no length here, unlike a drag from the panel, which passes the session minutes
    // it worked out.
    const Period &period = m_host.period();
    m_draggingTaskID = task.id;
    m_dragTarget = gridSlot(x, y, SlotInputs{period.days.size(), m_laneWidth, m_host.hourHeight(), m_host.planning() != nullptr, std::nullopt});
    m_host.changed();
}

// Works the slot out again from the release point instead of reading the last target, so a release
// with no move before it still lands correctly. The preview is cleared and redrawn before any
// early return, so it disappears even when nothing is rescheduled.
void TasksCalendarDrags::taskBlockDragEnded(const TaskOut &task, double x, double y)
{
    const Period &period = m_host.period();
    const GridSlot slot = gridSlot(x, y, SlotInputs{period.days.size(), m_laneWidth, m_host.hourHeight(), m_host.planning() != nullptr, std::nullopt});
    m_draggingTaskID.reset();
    m_dragTarget.reset();
    m_host.changed();
    // Must come before the lookup below, which indexes the days with the slot's day.
    if (period.days.empty())
        return;
    const Date date = CalendarMath::dateOnDay(period.days[std::size_t(slot.day)], slot.minute, calendar());
    // A block put back at its own due time causes no reschedule. A task without a due time goes on
    // to the callback.
    if (task.dueAt && *task.dueAt == date)
        return;
    if (m_callbacks.onReschedule)
        m_callbacks.onReschedule(task, date);
}

void TasksCalendarDrags::taskBlockDragCancelled()
{
    m_draggingTaskID.reset();
    m_dragTarget.reset();
    m_host.changed();
}

void TasksCalendarDrags::allDayDragChanged(const TaskOut &task, double x)
{
    // While planning is present the all-day lane takes no task drags; the end handler repeats the
    // test so that a release does nothing either.
    if (m_host.planning())
        return;
    const std::size_t n = m_host.period().days.size();
    m_draggingAllDayID = task.id;
    // Column width is the lane divided by the days: 700 points over 7 days gives 100 each. The
    // floor of 1 keeps the divisor positive while the lane has no width yet, and with no days the
    // division is skipped.
    m_allDayTarget = calendarDayIndex(int(n), x, n ? std::max(1.0, m_laneWidth / double(n)) : 1.0);
    m_host.changed();
}

void TasksCalendarDrags::allDayDragEnded(const TaskOut &task, double x)
{
    if (m_host.planning())
        return;
    const Period &period = m_host.period();
    const std::size_t n = period.days.size();
    m_draggingAllDayID.reset();
    m_allDayTarget.reset();
    m_host.changed();
    if (!n)
        return;
    const int index = calendarDayIndex(int(n), x, std::max(1.0, m_laneWidth / double(n)));
    // The drop rule may answer with no date, and then the task keeps its due time.
    if (const std::optional<Date> due = allDayDropDue(task, period.days[std::size_t(index)], calendar()))
        if (m_callbacks.onReschedule)
            m_callbacks.onReschedule(task, *due);
}

void TasksCalendarDrags::allDayDragCancelled()
{
    // With no drag or target to clear, this skips the redraw.
    if (!m_draggingAllDayID && !m_allDayTarget)
        return;
    endAllDayDrag();
    m_host.changed();
}

// Guards both drops from the panel: a transfer counts only for the signed-in account on the
// current server. A callback that isn't set counts as a no, so an environment without sign-in or
// account refuses the drop. Servers are compared as parsed URLs, so a host name in different
// letter case still matches, while accounts must match exactly.
bool TasksCalendarDrags::transferIsOurs(const CalendarTaskTransfer &transfer) const
{
    if (!m_env.signedIn || !m_env.signedIn())
        return false;
    const std::optional<QString> account = m_env.accountID ? m_env.accountID() : std::nullopt;
    const QString server = m_env.serverURL ? m_env.serverURL() : QString();
    return account && transfer.account == *account && QUrl(transfer.server) == QUrl(server);
}

// Returns a copy, which stays valid if the host's task list changes afterwards. A finished task is
// treated like an unknown one.
std::optional<TaskOut> TasksCalendarDrags::openTask(const QString &taskID) const
{
    for (const TaskOut &task : m_host.tasks())
        if (task.id == taskID && !task.done)
            return task;
    return std::nullopt;
}

void TasksCalendarDrags::panelDragMovedOnGrid(const CalendarTaskTransfer &transfer, double x, double y)
{
    // Kept even when the pointer is over the gutter or the board is inactive, because a remembered
    // transfer is what stops a session or event drag from beginning.
    m_panelTransfer = transfer;
    if (!m_host.active() || x < grid::gutter) {
        m_host.setSlot(std::nullopt);
        return;
    }
    const std::optional<TaskOut> task = openTask(transfer.taskID);
    std::optional<int> minutes;
    // The length stays empty without planning or when the task isn't open; the slot is then worked
    // out without one.
    if (task && m_host.planning())
        minutes = defaultSessionMinutes(*task, m_host.planning()->sessionsForTask(task->id), m_env.now());
    m_host.setSlot(gridSlot(x, y, SlotInputs{m_host.period().days.size(), m_laneWidth, m_host.hourHeight(), m_host.planning() != nullptr, minutes}));
}

void TasksCalendarDrags::panelDragLeftGrid(const CalendarTaskTransfer &transfer)
{
    m_panelTransfer = transfer;
    m_host.setSlot(std::nullopt);
}

void TasksCalendarDrags::panelDragEnded()
{
    // A drop clears the transfer itself, so the hover is tested as well; otherwise a slot
    // highlighted before the drop would remain.
    if (!m_panelTransfer && !m_host.hovering())
        return;
    m_panelTransfer.reset();
    m_host.clearSlotHover();
}

// Returns whether the drop was taken. The slot is computed from the same inputs as during the
// hover, so the task lands where the preview showed it. The answer is the callback's own, and
// false when no callback is set.
bool TasksCalendarDrags::dropTaskOnGrid(const CalendarTaskTransfer &transfer, double x, double y)
{
    m_panelTransfer.reset();
    if (!m_host.active() || x < grid::gutter || !transferIsOurs(transfer))
        return false;
    const std::optional<TaskOut> task = openTask(transfer.taskID);
    if (!task)
        return false;
    const Period &period = m_host.period();
    if (period.days.empty())
        return false;
    std::optional<int> minutes;
    if (m_host.planning())
        minutes = defaultSessionMinutes(*task, m_host.planning()->sessionsForTask(task->id), m_env.now());
    const GridSlot slot = gridSlot(x, y, SlotInputs{period.days.size(), m_laneWidth, m_host.hourHeight(), m_host.planning() != nullptr, minutes});
    const Date date = CalendarMath::dateOnDay(period.days[std::size_t(slot.day)], slot.minute, calendar());
    return m_callbacks.onDropTask && m_callbacks.onDropTask(transfer, date);
}

// An overview cell gives a day but no time, so the start is searched for among that day's events
// and sessions. The highlighted day is cleared whether or not the drop is accepted.
bool TasksCalendarDrags::dropTaskOnOverview(const CalendarTaskTransfer &transfer, Date day)
{
    m_panelTransfer.reset();
    const bool overview = m_host.viewMode() == CalendarViewMode::year || m_host.viewMode() == CalendarViewMode::month;
    bool accepted = false;
    if (m_host.standalone() && m_host.active() && overview && transferIsOurs(transfer)) {
        if (const std::optional<TaskOut> task = openTask(transfer.taskID)) {
            const GregorianCalendar cal = calendar();
            const DayContentMap &content = m_host.overviewContent();
            // Content is looked up by the start of the day, so any time within the day finds the
            // same entry. A day with no entry gets empty content, leaving nothing for the search
            // to avoid.
            const auto it = content.find(cal.startOfDay(day));
            const DayContent dayContent = it == content.end() ? DayContent{} : it->second;
            const std::vector<WorkSessionOut> sessions = m_host.planning() ? m_host.planning()->sessionsForTask(task->id) : std::vector<WorkSessionOut>{};
            const int minutes = defaultSessionMinutes(*task, sessions, m_env.now());
            if (m_callbacks.onDropTask) {
                const Date start = firstFreeSessionStart(day, minutes, dayContent.events, dayContent.sessions, cal);
                accepted = m_callbacks.onDropTask(transfer, start);
            }
        }
    }
    setOverviewDropDay(std::nullopt);
    return accepted;
}

void TasksCalendarDrags::setOverviewDropDay(std::optional<Date> day)
{
    // Moves within the same day's cell redraw nothing.
    if (m_overviewDropDay == day)
        return;
    m_overviewDropDay = day;
    m_host.changed();
}

// Sessions and events moved on the grid ---------------------------------------------------------

std::optional<CalendarGridPosition> TasksCalendarDrags::gridPosition(QPointF point, const QRectF &visible, double canvasWidth)
{
    if (!m_host.active())
        return std::nullopt;
    const QRectF canvas(0, 0, canvasWidth, grid::height(m_host.standalone()));
    // Edges count as inside: the grid's bottom edge is minute 1440.
    const auto within = [](const QRectF &r, QPointF p) { return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom(); };
    // Both tests are needed: a point can lie on the canvas yet be scrolled out of view, and such a
    // point gives no position.
    if (!within(canvas, point) || !within(visible, point))
        return std::nullopt;
    if (point.x() < grid::gutter)
        return std::nullopt;
    const Period &period = m_host.period();
    if (period.days.empty())
        return std::nullopt;
    const double dayWidth = std::max(1.0, (canvasWidth - grid::gutter) / double(period.days.size()));
    const int index = calendarDayIndex(int(period.days.size()), point.x() - grid::gutter, dayWidth);
    // At 48 points an hour, a y of 120 is 2.5 hours, so minute 150. The clamp keeps rounding at
    // the edges within 0 to 1440.
    const double minute = std::clamp(point.y() / m_host.hourHeight() * 60.0, 0.0, 1440.0);
    return CalendarGridPosition{period.days[std::size_t(index)], minute};
}

// Decides whether a session may be moved or resized: planning must allow scheduling, the session
// must still be planned, and its task must be known and not done. A session with no sync state
// passes; only a failed or conflicting one is refused.
bool TasksCalendarDrags::canEditSession(const WorkSessionOut &session) const
{
    if (!m_host.active() || !m_host.planning() || !m_host.planning()->canSchedule())
        return false;
    if (session.state != WorkSessionState::planned || !m_host.sessionScope())
        return false;
    // The lookup is built on first use and reused, sparing a walk through the tasks for each
    // session. It must be reset when the tasks change, or this goes on answering from the old
    // list. If an id occurs twice, the first one counts.
    if (!m_taskDone) {
        m_taskDone.emplace();
        m_taskDone->reserve(qsizetype(m_host.tasks().size()));
        for (const TaskOut &task : m_host.tasks())
            if (!m_taskDone->contains(task.id))
                m_taskDone->insert(task.id, task.done);
    }
    const auto task = m_taskDone->constFind(session.taskID);
    if (task == m_taskDone->cend() || *task)
        return false;
    const std::optional<WorkSessionSyncState> state = m_host.planning()->sessionState(session.id);
    return state != WorkSessionSyncState::failed && state != WorkSessionSyncState::conflict;
}

bool TasksCalendarDrags::sessionStartsOn(const WorkSessionOut &session, Date day) const
{
    return calendar().isSameDay(session.startsAt, day);
}

// The end of the day is included, so a session from 23:00 to midnight ends within the day it
// started on, though its end is already the next day's first instant.
bool TasksCalendarDrags::endsWithinDay(Date end, Date day) const
{
    const std::optional<DateInterval> interval = WorkPlanning::dayInterval(day, calendar());
    return interval && end <= interval->end;
}

bool TasksCalendarDrags::sessionDragBegan(const WorkSessionOut &session, CalendarDragKind kind, const std::optional<CalendarGridPosition> &position)
{
    const std::optional<QString> scope = m_host.sessionScope();
    if (!canEditSession(session) || m_panelTransfer || !scope || !position)
        return false;
    // The gesture carries the scope and calendar as they were at the start. It begins before the
    // board is revealed, so anything reacting to the reveal finds the drag already active.
    m_sessionDrag.begin(CalendarSessionGesture{session, kind, *position, *scope, calendar()});
    m_host.clearSlotHover();
    if (m_taskDrag)
        m_taskDrag->revealBoard();
    m_host.changed();
    return true;
}

void TasksCalendarDrags::sessionDragChanged(const std::optional<CalendarGridPosition> &position)
{
    if (!m_sessionDrag.sessionID())
        return;
    m_sessionDrag.update(position);
    m_host.changed();
}

void TasksCalendarDrags::sessionDragEnded()
{
    // The preview has to be read before the reset, which discards it. It may be empty, and then
    // the drag ends without an edit.
    const std::optional<CalendarSessionEditIntent> intent = m_sessionDrag.preview();
    m_sessionDrag.reset();
    m_panelTransfer.reset();
    if (m_taskDrag)
        m_taskDrag->reset();
    m_host.changed();
    if (intent && m_callbacks.onEditSession)
        m_callbacks.onEditSession(*intent);
}

void TasksCalendarDrags::cancelSessionDrag()
{
    resetDragState();
    m_host.changed();
}

// Replaces the drag context; null detaches. Pass the same context object each time, since the old
// connections are found by it. The connected lambda uses this object, so it must live as long as
// the connection does.
void TasksCalendarDrags::setTaskDrag(CalendarTaskDragContext *drag, QObject *context)
{
    if (m_taskDrag)
        QObject::disconnect(m_taskDrag, nullptr, context, nullptr);
    m_taskDrag = drag;
    if (!drag)
        return;
    updateDropOwnership();
    QObject::connect(drag, &CalendarTaskDragContext::revealsBoardChanged, context, [this] {
        if (m_taskDrag && !m_taskDrag->revealsBoard())
            cancelSessionDrag();   // resets every drag, not only a session's, and redraws
    });
}

void TasksCalendarDrags::setDropHandler(std::function<void(const CalendarTaskTransfer &, QPointF)> drop)
{
    m_dropHandler = std::move(drop);
    updateDropOwnership();
}

// Claims or gives back the right to receive drops according to the host's state at the moment of
// the call, so it has to be called again when the view mode or activity changes. It needs both the
// drag context and the handler, which may be set in either order.
void TasksCalendarDrags::updateDropOwnership()
{
    if (!m_taskDrag || !m_dropHandler)
        return;
    // Each gives back only what it holds; another surface's claim is kept.
    if (!m_host.standalone() || !m_host.hostActive()) {
        m_taskDrag->resignDrop(m_overviewDropOwner);
        m_taskDrag->resignDrop(m_gridDropOwner);
        return;
    }
    const CalendarViewMode mode = m_host.viewMode();
    if (mode == CalendarViewMode::week || mode == CalendarViewMode::day) {
        // The grid holds it while drawn; its drop handler looks at the activity itself.
        m_taskDrag->claimDrop(m_gridDropOwner, m_dropHandler);
    } else if (m_host.appActive()) {
        m_taskDrag->claimDrop(m_overviewDropOwner, m_dropHandler);
    } else {
        m_taskDrag->resignDrop(m_overviewDropOwner);
    }
}

void TasksCalendarDrags::completeSessionTask(const WorkSessionOut &session)
{
    if (m_callbacks.onCompleteTask)
        m_callbacks.onCompleteTask(session.taskID);
}

void TasksCalendarDrags::editSessionTime(const WorkSessionOut &session)
{
    if (m_callbacks.onOpenSessionEditor)
        m_callbacks.onOpenSessionEditor(session);
}

void TasksCalendarDrags::removeSession(const WorkSessionOut &session)
{
    if (m_callbacks.onRemoveSession)
        m_callbacks.onRemoveSession(session.id);
}

// All-day events have no time to drag, and an event without a server id isn't draggable either.
bool TasksCalendarDrags::canDragEvent(const TaskCalendarEvent &event) const
{
    if (!m_host.standalone() || !m_host.active() || !(m_env.eventEditingEnabled && m_env.eventEditingEnabled()))
        return false;
    return event.canEditTime && !event.isAllDay && event.serverID.has_value();
}

bool TasksCalendarDrags::eventDragBegan(const TaskCalendarEvent &event, CalendarDragKind kind, const std::optional<CalendarGridPosition> &position)
{
    // One proposal at a time: its review, an editor with the user's changes perhaps, stays
    // until it is closed.
    if (!canDragEvent(event) || m_eventTimeProposal || m_panelTransfer || m_sessionDrag.sessionID() || !position)
        return false;
    m_eventDrag.setEvent(event);
    m_eventDrag.setOwner(m_env.owner ? m_env.owner() : std::nullopt);
    m_eventDrag.setGesture(CalendarTimeGesture{event.startDate, event.endDate, kind, *position, calendar()});
    // Starting with the range at the grab point gives the first move something to compare with, so
    // a tiny move causes no redraw.
    m_eventDrag.setRange(m_eventDrag.rangeAt(*position));
    m_host.clearSlotHover();
    m_host.changed();
    return true;
}

void TasksCalendarDrags::eventDragChanged(const std::optional<CalendarGridPosition> &position)
{
    if (!m_eventDrag.isActive())
        return;
    // Most moves stay within the same quarter hour: those redraw nothing.
    const std::optional<DateInterval> range = position ? m_eventDrag.rangeAt(*position) : std::nullopt;
    // Leaving the grid makes the range empty, which redraws once; further moves outside compare
    // equal and stop here.
    if (range == m_eventDrag.range())
        return;
    m_eventDrag.setRange(range);
    m_host.changed();
}

void TasksCalendarDrags::eventDragEnded()
{
    if (!m_eventDrag.isActive())
        return;
    // The owner is asked for again at release, so finishing has both this one and the one stored
    // at the start. The resulting proposal blocks further event drags until it is closed or reset.
    m_eventTimeProposal = m_eventDrag.finish(m_env.owner ? m_env.owner() : std::nullopt);
    m_host.changed();
}

void TasksCalendarDrags::eventDragCancelled()
{
    m_eventDrag.reset();
    m_host.changed();
}

void TasksCalendarDrags::closeEventTimeProposal()
{
    if (!m_eventTimeProposal)
        return;
    m_eventTimeProposal.reset();
    m_host.changed();
}


// Doesn't redraw; the caller does that.
void TasksCalendarDrags::resetDragState()
{
    m_draggingTaskID.reset();
    m_dragTarget.reset();
    // Only clears: a moved event waiting for review is dropped, never written.
    m_eventDrag.reset();
    m_eventTimeProposal.reset();
    // A panel drag with no session drag keeps its transfer. The session is reset before the drag
    // context, because that reset can lead back here through the reveal signal, and the second
    // pass must find no session left.
    if (m_sessionDrag.sessionID()) {
        m_sessionDrag.reset();
        m_panelTransfer.reset();
        // Undoes the session's reveal of the board.
        if (m_taskDrag)
            m_taskDrag->reset();
    }
}

} // namespace ostrel::calendar
