#pragma once

// The time grid's drags of planned work sessions and of connected-calendar events as plain
// state: where a drag began, which edge it holds, the interval it resolves to at the pointer, and
// what it hands on at release (a session edit, or a new time of an event to review). Nothing
// here writes; the receivers decide. Main thread only.

#include "Ostrel/CalendarBoard/Planning/CalendarSessionEditIntent.h"
#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/WorkSessionDraft.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QtCore/QUuid>

#include <optional>

namespace ostrel::calendar {

// A point of the grid: the start of a shown day and an unsnapped minute of it (0 … 1440).
struct CalendarGridPosition {
    Date day;
    double minute = 0;
    friend bool operator==(const CalendarGridPosition &, const CalendarGridPosition &) = default;
};

// Which part of a block the pointer holds.
enum class CalendarDragKind { move = 0, startEdge = 1, endEdge = 2 };

struct CalendarTimeGesture {
    Date startsAt;
    Date endsAt;
    CalendarDragKind kind = CalendarDragKind::move;
    CalendarGridPosition anchor;
    GregorianCalendar calendar;

    // The interval at a position: a move snaps the start to a quarter hour and keeps the exact
    // length (a pointer back at the anchor changes nothing); an edge goes to the quarter hour
    // nearest the pointer's minute on the day the drag began and keeps at least a quarter hour
    // to the other end. Always answers.
    std::optional<DateInterval> resolvedInterval(const CalendarGridPosition &position) const;
    // That many minutes after the start of the day, on the quarter-hour grid. A skipped wall time
    // keeps its minute in the next hour; a repeated one takes the pass with the reference's
    // offset from UTC.
    static Date snappedDate(Date day, double minutes, Date reference, const GregorianCalendar &calendar);
};

struct CalendarEventTimeProposal {
    QUuid id = QUuid::createUuid();
    TaskCalendarEvent event;
    DateInterval range;
};

class CalendarEventDragState {
public:
    const std::optional<TaskCalendarEvent> &event() const { return m_event; }
    const std::optional<DateInterval> &range() const { return m_range; }
    const std::optional<CalendarTimeGesture> &gesture() const { return m_gesture; }
    const std::optional<QString> &owner() const { return m_owner; }
    bool isActive() const { return m_event.has_value(); }

    void setEvent(TaskCalendarEvent event) { m_event = std::move(event); }
    void setOwner(std::optional<QString> owner) { m_owner = std::move(owner); }
    void setGesture(CalendarTimeGesture gesture) { m_gesture = std::move(gesture); }
    void setRange(std::optional<DateInterval> range) { m_range = range; }
    // The interval the stored gesture resolves to at a position; none without a gesture.
    std::optional<DateInterval> rangeAt(const CalendarGridPosition &position) const;
    // A proposal only for the same account scope, with an event and a range that moved either
    // end; the state is idle afterwards in every case.
    std::optional<CalendarEventTimeProposal> finish(const std::optional<QString> &currentOwner);
    void reset();

private:
    std::optional<TaskCalendarEvent> m_event;
    std::optional<DateInterval> m_range;
    std::optional<CalendarTimeGesture> m_gesture;
    std::optional<QString> m_owner;
};

struct CalendarSessionGesture {
    WorkSessionOut session;
    CalendarDragKind kind = CalendarDragKind::move;
    CalendarGridPosition anchor;
    QString scope;
    GregorianCalendar calendar;
};

class CalendarSessionDragState {
public:
    const std::optional<QString> &sessionID() const { return m_sessionID; }
    const std::optional<CalendarSessionEditIntent> &preview() const { return m_preview; }
    const std::optional<CalendarSessionGesture> &gesture() const { return m_gesture; }

    void begin(CalendarSessionGesture gesture);
    void update(const std::optional<CalendarGridPosition> &position);
    void reset();
    // The edit a drop at the position would make; none without a drag.
    std::optional<CalendarSessionEditIntent> intent(const CalendarGridPosition &position) const;

private:

    std::optional<QString> m_sessionID;
    std::optional<CalendarSessionEditIntent> m_preview;
    std::optional<CalendarSessionGesture> m_gesture;
};

} // namespace ostrel::calendar
