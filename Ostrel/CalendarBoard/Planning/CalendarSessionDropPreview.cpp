/*
 * Turns the new timing of a dragged work session into rectangles and texts for the time grid.
 * sessionDropPreview drives the rest: it looks up the task, gathers the conflict codes, builds the
 * hint lines once, then walks the shown days and makes a block for each one that dayMinuteSpan
 * finds touched. Width, line breaks and position of the hint come from small functions of their
 * arguments, and nothing is kept between calls.
 */
#include "Ostrel/CalendarBoard/Planning/CalendarSessionDropPreview.h"

#include "OstrelKit/Calendar/CalendarFormat.h"
#include "OstrelKit/Calendar/CalendarMath.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlacementAvailability.h"
#include "OstrelKit/Calendar/WorkPlanning.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <cmath>
#include <set>

namespace ostrel::calendar {

namespace {

// An empty zone id means the system zone. An unknown id gives 0 for both ends of a session, so
// they compare equal and the time text leaves the zone names out.
int utcOffset(const GregorianCalendar &calendar, Date date)
{
    const QTimeZone zone = calendar.timeZoneID().isEmpty() ? QTimeZone::systemTimeZone() : QTimeZone(calendar.timeZoneID().toUtf8());
    if (!zone.isValid())
        return 0;
    return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(qint64(std::floor(date.unixSeconds() * 1000)), Qt::UTC));
}

} // namespace

std::optional<std::pair<int, int>> dayMinuteSpan(Date start, Date end, Date day, const GregorianCalendar &calendar)
{
    const std::optional<DateInterval> interval = WorkPlanning::dayInterval(day, calendar);
    // Both ends are half-open: a session ending exactly at midnight does not touch the next day,
    // and an empty or reversed timing touches no day.
    if (!interval || !(end > start) || !(start < interval->end) || !(end > interval->start))
        return std::nullopt;
    const int a = start <= interval->start ? 0 : CalendarMath::minuteOfDay(start, calendar);
    int b = end >= interval->end ? 1440 : CalendarMath::minuteOfDay(end, calendar);
    // Wall-clock minutes can run backwards. With clocks set back from 3:00 to 2:00, a session from
    // the first 2:30 to the second 2:15 has a = 150 and b = 135; its 45 real minutes make b = 195.
    // A start and end within the same minute also come here and get one minute.
    if (b <= a) {
        // The clocks went back inside the interval: its own length counts.
        const double length = std::min(end, interval->end).secondsSince(std::max(start, interval->start)) / 60.0;
        b = std::min(a + std::max(int(std::ceil(length)), 1), 1440);
    }
    return std::pair{a, std::max(b, a + 1)};
}

QString sessionDropTimeText(Date start, Date end, const GregorianCalendar &calendar)
{
    const bool sameOffset = utcOffset(calendar, start) == utcOffset(calendar, end);
    const QString skeleton = sameOffset ? QStringLiteral("EEEjmm") : QStringLiteral("EEEjmmz");
    return formatDate(calendar, start, skeleton) + QStringLiteral(" \u2013 ") + formatDate(calendar, end, skeleton);
}

double sessionDropHintWidth(int dayCount, double dayWidth)
{
    // The 6 is the margin of 3 on each side that the blocks also leave. Seven columns of 100 give
    // 694, cut to 220; a single one gives 94.
    return std::min(std::max(dayCount * dayWidth - 6, 1.0), 220.0);
}

QStringList hintTimeLines(const QString &time, double width, const std::function<double(const QString &)> &advance)
{
    if (!advance || advance(time) <= width)
        return {time};
    const QStringList words = time.split(QLatin1Char(' '));
    QString first;
    int used = 0;
    // The first word is taken even when it is too wide, so the first line is not left empty and
    // the loop moves on.
    for (; used < words.size(); ++used) {
        const QString next = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
        if (!first.isEmpty() && advance(next) > width)
            break;
        first = next;
    }
    // A single word wider than the line ends here, without an empty second line.
    if (used >= words.size())
        return {first};
    return {first, words.mid(used).join(QLatin1Char(' '))};
}

QRectF sessionDropHintFrame(int dayIndex, int dayCount, double dayWidth, double gutter, double slotTop, double visibleTop,
                            double height)
{
    const double columns = std::max(dayCount * dayWidth - 6, 1.0);
    const double width = sessionDropHintWidth(dayCount, dayWidth);
    const double x = dayIndex * dayWidth + gutter + 3;
    // The furthest left edge that keeps the hint inside the columns. With 7 columns of 100 and a
    // gutter of 54 it is 531, so the hint of the last column starts there and not at 657, and ends
    // level with its block at 751.
    const double rightmost = columns + gutter + 3 - width;
    const double left = std::max(gutter + 3, std::min(x, rightmost));
    // Above the block while there is room on screen, else inside it under the title.
    const double top = visibleTop <= slotTop - height - 6 ? slotTop - 6 - height : slotTop + 20;
    return {left, top, width, height};
}

std::vector<SessionDropBlock> sessionDropPreview(const std::optional<CalendarSessionEditIntent> &preview,
                                                 const SessionDropPreviewInputs &in, const GregorianCalendar &calendar)
{
    std::vector<SessionDropBlock> blocks;
    if (!preview)
        return blocks;
    // Stays null when there is no task list or the id is not in it; the blocks then carry the
    // general title.
    const TaskOut *task = nullptr;
    if (in.tasks)
        for (const TaskOut &candidate : *in.tasks)
            if (candidate.id == preview->baseline.taskID) {
                task = &candidate;
                break;
            }
    const std::set<QString> codes = placementConflicts(task ? std::optional(*task) : std::nullopt, preview->timing,
                                                       in.sessions ? *in.sessions : std::vector<WorkSessionOut>{}, preview->baseline.id);
    const Date start = preview->timing.startsAt;
    const Date end = preview->timing.endsAt;
    const int count = int(in.days.size());
    // The hint's text stands 6 inside its edges.
    QStringList lines = hintTimeLines(sessionDropTimeText(start, end, calendar), sessionDropHintWidth(count, in.dayWidth) - 12, in.hintAdvance);
    // The cast drops part minutes: 90 seconds read as 1 minute.
    lines << Strings::App::minutesText(qint64(end.secondsSince(start) / 60));
    if (!codes.empty())
        lines << Strings::App::reviewConflict();
    // Lines, gaps of 2 between them and 6 of padding: three lines of 14 make 42 + 4 + 6 = 52.
    const double hintHeight = lines.size() * in.hintLineHeight + (lines.size() - 1) * 2 + 6;
    for (int i = 0; i < count; ++i) {
        const auto span = dayMinuteSpan(start, end, in.days[std::size_t(i)], calendar);
        if (!span)
            continue;
        SessionDropBlock block;
        // Short sessions keep a height of 18: at 48 per hour, 15 minutes would be only 12 tall.
        const double top = span->first / 60.0 * in.hourHeight;
        block.frame = QRectF(i * in.dayWidth + in.gutter + 3, top, std::max(in.dayWidth - 6, 1.0),
                             std::max((span->second - span->first) / 60.0 * in.hourHeight, 18.0));
        block.title = task ? task->title : Strings::App::workSession();
        block.hintLines = lines;
        block.conflict = !codes.empty();
        block.hintFrame = sessionDropHintFrame(i, count, in.dayWidth, in.gutter, top, in.visibleTop, hintHeight);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

} // namespace ostrel::calendar
