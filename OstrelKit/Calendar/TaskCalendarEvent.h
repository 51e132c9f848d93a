#pragma once

// The one calendar event value of the program: from the service's calendars ("occurrence:" and
// "server:" ids), from the desktop's ("mac:"), or from a write still waiting to sync
// ("event-write:"). The tasks page, the calendar views, search, the upcoming list and the event
// details panel all see events through it.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/CalendarDayPlan.h"
#include "OstrelKit/Calendar/CalendarMeetingIdentity.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Models/CalendarEventAttendee.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel::calendar {

struct TaskCalendarEvent {
    QString id;
    QString title;
    Date startDate;
    Date endDate;   // all-day events: the midnight after the last day
    bool isAllDay = false;
    QString sourceName;
    std::optional<QString> externalUID;
    std::optional<std::uint32_t> color;   // 0xAARRGGBB
    std::optional<QString> location;
    std::optional<QString> eventDescription;
    std::optional<QString> organizer;
    std::optional<QString> organizerEmail;
    std::vector<QString> attendees;
    std::vector<CalendarEventAttendee> attendeeDetails;
    std::optional<QString> rawJoinURL;
    // Text still to be searched for a join link when detection was put off.
    std::optional<QString> joinNotes;
    bool joinDetectionDeferred = false;
    std::optional<CalendarMeetingIdentity> meetingIdentity;
    std::optional<QString> providerEventID;
    std::optional<std::int64_t> sourceID;
    bool canEditTime = false;
    // The service's event number that writes address; Google sources only.
    std::optional<std::int64_t> serverID;
    std::optional<QUrl> providerURL;
    CalendarDayPlan::Availability availability = CalendarDayPlan::Availability::busy;
    std::optional<QString> macCalendarID;
    std::optional<QString> macEventID;

    // The occurrence of a resolved meeting identity, the key that merges copies of one meeting.
    std::optional<QUuid> resolvedOccurrence() const;

    // The conference link of the join link, the location or the deferred notes, in that order;
    // none when the link carries a user name or password.
    std::optional<QUrl> joinURL() const;

    // The event as a meeting the upcoming pages show; none unless the service resolved its
    // occurrence.
    std::optional<UpcomingEvent> upcomingEvent() const;

    // The event's day ("Wednesday, Mar 4, 2026") or first and last days joined by an en dash.
    QString dateLabel(const GregorianCalendar &calendar) const;
    // "All-day", or the start and end times joined by an en dash, in the calendar's zone.
    QString timeRangeText(const GregorianCalendar &calendar) const;

    // (start, end) minutes of the part of the event on the day; none for all-day events and days
    // it does not touch. The end is at least start + 1.
    std::optional<std::pair<int, int>> dayMinuteRange(Date day, const GregorianCalendar &calendar) const;
    // The same with the day's bounds already known.
    std::optional<std::pair<int, int>> dayMinuteRange(Date dayStart, Date dayEnd, const GregorianCalendar &calendar) const;

    friend bool operator==(const TaskCalendarEvent &, const TaskCalendarEvent &) = default;
};

// Display order: by start, then by id in plain text order.
bool calendarEventOrder(const TaskCalendarEvent &a, const TaskCalendarEvent &b);

// The preferred events then the added ones, each id and each resolved occurrence once (the first
// seen wins), in display order.
std::vector<TaskCalendarEvent> mergeCalendarEvents(const std::vector<TaskCalendarEvent> &added,
                                                   const std::vector<TaskCalendarEvent> &preferred);

// Notification names of the calendar layer, posted with no object.
inline constexpr const char *calendarsChangedNotification = "ostrel.calendarsChanged";
inline constexpr const char *calendarEventsChangedNotification = "ostrel.calendarEventsChanged";
// Set (true) in the user information of a calendars-changed notification that only says the
// desktop calendar store has opened after the program's start: readers learn the desktop calendars
// can be read, while no calendar, connection or permission changed.
inline constexpr const char *calendarsOpenedAtStartKey = "openedAtStart";

} // namespace ostrel::calendar
