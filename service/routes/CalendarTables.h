#pragma once

#include "routes/RouteSupport.h"

namespace ostrel::service {

// The calendar events of each account, read by the calendar family and changed by its writes.
const DocumentTable &calendarEventTable();

// The account's calendar of that id, if it has one.
std::optional<Doc> calendarSource(RouteContext &ctx, qint64 sourceID);

// What the caller may do with the events of a calendar: a subscription or a missing calendar
// allows nothing; a connected one what its account granted.
Doc calendarSourceAccess(RouteContext &ctx, const std::optional<Doc> &source);

} // namespace ostrel::service
