/*
 * Turns the calendar model's state into plain values to draw: the day and week time grid, the
 * month page and the year page, each with its frames, colours, texts and accessibility strings.
 * The time grid is made in passes over one spec: measures and colours first, then each day's
 * header, lanes and items, and last the markers that follow the pointer or a drag. The helpers
 * share a context of references and append to that spec, so the order of the days is also the
 * order of its headers and lanes. Records are moved from the day's lists into the finished items,
 * so whatever reads those lists has to run before the items are made. Month and year take their
 * contents from the model's overview map, looked up by day.
 */
#include "Ostrel/CalendarBoard/Board/CalendarViewSpec.h"

#include "OstrelKit/Strings/Strings.h"

#include "OstrelKit/Calendar/CalendarFormat.h"

#include "Ostrel/CalendarBoard/Planning/CalendarPlacementAvailability.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"
#include "Ostrel/CalendarBoard/Planning/CalendarSessionStatus.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/SystemColors.h"
#include "OstrelKit/Calendar/CalendarMath.h"

#include <algorithm>
#include <cmath>

namespace ostrel::calendar {

namespace {

// An event that carries its own packed colour keeps it in both appearances; only the fallback blue
// is resolved for the appearance.
QColor eventColor(const TaskCalendarEvent &event, const Appearance &appearance)
{
    if (event.color)
        return QColor::fromRgba(*event.color);
    return SystemColors::color(SystemColor::blue, appearance);
}

// The "j" in the pattern stands for the hour in the locale's own style, so the same call can give
// a 12-hour or a 24-hour text.
QString timeText(Date date, const GregorianCalendar &cal)
{
    return formatDate(cal, date, QStringLiteral("jmm"));
}

// Three lines: title, source, then start and end with full dates, so an event that crosses
// midnight reads clearly. Lane and month chips store this text at once, while grid items have it
// made on demand through itemToolTip.
QString eventHelpText(const TaskCalendarEvent &event, const GregorianCalendar &cal)
{
    return event.title + QLatin1Char('\n') + event.sourceName + QLatin1Char('\n') + formatDate(cal, event.startDate, QStringLiteral("yMMMdjmm"))
        + QStringLiteral(" \u2013 ") + formatDate(cal, event.endDate, QStringLiteral("yMMMdjmm"));
}

// Only an empty title is replaced; one made of spaces is returned as it is.
QString untitled(const QString &title)
{
    return title.isEmpty() ? Strings::Tasks::untitled() : title;
}

// A linear search that returns a pointer into `tasks`, good only while that vector is unchanged,
// or null when no task has the id. It suits the few session chips a month cell shows; the time
// grid builds a table instead.
const TaskOut *findTask(const std::vector<TaskOut> &tasks, const QString &id)
{
    for (const TaskOut &task : tasks)
        if (task.id == id)
            return &task;
    return nullptr;
}

} // namespace

namespace {

// What the grid's parts read while the grid's view values are made.
struct GridContext {
    // The context owns nothing but its numbers: the calendar is a local of timeGridSpec and the
    // period belongs to the model, so the context must not outlive that call.
    TasksCalendarModel &model;
    const GregorianCalendar &cal;
    const Period &period;
    const Appearance &appearance;
    Date now;
    // Width of one day column and height of one hour, in points. A minute becomes a height as
    // minute / 60 * hh: with hh at 48, 09:30 is minute 570 and lies at 456.
    double dw;
    double hh;
    // True when the model has a planning object. Code that calls through model.planning() without
    // a check of its own relies on this flag.
    bool planning;
};

// One day column while its items are placed.
struct DayColumn {
    // Position in the period's days, stored in each item as its dayIndex.
    std::size_t index;
    Date day;
    // Left edge of the column with the gutter included; item frames are worked out from zero and
    // then shifted by it.
    double originX;
    // Keyed by an item's layoutID. The table is a local of the day loop, so a column must not be
    // kept past its own turn.
    const QHash<QString, CalendarMath::Lane> &lanes;

