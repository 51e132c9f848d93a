#pragma once

// Placing and editing work sessions: the draft of a task being placed (its timing, moved to
// another start) and the guarded write path for sessions already on the calendar (submit an edit,
// remove, restore) with the undo records the tasks page offers. Each operation reads the session
// again and refuses a change computed from something that has changed since. Main thread only.

#include "Ostrel/CalendarBoard/Planning/CalendarSessionEditIntent.h"
#include "OstrelKit/Calendar/WorkSessionDraft.h"
#include "OstrelKit/Calendar/WorkSessionStore.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>

namespace ostrel::calendar {

struct CalendarPlacementDraft {
    QString taskID;
    Date start;
    int minutes = 30;
    bool acceptedConflicts = false;
    bool failed = false;
    std::optional<CalendarSessionEditIntent> sessionEdit;

    // The edit's own timing while start and length still match it, else a new timing.
    WorkSessionDraft workSessionDraft(const QString &systemTimeZone) const;
    // Moved drafts are checked again: accepted conflicts and failure are cleared; an edit keeps
    // its exact duration.
    CalendarPlacementDraft movedStart(Date newStart, const QString &systemTimeZone) const;
};

// Whole minutes of a timing, at least 1.
int sessionLengthMinutes(Date startsAt, Date endsAt);

struct CalendarSessionRemoval {
    WorkSessionOut before;
    WorkSessionOut after;
    QString scope;
};

struct CalendarSessionUndo {
    WorkSessionOut before;
    WorkSessionOut after;
    QString scope;

    // The edit that puts the session back.
    CalendarSessionEditIntent reverseIntent() const;
};

class CalendarSessionEditFailure : public std::runtime_error {
public:
    enum class Kind { conflicts, changed, unavailable };
    CalendarSessionEditFailure(Kind kind, std::set<QString> codes = {});
    Kind kind() const { return m_kind; }
    const std::set<QString> &codes() const { return m_codes; }

private:
    Kind m_kind;
    std::set<QString> m_codes;
};

struct CalendarSessionEditing {
    std::function<std::optional<QString>()> scope;
    std::function<std::optional<WorkSessionOut>(const QString &)> read;
    std::function<std::optional<ostrel::WorkSessionSyncState>(const QString &)> state;
    std::function<WorkSessionOut(const QString &, const WorkSessionDraft &)> write;
    std::function<WorkSessionOut(const QString &, const WorkSessionEdit &)> writeState;

    // Throw CalendarSessionEditFailure, or the write's own error.
    std::optional<CalendarSessionUndo> submit(const CalendarSessionEditIntent &intent, const std::optional<TaskOut> &task,
                                              const std::vector<WorkSessionOut> &sessions, bool canSchedule,
                                              const std::set<QString> &accepted) const;
    CalendarSessionRemoval removal(const QString &sessionID, bool canSchedule) const;
    void restore(const CalendarSessionRemoval &removal, const std::optional<TaskOut> &task,
                 const std::vector<WorkSessionOut> &sessions, bool canSchedule) const;
};

} // namespace ostrel::calendar
