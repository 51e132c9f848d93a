/*
 * Works out the date and priority values that task surfaces show and send. The picker draft holds
 * a due date and an optional start, and `editingStart` decides which of them its reads and writes
 * reach, so it must be set before a day or time is chosen. `taskSchedulePatch` then turns the
 * chosen dates into wire fields, compared with the start the task had.
 */
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"

#include "OstrelKit/Models/CalendarEventDraft.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Tasks/TaskDueRules.h"

namespace ostrel {

bool isDateOnlyDue(Date date, const GregorianCalendar &calendar)
{
    const auto parts = calendar.components(date);
    return parts && parts->hour == 23 && parts->minute == 59;
}

// The due badge's text: one rule for every date label of a task.
QString taskDateLabel(Date date, bool includeTime, Date now, const GregorianCalendar &calendar)
{
    return TaskDueBadge::text(date, includeTime, now, calendar);
}

Date TaskDatePickerDraft::editingDate() const
{
    return editingStart ? start.value_or(due) : due;
}

bool TaskDatePickerDraft::hasTime() const
{
    const auto parts = calendar.components(editingDate());
    // A date the calendar cannot break down counts as having a time.
    if (!parts)
        return true;
    if (parts->hour == 23 && parts->minute == 59)
        return false;
    // Midnight means "no time" for a start only; a due date at 00:00 has a time of day.
    return !(editingStart && parts->hour == 0 && parts->minute == 0);
}

void TaskDatePickerDraft::setEditingDate(Date date)
{
    if (editingStart)
        start = date;
    else
        due = date;
}

void TaskDatePickerDraft::select(Date day)
{
    // The time comes from the edited date, so a date-only due stays date-only: Mar 5 23:59 with
    // Mar 9 chosen becomes Mar 9 23:59.
    const auto time = calendar.components(editingDate());
    const auto chosen = calendar.components(day);
    if (!time || !chosen)
        return;
    if (const auto formed = calendar.date(chosen->year, chosen->month, chosen->day, time->hour, time->minute, time->second))
        setEditingDate(*formed);
}

void TaskDatePickerDraft::setTime(int hour, int minute)
{
    if (const auto formed = calendar.dateOnDay(editingDate(), hour, minute, 0))
        setEditingDate(*formed);
}

bool TaskDatePickerDraft::startIsAfterDue() const
{
    if (!start)
        return false;
    // A start the task already had on that day stands even after the due date.
    if (originalStart && calendar.isSameDay(*start, *originalStart))
        return false;
    // Days are compared, not moments: a start at 18:00 on a day due at 09:00 is not after it.
    return calendar.startOfDay(due) < calendar.startOfDay(*start);
}

OpFields taskSchedulePatch(Date due, const std::optional<Date> &start, const std::optional<Date> &originalStart)
{
    OpFields patch = OpFields::object();
    patch["due_at"] = utcSecondsText(due).toStdString();
    // Unchanged means absent both times or equal both times. The key is then left out, since a
    // null would remove the start.
    const bool unchanged = (!start && !originalStart) || (start && originalStart && *start == *originalStart);
    if (!unchanged)
        patch["defer_until"] = start ? OpFields(utcSecondsText(*start).toStdString()) : OpFields(nullptr);
    return patch;
}

CapturePriorityTexts capturePriorityTexts(std::int64_t raw)
{
    const TaskPriority level = taskPriority(raw).value_or(TaskPriority::none);
    const QString name = title(level);
    return {level == TaskPriority::none ? Strings::IOS::priority() : name, QStringLiteral("Priority: ") + name};
}

} // namespace ostrel
