#pragma once

// Where a dragged work session would land: one block per shown day column its new time touches,
// titled with its task, each with a floating hint of the time range, the length and, when the
// new time conflicts with the task's dates or another planned session, "Review conflict". Plain
// values for the time grid to paint; they take no pointer events.

#include "Ostrel/CalendarBoard/Planning/CalendarSessionEditIntent.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QtCore/QRectF>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel::calendar {

struct SessionDropBlock {
    QRectF frame;
    QString title;
    QStringList hintLines;   // time range, length, then "Review conflict" when it conflicts
    bool conflict = false;
    QRectF hintFrame;
};

struct SessionDropPreviewInputs {
    std::vector<Date> days;
    double dayWidth = 0;
    double hourHeight = 48;
    double gutter = 54;
    const std::vector<TaskOut> *tasks = nullptr;
    const std::vector<WorkSessionOut> *sessions = nullptr;
    double visibleTop = 0;
    // The height of a hint of that many lines, from the font the grid paints it in.
    double hintLineHeight = 14;
    // The width of a hint's text in that font; without it the time range stays on one line.
    std::function<double(const QString &)> hintAdvance;
};

std::vector<SessionDropBlock> sessionDropPreview(const std::optional<CalendarSessionEditIntent> &preview,
                                                 const SessionDropPreviewInputs &in, const GregorianCalendar &calendar);

// The minutes [first, last) of the interval on the day, or none when it does not touch it; a
// clock set back inside the interval still gives the interval's own length.
std::optional<std::pair<int, int>> dayMinuteSpan(Date start, Date end, Date day, const GregorianCalendar &calendar);

// "Mon 9:00 AM – Mon 10:00 AM", with the zone's short name at both ends when its offset
// differs between them.
QString sessionDropTimeText(Date start, Date end, const GregorianCalendar &calendar);

// The hint's width over `dayCount` columns: as wide as they are, at most 220.
double sessionDropHintWidth(int dayCount, double dayWidth);

// The time range of a hint in at most two lines of `width`, broken between words; a second line
// still too long is left for the painter to cut.
QStringList hintTimeLines(const QString &time, double width, const std::function<double(const QString &)> &advance);

// The hint's frame for a block at column `dayIndex` whose top is `slotTop`, `height` tall.
QRectF sessionDropHintFrame(int dayIndex, int dayCount, double dayWidth, double gutter, double slotTop, double visibleTop,
                            double height);

} // namespace ostrel::calendar
