#pragma once

// The page the window shows for the Calendar section: the calendar board inside the Calendar
// page of tasks (TaskCalendarPage), reading the program's caches; its requests (open a task, the calendar
// settings, planning a series' follow-ups) go to the window's requests, its meetings' notes to
// the program's capture.

class QWidget;

namespace ostrel::calendar {
class CalendarService;
}

namespace ostrel::app {

class AppState;
class WindowRequests;

QWidget *makeCalendarSectionPage(AppState *state, WindowRequests *requests, calendar::CalendarService *desktopCalendars);

} // namespace ostrel::app
