#pragma once

// What the service says a connected calendar lets the program do with its events, as one
// sentence for the event-access sheet, and whether that access is still to be found out.

#include "OstrelKit/Models/CalendarSourceOut.h"

#include <optional>

namespace ostrel::calendar {

QString eventAccessStatusText(const std::optional<CalendarEventAccessOut> &access);
bool eventAccessNeedsCheck(const std::optional<CalendarEventAccessOut> &access);

} // namespace ostrel::calendar
