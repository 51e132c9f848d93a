#pragma once

#include "OstrelKit/Base/Date.h"

namespace ostrel {

// A half-open span of time: a date lies in it when it is not before the start and before the end.
struct DateInterval {
    Date start;
    Date end;

    double duration() const { return end.secondsSince(start); }
    bool contains(Date date) const { return date >= start && date < end; }
    friend bool operator==(const DateInterval &, const DateInterval &) = default;
};

} // namespace ostrel
