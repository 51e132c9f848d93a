/*
 * Picks a day's tasks by first gathering the ids of tasks whose planned sessions touch the day,
 * then putting each task through isDue in input order. No state is kept between calls.
 */
#include "OstrelKit/Calendar/WorkPlanning.h"

#include <QtCore/QSet>

namespace ostrel::WorkPlanning {

std::optional<DateInterval> dayInterval(Date date, const GregorianCalendar &calendar)
{
    const Date start = calendar.startOfDay(date);
    const auto next = calendar.addingDays(start, 1);
    if (!next)
        return std::nullopt;
    // Taken anew so that the end is itself a day's start, even where a clock change moves
    // midnight.
    const Date end = calendar.startOfDay(*next);
    if (!(end > start))
        return std::nullopt;
    return DateInterval{start, end};
}

bool overlaps(Date start, Date end, const DateInterval &day)
{
    // The first test drops empty or reversed spans; a session ending exactly at day.start does not
    // count.
    return end > start && start < day.end && end > day.start;
}

bool isDue(std::optional<Date> dueAt, std::optional<Date> deferUntil, bool done, bool planned, const DateInterval &day)
{
    if (done)
        return false;
    if (planned)
        return true;
    // A deferral replaces the due date: due on the 3rd but deferred to the 9th is not due on the
    // 5th.
    const std::optional<Date> reference = deferUntil ? deferUntil : dueAt;
    return reference && *reference < day.end;
}

std::vector<TaskOut> tasks(const std::vector<TaskOut> &tasks, const std::vector<WorkSessionOut> &sessions, const DateInterval &day)
{
    QSet<QString> planned;
    for (const WorkSessionOut &session : sessions) {
        if (session.state.rawValue() == QLatin1String("planned") && overlaps(session.startsAt, session.endsAt, day))
            planned.insert(session.taskID);
    }
    std::vector<TaskOut> result;
    QSet<QString> taken;
    for (const TaskOut &task : tasks) {
        if (taken.contains(task.id))
            continue;
        if (isDue(task.dueAt, task.deferUntil, task.done, planned.contains(task.id), day)) {
            taken.insert(task.id);
            result.push_back(task);
        }
    }
    return result;
}

} // namespace ostrel::WorkPlanning
