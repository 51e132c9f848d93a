#pragma once

// The date values every task surface shares: the test for a due date without a time of day
// (23:59 of its day), the short label of a task date, the due picker's working copy of a task's
// dates, and the wire patch a schedule choice turns into. A start without a time of day is held
// at 00:00 of its day.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Sync/SyncOp.h"
#include "OstrelKit/Tasks/TaskQuickAddTarget.h"
#include "OstrelKit/Tasks/TaskReminder.h"

#include <QtCore/QString>

#include <optional>

namespace ostrel {

// The priority of a task as the task record carries it (0 to 3).
using TaskPriority = TaskPriorityLevel;
inline std::optional<TaskPriority> taskPriority(std::int64_t raw) { return taskPriorityLevel(raw); }

// The capture row's priority button: its title ("Priority" while none is set) and the text read
// out ("Priority: " and the name). A raw value outside 0 to 3 is no priority: "None".
struct CapturePriorityTexts {
    QString title;
    QString label;
};
CapturePriorityTexts capturePriorityTexts(std::int64_t raw);

// 23:59 (any second) in the calendar: the mark of a due date without a time of day.
bool isDateOnlyDue(Date date, const GregorianCalendar &calendar = GregorianCalendar::current());

// "Today", "Tomorrow", "Yesterday", else "Mar 5" (with the year when not this year); with
// includeTime ", 3:30 PM" after it unless it is 23:59, a date without a time of day.
QString taskDateLabel(Date date, bool includeTime, Date now, const GregorianCalendar &calendar = GregorianCalendar::current());

struct TaskDatePickerDraft {
    Date due;
    std::optional<Date> start;
    TaskReminder reminder;
    std::optional<Date> originalStart;
    bool editingStart = false;
    GregorianCalendar calendar = GregorianCalendar::current();

    // The start while it is being edited (the due date when there is none), else the due date.
    Date editingDate() const;
    // Whether the date being edited carries a time of day.
    bool hasTime() const;
    // The chosen day with the edited date's time of day.
    void select(Date day);
    void setTime(int hour, int minute);
    // Writes the date being edited (a start is created while the start is edited).
    void setEditingDate(Date date);
    // A start, not on its original day, whose day begins after the due date's day.
    bool startIsAfterDue() const;

    friend bool operator==(const TaskDatePickerDraft &a, const TaskDatePickerDraft &b)
    {
        return a.due == b.due && a.start == b.start && a.reminder == b.reminder && a.originalStart == b.originalStart
            && a.editingStart == b.editingStart;
    }
};

// "due_at" always; "defer_until" (null when removed) only when the start changed.
OpFields taskSchedulePatch(Date due, const std::optional<Date> &start, const std::optional<Date> &originalStart);

} // namespace ostrel
