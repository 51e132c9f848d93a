/*
 * Grants or refuses a read by time since the last start, and sets the wait from consecutive
 * failures.
 */
#include "OstrelKit/Calendar/CalendarReminderReadBudget.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

bool CalendarReminderReadBudget::beginRead(Date now, bool active, bool remindersWanted, bool forced)
{
    if (reading)
        return false;
    double spacing = kForcedSpacing;
    if (active || remindersWanted) {
        // After three failures 300 * 8 gives 2400 seconds, which the cap cuts to 1800.
        if (!forced)
            spacing = std::min(kSpacing * std::pow(2.0, failures), kLongestSpacing);
    } else if (!forced) {
        return false;
    }
    if (lastAttempt && now.secondsSince(*lastAttempt) < spacing)
        return false;
    // Stamped when granted, so spacing runs from start to start.
    lastAttempt = now;
    reading = true;
    return true;
}

void CalendarReminderReadBudget::finishRead(bool succeeded, bool cancelled)
{
    reading = false;
    failures = succeeded || cancelled ? 0 : std::min(failures + 1, kMostFailures);
}

} // namespace ostrel
