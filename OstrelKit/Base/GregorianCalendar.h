#pragma once

// The Gregorian calendar in one time zone, with a first weekday and a locale for formatting:
// day starts, non-wrapping day and week steps, weekday numbers (1 Sunday to 7 Saturday) and
// wall-clock times on a day, all through ICU so that daylight-saving changes are honoured.
// A plain value; every operation works on its own ICU calendar, so any thread may use it.

#include "OstrelKit/Base/Date.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

class GregorianCalendar {
public:
    // An empty zone is the system's zone; firstWeekday 0 takes the locale's; an empty locale is
    // the process's default locale.
    explicit GregorianCalendar(QString timeZoneID = {}, int firstWeekday = 0, QString locale = {});

    static GregorianCalendar current() { return GregorianCalendar(); }

    const QString &timeZoneID() const { return m_zone; }
    const QString &locale() const { return m_locale; }
    int firstWeekday() const { return m_firstWeekday; }

    struct Components {
        int year = 0;
        int month = 0;   // 1-12
        int day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int weekday = 0; // 1 Sunday .. 7 Saturday
    };
    std::optional<Components> components(Date date) const;
    int weekday(Date date) const;
    // Whether the date's day is a weekend day of the locale's region (Saturday and Sunday in many,
    // Friday and Saturday in others).
    bool isWeekend(Date date) const;
    // The day of each date as year * 10000 + month * 100 + day, through one ICU calendar for all
    // of them (a long list costs far less than a components() call per date); 0 for a date ICU
    // cannot place.
    std::vector<std::int64_t> dayNumbers(const std::vector<Date> &dates) const;

    // The first moment of the date's day (past a gap at midnight when the zone has one).
    Date startOfDay(Date date) const;
    bool isSameDay(Date a, Date b) const;
    // Moves by calendar days or weeks keeping the wall-clock time; a time skipped on the target
    // day moves forward past the gap.
    std::optional<Date> addingDays(Date date, long days) const;
    std::optional<Date> addingWeeks(Date date, long weeks) const { return addingDays(date, weeks * 7); }
    // Months and years clamp the day to the target month's length (Jan 31 + 1 month: Feb 28/29).
    std::optional<Date> addingMonths(Date date, long months) const;
    // The date with this year, month (1-12) and day at the given wall-clock time; none when the
    // day does not exist in that month.
    std::optional<Date> date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) const;

    // How a wall-clock time that a daylight-saving change skips is resolved.
    enum class Gap {
        NextExistingTime,            // the first moment after the gap (02:30 -> 03:00)
        PreservingSmallerComponents, // the same distance into the next hour (02:30 -> 03:30)
    };
    // The given hour, minute and second on the day that holds `day`; a repeated time takes its
    // first occurrence. None for out-of-range fields.
    std::optional<Date> dateOnDay(Date day, int hour, int minute, int second, Gap gap = Gap::NextExistingTime) const;
    // 23:59:00 of the date's day: the instant that stands for a due date without a time.
    Date endOfDay(Date date) const;

    // The calendar week that contains the date: [start, end).
    std::optional<std::pair<Date, Date>> weekInterval(Date date) const;
    // Whole calendar days from the start of a's day to the start of b's day.
    long daysBetween(Date a, Date b) const;

    // Formatting in this calendar's zone and locale, from an ICU skeleton ("MMMd", "jmm", ...).
    QString format(Date date, const QString &skeleton) const;

private:
    QString m_zone;
    int m_firstWeekday = 0;
    QString m_locale;
};

// The locale's date pattern for an ICU skeleton (an empty locale: the default one), or none when
// ICU makes none. The locale's pattern generator is made once per thread: making one reads the
// locale's data and costs milliseconds, far more than the pattern.
std::optional<QString> bestDatePattern(const QString &locale, const QString &skeleton);

} // namespace ostrel
