/*
 * Turns calendar drops, session drags, bar submits and removals into work-session writes through
 * the injected services. A single optional draft is the shared state: while it is set a placement
 * is open, and changing it emits a signal. New sessions are written in placeTask and changes to
 * existing ones in applySessionEdit; both either finish with a notice or put the draft back up so
 * the user can settle a conflict or retry. Sessions are reloaded around writes, so checks and
 * listeners work on current data.
 */
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarPlanning.h"

#include "Ostrel/CalendarBoard/Planning/CalendarPlacementAvailability.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"
#include "OstrelKit/Calendar/CalendarSources.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QTimeZone>
#include <QtCore/QUuid>

#include <algorithm>

namespace ostrel {

using namespace ostrel::calendar;

namespace {

const QString kSuccessSymbol = QStringLiteral("checkmark.circle.fill");
const QString kFailureSymbol = QStringLiteral("clock");

} // namespace

TaskCalendarPlanning::TaskCalendarPlanning(Services services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
}

// The callbacks capture this object, so they must not be called after it is destroyed. A dragged
// session arrives with no accepted conflicts and is checked against calendar events, so a drag
// onto a busy time opens the bar instead of writing.
void TaskCalendarPlanning::install(TasksCalendarModel::Callbacks &callbacks)
{
    callbacks.onDropTask = [this](const CalendarTaskTransfer &transfer, Date at) { return dropTaskOnCalendar(transfer, at); };
    callbacks.onEditSession = [this](const CalendarSessionEditIntent &intent) { applySessionEdit(intent, {}, true, false); };
    callbacks.onOpenSessionEditor = [this](const WorkSessionOut &session) { openSessionEditor(session); };
    callbacks.onRemoveSession = [this](const QString &id) { removeWorkSession(id, true); };
}

// The other methods change the draft through here, so listeners hear of each change. The signal is
// also emitted when an empty draft is cleared again.
void TaskCalendarPlanning::setPlacement(std::optional<CalendarPlacementDraft> draft)
{
    m_placement = std::move(draft);
    Q_EMIT placementChanged();
}

void TaskCalendarPlanning::writePlacementDraft(CalendarPlacementDraft draft)
{
    // A write that arrives after the placement was closed is dropped; otherwise it would open the
    // bar again.
    if (m_placement)
        setPlacement(std::move(draft));
}

void TaskCalendarPlanning::cancelPlacement()
{
    setPlacement(std::nullopt);
}

void TaskCalendarPlanning::openPlacement(CalendarPlacementDraft draft)
{
    if (!canSchedule() || !task(draft.taskID, true))
        return;
    setPlacement(std::move(draft));
}

// Closes the placement when its task is done or no longer listed. The result is true only when a
// placement was really closed.
bool TaskCalendarPlanning::dropPlacementOfClosedTask()
{
    if (!m_placement || task(m_placement->taskID, true))
        return false;
    cancelPlacement();
    return true;
}

// With openOnly false a done task is found too, which edits and restores of its existing sessions
// rely on.
std::optional<TaskOut> TaskCalendarPlanning::task(const QString &id, bool openOnly) const
{
    for (const TaskOut &task : m_services.tasks())
        if (task.id == id && (!openOnly || !task.done))
            return task;
    return std::nullopt;
}

bool TaskCalendarPlanning::canSchedule() const
{
    return m_services.planning && m_services.planning->canSchedule();
}

std::vector<WorkSessionOut> TaskCalendarPlanning::sessions() const
{
    return m_services.planning ? m_services.planning->taskSessions() : std::vector<WorkSessionOut>{};
}

void TaskCalendarPlanning::reload()
{
    if (m_services.planning)
        m_services.planning->reload();
}

QString TaskCalendarPlanning::systemZone() const
{
    const QString zone = m_services.calendar().timeZoneID();
    return zone.isEmpty() ? QStringLiteral("UTC") : zone;
}

CalendarPlacementDraft TaskCalendarPlanning::placementDraft(const TaskOut &task, Date at, const QString &scope) const
{
    CalendarPlacementDraft draft;
    draft.taskID = task.id;
    // The task's own next planned session decides between the two kinds of draft: without
    // sessionEdit the draft stands for a new session, with it for a move.
    const std::vector<WorkSessionOut> own =
        m_services.planning ? m_services.planning->sessionsForTask(task.id) : std::vector<WorkSessionOut>{};
    const std::optional<WorkSessionOut> session = nextPlannedSession(task.id, own, m_services.now());
    if (!session) {
        draft.start = at;
        draft.minutes = 30;
        return draft;
    }
    // Placing a task that has a planned session moves that session; it never adds a second one.
    draft.start = session->startsAt;
    // The length comes from the session, not the 30-minute default: one planned from 09:00 to
    // 10:30 gives 90.
    draft.minutes = sessionLengthMinutes(session->startsAt, session->endsAt);
    draft.sessionEdit = CalendarSessionEditIntent{*session, WorkSessionDraft{session->startsAt, session->endsAt, session->timeZone, {}}, scope};
    return draft.movedStart(at, systemZone());
}

bool TaskCalendarPlanning::dropTaskOnCalendar(const CalendarTaskTransfer &transfer, Date at)
{
    const std::optional<QString> account = m_services.accountID();
    // The drag data names the server and account it came from. A mismatch, or no account here,
    // refuses the drop, since the same task ID could mean another task there.
    if (transfer.server != m_services.serverURL() || !account || *account != transfer.account)
        return false;
    const std::optional<TaskOut> dropped = task(transfer.taskID, true);
    if (!dropped || !canSchedule())
        return false;
    const CalendarViewMode mode = m_services.mode();
    if (mode == CalendarViewMode::day || mode == CalendarViewMode::week) {
        placeTask(dropped->id, at, std::nullopt, false);
        // True means the drop was taken, not that a session was written: placeTask may have opened
        // the bar over a conflict.
        return true;
    }
    // A month or year day names no time: the bar opens there for the user to choose it.
    const std::optional<QString> scope = m_services.editing.scope();
    if (!scope)
        return false;
    setPlacement(placementDraft(*dropped, at, *scope));
    return true;
}

// Writes a session at the given start, or moves the task's planned one if it has any. Without
// minutes the length is that of the planned session, or 30 for a new one. Without events the
// overlap check uses those of the board. Nothing happens when scheduling is unavailable, the task
// is not open or there is no edit scope.
void TaskCalendarPlanning::placeTask(const QString &taskID, Date start, std::optional<int> minutes, bool acceptingConflicts,
                                     std::optional<std::vector<TaskCalendarEvent>> events)
{
    const std::optional<TaskOut> placed = task(taskID, true);
    const std::optional<QString> scope = m_services.editing.scope();
    if (!canSchedule() || !placed || !scope)
        return;
    const CalendarPlacementDraft draft = placementDraft(*placed, start, *scope);
    const int length = minutes.value_or(draft.minutes);
    if (draft.sessionEdit) {
        // A moved session keeps its own time zone; the calendar's zone steps in only when the
        // stored ID is not a valid one.
        const QString zoneID = QTimeZone(draft.sessionEdit->baseline.timeZone.toUtf8()).isValid()
                                   ? draft.sessionEdit->baseline.timeZone
                                   : systemZone();
        const WorkSessionDraft timing{start, start.addingSeconds(length * 60.0), zoneID, {}};
        const CalendarSessionEditIntent intent{draft.sessionEdit->baseline, timing, *scope};
        // Conflict codes are gathered only when the user accepted them. Otherwise the set stays
        // empty and submit can answer with a conflict, which reopens the bar.
        const std::set<QString> accepted =
            acceptingConflicts ? placementConflicts(placed, timing, sessions(), draft.sessionEdit->baseline.id) : std::set<QString>{};
        applySessionEdit(intent, accepted, true, acceptingConflicts, std::move(events));
        return;
    }
    // The end is derived from the length: 45 minutes from 10:00 adds 2700 seconds and gives 10:45.
    WorkSessionDraft timing{start, start.addingSeconds(length * 60.0), systemZone(), {}};
    const std::set<QString> codes = placementConflicts(placed, timing, sessions(), std::nullopt);
    auto openEditor = [&](bool failed) {
        CalendarPlacementDraft open;
        open.taskID = placed->id;
        open.start = start;
        open.minutes = length;
        open.failed = failed;
        setPlacement(std::move(open));
    };
    if (!acceptingConflicts) {
        if (!codes.empty()) {
            openEditor(false);
            return;
        }
        // Event overlap is checked apart from the codes, because placementConflicts is not given
        // the events. Accepting conflicts skips this check as well.
        const std::vector<TaskCalendarEvent> shown = events ? std::move(*events) : m_services.events();
        if (!overlappingEvents(timing, shown).empty()) {
            openEditor(false);
            return;
        }
    }
    // Without acceptance the codes are empty by now, so any override sent here is one the user
    // agreed to.
    timing.conflictOverrides = codes;
    WorkSessionOut created;
    try {
        created = m_services.create(placed->id, timing, QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
    } catch (const std::exception &) {
        // The bar stays open on the placement and says the write failed.
        openEditor(true);
        return;
    }
    // Reloading comes before the draft is cleared, so listeners to the placement change can
    // already read the new session.
    reload();
    setPlacement(std::nullopt);
    const QString sessionID = created.id;
    // Undo removes the session just created and passes false, so the removal's own notice offers
    // no further undo.
    m_services.notify(Notice{Strings::App::taskScheduled(), kSuccessSymbol, placed->id,
                             [this, sessionID] { removeWorkSession(sessionID, false); }});
}

// Submits a change to an existing session. Event overlap and session conflicts reopen the bar on
// the same intent. Any other edit failure closes it with a notice, since the intent no longer
// fits, and an unexpected exception reopens it marked as failed. The ignoresEventOverlap flag
// covers events only; session conflicts are passed separately in acceptedConflicts.
void TaskCalendarPlanning::applySessionEdit(const CalendarSessionEditIntent &intent, const std::set<QString> &acceptedConflicts,
                                            bool offersUndo, bool ignoresEventOverlap,
                                            std::optional<std::vector<TaskCalendarEvent>> events)
{
    // Both the conflict check in submit and the sessions handed to it depend on this fresh read.
    reload();
    const std::optional<TaskOut> owner = task(intent.baseline.taskID, false);
    if (!ignoresEventOverlap) {
        const std::vector<TaskCalendarEvent> shown = events ? std::move(*events) : m_services.events();
        if (!overlappingEvents(intent.timing, shown).empty()) {
            openPlacementEditor(intent, false);
            return;
        }
    }
    std::optional<CalendarSessionUndo> undo;
    try {
        undo = m_services.editing.submit(intent, owner, sessions(), canSchedule(), acceptedConflicts);
    } catch (const CalendarSessionEditFailure &failure) {
        if (failure.kind() == CalendarSessionEditFailure::Kind::conflicts) {
            openPlacementEditor(intent, false);
        } else {
            setPlacement(std::nullopt);
            m_services.notify(Notice{Strings::App::thisTimeChangedElsewhereOpen(), kFailureSymbol, std::nullopt, {}});
        }
        return;
    } catch (const std::exception &) {
        openPlacementEditor(intent, true);
        return;
    }
    reload();
    setPlacement(std::nullopt);
    // Without an undo record the edit ends quietly: the bar is closed, but no notice is shown.
    if (!undo)
        return;
    Notice notice{Strings::App::timeUpdated(), kSuccessSymbol, intent.baseline.taskID, {}};
    if (offersUndo) {
        // The record is copied into the closure because the undo runs long after this call has
        // returned.
        const CalendarSessionUndo record = *undo;
        notice.undo = [this, record] { undoSessionEdit(record); };
    }
    m_services.notify(std::move(notice));
}

void TaskCalendarPlanning::openSessionEditor(const WorkSessionOut &session)
{
    const std::optional<QString> scope = m_services.editing.scope();
    if (!canSchedule() || !scope)
        return;
    openPlacementEditor(CalendarSessionEditIntent{session, WorkSessionDraft{session.startsAt, session.endsAt, session.timeZone, {}}, *scope},
                        false);
}

// Opens the bar for a task on the given day; nothing is written until the bar is submitted. False
// means that no bar was opened.
bool TaskCalendarPlanning::scheduleTask(const QString &taskID, Date day, const std::vector<TaskCalendarEvent> &dayEvents)
{
    const std::optional<QString> scope = m_services.editing.scope ? m_services.editing.scope() : std::nullopt;
    const std::optional<TaskOut> found = task(taskID, true);
    if (!canSchedule() || !scope || !found)
        return false;
    // A task that already has a planned session gets that session's editor, at its present time
    // and not on the requested day, so it does not end up with two.
    if (const std::optional<WorkSessionOut> planned = nextPlannedSession(taskID, sessions(), m_services.now())) {
        openSessionEditor(*planned);
        return true;
    }
    CalendarPlacementDraft draft;
    draft.taskID = taskID;
    draft.minutes = 30;
    draft.start = firstFreeSessionStart(day, draft.minutes, dayEvents, sessions(), m_services.calendar());
    setPlacement(std::move(draft));
    return true;
}

// The draft shows the intended timing, not the baseline's: a session dragged to 13:00–13:45 opens
// at 13:00 with 45 minutes. The whole intent stays in the draft, so a later submit still edits
// against the same baseline.
void TaskCalendarPlanning::openPlacementEditor(const CalendarSessionEditIntent &intent, bool failed)
{
    CalendarPlacementDraft draft;
    draft.taskID = intent.baseline.taskID;
    draft.start = intent.timing.startsAt;
    draft.minutes = sessionLengthMinutes(intent.timing.startsAt, intent.timing.endsAt);
    draft.failed = failed;
    draft.sessionEdit = intent;
    setPlacement(std::move(draft));
}

void TaskCalendarPlanning::removeWorkSession(const QString &sessionID, bool undoable)
{
    CalendarSessionRemoval removal;
    try {
        removal = m_services.editing.removal(sessionID, canSchedule());
    } catch (const std::exception &) {
        // On failure the sessions are not reloaded and the notice has no undo, as there is no
        // removal record to restore from.
        m_services.notify(Notice{Strings::App::couldntSaveThisChangeKeep(), kFailureSymbol, std::nullopt, {}});
        return;
    }
    reload();
    Notice notice{Strings::App::timeRemovedFromCalendar(), kSuccessSymbol, removal.before.taskID, {}};
    // The closure holds its own copy of the removal record, which is all that restoring needs
    // later.
    if (undoable)
        notice.undo = [this, removal] { restoreRemovedSession(removal); };
    m_services.notify(std::move(notice));
}

void TaskCalendarPlanning::restoreRemovedSession(const CalendarSessionRemoval &removal)
{
    // Other sessions may have been planned since the removal, so restore is given the current
    // ones.
    reload();
    const QString taskID = removal.before.taskID;
    try {
        m_services.editing.restore(removal, task(taskID, false), sessions(), canSchedule());
    } catch (const std::exception &) {
        // Conflicts are not offered here: the task is placed again from the task.
        m_services.notify(Notice{Strings::App::thisTimeCouldntBeRestored(), kSuccessSymbol, taskID, {}});
        return;
    }
    reload();
    m_services.notify(Notice{Strings::App::timeRestored(), kSuccessSymbol, taskID, {}});
}

void TaskCalendarPlanning::undoSessionEdit(const CalendarSessionUndo &undo)
{
    // The reverse edit runs through the same checks with nothing accepted, so an undo onto a time
    // that has become busy opens the bar. Its own notice offers no second undo.
    applySessionEdit(undo.reverseIntent(), {}, false, false);
}

void TaskCalendarPlanning::submitPlacement(const CalendarPlacementDraft &draft, const std::optional<Availability> &availability)
{
    // Only the availability of this very draft decides a submit.
    if (!availability)
        return;
    // Until all events are loaded an overlap could go unnoticed, so the submit does nothing unless
    // the user has already accepted conflicts.
    if (!availability->complete && !draft.acceptedConflicts)
        return;
    if (!draft.sessionEdit) {
        // placeTask looks for a planned session again, so if one has appeared since the bar
        // opened, it is moved instead of a second being added.
        placeTask(draft.taskID, draft.start, draft.minutes, draft.acceptedConflicts, availability->events);
        return;
    }
    const WorkSessionDraft timing = draft.workSessionDraft(systemZone());
    const CalendarSessionEditIntent intent{draft.sessionEdit->baseline, timing, draft.sessionEdit->scope};
    // The accepted codes below are worked out from the sessions, so these must be current first;
    // applySessionEdit reloads once more for its own callers.
    reload();
    std::set<QString> accepted;
    if (draft.acceptedConflicts)
        accepted = placementConflicts(task(draft.taskID, false), timing, sessions(), intent.baseline.id);
    applySessionEdit(intent, accepted, true, draft.acceptedConflicts, availability->events);
}

std::set<QString> TaskCalendarPlanning::newTaskBlockConflicts(Date start, int minutes, std::optional<Date> due) const
{
    WorkSessionDraft draft;
    draft.startsAt = start;
    // A negative length counts as zero, which keeps the end from falling before the start.
    draft.endsAt = start.addingSeconds(double(std::max(minutes, 0)) * 60);
    draft.timeZone = systemZone();
    std::set<QString> conflicts;
    for (const WorkSessionOut &session : sessions()) {
        // Touching ends do not overlap: a block from 10:00 to 10:30 is free beside a session
        // starting at 10:30. One hit is enough, because the set holds the code only once.
        if (session.state.rawValue() == QLatin1String("planned") && session.startsAt < draft.endsAt && session.endsAt > draft.startsAt) {
            conflicts.insert(kConflictSessionOverlap);
            break;
        }
    }
    // Ending exactly at the due time is allowed. With a deadline of 17:00, 30 minutes from 16:45
    // end at 17:15 and conflict.
    if (due && draft.endsAt > *due)
        conflicts.insert(kConflictAfterTaskDeadline);
    const std::vector<TaskCalendarEvent> events = m_services.events ? m_services.events() : std::vector<TaskCalendarEvent>{};
    if (!overlappingEvents(draft, events).empty())
        conflicts.insert(kConflictCalendarOverlap);
    return conflicts;
}

// Builds the session timing for a task that is still to be created, and writes nothing itself.
// None is returned when scheduling is unavailable, the length is not positive, or there are
// conflicts the user has not accepted, a busy calendar event included.
std::optional<WorkSessionDraft> TaskCalendarPlanning::newTaskBlock(Date start, int minutes, bool acceptingConflicts,
                                                                   std::optional<Date> due) const
{
    if (!canSchedule() || minutes <= 0)
        return std::nullopt;
    std::set<QString> conflicts = newTaskBlockConflicts(start, minutes, due);
    if (!conflicts.empty() && !acceptingConflicts)
        return std::nullopt;
    // A busy event is no session conflict: the service is not told of it.
    conflicts.erase(kConflictCalendarOverlap);
    WorkSessionDraft draft;
    draft.startsAt = start;
    draft.endsAt = start.addingSeconds(double(minutes) * 60);
    draft.timeZone = systemZone();
    // What is left can only be the session overlap and the deadline, both accepted by the user at
    // this point.
    draft.conflictOverrides = std::move(conflicts);
    return draft;
}

} // namespace ostrel

#include "moc_TaskCalendarPlanning.cpp"
