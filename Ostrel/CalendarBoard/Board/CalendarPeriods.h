#pragma once

// The span and days each view mode shows around an anchor date, and the small date helpers the
// calendar's grids share (month grids of whole weeks, day columns, weekday symbols, titles).

#include "Ostrel/CalendarBoard/Board/CalendarViewMode.h"
#include "OstrelKit/Base/DateInterval.h"
#include "OstrelKit/Base/GregorianCalendar.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace ostrel::calendar {

// The calendar settings a derived value depends on: zone, first weekday and locale.
bool sameCalendar(const GregorianCalendar &a, const GregorianCalendar &b);

struct Period {
    DateInterval range;
    std::vector<Date> days;   // start of every day of the range, in order
    friend bool operator==(const Period &, const Period &) = default;
};

struct PeriodKey {
    CalendarViewMode mode = CalendarViewMode::week;
    Date date;
    GregorianCalendar calendar;
    friend bool operator==(const PeriodKey &a, const PeriodKey &b)
    {
        return a.mode == b.mode && a.date == b.date && sameCalendar(a.calendar, b.calendar);
    }
};

// Each day start of the interval; empty when it is empty; stops when a step does not advance.
std::vector<Date> calendarDays(const DateInterval &interval, const GregorianCalendar &calendar);
// The days of the whole weeks from the week of the month's first day to that of its last day.
std::vector<Date> calendarMonthGridDays(Date date, const GregorianCalendar &calendar);
// floor(x / width) clamped to the columns; 0 for a non-finite x, no width or no days.
int calendarDayIndex(int count, double x, double width);

Period makePeriod(CalendarViewMode mode, Date anchor, const GregorianCalendar &calendar);
// The calendar year holding the date.
DateInterval yearInterval(Date date, const GregorianCalendar &calendar);

// Very short stand-alone weekday symbols, starting with the calendar's first weekday.
QStringList weekdaySymbols(const GregorianCalendar &calendar);
// "Dec 14 – 20, 2026", "Dec 28 – Jan 3, 2027"; empty for no days.
QString periodRangeTitle(const std::vector<Date> &days, const GregorianCalendar &calendar);
// Seconds since 2001 as the shortest text that reads back to the same double, with ".0" for
// whole numbers: the form the session scroll keys use.
QString shortestDecimal(double value);
QString yearScrollKey(bool standalone, Date yearStart);
QString monthScrollKey(bool standalone, Date periodStart);
QString timeGridScrollKey(bool standalone, CalendarViewMode mode, Date periodStart);

} // namespace ostrel::calendar
