#pragma once

// The desktop's calendars as the capture's meeting sources, as meeting-starting nudges and as
// the tray menu's "Now" and "Next" lines.

#include "Ostrel/Recording/CapturePorts.h"

namespace ostrel {
class MenuBarExtra;
struct MenuBarExtraInput;
}

namespace ostrel::calendar {
class DesktopCalendarService;
}

namespace ostrel::app {

void installDesktopCalendarSources(MeetingSources &sources, calendar::DesktopCalendarService &service);

// The event going on now and the next one of today (an empty title: untitled).
void fillMenuCalendarLines(MenuBarExtraInput &input, const calendar::DesktopCalendarService &service);
// The menu is built again whenever those events move, also while it is open.
void followDesktopCalendarInMenu(MenuBarExtra &tray, calendar::DesktopCalendarService &service);

} // namespace ostrel::app