    std::optional<CalendarMath::Lane> laneOf(const QString &id) const
    {
        // The presence test comes first because value() on a missing key gives a default lane,
        // which the caller could not tell from a real one.
        return lanes.contains(id) ? std::optional(lanes.value(id)) : std::nullopt;
    }
};

// The day's header, and whether its column is a weekend's, the selected one or today's.
void addDayHeader(TimeGridSpec &spec, const GridContext &c, std::size_t i, const std::vector<TaskCalendarEvent> &events)
{
    TasksCalendarModel &model = c.model;
    const GregorianCalendar &cal = c.cal;
    const Date now = c.now;
    const double dw = c.dw;
    const bool planning = c.planning;
    const Date day = c.period.days[i];
    // Weekend columns are gathered in the week view only; a single day that falls on a weekend is
    // not marked.
    if (model.viewMode() == CalendarViewMode::week && cal.isWeekend(day))
        spec.weekendColumns.push_back(int(i));
    if (model.standalone() && cal.isSameDay(day, model.anchorDate()))
        spec.selectedColumn = int(i);
    DayHeaderSpec header;
    header.day = day;
    header.weekday = formatDate(cal, day, QStringLiteral("EEE"));
    header.narrowWeekday = formatDate(cal, day, QStringLiteral("EEEEE"));
    header.number = formatDate(cal, day, QStringLiteral("d"));
    header.today = cal.isSameDay(day, now);
    // Reads the column set just above, so this has to stay after that step.
    header.selected = spec.selectedColumn == int(i);
    const QString fullDate = formatDate(cal, day, QStringLiteral("yMMMMEEEEd"));
    header.accessibleName = model.standalone() ? QStringLiteral("Open day, ") + fullDate : Strings::App::Keys::reviewDayTitle_key(fullDate);
    // The callback is tested first, so without one the overlaps are not counted at all. Without
    // planning the count sees events alone.
    header.overlapWarning = bool(model.callbacks().onReviewDay) && overlapCount(day, events, planning ? model.planning()->sessions() : std::vector<WorkSessionOut>{}, cal) >= 1;
    spec.headers.push_back(header);

    // Needs spec.height, which timeGridSpec sets before its day loop. The first column that is
    // today keeps the tint.
    if (header.today && !spec.todayTint)
        spec.todayTint = QRectF(grid::gutter + double(i) * dw, 0, dw, spec.height);
}

void addDayLanes(TimeGridSpec &spec, const GridContext &c, Date day, const std::vector<TaskCalendarEvent> &events,
                 const std::vector<TaskOut> &tasks)
{
    // One call adds one entry to allDay and one to dueRow, even when they are empty, so both stay
    // in step with the day columns. Dated tasks go to the all-day lane without planning and to the
    // due row with it.
    TasksCalendarModel &model = c.model;
    const GregorianCalendar &cal = c.cal;
    const Appearance &appearance = c.appearance;
    const bool planning = c.planning;
    // All-day lane: all-day events, then date-only tasks without planning.
    std::vector<LaneChipSpec> lane;
    for (const TaskCalendarEvent &event : allDayEvents(events, day, cal)) {
        LaneChipSpec chip;
        const QColor color = eventColor(event, appearance);
        chip.title = event.title;
        chip.fill = ColorMath::fadedBy(color, 0.06);
        chip.bar = color;
        chip.event = event;
        chip.accessibleName = event.title;
        chip.accessibleValue = event.timeRangeText(cal) + QStringLiteral(", ") + event.sourceName;
        chip.accessibleHint = Strings::App::viewEventDetails();
        chip.toolTip = eventHelpText(event, cal);
        lane.push_back(std::move(chip));
    }
    // A model without preferences counts as showing deadlines.
    const bool deadlines = !model.preferences() || model.preferences()->showsDeadlines;
    // Takes the task by value because the chip keeps it. Both lanes use it, and `planning` decides
    // the icon, the time text and the accessible value.
    const auto taskChip = [&](TaskOut task) {
        LaneChipSpec chip;
        const bool selected = model.selectedTaskID() == task.id;
        chip.title = untitled(task.title);
        chip.fill = ColorMath::fadedBy(spec.accent, selected ? 0.28 : 0.14);
        chip.bar = spec.accent;
        chip.icon = planning ? QStringLiteral("flag") : QStringLiteral("circle");
        chip.selected = selected;
        if (selected)
            chip.outline = ColorMath::fadedBy(spec.accent, 0.7);
        chip.opacity = model.draggingAllDayID() == task.id ? 0.4 : 1;
        chip.toolTip = task.title;
        chip.accessibleName = untitled(task.title);
        if (planning) {
            // A deadline in the last minute of its day shows no time on the chip, while the
            // accessible value below still speaks the full date and time.
            if (task.dueAt && !CalendarMath::isLastMinuteOfDay(*task.dueAt, cal))
                chip.timeText = timeText(*task.dueAt, cal);
            chip.accessibleValue = task.dueAt ? Strings::App::Keys::dueDateTimeText_key(formatDate(cal, *task.dueAt, QStringLiteral("yMMMdjmm")))
                                              : QString();
        } else {
            chip.accessibleValue = Strings::App::allDay2();
        }
        // Moved last: the title, id and due time are all read above, and a moved-from task no
        // longer holds them.
        chip.task = std::move(task);
        return chip;
    };
    if (!planning) {
        // The second argument is the only difference from the call for the due row below: false
        // asks for the tasks of the lane without planning, true for those of the due row.
        std::vector<TaskOut> dated = dueTasks(tasks, false, deadlines, day, cal);
        lane.reserve(lane.size() + dated.size());
        for (TaskOut &task : dated)
            lane.push_back(taskChip(std::move(task)));
    }
    // Pushed even when empty, since a skipped day would shift the lanes of the days after it.
    spec.allDay.push_back(std::move(lane));
    std::vector<LaneChipSpec> due;
    if (planning) {
        std::vector<TaskOut> dated = dueTasks(tasks, true, deadlines, day, cal);
        due.reserve(dated.size());
        for (TaskOut &task : dated)
            due.push_back(taskChip(std::move(task)));
    }
    // One day with a due chip is enough to show the row for the whole period, and nothing here
    // turns it off again.
    if (!due.empty())
        spec.showsDueRow = true;
    spec.dueRow.push_back(std::move(due));
}

// The timed events of a day column.
void addEventItems(TimeGridSpec &spec, const GridContext &c, const DayColumn &column, std::vector<TimedSegment> &events)
{
    TasksCalendarModel &model = c.model;
    const GregorianCalendar &cal = c.cal;
    const Appearance &appearance = c.appearance;
    const double dw = c.dw;
    const double hh = c.hh;
    // Counts by index because the position is part of the item's id.
    for (std::size_t p = 0; p < events.size(); ++p) {
        TimedSegment &segment = events[p];
        GridItemSpec item;
        item.kind = GridItemSpec::Kind::event;
        // The lane is looked up by this id, so the events must still stand in the order
        // dayLayoutBlocks read them. Sorting or filtering the list in between would hand an event
        // the lane of another.
        item.layoutID = QStringLiteral("event-") + QString::number(p);
        item.dayIndex = int(column.index);
        item.day = column.day;
        // The frame is first made as if the column began at zero, then moved right to the column's
        // place.
        item.frame = itemFrame(segment.start, segment.end, column.laneOf(item.layoutID), dw, hh).translated(column.originX, 0);
        const QColor color = eventColor(segment.event, appearance);
        item.title = segment.event.title;
        item.titleLines = 2;
        // A sliver shows no text (the canvas draws none below 10 points): no time to format.
        if (segment.end - segment.start >= 31 && item.frame.width() - 12 >= 10)
            item.timeText = timeText(segment.event.startDate, cal);
        item.fill = ColorMath::fadedBy(color, 0.2);
        item.bar = ColorMath::fadedBy(color, 0.95);
        // The selection key is made from the event and this column's day, not from the event's id
        // alone.
        if (model.selectedEventID() == TasksCalendarModel::eventSelectionKey(segment.event, column.day))
            item.outline = color;
        item.accessibleName = segment.event.title;
        item.accessibleHint = Strings::App::viewEventDetails();
        // An event that cannot be dragged keeps the item's default flags and gets no handles. For
        // one that can, each handle is decided per column: the start handle belongs to the column
        // of the start day, the end handle to the column where endsWithinDay holds.
        if (model.canDragEvent(segment.event)) {
            item.movable = true;
            item.startHandle = cal.isSameDay(segment.event.startDate, column.day);
            item.endHandle = model.endsWithinDay(segment.event.endDate, column.day);
            // Compared by id, so the pieces of a dragged event fade together in all the columns it
            // covers.
            if (model.eventDrag().event() && model.eventDrag().event()->id == segment.event.id)
                item.opacity = 0.3;
        }
        // The column's copy is not read again.
        item.event = std::move(segment.event);
        spec.items.push_back(std::move(item));
    }
}

// The planned work sessions of a day column.
void addSessionItems(TimeGridSpec &spec, const GridContext &c, const DayColumn &column, std::vector<SessionSegment> &sessions,
                     const QHash<QString, const TaskOut *> &taskByID)
{
    TasksCalendarModel &model = c.model;
    const GregorianCalendar &cal = c.cal;
    const double dw = c.dw;
    const double hh = c.hh;
    for (SessionSegment &segment : sessions) {
        GridItemSpec item;
        item.kind = GridItemSpec::Kind::session;
        // Built from the session's id rather than its position, unlike events, so the order of the
        // sessions does not matter for finding the lane.
        item.layoutID = QStringLiteral("session-") + segment.session.id;
        item.dayIndex = int(column.index);
        item.day = column.day;
        item.frame = itemFrame(segment.start, segment.end, column.laneOf(item.layoutID), dw, hh).translated(column.originX, 0);
        // Null when the session's task is not among the model's tasks; the item then shows the
        // general work session title and no strike-through.
        const TaskOut *task = taskByID.value(segment.session.taskID);
        const bool selected = model.selectedTaskID() == segment.session.taskID;
        item.title = task ? task->title : Strings::App::workSession();
        item.strikeThrough = task && task->done;
        // The limit is 45 minutes of the whole session, not of the piece in this column. A session
        // from 23:50 to 00:50 lasts 3600 seconds, so even its ten-minute piece before midnight
        // carries the time text.
        if (segment.session.endsAt.secondsSince(segment.session.startsAt) >= 2700)
            item.timeText = timeText(segment.session.startsAt, cal) + QStringLiteral(" \u2013 ") + timeText(segment.session.endsAt, cal);
        // Empty without planning, or when planning gives no state for this session; an empty state
        // matches none of the comparisons below, so no status text is set.
        const std::optional<WorkSessionSyncState> state =
            model.planning() ? model.planning()->sessionState(segment.session.id) : std::nullopt;
        if (model.planning()) {
            if (state == WorkSessionSyncState::failed || state == WorkSessionSyncState::conflict)
                item.statusText = Strings::App::couldntSyncThisSession();
            else if (state == WorkSessionSyncState::pending || state == WorkSessionSyncState::localOnly)
                item.statusText = Strings::App::waitingToSync();
        }
        item.fill = ColorMath::fadedBy(spec.accent, selected ? 0.28 : 0.15);
        item.outline = ColorMath::fadedBy(spec.accent, 0.45);
        item.dashedOutline = true;
        item.toolTip = Strings::App::workSession() + QStringLiteral(": ") + (task ? task->title : QString());
        item.accessibleName = item.toolTip;
        // Its dates, length, zone and sync state, as the session's other readers say them.
        item.accessibleValue = workSessionSummary(segment.session, state, cal.timeZoneID(), cal.locale());
        // Copied, not moved: the task belongs to the model, and several sessions may name the same
        // one.
        if (task)
            item.task = *task;
        // A session that spans two days is movable by either piece, but each handle is given only
        // where the model says that end lies on the column's day.
        if (model.canEditSession(segment.session)) {
            item.movable = true;
            item.startHandle = model.sessionStartsOn(segment.session, column.day);
            item.endHandle = model.sessionEndsOn(segment.session, column.day);
        }
        if (model.sessionDrag().sessionID() == segment.session.id)
            item.opacity = 0.3;
        // Moved only now, because the title, times, state, summary and drag checks above all read
        // the session. The caller's list is left with emptied records.
        item.session = std::move(segment.session);
        spec.items.push_back(std::move(item));
    }
}

// The timed tasks of a day column.
void addTaskItems(TimeGridSpec &spec, const GridContext &c, const DayColumn &column, std::vector<TaskOut> &tasks)
{
    TasksCalendarModel &model = c.model;
    const GregorianCalendar &cal = c.cal;
    const Date now = c.now;
    const double dw = c.dw;
    const double hh = c.hh;
    for (TaskOut &task : tasks) {
        GridItemSpec item;
        item.kind = GridItemSpec::Kind::task;
        item.layoutID = QStringLiteral("task-") + task.id;
        item.dayIndex = int(column.index);
        item.day = column.day;
        // The fallback to now keeps the conversion defined for a task without a due time; such a
        // task gets no time text below.
        const int start = wallMinute(cal, task.dueAt.value_or(now));
        // A task has no length of its own, so it takes half an hour, cut at the end of the day:
        // due at 23:50 it starts at minute 1430 and ends at 1440, ten minutes long.
        item.frame = itemFrame(start, std::min(start + 30, 1440), column.laneOf(item.layoutID), dw, hh).translated(column.originX, 0);
        const bool selected = model.selectedTaskID() == task.id;
        item.selected = selected;
        item.title = untitled(task.title);
        // Task blocks stand for thirty minutes at most, so whether the text fits depends mainly on
        // the hour height.
        if (item.frame.height() >= 40 && task.dueAt)
            item.timeText = timeText(*task.dueAt, cal);
        item.fill = ColorMath::fadedBy(spec.accent, selected ? 0.3 : 0.16);
        item.bar = spec.accent;
        if (selected)
            item.outline = ColorMath::fadedBy(spec.accent, 0.8);
        item.opacity = model.draggingTaskID() == task.id ? 0.4 : 1;
        item.toolTip = task.title;
        item.accessibleName = untitled(task.title);
        item.accessibleValue = task.dueAt ? formatDate(cal, *task.dueAt, QStringLiteral("EEEjmm")) : QString();
        // Moved last, after the title, id and due time have been read.
        item.task = std::move(task);
        spec.items.push_back(std::move(item));
    }
}

// The current-time line, the drop marker of a carried task and the ghost under the pointer.
void addPointerMarkers(TimeGridSpec &spec, const GridContext &c, double visibleTop, double hintLineHeight,
                       const std::function<double(const QString &)> &hintAdvance)
{
    TasksCalendarModel &model = c.model;
    const GregorianCalendar &cal = c.cal;
    const Period &period = c.period;
    const Date now = c.now;
    const double dw = c.dw;
    const double hh = c.hh;
    const bool planning = c.planning;
    // The current-time line in today's column.
    for (std::size_t i = 0; i < period.days.size(); ++i)
        if (cal.isSameDay(period.days[i], now)) {
            // Uses the wall-clock minute, as the items do, so the line agrees with them: 13:30 is
            // minute 810, which at 48 points an hour gives 648.
            const double y = wallMinute(cal, now) / 60.0 * hh;
            const double x = grid::gutter + double(i) * dw;
            spec.nowLine = QLineF(x, y, x + dw, y);
            // Only one line is drawn, in the first column that is today.
            break;
        }

    // The cast also turns away a negative day, which becomes a huge unsigned number and fails the
    // comparison.
    if (model.draggingTaskID() && model.dragTarget() && std::size_t(model.dragTarget()->day) < period.days.size()) {
        const GridSlot target = *model.dragTarget();
        // Half an hour tall and inset by 2 points on both sides. With an hour height of 48, a
        // target at 09:00 gives a top of 432 and a height of 24; a very narrow column ends at
        // width zero, not below it.
        spec.dropMarker = QRectF(target.day * dw + grid::gutter + 2, target.minute / 60.0 * hh, std::max(0.0, dw - 4), 0.5 * hh);
        spec.dropMarkerLabel = formatDate(cal, CalendarMath::dateOnDay(period.days[std::size_t(target.day)], target.minute, cal), QStringLiteral("EEEjmm"));
    }

    // A carried session or task block, or an event being drawn, hides the ghost; the page on its own
    // shows it only where a task carried from the panel would land.
    const bool suppressed = model.sessionDrag().sessionID() || model.draggingTaskID() || model.draggingAllDayID()
        || model.creationDraft() || (model.standalone() && !model.carriesPanelTask());
    // The slot may be older than the period now shown, so its day is checked at both ends before
    // it is used as an index.
    if (const auto slot = model.hoverSlot(); slot && !suppressed && slot->day >= 0 && std::size_t(slot->day) < period.days.size()) {
        // A carried task shows its default session length and when it would run.
        const std::optional<TaskOut> carried = model.draggedPanelTask();
        // Empty without planning, in which case a carried task is measured and tested against no
        // sessions.
        const std::vector<WorkSessionOut> taskSessions = planning ? model.planning()->taskSessions() : std::vector<WorkSessionOut>{};
        // With nothing carried the ghost is a plain half hour.
        const int minutes = carried ? defaultSessionMinutes(*carried, taskSessions, now) : 30;
        const double top = slot->minute / 60.0 * hh;
        // Kept at least 18 points high: half an hour at 30 points an hour would be 15 and is
        // raised to 18. The top is not moved, so a ghost low in the day can reach past its real
        // end.
        spec.ghost = QRectF(slot->day * dw + grid::gutter + 3, top, std::max(dw - 6, 1.0), std::max(minutes / 60.0 * hh, 18.0));
        if (carried) {
            const Date start = CalendarMath::dateOnDay(period.days[std::size_t(slot->day)], slot->minute, cal);
            // The end is found in elapsed seconds rather than wall-clock minutes, so the length
            // holds across a clock change.
            const Date end = start.addingSeconds(minutes * 60.0);
            const WorkSessionDraft draft{start, end, cal.timeZoneID(), {}};
            // The task's next planned session, if there is one, is left out of the conflict test
            // by its id, so its present place does not count against the new one.
            const std::optional<WorkSessionOut> edited = nextPlannedSession(carried->id, taskSessions, now);
            spec.ghostConflict =
                !placementConflicts(carried, draft, taskSessions, edited ? std::optional(edited->id) : std::nullopt).empty();
            // The hint's width less 12 points is the room the time text is broken into;
            // hintAdvance measures the text, so no font is needed here.
            spec.ghostHintLines = hintTimeLines(timeText(start, cal) + QStringLiteral(" \u2013 ") + timeText(end, cal),
                                                sessionDropHintWidth(int(period.days.size()), dw) - 12, hintAdvance);
            if (spec.ghostConflict)
                spec.ghostHintLines << Strings::App::reviewConflict();
            // Lines plus 2 points between neighbours plus 6 in all around them: three lines of 14
            // points give 42 + 4 + 6 = 52. It must follow the conflict line, which adds to the
            // count.
            const double hintHeight = spec.ghostHintLines.size() * hintLineHeight + (spec.ghostHintLines.size() - 1) * 2 + 6;
            // Receives the visible top as well as the ghost's own top, so the hint can be placed
            // with regard to how far the grid is scrolled.
            spec.ghostHintFrame =
                sessionDropHintFrame(slot->day, int(period.days.size()), dw, grid::gutter, top, visibleTop, hintHeight);
        }
    }
}

// The placeholders of a capture and of an event being drawn, and the new times of dragged
// sessions and events.
void addPlaceholdersAndPreviews(TimeGridSpec &spec, const GridContext &c, double visibleTop, double hintLineHeight,
                                const std::function<double(const QString &)> &hintAdvance)
{
    TasksCalendarModel &model = c.model;
    const GregorianCalendar &cal = c.cal;
    const Period &period = c.period;
    const double dw = c.dw;
    const double hh = c.hh;
    const bool planning = c.planning;
    if (const auto capture = model.captureDate())
        for (std::size_t i = 0; i < period.days.size(); ++i)
            if (cal.isSameDay(period.days[i], *capture)) {
                // The frame helper takes a draft, so one is made here with a null id that serves
                // only for the measuring.
                const CreationDraft draft{QUuid(), int(i), wallMinute(cal, *capture)};
                // With planning the length stops at midnight: a capture at 23:30 is minute 1410
                // and gets at most 30 minutes, however long the capture is set to be.
                const int length = planning ? std::min(1440 - draft.minute, model.captureMinutes()) : 30;
                spec.capturePlaceholder = creationPlaceholderFrame(draft, dw, hh, length);
                break;
            }

    // As with the drop target, the cast makes a negative day fail the test. The draft gives both
    // the placeholder and the card beside it, so the two are set together or not at all.
    if (const auto &draft = model.creationDraft(); draft && std::size_t(draft->day) < period.days.size()) {
        const int length = planning ? std::min(1440 - draft->minute, model.captureMinutes()) : 30;
        spec.placeholder = creationPlaceholderFrame(*draft, dw, hh, length);
        spec.card = creationCardFrame(*draft, period.days.size(), dw, hh);
        spec.cardDateText = formatDate(cal, model.creationDate(*draft), QStringLiteral("EEEMMMdjmm"));
    }
    // The new time of a dragged session, in each day column it reaches, with its hints.
    if (model.sessionDrag().preview()) {
        SessionDropPreviewInputs drop;
        drop.days = period.days;
        drop.dayWidth = dw;
        drop.hourHeight = hh;
        drop.gutter = grid::gutter;
        drop.tasks = &model.tasks();
        // A named local because `drop` keeps only its address; it must live until
        // sessionDropPreview has returned.
        const std::vector<WorkSessionOut> planned = planning ? model.planning()->sessions() : std::vector<WorkSessionOut>{};
        drop.sessions = &planned;
        drop.visibleTop = visibleTop;
        drop.hintLineHeight = hintLineHeight;
        drop.hintAdvance = hintAdvance;
        spec.sessionDrop = sessionDropPreview(model.sessionDrag().preview(), drop, cal);
    }
    // The new time of a dragged event, in each day column it reaches.
    std::optional<DateInterval> moved;
    if (model.eventDrag().range())
        moved = model.eventDrag().range();
    if (moved) {
        for (std::size_t i = 0; i < period.days.size(); ++i) {
            // The day's end comes from the calendar, not from adding 24 hours, since a day with a
            // clock change is shorter or longer.
            const Date dayStart = cal.startOfDay(period.days[i]);
            const std::optional<Date> dayEnd = cal.addingDays(dayStart, 1);
            // Touching is not overlapping: an event that ends exactly at midnight gets no piece in
            // the day that begins there. A day whose end cannot be found is skipped.
            if (!dayEnd || !(moved->start < *dayEnd && moved->end > dayStart))
                continue;
            // Cuts the range to this day. An event from 22:00 to 02:00 gives minutes 1320 to 1440
            // in the first column and 0 to 120 in the second.
            const int top = moved->start <= dayStart ? 0 : wallMinute(cal, moved->start);
            // An end at the next midnight must become 1440 here, because its own wall-clock minute
            // is 0 and would put the bottom above the top.
            const int bottom = moved->end >= *dayEnd ? 1440 : wallMinute(cal, moved->end);
            // Never shorter than a quarter hour, nor than its two lines' worth.
            const double height = std::max((std::max(top + 15, bottom) - top) / 60.0 * hh - 1, 18.0);
            // One rectangle for each day reached, in day order, while the label below gives the
            // whole range once.
            spec.dragPreview.push_back(QRectF(grid::gutter + double(i) * dw + 2, top / 60.0 * hh, std::max(dw - 6, 20.0), height));
        }
        if (model.eventDrag().event())
            spec.dragPreviewTitle = model.eventDrag().event()->title;
        spec.dragPreviewLabel = timeText(moved->start, cal) + QStringLiteral(" \u2013 ") + timeText(moved->end, cal);
    }

    // Only the column's left edge, counted without the gutter, and its width are given; top and
    // height stay zero.
    if (model.draggingAllDayID() && model.allDayTarget())
        spec.allDayTarget = QRectF(*model.allDayTarget() * dw, 0, dw, 0);
}

} // namespace

// Builds a fresh spec on each call. The measures are set first because the helpers read them, then
// the columns are gathered, filled day by day, and the pointer's marks added last. `visibleTop`,
// `hintLineHeight` and `hintAdvance` serve only the drag hints.
TimeGridSpec timeGridSpec(TasksCalendarModel &model, double canvasWidth, const Appearance &appearance, Date now,
                          double visibleTop, double hintLineHeight, const std::function<double(const QString &)> &hintAdvance)
{
    const GregorianCalendar cal = model.calendar();
    // This and the lists below are references into the model, so nothing called while the spec is
    // made may replace them.
    const Period &period = model.currentPeriod();
    TimeGridSpec spec;
    spec.days = period.days;
    spec.hourHeight = model.hourHeight();
    spec.height = 24 * spec.hourHeight;
    // Derived from the canvas width and the number of days, and from here on the one column width
    // used for headers, items and markers alike.
    spec.dayWidth = gridDayWidth(canvasWidth, period.days.size());
    spec.accent = AppPrimaryColor::shared().pairColor().resolve(appearance);
    spec.contrastAccent = AppPrimaryColor::shared().accentColor().resolve(appearance);
    spec.onAccent = AppPrimaryColor::shared().onAccentColor().resolve(appearance);
    spec.label = SystemColors::color(SystemColor::label, appearance);
    spec.secondaryLabel = SystemColors::color(SystemColor::secondaryLabel, appearance);
    spec.separator = SystemColors::color(SystemColor::separator, appearance);
    spec.background = SystemColors::color(SystemColor::textBackground, appearance);
    spec.weekendShade = ColorMath::fadedBy(spec.label, kWeekendShade);
    // The Calendar page tints today with its contrast-aware accent, the tasks page with the plain pair.
    spec.todayTintColor = ColorMath::fadedBy(model.standalone() ? spec.contrastAccent : spec.accent, 0.05);
    const double dw = spec.dayWidth;
    const double hh = spec.hourHeight;
    const bool planning = model.planning() != nullptr;
    const std::vector<TaskCalendarEvent> &events = model.periodEvents();
    const std::vector<TaskOut> &tasks = model.tasks();
    const std::vector<WorkSessionOut> &sessions = model.visibleSessions();
    // Only the tasks the period's sessions name: a table of every task, built on each rebuild, cost
    // more than the rest of the grid in a large account.
    QHash<QString, const TaskOut *> taskByID;
    // The wanted ids go in first with a null pointer, and the pass over the tasks then fills in
    // those it meets. An id without a task keeps its null, which addSessionItems accepts.
    for (const WorkSessionOut &session : sessions)
        taskByID.insert(session.taskID, nullptr);
    // With no sessions in the period the walk over all tasks is skipped.
    if (!taskByID.isEmpty())
        for (const TaskOut &task : tasks)
            if (const auto it = taskByID.find(task.id); it != taskByID.end())
                it.value() = &task;

    // Always 24 labels. Each hour is set on today's date only to be formatted; if the calendar
    // gives no such time, now is used instead so that the row count holds.
    for (int hour = 0; hour < 24; ++hour)
        spec.hourLabels.push_back(formatDate(cal, cal.dateOnDay(now, hour, 0, 0).value_or(now), QStringLiteral("j")));

    // Each day's column first, so that the large item records are placed once, never moved.
    std::vector<DayItems> columns;
    columns.reserve(period.days.size());
    std::size_t itemCount = 0;
    for (Date day : period.days) {
        // The inputs are passed by address and are only needed during the call; the returned lists
        // are kept in `columns` for the loop below to empty.
        columns.push_back(dayItems(DayItemsInputs{&tasks, &events, &sessions, planning}, day, cal));
        itemCount += columns.back().events.size() + columns.back().sessions.size() + columns.back().tasks.size();
    }
    // Each segment or task becomes exactly one item, so this count is final and the vector does
    // not grow while it is filled.
    spec.items.reserve(itemCount);

    const GridContext context{model, cal, period, appearance, now, dw, hh, planning};
    for (std::size_t i = 0; i < period.days.size(); ++i) {
        const Date day = period.days[i];
        addDayHeader(spec, context, i, events);
        addDayLanes(spec, context, day, events, tasks);

        // The day column's items.
        DayItems &items = columns[i];
        // Has to come before the three add calls, which move the records out of `items`;
        // afterwards the lists hold nothing to lay out.
        const auto blocks = dayLayoutBlocks(items, cal);
        // Events, sessions and tasks of a day share one set of lanes, so items of different kinds
        // that overlap are placed with regard to each other.
        const QHash<QString, CalendarMath::Lane> lanes = CalendarMath::lanes(blocks);
        const DayColumn column{i, day, grid::gutter + double(i) * dw, lanes};
        // Events, then sessions, then tasks: this is the order of a day's items in spec.items.
        addEventItems(spec, context, column, items.events);
        addSessionItems(spec, context, column, items.sessions, taskByID);
        addTaskItems(spec, context, column, items.tasks);
    }

    addPointerMarkers(spec, context, visibleTop, hintLineHeight, hintAdvance);
    addPlaceholdersAndPreviews(spec, context, visibleTop, hintLineHeight, hintAdvance);
    return spec;
}

// addEventItems leaves an event's tool tip empty, so the text is formatted only when it is asked
// for. Sessions and tasks carry theirs already.
QString itemToolTip(const GridItemSpec &item, const GregorianCalendar &calendar)
{
    return item.event ? eventHelpText(*item.event, calendar) : item.toolTip;
}

// The same arrangement as the tool tip: an event's value is made on request, while other items
// return what was stored with them.
QString itemAccessibleValue(const GridItemSpec &item, const GregorianCalendar &calendar)
{
    if (item.event)
        return item.event->timeRangeText(calendar) + QStringLiteral(", ") + item.event->sourceName;
    return item.accessibleValue;
}

// Lays the period's days out in rows of seven, in the order given, and fills each cell with the
// chips that monthCellItems allows. Frames are in page coordinates, with the first row 36 points
// down.
MonthSpec monthSpec(TasksCalendarModel &model, QSizeF available, const Appearance &appearance, Date now)
{
    const GregorianCalendar cal = model.calendar();
    const Period &period = model.currentPeriod();
    const DayContentMap &content = model.overviewContent();
    MonthSpec spec;
    spec.weekdays = weekdaySymbols(cal);
    spec.accent = AppPrimaryColor::shared().pairColor().resolve(appearance);
    spec.label = SystemColors::color(SystemColor::label, appearance);
    spec.secondaryLabel = SystemColors::color(SystemColor::secondaryLabel, appearance);
    spec.separator = SystemColors::color(SystemColor::separator, appearance);
    spec.weekendShade = ColorMath::fadedBy(spec.label, kWeekendShade);
    spec.outsideShade = ColorMath::fadedBy(spec.label, 0.025);
    spec.flashAccent = AppPrimaryColor::shared().accentColor().resolve(appearance);
    spec.onAccent = AppPrimaryColor::shared().onAccentColor().resolve(appearance);
    spec.cellHeight = monthCellHeight(available.height(), period.days.size());
    // At least 10 points, so a page not yet laid out still gives cells with a positive width.
    const double columnWidth = std::max(10.0, available.width() / 7);
    const auto anchor = cal.components(model.anchorDate());
    // The page on its own marks today and the drop day with the contrast-aware accent; chips use
    // the plain pair on both pages.
    const QColor pageAccent = model.standalone() ? AppPrimaryColor::shared().accentColor().resolve(appearance) : spec.accent;
    spec.todayTint = ColorMath::fadedBy(pageAccent, 0.035);
    spec.dropOutline = pageAccent;
    for (std::size_t i = 0; i < period.days.size(); ++i) {
        const Date day = period.days[i];
        MonthCellSpec cell;
        cell.day = day;
        // Column is i % 7 and row is i / 7 in whole numbers. Day 9 on a page 700 wide with cells
        // 100 high lies in column 2, row 1, at x 200 and y 136.
        cell.frame = QRectF(double(i % 7) * columnWidth, 36 + double(i / 7) * spec.cellHeight, columnWidth, spec.cellHeight);
        cell.number = formatDate(cal, day, QStringLiteral("d"));
        cell.today = cal.isSameDay(day, now);
        const auto parts = cal.components(day);
        // Compared with the anchor's month, not today's. If either date cannot be split into
        // parts, the cell counts as outside the month.
        cell.inMonth = parts && anchor && parts->year == anchor->year && parts->month == anchor->month;
        cell.weekend = cal.isWeekend(day);
        cell.selected = model.standalone() && cal.isSameDay(day, model.anchorDate());
        cell.dropTarget = model.overviewDropDay() && cal.isSameDay(*model.overviewDropDay(), day);
        cell.accessibleName = Strings::App::Keys::openDayTitle_key(formatDate(cal, day, QStringLiteral("yMMMMEEEEd")));
        const auto it = content.find(day);
        // Stands in for a day the map does not hold, and must be declared before the reference
        // that may point to it.
        const DayContent empty;
        const DayContent &dayContent = it == content.end() ? empty : it->second;
        // Gives how many of each kind to show and how many are left over; the loops below take
        // that many from the front of each list, so the order in the content decides what is seen.
        const MonthCellItems shown = monthCellItems(dayContent);
        for (std::size_t e = 0; e < shown.events; ++e) {
            const TaskCalendarEvent &event = dayContent.events[e];
            MonthChipSpec chip;
            chip.kind = MonthChipSpec::Kind::event;
            chip.title = event.title;
            const QColor color = eventColor(event, appearance);
            chip.bar = color;
            // All-day events get a much fainter fill than timed ones, as they do in the grid's
            // lane.
            chip.fill = ColorMath::fadedBy(color, event.isAllDay ? 0.06 : 0.2);
            chip.event = event;
            chip.toolTip = eventHelpText(event, cal);
            chip.accessibleName = event.title;
            chip.accessibleValue = event.timeRangeText(cal) + QStringLiteral(", ") + event.sourceName;
            chip.accessibleHint = Strings::App::viewEventDetails();
            cell.chips.push_back(std::move(chip));
        }
        for (std::size_t t = 0; t < shown.tasks; ++t) {
            const TaskOut &task = dayContent.tasks[t];
            MonthChipSpec chip;
            chip.kind = MonthChipSpec::Kind::task;
            chip.title = task.title;
            chip.selected = model.selectedTaskID() == task.id;
            chip.fill = chip.selected ? SystemColors::color(SystemColor::selectedTextBackground, appearance) : ColorMath::fadedBy(spec.accent, 0.09);
            chip.bar = spec.accent;
            chip.icon = model.planning() ? QStringLiteral("flag") : QStringLiteral("checklist");
            chip.iconColor = spec.accent;
            // Only the id is kept, where an event chip holds its whole event.
            chip.taskID = task.id;
            chip.toolTip = task.title;
            chip.accessibleName = untitled(task.title);
            cell.chips.push_back(std::move(chip));
        }
        for (std::size_t s = 0; s < shown.sessions; ++s) {
            const WorkSessionOut &session = dayContent.sessions[s];
            MonthChipSpec chip;
            chip.kind = MonthChipSpec::Kind::session;
            const TaskOut *task = findTask(model.tasks(), session.taskID);
            chip.title = task ? task->title : Strings::App::workSession();
            chip.fill = ColorMath::fadedBy(spec.accent, 0.12);
            chip.bar = spec.label;
            chip.icon = QStringLiteral("clock");
            chip.iconColor = spec.label;
            // The id of the session's task, not of the session, so the chip refers to the same
            // thing as a task chip.
            chip.taskID = session.taskID;
            chip.accessibleName = chip.title;
            cell.chips.push_back(std::move(chip));
        }
        cell.hidden = int(shown.hidden);
        // The text stays empty when nothing is left out.
        if (cell.hidden > 0)
            cell.moreText = Strings::App::plusMoreText(cell.hidden);
        spec.cells.push_back(cell);
    }
    // Adding 6 before the whole-number division rounds up to full rows: 35 days give 5 and 42 give
    // 6, so with cells of 100 points the heights are 536 and 636.
    spec.height = 36 + double((period.days.size() + 6) / 7) * spec.cellHeight;
    return spec;
}

// Places twelve month blocks in as many columns as fit, row by row. A block's frame is in page
// coordinates, while the frames of its days are relative to the block.
YearSpec yearSpec(TasksCalendarModel &model, double width, const Appearance &appearance, Date now)
{
    const GregorianCalendar cal = model.calendar();
    const DayContentMap &content = model.overviewContent();
    const DateInterval year = yearInterval(model.anchorDate(), cal);
    YearSpec spec;
    spec.accent = AppPrimaryColor::shared().pairColor().resolve(appearance);
    spec.label = SystemColors::color(SystemColor::label, appearance);
    spec.secondaryLabel = SystemColors::color(SystemColor::secondaryLabel, appearance);
    spec.dropOutline = model.standalone() ? AppPrimaryColor::shared().accentColor().resolve(appearance) : spec.accent;
    spec.onAccent = AppPrimaryColor::shared().onAccentColor().resolve(appearance);
    // The page has 20 points at either side. The inner width never falls below one 230-point
    // column, so a narrower page gets a spec wider than itself.
    const double inner = std::max(230.0, width - 40);
    // n columns need 230n + 24(n - 1) points, hence the 24 added before dividing. A width of 1000
    // leaves 960 inside, 984 / 254 gives 3 columns, and each is then widened to (960 - 48) / 3 =
    // 304.
    const int columns = std::max(1, int((inner + 24) / (230 + 24)));
    const double columnWidth = (inner - 24 * (columns - 1)) / columns;
    const QStringList weekdays = weekdaySymbols(cal);
    double rowTop = 20;
    double rowHeight = 0;
    for (int offset = 0; offset < 12; ++offset) {
        const Date month = cal.addingMonths(year.start, offset).value_or(year.start);
        // The reference is read only within this turn of the loop, before the next month is asked
        // for.
        const std::vector<Date> &grid = model.monthGrid(month);
        YearMonthSpec block;
        block.month = month;
        block.title = formatDate(cal, month, QStringLiteral("LLLL"));
        block.weekdays = weekdays;
        const int column = offset % columns;
        // A new row begins below the tallest block of the row before, so months with different
        // numbers of weeks do not overlap. The first month is left out because its row is already
        // at 20.
        if (column == 0 && offset > 0) {
            rowTop += rowHeight + 28;
            rowHeight = 0;
        }
        // Six gaps of 2 points lie between seven days: a column of 304 leaves 292, about 41.7 for
        // each.
        const double cellWidth = (columnWidth - 2 * 6) / 7;
        const double gridTop = 20 + 10 + 18;
        const auto monthParts = cal.components(month);
        for (std::size_t i = 0; i < grid.size(); ++i) {
            YearDaySpec day;
            day.day = grid[i];
            // Relative to the block: day 8 is in column 1, row 1, so its top is 48 + 32 = 80.
            day.frame = QRectF(double(i % 7) * (cellWidth + 2), gridTop + double(i / 7) * (28 + 4), cellWidth, 28);
            const auto parts = cal.components(grid[i]);
            // Days of the neighbouring months that complete the weeks; a date that cannot be split
            // into parts is treated as one of them.
            day.filler = !(parts && monthParts && parts->month == monthParts->month && parts->year == monthParts->year);
            day.number = formatDate(cal, grid[i], QStringLiteral("d"));
            day.today = cal.isSameDay(grid[i], now);
            const auto it = content.find(grid[i]);
            // An entry in the map is not enough, since it may hold nothing; the dot needs at least
            // one item.
            day.dot = it != content.end() && it->second.count() > 0;
            day.dropTarget = model.overviewDropDay() && cal.isSameDay(*model.overviewDropDay(), grid[i]);
            block.days.push_back(day);
        }
        // Rows are rounded up as in the month: 42 days make 6 rows and a height of 48 + 192 = 240,
        // which includes the 4-point gap below the last row.
        const double blockHeight = gridTop + double((grid.size() + 6) / 7) * 32;
        block.frame = QRectF(20 + column * (columnWidth + 24), rowTop, columnWidth, blockHeight);
        rowHeight = std::max(rowHeight, blockHeight);
        spec.months.push_back(block);
    }
    // rowTop still marks the last row here, so its height and a lower margin equal to the upper
    // one are added.
    spec.height = rowTop + rowHeight + 20;
    return spec;
}

} // namespace ostrel::calendar
