#pragma once

// The time grid's coordinates and item layout: a 54-point hour gutter, one column per day,
// 64 or 48 points per hour; which tasks, event segments and planned sessions stand in a day
// column, their side-by-side lanes and frames; slots under the pointer; the quick-create card's
// place; the all-day lane and due row; overlapping plans of a day.

#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/CalendarMath.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtGui/QFont>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QUuid>

#include <cmath>
#include <optional>
#include <vector>

namespace ostrel::calendar {

namespace grid {
inline constexpr double gutter = 54;
inline constexpr int snapStep = 15;
inline constexpr int latestSnappedStart = 1425;
inline constexpr double cardWidth = 272;
inline constexpr double cardHeight = 150;
inline constexpr double cardMargin = 8;
inline double hourHeight(bool standalone) { return standalone ? 64 : 48; }
inline double height(bool standalone) { return 24 * hourHeight(standalone); }
// A day's column on whole pixels, a pixel wider each side for antialiased edges.
inline QRect columnPixels(double column, double dayWidth, int top, int height)
{
    const double left = gutter + column * dayWidth;
    return QRect(int(std::floor(left)) - 1, top, int(std::ceil(dayWidth)) + 3, height);
}
} // namespace grid

struct GridSlot {
    int day = 0;
    int minute = 0;
    friend bool operator==(const GridSlot &, const GridSlot &) = default;
};

struct CreationDraft {
    QUuid id;
    int day = 0;
    int minute = 0;
    friend bool operator==(const CreationDraft &, const CreationDraft &) = default;
};

// An hour's row: its label, 44 wide and right-aligned, then 6 points on, the rule to the
// canvas's edge, both centred on the row's height; the row starts half a point above the hour.
inline constexpr double kHourLabelWidth = 44;
QRectF hourRuleFrame(int hour, double hourHeight, double labelHeight, double canvasWidth);

// (canvas width − 54) ÷ days, never negative (a canvas narrower than the gutter has no room).
double gridDayWidth(double canvasWidth, std::size_t days);
// The empty-grid quarter hour under a y: floor to 15 minutes, 0 … 1425.
int emptyGridMinute(double y, double hourHeight);
struct TimedSegment {
    TaskCalendarEvent event;
    int start = 0;
    int end = 1;
};
struct SessionSegment {
    WorkSessionOut session;
    int start = 0;
    int end = 1;
};

// What one day column of the grid holds, in layout order.
struct DayItems {
    std::vector<TaskOut> tasks;           // timed tasks, 30 minutes each
    std::vector<TimedSegment> events;     // by position in the period's list
    std::vector<SessionSegment> sessions; // planned sessions only
};

struct DayItemsInputs {
    const std::vector<TaskOut> *tasks = nullptr;
    const std::vector<TaskCalendarEvent> *events = nullptr;
    const std::vector<WorkSessionOut> *sessions = nullptr;
    bool hasPlanning = false;
};

std::vector<TimedSegment> timedSegments(const std::vector<TaskCalendarEvent> &events, Date day, const GregorianCalendar &calendar);
// Open tasks due on the day at a time other than 23:59; none while a planning model is shown.
std::vector<TaskOut> timedTasks(const std::vector<TaskOut> &tasks, bool hasPlanning, Date day, const GregorianCalendar &calendar);
DayItems dayItems(const DayItemsInputs &in, Date day, const GregorianCalendar &calendar);
std::vector<CalendarMath::Block> dayLayoutBlocks(const DayItems &items, const GregorianCalendar &calendar);
// Within the day column (x from its left edge, y from midnight).
QRectF itemFrame(int start, int end, const std::optional<CalendarMath::Lane> &lane, double dayWidth, double hourHeight);
// Whether a minute of the day is covered by neither a timed task's 30 minutes nor an event.
bool isSlotFree(const DayItems &items, int minute, const GregorianCalendar &calendar);

// A grid point to the slot a drop lands on: nearest quarter hour, capped so the default session
// (when planning) still fits the day.
struct SlotInputs {
    std::size_t days = 0;
    double laneWidth = 0;
    double hourHeight = 48;
    bool hasPlanning = false;
    std::optional<int> draggedTaskMinutes;   // default session length of a panel task being dragged
};
GridSlot gridSlot(double x, double y, const SlotInputs &in);

// The quick-create card's rectangle in grid coordinates.
QRectF creationCardFrame(const CreationDraft &draft, std::size_t days, double dayWidth, double hourHeight);
// The placeholder of a draft (or of a capture slot) in grid coordinates.
QRectF creationPlaceholderFrame(const CreationDraft &draft, double dayWidth, double hourHeight, int lengthMinutes);

// The all-day lane and due row.
std::vector<TaskOut> dueTasks(const std::vector<TaskOut> &tasks, bool hasPlanning, bool showsDeadlines, Date day,
                              const GregorianCalendar &calendar);
std::vector<TaskCalendarEvent> allDayEvents(const std::vector<TaskCalendarEvent> &events, Date day, const GregorianCalendar &calendar);
// The new due of a lane chip released on a day: 23:59 of it; none when it is already due then.
std::optional<Date> allDayDropDue(const TaskOut &task, Date targetDay, const GregorianCalendar &calendar);

// Pairs of busy plans of the day (events and planned sessions) whose times overlap.
int overlapCount(Date day, const std::vector<TaskCalendarEvent> &events, const std::vector<WorkSessionOut> &sessions,
                 const GregorianCalendar &calendar);

// A block's title wrapped onto at most `maxLines` whole lines of `width` that fit in `height` (at
// least one), the last one ended by an ellipsis when the title goes on; the lines under it start
// 1 point below the last line shown.
struct GridItemTitle {
    QStringList lines;
    double belowTitle = 0;
};
GridItemTitle gridItemTitle(const QString &title, const QFont &font, double width, double height, int maxLines);

} // namespace ostrel::calendar
