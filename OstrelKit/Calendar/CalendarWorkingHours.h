#pragma once

// When a person works: on which weekdays, from which minute of the day to which; gives the
// working time of one concrete day in a calendar.

#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Base/GregorianCalendar.h"

#include <QtCore/QByteArray>

#include <cstdint>
#include <optional>
#include <set>

namespace ostrel {

struct CalendarWorkingHours {
    std::set<std::int64_t> weekdays;  // 1 Sunday .. 7 Saturday
    std::int64_t startMinute = 0;
    std::int64_t endMinute = 0;       // 1440: the end of the day

    bool isValid() const;
    std::optional<DateInterval> interval(Date on, const GregorianCalendar &calendar) const;
    // Minute 1440 is the day's end; a skipped time keeps its minutes into the next hour.
    static std::optional<Date> date(std::int64_t minute, const DateInterval &day, const GregorianCalendar &calendar);

    QByteArray toJson() const;
    static std::optional<CalendarWorkingHours> fromJson(const QByteArray &json);

    friend bool operator==(const CalendarWorkingHours &, const CalendarWorkingHours &) = default;
};

} // namespace ostrel
