#pragma once

// The painted calendar grids (time grid, day header and all-day lane, month, year) as accessible
// tables whose children are their stops: slots, days, events, tasks and sessions, each named,
// focusable, and pressed as a click would.

namespace ostrel::calendar {

void installCalendarAccessibility();

} // namespace ostrel::calendar
