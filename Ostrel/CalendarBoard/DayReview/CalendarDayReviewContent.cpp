/*
 * Turns the model's reviewed day and the page's tasks and sessions into the plain values the
 * review draws. The button title and error are filled in first, so they are present even when no
 * day interval can be had; everything after that needs the interval. The same interval then
 * decides which events, sessions and deadlines belong to the day. Sessions serve twice: as
 * calendar lines, and to choose each task's scheduling wording.
 */
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReviewContent.h"

#include "Ostrel/CalendarBoard/Planning/CalendarPlacementAvailability.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"
#include "OstrelKit/Calendar/WorkPlanning.h"
#include "OstrelKit/Strings/Strings.h"

#include <algorithm>

namespace ostrel::calendar {

namespace {

bool overlapsDay(Date start, Date end, const DateInterval &day)
{
    // The day is half-open: an entry ending exactly at day.start or starting at day.end is out,
    // while one from 23:00 to 01:00 counts on both days. An entry whose end is not after its start
    // is left out too.
    return end > start && start < day.end && end > day.start;
}

std::vector<DayReviewItem> calendarItems(const DayReviewInputs &in, const DateInterval &day)
{
    const CalendarDayReviewModel &model = *in.model;
    std::vector<DayReviewItem> items;
    // A planned session stands once, as its own line, not also as its calendar copy.
    for (const TaskCalendarEvent &event : eventsExcludingPlannedSessionCopies(model.events(), in.sessions))
        if (overlapsDay(event.startDate, event.endDate, day))
            items.push_back({event.id, event.title, event.startDate, event.endDate, event.isAllDay, {}});
    for (const WorkSessionOut &session : in.sessions) {
        if (session.state != WorkSessionState::planned || !overlapsDay(session.startsAt, session.endsAt, day))
            continue;
        const auto task = std::find_if(in.tasks.begin(), in.tasks.end(), [&](const TaskOut &t) { return t.id == session.taskID; });
        // A session whose task is not in the list still takes up its time, so it stays as a line
        // with the busy text. The prefix keeps its id apart from an event's.
        items.push_back({QStringLiteral("session:") + session.id, task != in.tasks.end() ? task->title : Strings::App::busy(),
                         session.startsAt, session.endsAt, false, {}});
    }
    // Stable: an event comes before a session starting at the same moment.
    std::stable_sort(items.begin(), items.end(), [](const DayReviewItem &a, const DayReviewItem &b) { return a.start < b.start; });
    // A timed item that began the evening before shows that earlier start, not the day's first
    // moment.
    for (DayReviewItem &item : items)
        item.timeLabel = item.allDay ? Strings::App::allDay2() : in.calendar.format(item.start, QStringLiteral("jmm"));
    return items;
}

DayReviewTaskCommands taskCommands(const TaskOut &task, const DayReviewInputs &in)
{
    // Asked from the current moment, not the reviewed day, so stepping through days does not by
    // itself change the wording.
    const bool planned = nextPlannedSession(task.id, in.sessions, in.now).has_value();
    return {task, planned ? Strings::App::reschedule() : Strings::App::schedule(), in.canSchedule};
}

} // namespace

std::optional<Date> steppedReviewDay(const CalendarDayReviewModel &model, int days, const GregorianCalendar &calendar)
{
    if (!model.date())
        return std::nullopt;
    return calendar.addingDays(*model.date(), days);
}

DayReviewContent dayReviewContent(const DayReviewInputs &in)
{
    DayReviewContent content;
    // The pointer is null by default and must be set before this call.
    const CalendarDayReviewModel &model = *in.model;
    content.dateButtonTitle = in.calendar.format(model.date().value_or(in.now), QStringLiteral("yMMMd"));
    content.error = model.error();
    if (model.date())
        content.day = WorkPlanning::dayInterval(*model.date(), in.calendar);
    if (!content.day)
        return content;
    const DateInterval day = *content.day;
    content.dateLine = in.calendar.format(*model.date(), QStringLiteral("EEEEMMMMd"));
    if (const auto summary = model.daySummary(in.sessions, in.calendar)) {
        if (summary->unknownCount > 0)
            content.unknownNotice = Strings::App::unknownAvailabilityText(summary->unknownCount);
        for (const CalendarDayPlan::Conflict &conflict : summary->conflicts)
            content.conflicts.push_back({model.itemTitle(conflict.first, in.tasks, in.sessions),
                                         model.itemTitle(conflict.second, in.tasks, in.sessions)});
    }
    content.items = calendarItems(in, day);
    QSet<QString> due;
    for (const TaskOut &task : in.tasks) {
        // A deadline at day.start counts here; one at day.end belongs to the next day.
        if (!task.done && task.dueAt && *task.dueAt >= day.start && *task.dueAt < day.end) {
            content.dueTasks.push_back(taskCommands(task, in));
            due.insert(task.id);
        }
    }
    // A task already listed as due is not repeated among the unfinished ones.
    for (const TaskOut &task : WorkPlanning::tasks(in.tasks, in.sessions, day))
        if (!due.contains(task.id))
            content.unfinishedTasks.push_back(taskCommands(task, in));
    return content;
}

} // namespace ostrel::calendar
