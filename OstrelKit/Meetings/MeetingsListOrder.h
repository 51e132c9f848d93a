#pragma once

// The order the meetings list shows: by title, by day (latest or earliest day first, earlier
// start first within a day), or, during a search, the order the results came in.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/MeetingOut.h"

#include <vector>

namespace ostrel::MeetingsListOrder {

// Locale-aware and case-insensitive; equal titles are not ordered.
bool titlePrecedes(const MeetingOut &a, const MeetingOut &b);
std::vector<MeetingOut> orderedByDay(std::vector<MeetingOut> meetings, bool oldestFirst, const GregorianCalendar &calendar);
// `sortSetting` is the stored "meetingsSort" text; anything but "oldest" and "title" reads as
// newest first.
std::vector<MeetingOut> listed(std::vector<MeetingOut> meetings, const QString &sortSetting, const QString &searchText,
                               const GregorianCalendar &calendar);

} // namespace ostrel::MeetingsListOrder
