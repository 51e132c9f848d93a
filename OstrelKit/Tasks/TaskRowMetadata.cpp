/*
 * Turns a task into the entries of its second line, appending just the facts that apply. Earlier
 * optional entries shift the later ones, so the places of the repeat and due entries are noted
 * while the list grows.
 */
#include "OstrelKit/Tasks/TaskRowMetadata.h"

#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Tasks/QuickAddParser.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"

namespace ostrel {

TaskRowMetadata taskRowMetadata(const TaskOut &task, const std::optional<QString> &listName, bool schedulable,
                                const std::optional<QString> &plannedTime, Date now, const GregorianCalendar &calendar)
{
    TaskRowMetadata line;
    if (listName)
        line.entries << *listName;
    if (schedulable)
        line.entries << (plannedTime ? QStringLiteral("Scheduled ") + *plannedTime : Strings::App::unscheduled());
    if (task.recurrence && !task.recurrence->isEmpty()) {
        // Taken before the append, so the size is the index the new entry gets: with a list name
        // and no schedule entry, repeat is 1 and due, if set, is 2.
        line.repeatEntry = int(line.entries.size());
        line.entries << QuickAddParser::describe(*task.recurrence);
    }
    if (task.dueAt) {
        line.dueEntry = int(line.entries.size());
        line.entries << Strings::App::due() + QStringLiteral(" ")
                            + taskDateLabel(*task.dueAt, !isDateOnlyDue(*task.dueAt, calendar), now, calendar);
    }
    // A start later today, or one already past, says nothing the row does not.
    if (!task.done && task.deferUntil && now < *task.deferUntil && !calendar.isSameDay(*task.deferUntil, now)) {
        const Date start = *task.deferUntil;
        // A start at the first moment of its day shows its date without a time.
        const bool withTime = !isDateOnlyDue(start, calendar) && calendar.startOfDay(start) != start;
        line.entries << Strings::Tasks::startsText(taskDateLabel(start, withTime, now, calendar));
    }
    return line;
}

} // namespace ostrel
