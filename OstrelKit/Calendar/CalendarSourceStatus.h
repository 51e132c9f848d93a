#pragma once

// Small readings shared by the event model and the calendar-account settings: a calendar colour
// sent as "#RRGGBB", the address of a "mailto:" link, an account's one-line sync status and
// whether all of its calendars have synced since a moment.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/CalendarSourceOut.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

// 0xFFRRGGBB of "#" and exactly six ASCII hexadecimal digits; none for anything else.
std::optional<std::uint32_t> calendarColor(const std::optional<QString> &hex);

// The percent-decoded address of a "mailto" link (any case of the scheme); none when blank.
std::optional<QString> mailtoAddress(const std::optional<QUrl> &url);

QString calendarSyncSummary(const std::vector<CalendarSourceOut> &sources, Date now,
                            const GregorianCalendar &calendar = GregorianCalendar::current());

// Every source in state "ok", without an error, synced at or after `since`; true for none.
bool calendarsSynced(const std::vector<CalendarSourceOut> &sources, Date since);

} // namespace ostrel
