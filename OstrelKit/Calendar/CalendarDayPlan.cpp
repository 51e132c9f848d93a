/*
 * Reduces a day's blocks to counts, conflicts and minutes. summarize first picks the blocks that
 * touch the day, then compares the busy ones in pairs, and last clips them to the working time and
 * merges them so that shared time counts once. The remaining functions are small tests and
 * conversions that keep no state.
 */
#include "OstrelKit/Calendar/CalendarDayPlan.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

namespace ostrel::CalendarDayPlan {

QString rawValue(Availability availability)
{
    switch (availability) {
    case Availability::busy: return QStringLiteral("busy");
    case Availability::free: return QStringLiteral("free");
    case Availability::unknown: return QStringLiteral("unknown");
    }
    return {};
}

// Compares with rawValue, so the two directions cannot drift apart, but a new enumerator must be
// added to this list as well. The match is exact, including case.
std::optional<Availability> availabilityFromRaw(const QString &raw)
{
    for (Availability a : {Availability::busy, Availability::free, Availability::unknown}) {
        if (raw == rawValue(a))
            return a;
    }
    return std::nullopt;
}

Summary summarize(const DateInterval &day, const std::optional<DateInterval> &working, const std::vector<Block> &blocks)
{
    std::vector<const Block *> dayBlocks;
    QSet<QString> seen;
    for (const Block &b : blocks) {
        // Drops blocks of zero or negative length and those that only touch the day, such as one
        // ending exactly when it starts.
        if (!(b.end > b.start) || !(b.start < day.end) || !(b.end > day.start))
            continue;
        // The first block with an id wins. The test follows the range check, so a block outside
        // the day cannot hide a later one with the same id.
        if (seen.contains(b.id))
            continue;
        seen.insert(b.id);
        dayBlocks.push_back(&b);
    }
    std::vector<const Block *> busy;
    Summary summary;
    for (const Block *b : dayBlocks) {
        if (b->availability == Availability::busy)
            busy.push_back(b);
        if (b->availability == Availability::unknown)
            ++summary.unknownCount;
    }
    for (std::size_t i = 0; i < busy.size(); ++i) {
        for (std::size_t j = i + 1; j < busy.size(); ++j) {
            // Meetings at 9:00-10:00 and 10:00-11:00 only touch and do not conflict. Times are not
            // clipped here, so overlaps outside the working time count too.
            if (busy[i]->start < busy[j]->end && busy[i]->end > busy[j]->start)
                summary.conflicts.push_back({busy[i]->id, busy[j]->id});
        }
    }
    if (!working)
        return summary;

    std::vector<DateInterval> pieces;
    for (const Block *b : busy) {
        const Date start = std::max(b->start, working->start);
        const Date end = std::min(b->end, working->end);
        if (end > start)
            pieces.push_back({start, end});
    }
    // The merge below compares a piece with the open run alone, which works only in order of
    // start.
    std::sort(pieces.begin(), pieces.end(), [](const DateInterval &a, const DateInterval &b) { return a.start < b.start; });
    double total = 0;
    std::optional<DateInterval> open;
    for (const DateInterval &piece : pieces) {
        if (!open) {
            open = piece;
        } else if (!(piece.start > open->end)) {
            // Takes the later end because a piece may lie inside the run. With work from 9:00,
            // blocks 8:30-10:00 and 9:30-11:00 become 9:00-10:00 and 9:30-11:00, then one run of
            // 120 minutes.
            open->end = std::max(open->end, piece.end);
        } else {
            total += open->duration();
            open = piece;
        }
    }
    if (open)
        total += open->duration();
    // Busy time rounds up and working time down, so free time is not overstated: 90 seconds count
    // as 2 busy minutes but 1 working minute.
    summary.occupiedMinutes = std::int64_t(std::ceil(total / 60.0));
    summary.workingMinutes = std::int64_t(std::trunc(working->duration() / 60.0));
    return summary;
}

bool contains(std::optional<Date> date, const DateInterval &interval)
{
    return date && interval.contains(*date);
}

// A start exactly at `now` still counts, one at the day's end does not. For a day already over,
// the answer is always false.
bool isUpcomingPlannedSession(const WorkSessionOut &session, const DateInterval &day, Date now)
{
    return session.state.rawValue() == QLatin1String("planned") && !(session.startsAt < std::max(now, day.start))
           && session.startsAt < day.end;
}

} // namespace ostrel::CalendarDayPlan
