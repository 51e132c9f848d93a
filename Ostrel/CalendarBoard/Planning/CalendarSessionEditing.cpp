/*
 * Computes the timing of placement drafts and guards changes to stored sessions. submit, removal
 * and restore check permission and scope, read the session afresh, check it and its last sync, and
 * write only at the end, so a refusal throws before anything is written. Storage is reached
 * through the function members: scope, read, write and writeState are called unchecked and must be
 * set, while state may be empty. The records that submit and removal return hold what
 * reverseIntent and restore need to take the change back.
 */
#include "Ostrel/CalendarBoard/Planning/CalendarSessionEditing.h"

#include "Ostrel/CalendarBoard/Planning/CalendarPlacementAvailability.h"

#include <algorithm>
#include <cmath>

namespace ostrel::calendar {

namespace {

bool isState(const WorkSessionOut &session, const char *state)
{
    return session.state.rawValue() == QLatin1String(state);
}

// Without a state function, or without a state for the session, the sync counts as not failed.
bool lastSyncFailed(const CalendarSessionEditing &editing, const QString &id)
{
    const auto state = editing.state ? editing.state(id) : std::nullopt;
    return state && state->kind == ostrel::WorkSessionSyncState::Kind::failed;
}

const char *failureText(CalendarSessionEditFailure::Kind kind)
{
    switch (kind) {
    case CalendarSessionEditFailure::Kind::conflicts:
        return "the new time conflicts";
    case CalendarSessionEditFailure::Kind::changed:
        return "the work session changed";
    case CalendarSessionEditFailure::Kind::unavailable:
        return "the work session can't be changed now";
    }
    return "";
}

} // namespace

CalendarSessionEditFailure::CalendarSessionEditFailure(Kind kind, std::set<QString> codes)
    : std::runtime_error(failureText(kind)), m_kind(kind), m_codes(std::move(codes))
{
}

int sessionLengthMinutes(Date startsAt, Date endsAt)
{
    // Part minutes are dropped, so 90 seconds give 1; shorter or reversed timings also give 1.
    return std::max(1, int(std::trunc(endsAt.secondsSince(startsAt) / 60.0)));
}

WorkSessionDraft CalendarPlacementDraft::workSessionDraft(const QString &systemTimeZone) const
{
    // The draft holds whole minutes, the edit exact times. A session from 10:00:00 to 10:45:30
    // counts as 45 minutes, and rebuilding it from those would cut 30 seconds and make an
    // untouched edit look like a change to submit.
    if (sessionEdit && sessionEdit->timing.startsAt == start
        && sessionLengthMinutes(sessionEdit->timing.startsAt, sessionEdit->timing.endsAt) == minutes)
        return sessionEdit->timing;
    // An edited session keeps its own zone; only a new one takes the system's.
    return WorkSessionDraft{start, start.addingSeconds(minutes * 60.0),
                            sessionEdit ? sessionEdit->baseline.timeZone : systemTimeZone, {}};
}

CalendarPlacementDraft CalendarPlacementDraft::movedStart(Date newStart, const QString &systemTimeZone) const
{
    // Taken before the start changes, so a length altered in the draft is carried over: minutes
    // set from 30 to 45 move as 45.
    const WorkSessionDraft timing = workSessionDraft(systemTimeZone);
    CalendarPlacementDraft moved = *this;
    moved.start = newStart;
    moved.acceptedConflicts = false;
    moved.failed = false;
    // The edit's timing must move along with the start, or workSessionDraft would no longer match
    // it and would fall back to whole minutes.
    if (sessionEdit)
        moved.sessionEdit = CalendarSessionEditIntent{
            sessionEdit->baseline,
            WorkSessionDraft{newStart, newStart.addingSeconds(timing.endsAt.secondsSince(timing.startsAt)), timing.timeZone, {}},
            sessionEdit->scope};
    return moved;
}

CalendarSessionEditIntent CalendarSessionUndo::reverseIntent() const
{
    // The baseline is the session as the edit left it, so submit refuses the reversal if the
    // session has been changed since.
    return CalendarSessionEditIntent{after, WorkSessionDraft{before.startsAt, before.endsAt, before.timeZone, {}}, scope};
}

std::optional<CalendarSessionUndo> CalendarSessionEditing::submit(const CalendarSessionEditIntent &intent,
                                                                  const std::optional<TaskOut> &task,
                                                                  const std::vector<WorkSessionOut> &sessions, bool canSchedule,
                                                                  const std::set<QString> &accepted) const
{
    using K = CalendarSessionEditFailure::Kind;
    if (!canSchedule || !task || task->done || task->id != intent.baseline.taskID)
        throw CalendarSessionEditFailure(K::unavailable);
    const std::optional<QString> current = scope();
    // An intent made under one scope must not be written under another.
    if (!current || *current != intent.scope)
        throw CalendarSessionEditFailure(K::changed);
    const std::optional<WorkSessionOut> stored = read(intent.baseline.id);
    if (!stored)
        throw CalendarSessionEditFailure(K::changed);
    const WorkSessionOut &b = intent.baseline;
    // Only identity, placement and state are compared; a different version alone does not refuse
    // the edit.
    if (stored->id != b.id || stored->taskID != b.taskID || stored->startsAt != b.startsAt || stored->endsAt != b.endsAt
        || stored->timeZone != b.timeZone || !isState(*stored, "planned"))
        throw CalendarSessionEditFailure(K::changed);
    if (lastSyncFailed(*this, stored->id))
        throw CalendarSessionEditFailure(K::unavailable);
    // Stands before the conflict check, so a session left where it is passes even if its place
    // conflicts. No write and no undo follow.
    if (intent.timing.startsAt == stored->startsAt && intent.timing.endsAt == stored->endsAt
        && intent.timing.timeZone == stored->timeZone)
        return std::nullopt;
    const std::set<QString> codes = placementConflicts(task, intent.timing, sessions, stored->id);
    // std::includes needs sorted ranges, which std::set gives. Every current code must have been
    // accepted: accepting one of two still throws, with both codes, while accepted codes that no
    // longer apply do no harm.
    if (!std::includes(accepted.begin(), accepted.end(), codes.begin(), codes.end()))
        throw CalendarSessionEditFailure(K::conflicts, codes);
    WorkSessionDraft draft = intent.timing;
    // Records the conflicts found now, not the accepted ones, which may include some that are
    // gone.
    draft.conflictOverrides = codes;
    const WorkSessionOut after = write(stored->id, draft);
    return CalendarSessionUndo{*stored, after, intent.scope};
}

// Cancels the session instead of deleting it, which is what lets restore bring it back. Each
// refusal is reported as unavailable, a missing scope included.
CalendarSessionRemoval CalendarSessionEditing::removal(const QString &sessionID, bool canSchedule) const
{
    using K = CalendarSessionEditFailure::Kind;
    if (!canSchedule)
        throw CalendarSessionEditFailure(K::unavailable);
    const std::optional<QString> current = scope();
    if (!current)
        throw CalendarSessionEditFailure(K::unavailable);
    const std::optional<WorkSessionOut> stored = read(sessionID);
    if (!stored || !isState(*stored, "planned") || lastSyncFailed(*this, sessionID))
        throw CalendarSessionEditFailure(K::unavailable);
    WorkSessionEdit edit;
    edit.cancelled = true;
    const WorkSessionOut after = writeState(sessionID, edit);
    return CalendarSessionRemoval{*stored, after, *current};
}

void CalendarSessionEditing::restore(const CalendarSessionRemoval &removal, const std::optional<TaskOut> &task,
                                     const std::vector<WorkSessionOut> &sessions, bool canSchedule) const
{
    using K = CalendarSessionEditFailure::Kind;
    if (!canSchedule || !task || task->done || task->id != removal.before.taskID)
        throw CalendarSessionEditFailure(K::unavailable);
    const std::optional<QString> current = scope();
    if (!current || *current != removal.scope)
        throw CalendarSessionEditFailure(K::changed);
    const std::optional<WorkSessionOut> stored = read(removal.after.id);
    // The version must be the one the removal produced, so any later write that raised it refuses
    // the restore.
    if (!stored || !isState(*stored, "cancelled") || stored->version != removal.after.version
        || stored->taskID != removal.before.taskID || stored->startsAt != removal.after.startsAt
        || stored->endsAt != removal.after.endsAt)
        throw CalendarSessionEditFailure(K::changed);
    if (lastSyncFailed(*this, stored->id))
        throw CalendarSessionEditFailure(K::unavailable);
    const WorkSessionDraft draft{stored->startsAt, stored->endsAt, stored->timeZone, {}};
    const std::set<QString> codes = placementConflicts(task, draft, sessions, stored->id);
    // There is no accepted set here: if the slot has been taken since the removal, the session
    // stays cancelled.
    if (!codes.empty())
        throw CalendarSessionEditFailure(K::conflicts, codes);
    WorkSessionEdit edit;
    edit.timing = draft;
    edit.cancelled = false;
    writeState(stored->id, edit);
}

} // namespace ostrel::calendar
