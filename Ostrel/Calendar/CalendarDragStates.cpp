/*
 * Turns pointer positions on a calendar grid into new start and end times while an item is
 * dragged. Both drag states resolve a position through CalendarTimeGesture::resolvedInterval,
 * which moves the whole interval or one edge in quarter-hour steps. The event state yields a
 * proposal once, in finish, and then forgets the drag; the session state keeps a preview intent
 * that begin and update recompute.
 */
#include "Ostrel/Calendar/CalendarDragStates.h"

#include <algorithm>
#include <cmath>

namespace ostrel::calendar {

namespace {

constexpr double kQuarter = 15;

// The instant of a grid position; 1440 is the start of the next day.
std::optional<Date> instant(const CalendarGridPosition &position, double minute, const GregorianCalendar &calendar)
{
    const Date dayStart = calendar.startOfDay(position.day);
    // A NaN or infinite minute counts as 0, and positions off the grid stop at its edges.
    const double m = std::clamp(std::isfinite(minute) ? minute : 0.0, 0.0, 1440.0);
    if (m >= 1440)
        return calendar.addingDays(dayStart, 1);
    const int whole = int(std::floor(m));
    const std::optional<Date> date = calendar.dateOnDay(dayStart, whole / 60, whole % 60, 0);
    if (!date)
        return std::nullopt;
    // Minute 90.5 is 1:30 plus 30 seconds; the fraction matters for moves, which are rounded only
    // after subtracting.
    return date->addingSeconds((m - whole) * 60);
}

} // namespace

std::optional<DateInterval> CalendarTimeGesture::resolvedInterval(const CalendarGridPosition &position) const
{
    if (kind == CalendarDragKind::move) {
        const std::optional<Date> from = instant(anchor, anchor.minute, calendar);
        const std::optional<Date> to = instant(position, position.minute, calendar);
        if (!from || !to)
            return std::nullopt;
        // The distance is rounded, not the target, so an item keeps its offset from the quarter
        // hour and its length. From minute 600 to 652 is 52 minutes, 3.47 quarters, hence a shift
        // of 45.
        const double minutes = std::round(to->secondsSince(*from) / 60 / kQuarter) * kQuarter;
        return DateInterval{startsAt.addingSeconds(minutes * 60), endsAt.addingSeconds(minutes * 60)};
    }
    const std::optional<Date> edge = instant(position, std::round(position.minute / kQuarter) * kQuarter, calendar);
    if (!edge)
        return std::nullopt;
    // The dragged edge stops 15 minutes short of the fixed one: with an end at 11:00, a start
    // dropped at 11:30 becomes 10:45.
    if (kind == CalendarDragKind::startEdge)
        return DateInterval{std::min(*edge, endsAt.addingSeconds(-kQuarter * 60)), endsAt};
    return DateInterval{startsAt, std::max(*edge, startsAt.addingSeconds(kQuarter * 60))};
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
    // No proposal if the owner changed during the drag or the range equals the event's present
    // times.
    if (m_owner == currentOwner && m_event && m_range
        && (m_range->start != m_event->startDate || m_range->end != m_event->endDate))
        proposal = CalendarEventTimeProposal{QUuid::createUuid(), *m_event, *m_range};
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
    m_sessionID = gesture.session.id;
    m_gesture = std::move(gesture);
    // intentAt dereferences m_gesture, so it must be set first.
    m_preview = intentAt(m_gesture->anchor);
}

void CalendarSessionDragState::update(const std::optional<CalendarGridPosition> &position)
{
    if (!m_gesture)
        return;
    // Off the grid only the preview goes; the gesture stays and the drag can resume.
    m_preview = position ? intentAt(*position) : std::nullopt;
}

void CalendarSessionDragState::reset()
{
    m_sessionID.reset();
    m_preview.reset();
    m_gesture.reset();
}

std::optional<CalendarSessionEditIntent> CalendarSessionDragState::intentAt(const CalendarGridPosition &position) const
{
    const CalendarSessionGesture &g = *m_gesture;
    const CalendarTimeGesture time{g.session.startsAt, g.session.endsAt, g.kind, g.anchor, g.calendar};
    const std::optional<DateInterval> range = time.resolvedInterval(position);
    if (!range)
        return std::nullopt;
    CalendarSessionEditIntent intent;
    intent.baseline = g.session;
    intent.timing = WorkSessionDraft{range->start, range->end, g.session.timeZone, {}};
    intent.scope = g.scope;
    return intent;
}

} // namespace ostrel::calendar
