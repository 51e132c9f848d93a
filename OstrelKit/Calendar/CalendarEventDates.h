#pragma once

// The event editor's dates: a draft keeps its start and end as texts (UTC date-times, and for an
// all-day event date-only texts with an exclusive end day); the pickers show and set instants in
// the event's own time zone.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/CalendarEventDraft.h"

#include <optional>
#include <utility>

namespace ostrel {

class CalendarEventDates {
public:
    CalendarEventDates() = delete;

    // The draft's zone; an unknown zone name falls back to the system's.
    static GregorianCalendar eventCalendar(const CalendarEventDraft &draft);
    // "2025-03-07" or "2025-3-7": the pieces between hyphens that are whole numbers (others are
    // passed over) must be exactly three and name a real day, at its start in the calendar; 30
    // February or month 13 is no date rather than a day of another month.
    static std::optional<Date> parseDateOnly(const std::optional<QString> &text, const GregorianCalendar &calendar);
    static QString dateOnlyString(Date date, const GregorianCalendar &calendar);

    // For an all-day draft its first day; otherwise the start time; else `now`.
    static Date startValue(const CalendarEventDraft &draft, Date now);
    // For an all-day draft its last day (inclusive); otherwise the end time; else 30 minutes
    // after the start.
    static Date endValue(const CalendarEventDraft &draft, Date now);
    // A new start keeps the event's length (at least 30 minutes) when the end would not follow it.
    static void setStart(CalendarEventDraft &draft, Date start, Date now);
    // An all-day end before the start becomes the start's day; a timed end is stored as given.
    static void setEnd(CalendarEventDraft &draft, Date end, Date now);
    static std::pair<int, int> timeOfDay(Date date, const GregorianCalendar &calendar);

    static constexpr double kShortestKeptLength = 1800;
};

} // namespace ostrel
