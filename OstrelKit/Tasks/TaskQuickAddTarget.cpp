/*
 * Settles the list, tags and due date of a quick-added task, and maps the fixed due-date and
 * priority choices to values and titles. resolve prefers what the text said and falls back to the
 * context its caller passes in. The current time is a parameter throughout, so results follow from
 * the arguments.
 */
#include "OstrelKit/Tasks/TaskQuickAddTarget.h"

#include "OstrelKit/Strings/Strings.h"

#include <algorithm>

namespace ostrel {

namespace TaskQuickAddTarget {

std::optional<std::int64_t> inboxListID(const std::vector<TaskListOut> &lists)
{
    const auto inbox = std::find_if(lists.begin(), lists.end(), [](const TaskListOut &l) { return l.systemKey == QStringLiteral("inbox"); });
    return inbox != lists.end() ? std::optional(inbox->id) : std::nullopt;
}

std::optional<Resolved> resolve(const QuickAddParser::Result &parsed, std::optional<std::int64_t> listID,
                                const std::optional<QString> &tag, bool defaultsToToday,
                                const std::vector<TaskListOut> &lists, Date now, const GregorianCalendar &calendar)
{
    // The list named in the text wins over the one passed in, and the inbox comes last. Without
    // any of them there is no result.
    std::optional<std::int64_t> target = parsed.listID ? parsed.listID : listID;
    if (!target)
        target = inboxListID(lists);
    if (!target)
        return std::nullopt;
    Resolved resolved;
    resolved.listID = *target;
    resolved.tags = parsed.tags;
    // The context tag goes after the typed ones and is skipped if already typed.
    if (tag && std::find(resolved.tags.begin(), resolved.tags.end(), *tag) == resolved.tags.end())
        resolved.tags.push_back(*tag);
    // A typed date wins even where today is the default. 23:59 keeps the task due until the end of
    // the day.
    if (parsed.dueAt)
        resolved.dueAt = parsed.dueAt;
    else if (defaultsToToday)
        resolved.dueAt = calendar.dateOnDay(now, 23, 59, 0).value_or(now);
    return resolved;
}

} // namespace TaskQuickAddTarget

Date taskQuickDueDate(TaskQuickDue choice, Date now, const GregorianCalendar &calendar)
{
    switch (choice) {
    case TaskQuickDue::today:
        return calendar.dateOnDay(now, 23, 59, 0).value_or(now);
    case TaskQuickDue::tomorrow: {
        const Date base = calendar.addingDays(now, 1).value_or(now);
        return calendar.dateOnDay(base, 9, 0, 0).value_or(base);
    }
    case TaskQuickDue::nextWeek: {
        // The next midnight after now that starts a Monday (weekday 2).
        Date base = now;
        Date day = calendar.startOfDay(now);
        // The day advances before it is tested, so a Monday never picks itself: it takes seven
        // steps to the next one, while a Sunday takes one. If no Monday is found, base stays at
        // now.
        for (int i = 0; i < 8; ++i) {
            const auto next = calendar.addingDays(day, 1);
            if (!next)
                break;
            day = calendar.startOfDay(*next);
            if (calendar.weekday(day) == 2) {
                base = day;
                break;
            }
        }
        return calendar.dateOnDay(base, 9, 0, 0).value_or(base);
    }
    }
    return now;
}

std::optional<TaskPriorityLevel> taskPriorityLevel(std::int64_t raw)
{
    // Checked before the cast, which would accept any number and yield a level with no enumerator.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return TaskPriorityLevel(raw);
}

QString title(TaskPriorityLevel level)
{
    switch (level) {
    case TaskPriorityLevel::none: return Strings::Tasks::none();
    case TaskPriorityLevel::low: return Strings::Tasks::low();
    case TaskPriorityLevel::medium: return Strings::Tasks::medium();
    case TaskPriorityLevel::high: return Strings::Tasks::high();
    }
    return {};
}

} // namespace ostrel
