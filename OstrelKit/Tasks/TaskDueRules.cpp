/*
 * Decides how due and start dates place a task: its urgency, badge text, filter window and
 * membership of Today. Each rule takes `now` and the calendar as arguments, so one pair passed
 * throughout keeps the answers consistent. The overdue rule of Today builds on its membership
 * rule, and the picker counts apply both to whole lists.
 */
#include "OstrelKit/Tasks/TaskDueRules.h"

#include "OstrelKit/Calendar/CalendarMath.h"
#include "OstrelKit/Calendar/WorkPlanning.h"
#include "OstrelKit/Strings/Strings.h"

#include <algorithm>
#include <map>

namespace ostrel {

TaskDueUrgency taskDueUrgency(std::optional<Date> dueAt, bool done, Date now, const GregorianCalendar &calendar)
{
    if (!dueAt || done)
        return TaskDueUrgency::none;
    // Overdue starts with the next day, not the due moment: a task due at 09:00 is still
    // `dueToday` at 17:00.
    if (*dueAt < calendar.startOfDay(now))
        return TaskDueUrgency::overdue;
    if (calendar.isSameDay(*dueAt, now))
        return TaskDueUrgency::dueToday;
    return TaskDueUrgency::upcoming;
}

namespace TaskDueBadge {

bool isDateOnly(Date date, const GregorianCalendar &calendar)
{
    return CalendarMath::isLastMinuteOfDay(date, calendar);
}

QString text(Date dueAt, bool includeTime, Date now, const GregorianCalendar &calendar)
{
    QString day;
    // Relative names are tried first. If the calendar cannot form a neighbouring day, that test
    // fails and the date is written out.
    if (calendar.isSameDay(dueAt, now)) {
        day = Strings::Tasks::today();
    } else if (const auto tomorrow = calendar.addingDays(now, 1); tomorrow && calendar.isSameDay(dueAt, *tomorrow)) {
        day = Strings::Tasks::tomorrow();
    } else if (const auto yesterday = calendar.addingDays(now, -1); yesterday && calendar.isSameDay(dueAt, *yesterday)) {
        day = Strings::Tasks::yesterday();
    } else {
        const auto a = calendar.components(dueAt), b = calendar.components(now);
        // The year is left out only when both years are known and equal, so a date that cannot be
        // broken down keeps it.
        const bool sameYear = a && b && a->year == b->year;
        day = calendar.format(dueAt, sameYear ? QStringLiteral("MMMd") : QStringLiteral("yMMMd"));
    }
    if (includeTime && !isDateOnly(dueAt, calendar))
        day += QStringLiteral(", ") + calendar.format(dueAt, QStringLiteral("jmm"));
    return day;
}

} // namespace TaskDueBadge

namespace TaskDueWindows {

const std::vector<TaskDueWindow> &allCases()
{
    // A function-level static, so the returned reference stays valid. `fromRaw` searches this
    // list, so a new window must be added here to be readable from its raw text.
    static const std::vector<TaskDueWindow> cases{TaskDueWindow::any, TaskDueWindow::overdue, TaskDueWindow::today,
                                                  TaskDueWindow::week};
    return cases;
}

QString rawValue(TaskDueWindow window)
{
    switch (window) {
    case TaskDueWindow::any: return QStringLiteral("any");
    case TaskDueWindow::overdue: return QStringLiteral("overdue");
    case TaskDueWindow::today: return QStringLiteral("today");
    case TaskDueWindow::week: return QStringLiteral("week");
    }
    // Reached only by a value outside the enum.
    return {};
}

std::optional<TaskDueWindow> fromRaw(const QString &raw)
{
    for (TaskDueWindow w : allCases()) {
        if (raw == rawValue(w))
            return w;
    }
    return std::nullopt;
}

QString title(TaskDueWindow window)
{
    switch (window) {
    case TaskDueWindow::any: return Strings::App::anyTime();
    case TaskDueWindow::overdue: return Strings::Tasks::overdue();
    case TaskDueWindow::today: return Strings::App::dueToday();
    case TaskDueWindow::week: return Strings::App::dueThisWeek();
    }
    return {};
}

bool contains(TaskDueWindow window, std::optional<Date> dueAt, bool done, Date now, const GregorianCalendar &calendar)
{
    switch (window) {
    case TaskDueWindow::any:
        // Matches undated and done tasks too.
        return true;
    case TaskDueWindow::overdue:
        // Compares with the moment, unlike `taskDueUrgency`: at 17:00 a task due at 09:00 today
        // matches here.
        return dueAt && !done && *dueAt < now;
    case TaskDueWindow::today: {
        if (!dueAt)
            return false;
        const Date start = calendar.startOfDay(now);
        const auto tomorrow = calendar.addingDays(start, 1);
        // The end is exclusive, so a task due at 00:00 tomorrow is not in. `done` plays no part in
        // this window or the week's.
        return *dueAt >= start && tomorrow && *dueAt < *tomorrow;
    }
    case TaskDueWindow::week: {
        if (!dueAt)
            return false;
        const auto week = calendar.weekInterval(now);
        // Covers the whole calendar week around `now`, including its days already past, with the
        // end exclusive.
        return week && *dueAt >= week->first && *dueAt < week->second;
    }
    }
    return false;
}

} // namespace TaskDueWindows

namespace TodayMembership {

bool contains(std::optional<Date> dueAt, std::optional<Date> deferUntil, bool done, Date now, const GregorianCalendar &calendar)
{
    if (done)
        return false;
    const auto today = WorkPlanning::dayInterval(now, calendar);
    if (!today)
        return false;
    // A start replaces the due date entirely. A task due yesterday but starting tomorrow is not on
    // Today, and so not overdue by `isOverdue` either.
    const std::optional<Date> reference = deferUntil ? deferUntil : dueAt;
    return reference && *reference < today->end;
}

bool isOverdue(std::optional<Date> dueAt, std::optional<Date> deferUntil, bool done, Date now, const GregorianCalendar &calendar)
{
    // Membership already rules out done tasks and those starting after today; the due date alone
    // then decides. One started last week and due yesterday is overdue, one due at 09:00 today is
    // not.
    return contains(dueAt, deferUntil, done, now, calendar) && dueAt && *dueAt < calendar.startOfDay(now);
}

} // namespace TodayMembership

namespace TaskPickerSummary {

int todayCount(const std::vector<TaskOut> &tasks, Date now, const GregorianCalendar &calendar)
{
    return int(std::count_if(tasks.begin(), tasks.end(), [&](const TaskOut &t) {
        return TodayMembership::contains(t.dueAt, t.deferUntil, t.done, now, calendar);
    }));
}

int overdueCount(const std::vector<TaskOut> &tasks, Date now, const GregorianCalendar &calendar)
{
    // Overdue tasks are also on Today, so this count never exceeds `todayCount` for the same
    // arguments.
    return int(std::count_if(tasks.begin(), tasks.end(), [&](const TaskOut &t) {
        return TodayMembership::isOverdue(t.dueAt, t.deferUntil, t.done, now, calendar);
    }));
}

std::vector<std::pair<QString, int>> tagCounts(const std::vector<TaskOut> &tasks)
{
    // The map's key order becomes the order of the result. A tag found only on done tasks gets no
    // entry, and one repeated within a task counts each time.
    std::map<QString, int> counts;  // QString's < is code-unit order
    for (const TaskOut &t : tasks) {
        if (t.done)
            continue;
        for (const QString &tag : t.tags)
            ++counts[tag];
    }
    return {counts.begin(), counts.end()};
}

} // namespace TaskPickerSummary

} // namespace ostrel
