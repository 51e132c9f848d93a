/*
 * Turns a day's tasks, events and sessions into minute ranges, block frames and header rows, and
 * pointer positions back into days and minutes. dayItems gathers what one column holds,
 * dayLayoutBlocks turns that into blocks for lane assignment, and itemFrame places a block using
 * its lane. The functions keep no state between calls, so each depends on its arguments and the
 * calendar passed in. Days run from their start up to, but not including, the start of the next,
 * and times within them are minutes from midnight.
 */
#include "Ostrel/CalendarBoard/Board/TimeGridLayout.h"

#include "OstrelKit/Calendar/CalendarFormat.h"
#include "Ostrel/CalendarBoard/Board/CalendarPeriods.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"
#include "OstrelKit/Calendar/CalendarDayPlan.h"
#include "OstrelKit/Calendar/WorkPlanning.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>

namespace ostrel::calendar {

QRectF hourRuleFrame(int hour, double hourHeight, double labelHeight, double canvasWidth)
{
    // With 64 points per hour and a label 17 high, hour 1 has its row top at 63.5 and its
    // one-point rule at 71.5, level with the label's middle.
    const double rowTop = hour * hourHeight - 0.5;
    const double rowHeight = std::max(labelHeight, 1.0);
    const double left = kHourLabelWidth + 6;
    return {left, rowTop + (rowHeight - 1) / 2, std::max(0.0, canvasWidth - left), 1};
}

double gridDayWidth(double canvasWidth, std::size_t days)
{
    if (days == 0)
        return 0;
    return std::max(0.0, (canvasWidth - grid::gutter) / double(days));
}

int emptyGridMinute(double y, double hourHeight)
{
    // Written as a negation so that a NaN hour height is turned away too, along with zero and
    // negative ones.
    if (!(hourHeight > 0) || !std::isfinite(y))
        return 0;
    // Rounds down, so a click stays in the quarter hour it hit: y 50 at 48 points per hour is
    // minute 62.5, which gives 60.
    const double quarters = std::floor(y / hourHeight * 60.0 / grid::snapStep);
    const double minute = quarters * grid::snapStep;
    // Clamped while still a double, because converting an out-of-range double to int is undefined.
    return int(std::clamp(minute, 0.0, double(grid::latestSnappedStart)));
}

std::vector<TimedSegment> timedSegments(const std::vector<TaskCalendarEvent> &events, Date day, const GregorianCalendar &calendar)
{
    std::vector<TimedSegment> segments;
    const Date dayStart = calendar.startOfDay(day);
    const std::optional<Date> dayEnd = calendar.addingDays(dayStart, 1);
    if (!dayEnd)
        return segments;
    // The day's ranges first, so that the large segments are made in place, never moved.
    std::vector<std::pair<const TaskCalendarEvent *, std::pair<int, int>>> ranges;
    // An event without a minute range on this day is skipped. The stored pointers stay good
    // because the caller's list is not changed here.
    for (const TaskCalendarEvent &event : events)
        if (const auto range = event.dayMinuteRange(dayStart, *dayEnd, calendar))
            ranges.emplace_back(&event, *range);
    segments.reserve(ranges.size());
    for (const auto &[event, range] : ranges)
        segments.push_back({*event, range.first, range.second});
    return segments;
}

std::vector<TaskOut> timedTasks(const std::vector<TaskOut> &tasks, bool hasPlanning, Date day, const GregorianCalendar &calendar)
{
    std::vector<TaskOut> result;
    if (hasPlanning)
        return result;
    const Date dayStart = calendar.startOfDay(day);
    // The calendar is asked first because a day with a clock change is not 86400 seconds long; the
    // fixed length is just the fallback.
    const Date dayEnd = calendar.addingDays(dayStart, 1).value_or(dayStart.addingSeconds(86400));
    // Minute 1439, 23:59, marks a task as due on the date without a time. Such tasks are left to
    // dueTasks, which without planning takes exactly those, so no task shows in both places.
    for (const TaskOut &task : tasks)
        if (!task.done && task.dueAt && *task.dueAt >= dayStart && *task.dueAt < dayEnd && wallMinute(calendar, *task.dueAt) != 1439)
            result.push_back(task);
    return result;
}

DayItems dayItems(const DayItemsInputs &in, Date day, const GregorianCalendar &calendar)
{
    DayItems items;
    // A null list leaves its part of the column empty.
    if (in.tasks)
        items.tasks = timedTasks(*in.tasks, in.hasPlanning, day, calendar);
    if (in.events)
        items.events = timedSegments(*in.events, day, calendar);
    const Date dayStart = calendar.startOfDay(day);
    const std::optional<Date> dayEnd = calendar.addingDays(dayStart, 1);
    if (in.sessions && dayEnd)
        for (const WorkSessionOut &session : *in.sessions)
            if (isPlanned(session))
                if (const auto range = sessionMinuteRange(session.startsAt, session.endsAt, dayStart, *dayEnd, calendar))
                    items.sessions.push_back({session, range->first, range->second});
    return items;
}

static int taskStart(const TaskOut &task, const GregorianCalendar &calendar)
{
    // Tasks chosen by timedTasks have a due time, so the current time matters only for a DayItems
    // filled in some other way.
    return wallMinute(calendar, task.dueAt.value_or(Date::now()));
}

std::vector<CalendarMath::Block> dayLayoutBlocks(const DayItems &items, const GregorianCalendar &calendar)
{
    std::vector<CalendarMath::Block> blocks;
    blocks.reserve(items.tasks.size() + items.events.size() + items.sessions.size());
    for (const TaskOut &task : items.tasks) {
        const int start = taskStart(task, calendar);
        // The prefixes keep ids of different kinds apart, and events go by their index in
        // items.events, so lanes must be looked up with the same strings and the same list. A task
        // at 23:45 is cut at midnight: 1425 to 1440.
        blocks.emplace_back(QStringLiteral("task-") + task.id, start, std::min(start + 30, 1440));
    }
    for (std::size_t i = 0; i < items.events.size(); ++i)
        blocks.emplace_back(QStringLiteral("event-") + QString::number(i), items.events[i].start, items.events[i].end);
    for (const SessionSegment &segment : items.sessions)
        blocks.emplace_back(QStringLiteral("session-") + segment.session.id, segment.start, segment.end);
    return blocks;
}

QRectF itemFrame(int start, int end, const std::optional<CalendarMath::Lane> &lane, double dayWidth, double hourHeight)
{
    const int count = lane && lane->laneCount >= 2 ? lane->laneCount : 1;
    const int column = lane ? lane->lane : 0;
    // Six points of the day stay outside the lanes and each block gives up two more. A day 206
    // wide with two lanes has w = 100, so lane 1 starts at x 102 and is 98 wide.
    const double w = (dayWidth - 6) / count;
    const double x = column * w + 2;
    const double width = std::max(w - 2, 10.0);
    const double y = start / 60.0 * hourHeight;
    // One point is left open below a block, but short ones keep 18 points: 15 minutes at 48 per
    // hour would be 11, so the frame reaches past the block's end time.
    const double height = std::max((end - start) / 60.0 * hourHeight - 1, 18.0);
    return {x, y, width, height};
}

bool isSlotFree(const DayItems &items, int minute, const GregorianCalendar &calendar)
{
    for (const TaskOut &task : items.tasks) {
        const int start = taskStart(task, calendar);
        // The end minute is free again: a task at 540 covers 540 to 569. Planned sessions are not
        // looked at.
        if (start <= minute && minute < start + 30)
            return false;
    }
    for (const TimedSegment &segment : items.events)
        if (segment.start <= minute && minute < segment.end)
            return false;
    return true;
}

GridSlot gridSlot(double x, double y, const SlotInputs &in)
{
    const double width = in.days ? std::max(1.0, in.laneWidth / double(in.days)) : 1.0;
    GridSlot slot;
    slot.day = calendarDayIndex(int(in.days), x - grid::gutter, width);
    slot.minute = CalendarMath::snappedMinute(y, in.hourHeight, grid::snapStep);
    if (in.hasPlanning) {
        int latest = 1410;
        // Rounds the latest start down to a quarter hour: a 50-minute task gives 1390, then 1380,
        // and ends by 1430. Without a dragged task, 1410 leaves 30 minutes. A length over a whole
        // day makes this negative, hence the floor of 0 below.
        if (in.draggedTaskMinutes)
            latest = (1440 - std::max(*in.draggedTaskMinutes, 15)) / 15 * 15;
        slot.minute = std::min(slot.minute, std::max(latest, 0));
    }
    return slot;
}

QRectF creationCardFrame(const CreationDraft &draft, std::size_t days, double dayWidth, double hourHeight)
{
    using namespace grid;
    const double n = double(days);
    const double w = std::max(0.0, dayWidth);
    double x;
    if (days == 1) {
        x = w * 0.5 + gutter + cardMargin;
    } else {
        const double right = (draft.day + 1) * w + gutter + cardMargin;
        // The card goes right of its day if it fits, else left. With seven days 100 wide and day
        // 5, right is 662 and the card would end at 934, past 746, so x becomes 274.
        x = right + cardWidth <= n * w + gutter - cardMargin ? right : draft.day * w + gutter - cardWidth - cardMargin;
    }
    // Keeps the card within the right edge, but the left margin wins when the grid is narrower
    // than the card.
    x = std::min(std::max(n * w + gutter - cardWidth - cardMargin, cardMargin), std::max(x, cardMargin));
    double y = std::max(0.0, draft.minute / 60.0 * hourHeight);
    y = std::min(y, std::max(24 * hourHeight - cardHeight - cardMargin, 0.0));
    return {x, y, cardWidth, cardHeight};
}

QRectF creationPlaceholderFrame(const CreationDraft &draft, double dayWidth, double hourHeight, int lengthMinutes)
{
    const double w = std::max(0.0, dayWidth);
    // Inset three points on each side of the day's column.
    return {draft.day * w + grid::gutter + 3, draft.minute / 60.0 * hourHeight, std::max(0.0, w - 6), lengthMinutes / 60.0 * hourHeight};
}

std::vector<TaskOut> dueTasks(const std::vector<TaskOut> &tasks, bool hasPlanning, bool showsDeadlines, Date day,
                              const GregorianCalendar &calendar)
{
    std::vector<TaskOut> result;
    if (!showsDeadlines)
        return result;
    const Date dayStart = calendar.startOfDay(day);
    const Date dayEnd = calendar.addingDays(dayStart, 1).value_or(dayStart.addingSeconds(86400));
    for (const TaskOut &task : tasks) {
        if (task.done || !task.dueAt || *task.dueAt < dayStart || !(*task.dueAt < dayEnd))
            continue;
        // With planning, tasks due at any time of the day belong here, since timedTasks then
        // returns none.
        if (!hasPlanning && wallMinute(calendar, *task.dueAt) != 1439)
            continue;
        result.push_back(task);
    }
    return result;
}

std::vector<TaskCalendarEvent> allDayEvents(const std::vector<TaskCalendarEvent> &events, Date day, const GregorianCalendar &calendar)
{
    std::vector<TaskCalendarEvent> result;
    const Date start = calendar.startOfDay(day);
    const std::optional<Date> end = calendar.addingDays(start, 1);
    if (!end)
        return result;
    // An overlap test, so an event over several days appears on each of them, while one ending
    // exactly at this day's start does not.
    for (const TaskCalendarEvent &event : events)
        if (event.isAllDay && event.startDate < *end && event.endDate > start)
            result.push_back(event);
    return result;
}

std::optional<Date> allDayDropDue(const TaskOut &task, Date targetDay, const GregorianCalendar &calendar)
{
    // A task already due that day keeps its time, even when it is not 23:59.
    if (!task.dueAt || calendar.isSameDay(*task.dueAt, targetDay))
        return std::nullopt;
    return calendar.dateOnDay(targetDay, 23, 59, 0).value_or(calendar.startOfDay(targetDay));
}

int overlapCount(Date day, const std::vector<TaskCalendarEvent> &events, const std::vector<WorkSessionOut> &sessions,
                 const GregorianCalendar &calendar)
{
    const std::optional<DateInterval> interval = WorkPlanning::dayInterval(day, calendar);
    if (!interval)
        return 0;
    std::vector<CalendarDayPlan::Block> blocks;
    for (const TaskCalendarEvent &event : events)
        blocks.push_back({event.id, event.startDate, event.endDate, event.availability});
    // Sessions always count as busy, while events bring their own availability. The id prefix
    // keeps a session apart from an event with the same id.
    for (const WorkSessionOut &session : sessions)
        if (isPlanned(session))
            blocks.push_back({QStringLiteral("session:") + session.id, session.startsAt, session.endsAt, CalendarDayPlan::Availability::busy});
    return int(CalendarDayPlan::summarize(*interval, std::nullopt, blocks).conflicts.size());
}

GridItemTitle gridItemTitle(const QString &title, const QFont &font, double width, double height, int maxLines)
{
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.height();
    // Whole lines only: a line the block cannot hold is left out, not cut through.
    const int limit = std::clamp(int(std::floor(height / lineHeight + 0.01)), 1, std::max(1, maxLines));
    GridItemTitle out;
    QTextLayout layout(title, font);
    layout.setTextOption(QTextOption(Qt::AlignLeft));
    layout.beginLayout();
    for (int i = 0; i < limit; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before textLength is read, as this is what breaks the line.
        line.setLineWidth(width);
        if (i == limit - 1) {
            // The last allowed line gets all the remaining title, not just its wrapped piece, so
            // that eliding can tell whether text is left over.
            out.lines << metrics.elidedText(title.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        out.lines << title.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // At least one line is always counted, so belowTitle leaves room for a title even when there
    // is none.
    if (out.lines.isEmpty())
        out.lines << QString();
    out.belowTitle = double(out.lines.size()) * lineHeight + 1;
    return out;
}

} // namespace ostrel::calendar
