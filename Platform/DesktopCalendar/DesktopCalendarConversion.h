#pragma once

// One occurrence of the desktop's calendars as the program's models: the calendar event of the
// tasks and calendar views, the upcoming meeting, the meeting context, the join link, and the key
// that ties the occurrences of one series together.

#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "Platform/DesktopCalendar/DesktopCalendarRecords.h"

#include <QtCore/QUrl>

#include <optional>

namespace ostrel::calendar::DesktopCalendarConversion {

struct MeetingContext {
    QString title;
    QStringList attendees;
    std::optional<QString> eventID;
    friend bool operator==(const MeetingContext &, const MeetingContext &) = default;
};

// None without a start or an end. `calendar` is the event's calendar when the catalogue holds it.
std::optional<TaskCalendarEvent> calendarEvent(const platform::DesktopCalendarEvent &event,
                                               const platform::DesktopCalendar *calendar, bool deferJoinDetection = true);
std::optional<UpcomingEvent> upcomingEvent(const platform::DesktopCalendarEvent &event, const std::optional<QUrl> &joinURL);
MeetingContext meetingContext(const platform::DesktopCalendarEvent &event);
// The join link's texts in the order they are searched: the event's URL, location, notes.
std::vector<std::optional<QString>> joinTexts(const platform::DesktopCalendarEvent &event);
std::optional<QUrl> meetingLink(const platform::DesktopCalendarEvent &event);
// None for all-day, time-off and single events.
std::optional<QString> localSeriesKey(const platform::DesktopCalendarEvent &event);
std::optional<QString> seriesKey(const QString &calendarID, const std::optional<QString> &externalID, const QString &itemID,
                                 bool detached);

} // namespace ostrel::calendar::DesktopCalendarConversion
