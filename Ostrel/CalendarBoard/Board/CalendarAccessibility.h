#pragma once

// The painted items of the time grid as accessible children of the canvas: one button each,
// named by its title, valued by its time and source, with the item's hint; pressing it does what
// a click does.

namespace ostrel::calendar {

void installCalendarAccessibility();

} // namespace ostrel::calendar
