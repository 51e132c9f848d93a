/*
 * Narrows the calendar's tasks to those that are not done, fit one scope and match a search text.
 * tasksInScopeIndices does the choosing: it turns the scope into one predicate, joins it with the
 * title match and walks the list once, so results keep the input order. tasksInScope runs the same
 * selection and copies the tasks found. The remaining functions turn the deadline filter to and
 * from its text form and drop one system list by its key.
 */
#include "OstrelKit/Calendar/CalendarTaskScope.h"

#include "OstrelKit/Calendar/WorkPlanning.h"

namespace ostrel::calendar {

// Tries each enumerator through rawValue, so the spellings live in one place; a new Deadline must
// also join this loop or its text will not be read back. The match is exact: "today" is found,
// "Today" gives nullopt.
std::optional<CalendarTaskFilters::Deadline> CalendarTaskFilters::deadlineFromRaw(const QString &raw)
{
    for (Deadline d : {Deadline::any, Deadline::today, Deadline::week, Deadline::date})
        if (rawValue(d) == raw)
            return d;
    return std::nullopt;
}

QString CalendarTaskFilters::rawValue(Deadline deadline)
{
    switch (deadline) {
    case Deadline::any:
        return QStringLiteral("any");
    case Deadline::today:
        return QStringLiteral("today");
    case Deadline::week:
        return QStringLiteral("week");
    case Deadline::date:
        return QStringLiteral("date");
    }
    return {};
}

std::vector<TaskOut> tasksInScope(const std::vector<TaskOut> &tasks, const CalendarTaskScope &scope, const QString &query,
                                  const std::vector<WorkSessionOut> &sessions, const QSet<QString> &followUps, Date now,
                                  const GregorianCalendar &calendar, const std::vector<QString> *foldedTitles)
{
    std::vector<TaskOut> result;
    for (std::size_t index : tasksInScopeIndices(tasks, scope, query, sessions, followUps, now, calendar, foldedTitles))
        result.push_back(tasks[index]);
    return result;
}

std::vector<std::size_t> tasksInScopeIndices(const std::vector<TaskOut> &tasks, const CalendarTaskScope &scope, const QString &query,
                                             const std::vector<WorkSessionOut> &sessions, const QSet<QString> &followUps, Date now,
                                             const GregorianCalendar &calendar, const std::vector<QString> *foldedTitles)
{
    const QString needle = foldedForSearch(query.trimmed());
    const auto matches = [&](std::size_t index) {
        // An empty needle, also from a query of blanks, lets each task through.
        if (needle.isEmpty())
            return true;
        // The bounds check lets a shorter cache work: titles beyond its end are folded on the
        // spot.
        if (foldedTitles && index < foldedTitles->size())
            return (*foldedTitles)[index].contains(needle);
        return foldedForSearch(tasks[index].title).contains(needle);
    };

    std::optional<QSet<QString>> keep;   // by id, for scopes decided over the whole list
    std::function<bool(const TaskOut &)> selects;
    const auto open = [](const TaskOut &task) { return !task.done; };
    if (std::holds_alternative<CalendarTaskScope::Unscheduled>(scope.value)) {
        QSet<QString> upcoming;
        for (const WorkSessionOut &session : sessions)
            if (session.state.rawValue() == QLatin1String("planned") && session.endsAt > now)
                upcoming.insert(session.taskID);
        selects = [upcoming, open](const TaskOut &task) { return open(task) && !upcoming.contains(task.id); };
    } else if (const auto *due = std::get_if<CalendarTaskScope::Due>(&scope.value)) {
        const Date dayStart = calendar.startOfDay(due->date);
        // The day is half-open, so a task due at the next midnight belongs to the next day. If the
        // next day cannot be computed, both bounds are equal and nothing is selected.
        const Date dayEnd = calendar.addingDays(dayStart, 1).value_or(dayStart);
        selects = [=](const TaskOut &task) { return open(task) && task.dueAt && *task.dueAt >= dayStart && *task.dueAt < dayEnd; };
    } else if (std::holds_alternative<CalendarTaskScope::Today>(scope.value)) {
        QSet<QString> ids;
        // Without a day interval the id set stays empty, and the scope then selects nothing rather
        // than everything.
        if (const auto today = WorkPlanning::dayInterval(now, calendar))
            for (const TaskOut &task : WorkPlanning::tasks(tasks, sessions, *today))
                if (open(task))
                    ids.insert(task.id);
        keep = std::move(ids);
        // Holds a reference to keep, which is declared outside the branches because ids ends with
        // this block.
        selects = [&keep](const TaskOut &task) { return keep->contains(task.id); };
    } else if (const auto *list = std::get_if<CalendarTaskScope::List>(&scope.value)) {
        const std::int64_t id = list->id;
        selects = [id, open](const TaskOut &task) { return open(task) && task.listID == id; };
    } else if (std::holds_alternative<CalendarTaskScope::Series>(scope.value)) {
        // Membership comes from the caller's followUps set; the id inside the scope is not read
        // here.
        selects = [&followUps, open](const TaskOut &task) { return open(task) && followUps.contains(task.id); };
    } else {
        selects = open;
    }

    std::vector<std::size_t> result;
    for (std::size_t i = 0; i < tasks.size(); ++i)
        if (selects(tasks[i]) && matches(i))
            result.push_back(i);
    return result;
}

std::vector<TaskListOut> excludingFromMeetings(const std::vector<TaskListOut> &lists)
{
    std::vector<TaskListOut> kept;
    for (const TaskListOut &list : lists)
        if (list.systemKey != QLatin1String("from_meetings"))
            kept.push_back(list);
    return kept;
}

} // namespace ostrel::calendar
