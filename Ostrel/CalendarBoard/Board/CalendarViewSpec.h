#pragma once

// What the calendar widgets draw, as plain values computed from the model and the appearance:
// the time grid (hour rows, columns, item blocks with their texts, colours and accessibility,
// the current-time line, drop marker, slot ghost, quick-create placeholder and card), the day
// header and all-day lane, and the month and year overviews.

#include "Ostrel/CalendarBoard/Planning/CalendarSessionDropPreview.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "Ostrel/Design/Appearance.h"

#include <QtGui/QColor>
#include <QtCore/QLineF>
#include <QtCore/QRectF>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel::calendar {

// The label colour's share in a weekend day's background, in every grid.
inline constexpr double kWeekendShade = 0.045;

struct GridItemSpec {
    enum class Kind { task, event, session };
    Kind kind = Kind::task;
    QString layoutID;          // "task-…", "event-<n>", "session-…"
    int dayIndex = 0;
    Date day;
    QRectF frame;              // canvas coordinates
    QString title;
    int titleLines = 1;
    QString timeText;          // empty when not shown
    QString statusText;        // a session's sync line
    QColor fill;
    QColor bar;
    QColor outline;            // invalid: none
    bool dashedOutline = false;
    bool strikeThrough = false;
    double opacity = 1;
    // A task block of the task chosen on the calendar: read as selected.
    bool selected = false;
    QString accessibleName;
    QString accessibleValue;   // events: filled on demand by itemAccessibleValue
    QString accessibleHint;
    QString toolTip;           // events: filled on demand by itemToolTip
    std::optional<TaskOut> task;
    std::optional<TaskCalendarEvent> event;
    std::optional<WorkSessionOut> session;
    // Drag handles: the whole block moves; the top and bottom 6 points hold the edges.
    bool movable = false;
    bool startHandle = false;
    bool endHandle = false;
};

// An event's tooltip and accessibility value cost two date formats each, so they are made only
// when asked for (hover, assistive technology).
QString itemToolTip(const GridItemSpec &item, const GregorianCalendar &calendar);
QString itemAccessibleValue(const GridItemSpec &item, const GregorianCalendar &calendar);

struct DayHeaderSpec {
    QString weekday;
    // One letter, for a column too narrow for the short name.
    QString narrowWeekday;
    QString number;
    bool today = false;
    bool selected = false;
    QString accessibleName;
    bool overlapWarning = false;
    Date day;
};

struct LaneChipSpec {
    QString title;
    // A task's chip leads with an 8-point symbol in the accent ("flag" beside planning, else
    // "circle") where an event's has its colour bar.
    QString icon;
    bool selected = false;    // the task chosen on the calendar
    QString accessibleHint;   // "View event details" on an event's chip
    QString timeText;
    QColor fill;
    QColor bar;
    QColor outline;
    double opacity = 1;
    QString accessibleName;
    QString accessibleValue;
    QString toolTip;
    std::optional<TaskOut> task;
    std::optional<TaskCalendarEvent> event;
};

struct TimeGridSpec {
    double dayWidth = 0;
    double hourHeight = 48;
    double height = 1152;
    std::vector<Date> days;
    std::vector<QString> hourLabels;        // 24
    std::vector<DayHeaderSpec> headers;
    std::vector<std::vector<LaneChipSpec>> allDay;   // per day
    bool showsDueRow = false;
    std::vector<std::vector<LaneChipSpec>> dueRow;
    std::vector<GridItemSpec> items;
    std::optional<QRectF> todayTint;
    QColor todayTintColor;
    std::optional<int> weekendFrom;         // shading of Saturday and Sunday columns
    std::vector<int> weekendColumns;
    QColor weekendShade;
    std::optional<int> selectedColumn;
    std::optional<QLineF> nowLine;
    std::optional<QRectF> dropMarker;
    QString dropMarkerLabel;
    std::optional<QRectF> ghost;
    // A task carried from the panel: the ghost's time range, "Review conflict" when it conflicts.
    QStringList ghostHintLines;
    QRectF ghostHintFrame;
    bool ghostConflict = false;
    std::optional<QRectF> capturePlaceholder;
    std::optional<QRectF> placeholder;
    std::optional<QRectF> card;
    QString cardDateText;
    std::optional<QRectF> allDayTarget;     // lane column under a chip drag
    std::vector<QRectF> dragPreview;        // a moved event at its new time, per day
    QString dragPreviewTitle;
    QString dragPreviewLabel;               // its new start and end
    std::vector<SessionDropBlock> sessionDrop;   // a dragged session at its new time
    QColor accent;
    QColor contrastAccent;
    // Today's number in the day header: black or white on the accent.
    QColor onAccent;
    QColor label;
    QColor secondaryLabel;
    // The hour labels' contrast-aware foreground, set by the canvas (it follows the view's role).
    QColor hourLabelInk;
    QColor separator;
    QColor background;
};

