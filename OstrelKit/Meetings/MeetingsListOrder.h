#pragma once

// The title order of the meetings list: locale-aware and case-insensitive.

#include "OstrelKit/Models/MeetingOut.h"

namespace ostrel::MeetingsListOrder {

// Equal titles are not ordered.
bool titlePrecedes(const MeetingOut &a, const MeetingOut &b);

} // namespace ostrel::MeetingsListOrder
