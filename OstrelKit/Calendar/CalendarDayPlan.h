/*
 * Holds the plain values that pass in and out of the day summary: callers fill Blocks and get a
 * Summary back, with Conflicts naming blocks by id.
 */
#pragma once

// One calendar day as timed blocks: busy minutes within the working time, blocks of unknown
// availability and pairs of busy blocks that overlap.

#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::CalendarDayPlan {

enum class Availability { busy, free, unknown };
QString rawValue(Availability availability);
std::optional<Availability> availabilityFromRaw(const QString &raw);

struct Block {
    QString id;
    Date start;
    Date end;
    // A block built without an availability counts as occupied time.
    Availability availability = Availability::busy;
    friend bool operator==(const Block &, const Block &) = default;
};

struct Conflict {
    // The two ids stand in the order their blocks were given, not by start time.
    QString first;
    QString second;
    friend bool operator==(const Conflict &, const Conflict &) = default;
};

struct Summary {
    // Stays 0, as do the occupied minutes, when the day has no working time.
    std::int64_t workingMinutes = 0;
    std::int64_t occupiedMinutes = 0;
    std::int64_t unknownCount = 0;
    std::vector<Conflict> conflicts;

    // Opposite rounding can make occupied exceed working: 10.5 minutes, fully busy, give 11
    // against 10, and the answer is 0.
    std::int64_t freeMinutes() const { return workingMinutes - occupiedMinutes > 0 ? workingMinutes - occupiedMinutes : 0; }
};

Summary summarize(const DateInterval &day, const std::optional<DateInterval> &working, const std::vector<Block> &blocks);
bool contains(std::optional<Date> date, const DateInterval &interval);
bool isUpcomingPlannedSession(const WorkSessionOut &session, const DateInterval &day, Date now);

} // namespace ostrel::CalendarDayPlan