// `canvasWidth` is the whole grid's width including the gutter.
// `visibleTop` is the top of the part of the grid in view; `hintLineHeight` the line height of
// the drag hints' font and `hintAdvance` a text's width in it (without it a hint's time range
// stays on one line).
TimeGridSpec timeGridSpec(TasksCalendarModel &model, double canvasWidth, const Appearance &appearance, Date now,
                          double visibleTop = 0, double hintLineHeight = 14,
                          const std::function<double(const QString &)> &hintAdvance = {});

struct MonthChipSpec {
    enum class Kind { event, task, session };
    Kind kind = Kind::event;
    QString title;
    QColor fill;
    QColor bar;
    // Task and session chips lead with a 9-point symbol instead of the event's bar.
    QString icon;
    QColor iconColor;
    bool selected = false;
    QString toolTip;
    QString accessibleName;
    QString accessibleValue;
    QString accessibleHint;   // "View event details" on an event's chip
    std::optional<TaskCalendarEvent> event;
    QString taskID;
};

struct MonthCellSpec {
    Date day;
    QRectF frame;
    QString number;
    bool today = false;
    bool inMonth = true;
    bool weekend = false;
    bool selected = false;
    bool dropTarget = false;
    std::vector<MonthChipSpec> chips;
    int hidden = 0;
    QString moreText;
    QString accessibleName;
};

struct MonthSpec {
    QStringList weekdays;
    double cellHeight = 144;
    std::vector<MonthCellSpec> cells;
    QColor accent;
    QColor label;
    QColor secondaryLabel;
    QColor separator;
    QColor weekendShade;
    // The weekday letters over the columns: the contrast-aware foreground, set by the widget.
    QColor weekdayInk;
    // Today's 3.5 % tint: the contrast-aware accent on the Calendar page, the plain one beside the tasks.
    QColor todayTint;
    // The outline of the day under a carried task, in the same accent as today's tint.
    QColor dropOutline;
    // A day of the neighbouring months: the label colour at 2.5 %.
    QColor outsideShade;
    // The requested day's flash: the contrast-aware accent, at 7 % of its opacity.
    QColor flashAccent;
    // Today's number: black or white on the accent.
    QColor onAccent;
    double height = 0;
};

MonthSpec monthSpec(TasksCalendarModel &model, QSizeF available, const Appearance &appearance, Date now);

struct YearDaySpec {
    Date day;
    QRectF frame;   // within the month block
    QString number;
    bool filler = false;
    bool today = false;
    bool dot = false;
    bool dropTarget = false;
};

struct YearMonthSpec {
    Date month;
    QString title;
    QRectF frame;   // within the year view
    QStringList weekdays;
    std::vector<YearDaySpec> days;
};

struct YearSpec {
    std::vector<YearMonthSpec> months;
    double height = 0;
    QColor accent;
    QColor label;
    QColor secondaryLabel;
    // The outline of the day under a carried task: the contrast-aware accent on the Calendar page.
    QColor dropOutline;
    // The weekday letters: the view's contrast-aware foreground, set by the view that lays it out.
    QColor weekdayInk;
    // Today's number: black or white on the accent.
    QColor onAccent;
};

YearSpec yearSpec(TasksCalendarModel &model, double width, const Appearance &appearance, Date now);

} // namespace ostrel::calendar
