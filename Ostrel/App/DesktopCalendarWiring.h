#pragma once

// The desktop's calendars as the capture's meeting sources and as meeting-starting nudges.

#include "Ostrel/Recording/CapturePorts.h"

namespace ostrel::calendar {
class DesktopCalendarService;
}

namespace ostrel::app {

void installDesktopCalendarSources(MeetingSources &sources, calendar::DesktopCalendarService &service);

} // namespace ostrel::app
