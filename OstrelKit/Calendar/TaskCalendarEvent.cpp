/*
 * Turns a held calendar event into what its viewers need: an upcoming meeting, a join link, labels
 * and minute spans within a day. It also joins two event lists into one ordered list. The resolved
 * occurrence decides both whether an event has an upcoming form and whether a second copy of a
 * meeting is dropped. All-day events take their own path through the labels and never yield a
 * minute span.
 */
#include "OstrelKit/Calendar/TaskCalendarEvent.h"

#include "OstrelKit/Calendar/CalendarFormat.h"
#include "OstrelKit/Calendar/MeetingLink.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QSet>

#include <algorithm>

namespace ostrel::calendar {

std::optional<QUuid> TaskCalendarEvent::resolvedOccurrence() const
{
    return meetingIdentity ? meetingIdentity->resolvedOccurrenceID() : std::nullopt;
}

std::optional<UpcomingEvent> TaskCalendarEvent::upcomingEvent() const
{
    const std::optional<QUuid> occurrence = resolvedOccurrence();
    if (!occurrence)
        return std::nullopt;
    UpcomingEvent e;
    e.cacheID = serverID;
    e.occurrenceID = occurrence;
    // The occurrence found above came out of meetingIdentity, so the optional is known to hold a
    // value here.
    e.seriesID = meetingIdentity->resolvedSeriesID();
    e.sourceID = sourceID;
    e.identityResolution = QStringLiteral("resolved");
    // The choice goes by presence, not content: a provider id that is present but empty still wins
    // over the external UID.
    e.uid = providerEventID ? *providerEventID : externalUID ? *externalUID : id;
    e.title = title;
    e.startsAt = startDate;
    e.endsAt = endDate;
    e.location = location;
    for (const QString &name : attendees)
        e.attendees << name;
    e.organizer = organizer;
    e.isAllDay = isAllDay;
    if (const auto link = joinURL())
        e.rawJoinURL = link->toString(QUrl::FullyEncoded);
    return e;
}

std::optional<QUrl> TaskCalendarEvent::joinURL() const
{
    const std::optional<QUrl> found = MeetingLink::firstConferenceURL({rawJoinURL, location, joinNotes});
    // A link with credentials is refused outright; the remaining candidates are not searched in
    // its place.
    if (!found || !found->userName().isEmpty() || !found->password().isEmpty())
        return std::nullopt;
    if (!MeetingLink::conferenceURL(*found))
        return std::nullopt;
    return found;
}

QString TaskCalendarEvent::dateLabel(const GregorianCalendar &calendar) const
{
    Date last = endDate;
    // The stored end is exclusive. An all-day event on Mar 4 ends at midnight of Mar 5, and
    // without the step back it would be labelled as running over both days.
    if (isAllDay)
        last = calendar.addingDays(endDate, -1).value_or(endDate);
    if (calendar.isSameDay(startDate, last))
        return formatDate(calendar, startDate, QStringLiteral("yMMMdEEEE"));
    return formatDate(calendar, startDate, QStringLiteral("yMMMd")) + QStringLiteral(" \u2013 ")
        + formatDate(calendar, last, QStringLiteral("yMMMd"));
}

QString TaskCalendarEvent::timeRangeText(const GregorianCalendar &calendar) const
{
    if (isAllDay)
        return Strings::Tasks::allDay();
    return formatDate(calendar, startDate, QStringLiteral("jmm")) + QStringLiteral(" \u2013 ") + formatDate(calendar, endDate, QStringLiteral("jmm"));
}

std::optional<std::pair<int, int>> TaskCalendarEvent::dayMinuteRange(Date day, const GregorianCalendar &calendar) const
{
    if (isAllDay)
        return std::nullopt;
    const Date dayStart = calendar.startOfDay(day);
    const std::optional<Date> dayEnd = calendar.addingDays(dayStart, 1);
    if (!dayEnd)
        return std::nullopt;
    return dayMinuteRange(dayStart, *dayEnd, calendar);
}

std::optional<std::pair<int, int>> TaskCalendarEvent::dayMinuteRange(Date dayStart, Date dayEnd, const GregorianCalendar &calendar) const
{
    // An event that ends exactly at dayStart or starts exactly at dayEnd does not touch the day.
    if (isAllDay || !(startDate < dayEnd && endDate > dayStart))
        return std::nullopt;
    const int start = startDate <= dayStart ? 0 : wallMinute(calendar, startDate);
    // An event from 22:30 to 01:15 gives (1350, 1440) on its first day and (0, 75) on its second.
    const int end = endDate >= dayEnd ? 1440 : wallMinute(calendar, endDate);
    return std::make_pair(start, std::max(end, start + 1));
}

bool calendarEventOrder(const TaskCalendarEvent &a, const TaskCalendarEvent &b)
{
    // Without the tie-break, events that start together would be ordered by the list they came
    // from.
    if (a.startDate == b.startDate)
        return a.id < b.id;
    return a.startDate < b.startDate;
}

std::vector<TaskCalendarEvent> mergeCalendarEvents(const std::vector<TaskCalendarEvent> &added,
                                                   const std::vector<TaskCalendarEvent> &preferred)
{
    // Chosen and ordered by reference: the events are large, and each kept one is copied once.
    std::vector<const TaskCalendarEvent *> kept;
    kept.reserve(added.size() + preferred.size());
    QSet<QString> ids;
    QSet<QUuid> occurrences;
    ids.reserve(qsizetype(added.size() + preferred.size()));
    const auto take = [&](const std::vector<TaskCalendarEvent> &list) {
        for (const TaskCalendarEvent &event : list) {
            if (ids.contains(event.id))
                continue;
            // The id is recorded before the occurrence check, so it stays taken even if this event
            // is then dropped as a copy.
            ids.insert(event.id);
            // Only a resolved tie names the same meeting surely enough to drop a copy.
            if (const auto occurrence = event.resolvedOccurrence()) {
                if (occurrences.contains(*occurrence))
                    continue;
                occurrences.insert(*occurrence);
            }
            kept.push_back(&event);
        }
    };
    // Since the first seen wins, this order is what makes the preferred copy survive.
    take(preferred);
    take(added);
    std::stable_sort(kept.begin(), kept.end(), [](const TaskCalendarEvent *a, const TaskCalendarEvent *b) { return calendarEventOrder(*a, *b); });
    std::vector<TaskCalendarEvent> result;
    result.reserve(kept.size());
    for (const TaskCalendarEvent *event : kept)
        result.push_back(*event);
    return result;
}

} // namespace ostrel::calendar
