/*
 * Turns pointer positions on the calendar grid into new start and end times on quarter hours.
 * CalendarTimeGesture does the arithmetic from the times the drag began with, so each position is
 * worked out afresh and rounding does not build up. The event state ends a drag in a proposal
 * bound to its owner, and the session state keeps an edit intent as its preview.
 */
#include "Ostrel/CalendarBoard/Board/CalendarDragStates.h"

#include "OstrelKit/Calendar/CalendarMath.h"

#include <algorithm>
#include <cmath>

namespace ostrel::calendar {

namespace {

constexpr double kQuarter = 15;
constexpr double kQuarterSeconds = kQuarter * 60;

// Seconds the calendar's wall clock runs ahead of UTC at an instant.
std::optional<double> utcOffset(Date date, const GregorianCalendar &calendar)
{
    static const GregorianCalendar utc(QStringLiteral("UTC"));
    const auto c = calendar.components(date);
    if (!c)
        return std::nullopt;
    // Reads the local clock's figures as if they were UTC: 10:00 in a zone two hours ahead becomes
    // an instant 7200 seconds later.
    const std::optional<Date> wall = utc.date(c->year, c->month, c->day, c->hour, c->minute, c->second);
    if (!wall)
        return std::nullopt;
    // The components hold whole seconds, so the instant's fraction is added back: at a quarter
    // past a second, 7199.75 becomes 7200.
    return std::round(wall->secondsSince(date) + (date.unixSeconds() - std::floor(date.unixSeconds())));
}

bool sameWallClock(Date a, Date b, const GregorianCalendar &calendar)
{
    const auto ca = calendar.components(a), cb = calendar.components(b);
    return ca && cb && ca->year == cb->year && ca->month == cb->month && ca->day == cb->day && ca->hour == cb->hour
           && ca->minute == cb->minute && ca->second == cb->second;
}

} // namespace

Date CalendarTimeGesture::snappedDate(Date day, double minutes, Date reference, const GregorianCalendar &calendar)
{
    // Halves go away from zero: 7.5 minutes is a quarter, -7.5 a quarter back.
    const long snapped = long(std::round(minutes / kQuarter)) * long(kQuarter);
    // Floor, not truncation, takes negative minutes to the day before: -15 gives day -1 and minute
    // 1425, which is 23:45.
    const long days = long(std::floor(double(snapped) / 1440));
    const long within = snapped - days * 1440;
    const Date base = calendar.addingDays(calendar.startOfDay(day), days).value_or(day);
    // A skipped wall time keeps its minute in the next hour (02:30 becomes 03:30).
    const std::optional<Date> earlier = calendar.dateOnDay(base, int(within / 60), int(within % 60), 0,
                                                           GregorianCalendar::Gap::PreservingSmallerComponents);
    if (!earlier)
        return base;
    // A wall time the clocks pass twice: the later pass when it has the reference's offset.
    for (const double shift : {1800.0, 3600.0, 7200.0}) {
        const Date later = earlier->addingSeconds(shift);
        // The same clock reading at a later instant means the hour is repeated. The first shift
        // that finds one settles the matter, and the offsets then pick the pass, so an event in
        // the second 01:30 does not slip to the first.
        if (!sameWallClock(*earlier, later, calendar))
            continue;
        const std::optional<double> offset = utcOffset(later, calendar);
        if (offset && offset == utcOffset(reference, calendar))
            return later;
        break;
    }
    return *earlier;
}

std::optional<DateInterval> CalendarTimeGesture::resolvedInterval(const CalendarGridPosition &position) const
{
    const Date s = startsAt, e = endsAt;
    if (kind == CalendarDragKind::move) {
        const double delta = double(calendar.daysBetween(anchor.day, position.day)) * 1440 + position.minute - anchor.minute;
        // A press without movement returns the times unrounded, so an event at 09:05 does not jump
        // to a quarter hour.
        if (std::abs(delta) <= 0.001)
            return DateInterval{s, e};
        // The new start is rounded, not the distance: 09:00 moved by 20 minutes gives 09:20 and
        // lands on 09:15.
        const Date start = snappedDate(calendar.startOfDay(s), CalendarMath::minuteOfDay(s, calendar) + delta, s, calendar);
        // The length is kept in elapsed seconds, also when the move crosses a clock change.
        return DateInterval{start, start.addingSeconds(e.secondsSince(s))};
    }
    // An edge stays on the day the drag began and follows the pointer's minute.
    const auto limitMinutes = [this](Date limit) {
        const auto c = calendar.components(limit);
        return double(CalendarMath::minuteOfDay(limit, calendar)) + (c ? c->second / 60.0 : 0.0);
    };
    if (kind == CalendarDragKind::startEdge) {
        const Date candidate = snappedDate(anchor.day, position.minute, s, calendar);
        const Date limit = e.addingSeconds(-kQuarterSeconds);
        if (candidate <= limit)
            return DateInterval{candidate, e};
        // At least 15 minutes must remain. With an end at 10:05 the limit is 09:50, and rounding
        // down gives 09:45; rounding to the nearest quarter could pass the limit.
        const double latest = std::floor(limitMinutes(limit) / kQuarter) * kQuarter;
        return DateInterval{snappedDate(calendar.startOfDay(limit), latest, limit, calendar), e};
    }
    const Date candidate = snappedDate(anchor.day, position.minute, e, calendar);
    const Date limit = s.addingSeconds(kQuarterSeconds);
    if (candidate >= limit)
        return DateInterval{s, candidate};
    // Rounds up for the same reason: a start at 09:05 has its limit at 09:20, so the earliest end
    // is 09:30.
    const double earliest = std::ceil(limitMinutes(limit) / kQuarter) * kQuarter;
    return DateInterval{s, snappedDate(calendar.startOfDay(limit), earliest, limit, calendar)};
}

std::optional<DateInterval> CalendarEventDragState::rangeAt(const CalendarGridPosition &position) const
{
    if (!m_gesture)
        return std::nullopt;
    return m_gesture->resolvedInterval(position);
}

std::optional<CalendarEventTimeProposal> CalendarEventDragState::finish(const std::optional<QString> &currentOwner)
{
    std::optional<CalendarEventTimeProposal> proposal;
    // A drag begun or ended while signed out belongs to no account: nothing to review or write.
    if (m_owner && m_owner == currentOwner && m_event && m_range
        && (m_range->start != m_event->startDate || m_range->end != m_event->endDate))
        proposal = CalendarEventTimeProposal{QUuid::createUuid(), *m_event, *m_range};
    // The drag ends with or without a proposal. The proposal is built first because reset clears
    // the event and range it is made from.
    reset();
    return proposal;
}

void CalendarEventDragState::reset()
{
    m_event.reset();
    m_range.reset();
    m_gesture.reset();
    m_owner.reset();
}

void CalendarSessionDragState::begin(CalendarSessionGesture gesture)
{
    // The id is read before the gesture is moved from.
    m_sessionID = gesture.session.id;
    m_gesture = std::move(gesture);
    // intent reads m_gesture, so the gesture must be stored first. The preview then exists before
    // the pointer moves.
    m_preview = intent(m_gesture->anchor);
}

void CalendarSessionDragState::update(const std::optional<CalendarGridPosition> &position)
{
    // Without a position the preview goes but the gesture stays, so a pointer that comes back to
    // the grid gets a preview again.
    m_preview = position ? intent(*position) : std::nullopt;
}

void CalendarSessionDragState::reset()
{
    m_sessionID.reset();
    m_preview.reset();
    m_gesture.reset();
}

std::optional<CalendarSessionEditIntent> CalendarSessionDragState::intent(const CalendarGridPosition &position) const
{
    if (!m_gesture)
        return std::nullopt;
    const CalendarSessionGesture &g = *m_gesture;
    // Sessions follow the same snapping and minimum length as events, because their times go
    // through the same gesture.
    const CalendarTimeGesture time{g.session.startsAt, g.session.endsAt, g.kind, g.anchor, g.calendar};
    const std::optional<DateInterval> range = time.resolvedInterval(position);
    if (!range)
        return std::nullopt;
    CalendarSessionEditIntent edit;
    // The session as it was when the drag began goes along with the new times.
    edit.baseline = g.session;
    edit.timing = WorkSessionDraft{range->start, range->end, g.session.timeZone, {}};
    edit.scope = g.scope;
    return edit;
}

} // namespace ostrel::calendar
