/*
 * Turns calendar times into the localized text of event rows, timeline rows and day headings. No
 * function keeps state: the calendar, and the current moment where a day is judged against today,
 * come from the caller.
 */
#include "Ostrel/Meetings/UpcomingMeetingRows.h"

#include "OstrelKit/Calendar/MeetingListSection.h"
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

namespace {

QString rowsText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

} // namespace

QString UpcomingMeetingRows::timeRange(const UpcomingEvent &event, const GregorianCalendar &calendar)
{
    if (event.isAllDay)
        return rowsText("All-day");
    return calendar.format(event.startsAt, QStringLiteral("jmm")) + QStringLiteral(" – ") +
           calendar.format(event.endsAt, QStringLiteral("jmm"));
}

QString UpcomingMeetingRows::listTime(Date date, bool allDay, const GregorianCalendar &calendar)
{
    return allDay ? rowsText("All day") : calendar.format(date, QStringLiteral("jmm"));
}

std::optional<QString> UpcomingMeetingRows::listDuration(std::optional<double> seconds)
{
    // Written as a negated comparison so that NaN is turned away too.
    if (!seconds || !(*seconds > 0))
        return std::nullopt;
    return MeetingDuration::text(*seconds);
}

QString UpcomingMeetingRows::dayHeader(Date date, Date now, const GregorianCalendar &calendar)
{
    const auto day = calendar.components(date);
    const auto today = calendar.components(now);
    // The year is dropped only when both dates resolve and agree: 31 December 2024 seen on 1
    // January 2025 keeps its year.
    const bool thisYear = day && today && day->year == today->year;
    return calendar.format(date, thisYear ? QStringLiteral("EEEMMMd") : QStringLiteral("yEEEMMMd"));
}

QString UpcomingMeetingRows::dayTitle(Date day, Date now, const GregorianCalendar &calendar)
{
    if (calendar.isSameDay(day, now))
        return rowsText("Today");
    // Days are compared, not hours: at 23:50 on Monday, 00:10 on Tuesday reads "Tomorrow" though
    // it is twenty minutes off.
    if (const auto tomorrow = calendar.addingDays(now, 1); tomorrow && calendar.isSameDay(day, *tomorrow))
        return rowsText("Tomorrow");
    if (const auto yesterday = calendar.addingDays(now, -1); yesterday && calendar.isSameDay(day, *yesterday))
        return rowsText("Yesterday");
    return calendar.format(day, QStringLiteral("EEEEMMMMd"));
}

} // namespace ostrel
