#pragma once

// The page the window shows for the Calendar section: the calendar board inside the Calendar
// page of tasks (TaskCalendarPage), reading the program's caches; its requests (open a task, the calendar
// settings, planning a series' follow-ups) go to the window's requests, its meetings' notes to
// the program's capture.

#include "Ostrel/CalendarBoard/Board/CalendarEventDetailsHost.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

class QWidget;

namespace ostrel::calendar {
class CalendarService;
}

namespace ostrel::app {

class AppState;
class WindowRequests;

// What the page opens in the window's other sections: a task's meeting or note, an event among
// the upcoming meetings, a tag in the Tasks section (with the task chosen here).
struct CalendarSectionLinks {
    std::function<void(const QString &meetingID)> openMeeting;
    std::function<void(const UpcomingEvent &event)> openScheduledMeeting;
    std::function<void(const QString &tag, std::optional<QString> calendarTaskID)> openTaskTag;
    std::function<void(const QString &noteID)> openNote;
};

// What an event's details on either calendar offer for its meeting: taking notes through the
// program's capture, and opening it among the upcoming meetings. Follow-up planning is the
// Calendar page's own.
calendar::EventMeetingActions calendarEventMeetingActions(AppState *state, std::function<void(const UpcomingEvent &)> openScheduledMeeting);

QWidget *makeCalendarSectionPage(AppState *state, WindowRequests *requests, calendar::CalendarService *desktopCalendars,
                                 CalendarSectionLinks links);

} // namespace ostrel::app
