/*
 * Holds what the day review shows and derives its occupancy summary and block titles. The setters
 * feed one change signal through a shared helper. The summary reads the stored date and events,
 * while sessions and tasks are passed in per call, so a change in those sends no signal from here.
 * Range, coverage and error are only stored and take no part in either answer.
 */
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReviewModel.h"

#include "Ostrel/CalendarBoard/Planning/CalendarPlacementAvailability.h"
#include "OstrelKit/Calendar/WorkPlanning.h"
#include "OstrelKit/Strings/Strings.h"

namespace ostrel::calendar {

namespace {

// Both daySummary and itemTitle build block ids with this prefix, so session "42" becomes
// "session:42" in each; changing it in one place alone would lose the titles.
const QString kSessionPrefix = QStringLiteral("session:");

} // namespace

// Stores before it signals, so a slot that reads the model sees the new value. T is deduced from
// both arguments, so a setter must pass exactly the field's type.
template <typename T> void CalendarDayReviewModel::assign(T &field, T value)
{
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT changed();
}

void CalendarDayReviewModel::setDate(std::optional<Date> date) { assign(m_date, date); }
void CalendarDayReviewModel::setEvents(std::vector<TaskCalendarEvent> events) { assign(m_events, std::move(events)); }
void CalendarDayReviewModel::setRange(std::optional<DateInterval> range) { assign(m_range, range); }
void CalendarDayReviewModel::setCoverage(std::optional<QString> coverage) { assign(m_coverage, std::move(coverage)); }
void CalendarDayReviewModel::setError(std::optional<QString> error) { assign(m_error, std::move(error)); }

// Gives nothing without a date or a day interval; a day with no blocks is still summarized.
std::optional<CalendarDayPlan::Summary> CalendarDayReviewModel::daySummary(const std::vector<WorkSessionOut> &sessions,
                                                                           const GregorianCalendar &calendar) const
{
    if (!m_date)
        return std::nullopt;
    const std::optional<DateInterval> day = WorkPlanning::dayInterval(*m_date, calendar);
    if (!day)
        return std::nullopt;
    std::vector<CalendarDayPlan::Block> blocks;
    // A planned session's calendar copy is the session itself: counted once, as the session.
    for (const TaskCalendarEvent &event : eventsExcludingPlannedSessionCopies(m_events, sessions))
        blocks.push_back({event.id, event.startDate, event.endDate, event.availability});
    for (const WorkSessionOut &session : sessions)
        if (session.state == WorkSessionState::planned)
            blocks.push_back({kSessionPrefix + session.id, session.startsAt, session.endsAt, CalendarDayPlan::Availability::busy});
    return CalendarDayPlan::summarize(*day, std::nullopt, blocks);
}

// Events are searched first, then sessions in whatever state; an unknown id or a session whose
// task is not in the list is titled as busy.
QString CalendarDayReviewModel::itemTitle(const QString &itemID, const std::vector<TaskOut> &tasks,
                                          const std::vector<WorkSessionOut> &sessions) const
{
    for (const TaskCalendarEvent &event : m_events)
        if (event.id == itemID)
            return event.title;
    for (const WorkSessionOut &session : sessions) {
        if (kSessionPrefix + session.id != itemID)
            continue;
        for (const TaskOut &task : tasks)
            if (task.id == session.taskID)
                return task.title;
        break;
    }
    return Strings::App::busy();
}

} // namespace ostrel::calendar

#include "moc_CalendarDayReviewModel.cpp"
