#pragma once

// How often the meeting reminders may read the service's calendar: one read at a time, spaced
// 5 minutes apart and doubling per consecutive failure (to 30 minutes), 30 seconds for a read
// the user asked for; none at all in the background unless reminders are wanted.

#include "OstrelKit/Base/Date.h"

#include <optional>

namespace ostrel {

struct CalendarReminderReadBudget {
    std::optional<Date> lastAttempt;
    int failures = 0;   // 0 to 3
    bool reading = false;

    static constexpr double kForcedSpacing = 30;
    static constexpr double kSpacing = 300;
    static constexpr double kLongestSpacing = 1800;
    static constexpr int kMostFailures = 3;

    // Whether a read may begin now; when it may, it is marked as begun.
    bool beginRead(Date now, bool active, bool remindersWanted, bool forced);
    // A cancelled read counts as a success: it says nothing about the service.
    void finishRead(bool succeeded, bool cancelled = false);

    friend bool operator==(const CalendarReminderReadBudget &, const CalendarReminderReadBudget &) = default;
};

} // namespace ostrel
