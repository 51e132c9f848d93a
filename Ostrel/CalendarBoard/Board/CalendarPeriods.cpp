/*
 * Turns an anchor date and a view mode into a half-open interval with the day starts inside it,
 * and derives the grids' column index, weekday letters, range title and scroll keys. makePeriod
 * picks the range for the mode and, when the calendar cannot answer, falls back from month to week
 * to day; calendarDays then lists the days, as it does for the month grid. Nothing is kept between
 * calls, so results follow from the arguments, except that an empty locale makes weekdaySymbols
 * use ICU's default.
 */
#include "Ostrel/CalendarBoard/Board/CalendarPeriods.h"

#include "OstrelKit/Calendar/WorkPlanning.h"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include <charconv>
#include <cmath>

namespace ostrel::calendar {

// PeriodKey compares its calendars through this, so a setting that starts to influence a Period
// must be added here, or two different periods would count as the same key.
bool sameCalendar(const GregorianCalendar &a, const GregorianCalendar &b)
{
    return a.timeZoneID() == b.timeZoneID() && a.firstWeekday() == b.firstWeekday() && a.locale() == b.locale();
}

std::vector<Date> calendarDays(const DateInterval &interval, const GregorianCalendar &calendar)
{
    std::vector<Date> days;
    if (!(interval.start < interval.end))
        return days;
    // The interval's start is taken as it stands: a start at 10:00 gives 10:00 first and day
    // starts after it.
    Date date = interval.start;
    while (date < interval.end) {
        days.push_back(date);
        // A calendar day is added rather than 86400 seconds, since a day with a clock change can
        // last 23 or 25 hours.
        const std::optional<Date> next = calendar.addingDays(date, 1);
        if (!next || !(*next > date))
            break;
        // After a day that begins at 01:00 the step lands on 01:00 again; going back to the start
        // of the day keeps that hour out of the later entries.
        date = calendar.startOfDay(*next);
        // Going back may undo the step, and without this check the loop would then never end.
        if (!(date > days.back()))
            break;
    }
    return days;
}

std::vector<Date> calendarMonthGridDays(Date date, const GregorianCalendar &calendar)
{
    const auto parts = calendar.components(date);
    if (!parts)
        return {};
    const std::optional<Date> first = calendar.date(parts->year, parts->month, 1);
    if (!first)
        return {};
    const std::optional<Date> nextMonth = calendar.addingMonths(*first, 1);
    // One day back from the next month's first gives the last day for any month length.
    const std::optional<Date> last = nextMonth ? calendar.addingDays(*nextMonth, -1) : std::nullopt;
    const auto firstWeek = calendar.weekInterval(*first);
    const auto lastWeek = last ? calendar.weekInterval(*last) : std::nullopt;
    if (!firstWeek || !lastWeek)
        return {};
    // With weeks from Monday, December 2026 runs from Nov 30 up to Jan 4, exclusive: 35 days.
    // February 2027 needs only 28, so the number of rows varies.
    return calendarDays(DateInterval{firstWeek->first, lastWeek->second}, calendar);
}

int calendarDayIndex(int count, double x, double width)
{
    // Written as a negation so that a NaN width is rejected too.
    if (!std::isfinite(x) || !(width > 0) || count <= 0)
        return 0;
    const double index = std::floor(x / width);
    if (!(index >= 0))
        return 0;
    // Compared as a double before the cast, because converting a value too large for int is
    // undefined. With 7 columns of width 100, x = 250 gives 2 and x = 900 gives 6.
    return index >= count - 1 ? count - 1 : int(index);
}

DateInterval yearInterval(Date date, const GregorianCalendar &calendar)
{
    const auto parts = calendar.components(date);
    const int year = parts ? parts->year : 2001;
    const Date start = calendar.date(year, 1, 1).value_or(calendar.startOfDay(date));
    // Ending at the next January 1 gives leap years their 366 days; the fixed 365 serve only when
    // that date cannot be made.
    const Date end = calendar.date(year + 1, 1, 1).value_or(start.addingSeconds(365 * 86400.0));
    return {start, end};
}

Period makePeriod(CalendarViewMode mode, Date anchor, const GregorianCalendar &calendar)
{
    Period period;
    switch (mode) {
    case CalendarViewMode::year:
        period.range = yearInterval(anchor, calendar);
        break;
    case CalendarViewMode::month: {
        const std::vector<Date> grid = calendarMonthGridDays(anchor, calendar);
        if (!grid.empty()) {
            // The grid holds day starts, so the range must reach the end of the last one to cover
            // that day.
            const std::optional<DateInterval> lastDay = WorkPlanning::dayInterval(grid.back(), calendar);
            period.range = {grid.front(), lastDay ? lastDay->end : grid.back().addingSeconds(86400)};
            period.days = grid;
            return period;
        }
        [[fallthrough]];
    }
    case CalendarViewMode::week: {
        const auto week = calendar.weekInterval(anchor);
        if (week) {
            period.range = {week->first, week->second};
            break;
        }
        [[fallthrough]];
    }
    case CalendarViewMode::day: {
        // The day's own interval: a day that begins at 01:00 still ends at the next midnight.
        const Date start = calendar.startOfDay(anchor);
        period.range = WorkPlanning::dayInterval(anchor, calendar).value_or(DateInterval{start, start.addingSeconds(86400)});
        break;
    }
    }
    period.days = calendarDays(period.range, calendar);
    return period;
}

QStringList weekdaySymbols(const GregorianCalendar &calendar)
{
    // The very short stand-alone names: a header letter stands alone, outside any date (in some
    // languages the in-date form differs, "l." against "L").
    QStringList fromSunday;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = calendar.locale().isEmpty() ? icu::Locale::getDefault() : icu::Locale(calendar.locale().toUtf8().constData());
    const icu::DateFormatSymbols symbols(locale, status);
    if (U_SUCCESS(status)) {
        int32_t count = 0;
        const icu::UnicodeString *days = symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
        // ICU's list starts with an empty entry so that Sunday is 1.
        for (int32_t i = 1; i < count && fromSunday.size() < 7; ++i)
            fromSunday << QString(reinterpret_cast<const QChar *>(days[i].getBuffer()), days[i].length());
    }
    // The rotation below reads indexes 0 to 6, so anything but seven names is replaced as a whole.
    if (fromSunday.size() != 7)
        fromSunday = {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("W"),
                      QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("S")};
    // 2001-01-07 was a Sunday; its week tells the locale's first weekday when the calendar sets none.
    const Date sunday = calendar.date(2001, 1, 7, 12).value_or(Date(6 * 86400.0 + 43200));
    const int first = calendar.firstWeekday() >= 1 && calendar.firstWeekday() <= 7 ? calendar.firstWeekday()
                                                                                   : calendar.weekday(calendar.weekInterval(sunday)->first);
    QStringList rotated;
    // With Monday first (2), i = 0 reads index 1 and i = 6 wraps to index 0, Sunday.
    for (int i = 0; i < 7; ++i)
        rotated << fromSunday.at((i + first - 1) % 7);
    return rotated;
}

QString periodRangeTitle(const std::vector<Date> &days, const GregorianCalendar &calendar)
{
    if (days.empty())
        return {};
    const Date first = days.front();
    const Date last = days.back();
    const auto a = calendar.components(first);
    const auto b = calendar.components(last);
    // Unreadable components count as different months, so the end then names its month as well.
    const bool sameMonth = a && b && a->year == b->year && a->month == b->month;
    const QString end = sameMonth ? calendar.format(last, QStringLiteral("d")) : calendar.format(last, QStringLiteral("MMMd"));
    return calendar.format(first, QStringLiteral("MMMd")) + QStringLiteral(" \u2013 ") + end + QStringLiteral(", ")
        + calendar.format(last, QStringLiteral("y"));
}


QString shortestDecimal(double value)
{
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest text that reads back exactly,
    // whatever the locale.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // 86400 becomes "86400.0"; text with a point or an exponent stays as it is, and the letters n
    // and i catch nan and inf.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))
        && !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}

static QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString yearScrollKey(bool standalone, Date yearStart)
{
    return QStringLiteral("calendar:year:") + flag(standalone) + QLatin1Char(':') + shortestDecimal(yearStart.timeIntervalSinceReferenceDate());
}

QString monthScrollKey(bool standalone, Date periodStart)
{
    return QStringLiteral("calendar:month:") + flag(standalone) + QLatin1Char(':') + shortestDecimal(periodStart.timeIntervalSinceReferenceDate());
}

// The mode is part of the key because a week and its first day start at the same instant and would
// otherwise share one scroll position.
QString timeGridScrollKey(bool standalone, CalendarViewMode mode, Date periodStart)
{
    return QStringLiteral("calendar:time-grid:") + flag(standalone) + QLatin1Char(':') + rawName(mode) + QLatin1Char(':')
        + shortestDecimal(periodStart.timeIntervalSinceReferenceDate());
}

} // namespace ostrel::calendar
