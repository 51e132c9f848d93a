#include "OstrelKit/Base/GregorianCalendar.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

namespace ostrel {

namespace {

UDate toUDate(Date date) { return date.unixSeconds() * 1000.0; }
Date fromUDate(UDate ms) { return Date::fromUnixSeconds(ms / 1000.0); }

icu::UnicodeString toICU(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

QString fromICU(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::Locale localeOf(const QString &name)
{
    return name.isEmpty() ? icu::Locale::getDefault() : icu::Locale(name.toUtf8().constData());
}

std::unique_ptr<icu::GregorianCalendar> buildCalendar(const QString &zone, int firstWeekday, const QString &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone *tz = zone.isEmpty() ? icu::TimeZone::createDefault() : icu::TimeZone::createTimeZone(toICU(zone));
    auto cal = std::make_unique<icu::GregorianCalendar>(tz, localeOf(locale), status);
    if (U_FAILURE(status))
        return nullptr;
    // Gregorian all the way back: no Julian switch-over in the arithmetic.
    cal->setGregorianChange(-std::numeric_limits<double>::infinity(), status);
    status = U_ZERO_ERROR;
    if (firstWeekday >= 1 && firstWeekday <= 7)
        cal->setFirstDayOfWeek(UCalendarDaysOfWeek(firstWeekday));
    cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    cal->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    return cal;
}

// A fresh calendar for one computation. Resolving a zone and a locale costs far more than the
// arithmetic (a list of tasks asks for thousands), so each thread keeps one made calendar per
// named zone, week start and locale and hands out copies of it. The default zone can change
// while the program runs: a calendar of the default zone is made each time.
std::unique_ptr<icu::GregorianCalendar> makeCalendar(const QString &zone, int firstWeekday, const QString &locale)
{
    if (zone.isEmpty())
        return buildCalendar(zone, firstWeekday, locale);
    struct Made {
        QString zone;
        int firstWeekday;
        QString locale;
        QByteArray defaultLocale;   // what an empty locale stood for when it was made
        std::unique_ptr<icu::GregorianCalendar> calendar;
    };
    thread_local std::vector<Made> made;
    const QByteArray defaultLocale = locale.isEmpty() ? QByteArray(icu::Locale::getDefault().getName()) : QByteArray();
    auto it = std::find_if(made.begin(), made.end(), [&](const Made &m) {
        return m.firstWeekday == firstWeekday && m.zone == zone && m.locale == locale && m.defaultLocale == defaultLocale;
    });
    if (it == made.end()) {
        auto cal = buildCalendar(zone, firstWeekday, locale);
        if (!cal)
            return nullptr;
        if (made.size() >= 8)
            made.erase(made.begin());
        made.push_back({zone, firstWeekday, locale, defaultLocale, std::move(cal)});
        it = made.end() - 1;
    }
    return std::unique_ptr<icu::GregorianCalendar>(static_cast<icu::GregorianCalendar *>(it->calendar->clone()));
}

} // namespace

GregorianCalendar::GregorianCalendar(QString timeZoneID, int firstWeekday, QString locale)
    : m_zone(std::move(timeZoneID)), m_firstWeekday(firstWeekday), m_locale(std::move(locale))
{
    if (m_zone.isEmpty()) {
        std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createDefault());
        icu::UnicodeString id;
        tz->getID(id);
        m_zone = fromICU(id);
    }
    if (m_firstWeekday < 1 || m_firstWeekday > 7) {
        auto cal = makeCalendar(m_zone, 0, m_locale);
        m_firstWeekday = cal ? int(cal->getFirstDayOfWeek()) : 1;
    }
}

std::vector<std::int64_t> GregorianCalendar::dayNumbers(const std::vector<Date> &dates) const
{
    std::vector<std::int64_t> out(dates.size(), 0);
    auto cal = makeCalendar(m_zone, m_firstWeekday, m_locale);
    if (!cal)
        return out;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        if (!std::isfinite(dates[i].timeIntervalSinceReferenceDate()))
            continue;
        UErrorCode status = U_ZERO_ERROR;
        cal->setTime(toUDate(dates[i]), status);
        const std::int64_t year = cal->get(UCAL_EXTENDED_YEAR, status);
        const std::int64_t month = cal->get(UCAL_MONTH, status) + 1;
        const std::int64_t day = cal->get(UCAL_DAY_OF_MONTH, status);
        if (U_SUCCESS(status))
            out[i] = year * 10000 + month * 100 + day;
    }
    return out;
}

std::optional<GregorianCalendar::Components> GregorianCalendar::components(Date date) const
{
    auto cal = makeCalendar(m_zone, m_firstWeekday, m_locale);
    if (!cal || !std::isfinite(date.timeIntervalSinceReferenceDate()))
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(date), status);
    Components c;
    c.year = cal->get(UCAL_EXTENDED_YEAR, status);
    c.month = cal->get(UCAL_MONTH, status) + 1;
    c.day = cal->get(UCAL_DAY_OF_MONTH, status);
    c.hour = cal->get(UCAL_HOUR_OF_DAY, status);
    c.minute = cal->get(UCAL_MINUTE, status);
    c.second = cal->get(UCAL_SECOND, status);
    c.weekday = cal->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return c;
}

int GregorianCalendar::weekday(Date date) const
{
    const auto c = components(date);
    return c ? c->weekday : 0;
}

bool GregorianCalendar::isWeekend(Date date) const
{
    auto cal = makeCalendar(m_zone, m_firstWeekday, m_locale);
    if (!cal || !std::isfinite(date.timeIntervalSinceReferenceDate()))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(date), status);
    const auto day = UCalendarDaysOfWeek(cal->get(UCAL_DAY_OF_WEEK, status));
    const UCalendarWeekdayType type = U_SUCCESS(status) ? cal->getDayOfWeekType(day, status) : UCAL_WEEKDAY;
    return U_SUCCESS(status) && type == UCAL_WEEKEND;
}

std::optional<Date> GregorianCalendar::dateOnDay(Date day, int hour, int minute, int second, Gap gap) const
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    auto cal = makeCalendar(m_zone, m_firstWeekday, m_locale);
    if (!cal)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(day), status);
    cal->setSkippedWallTimeOption(gap == Gap::NextExistingTime ? UCAL_WALLTIME_NEXT_VALID : UCAL_WALLTIME_LAST);
    cal->set(UCAL_HOUR_OF_DAY, hour);
    cal->set(UCAL_MINUTE, minute);
    cal->set(UCAL_SECOND, second);
    cal->set(UCAL_MILLISECOND, 0);
    const UDate result = cal->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromUDate(result);
}

Date GregorianCalendar::startOfDay(Date date) const
{
    return dateOnDay(date, 0, 0, 0).value_or(date);
}

Date GregorianCalendar::endOfDay(Date date) const
{
    return dateOnDay(date, 23, 59, 0).value_or(date);
}

bool GregorianCalendar::isSameDay(Date a, Date b) const
{
    const auto ca = components(a), cb = components(b);
    return ca && cb && ca->year == cb->year && ca->month == cb->month && ca->day == cb->day;
}

std::optional<Date> GregorianCalendar::addingDays(Date date, long days) const
{
    auto cal = makeCalendar(m_zone, m_firstWeekday, m_locale);
    if (!cal || !std::isfinite(date.timeIntervalSinceReferenceDate()) || std::labs(days) > 100000000)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(date), status);
    cal->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    cal->add(UCAL_DAY_OF_MONTH, int32_t(days), status);
    const UDate result = cal->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromUDate(result);
}

std::optional<Date> GregorianCalendar::addingMonths(Date date, long months) const
{
    auto cal = makeCalendar(m_zone, m_firstWeekday, m_locale);
    if (!cal || !std::isfinite(date.timeIntervalSinceReferenceDate()) || std::labs(months) > 1000000)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(date), status);
    cal->add(UCAL_MONTH, int32_t(months), status);
    const UDate result = cal->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromUDate(result);
}

std::optional<Date> GregorianCalendar::date(int year, int month, int day, int hour, int minute, int second) const
{
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < -100000 || year > 100000)
        return std::nullopt;
    auto cal = makeCalendar(m_zone, m_firstWeekday, m_locale);
    if (!cal)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->clear();
    cal->set(UCAL_EXTENDED_YEAR, year);
    cal->set(UCAL_MONTH, month - 1);
    if (day > cal->getActualMaximum(UCAL_DAY_OF_MONTH, status))
        return std::nullopt;
    cal->set(UCAL_DAY_OF_MONTH, day);
    cal->set(UCAL_HOUR_OF_DAY, 0);
    const UDate midnight = cal->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return dateOnDay(fromUDate(midnight), hour, minute, second);
}

std::optional<std::pair<Date, Date>> GregorianCalendar::weekInterval(Date date) const
{
    const auto c = components(date);
    if (!c)
        return std::nullopt;
    const int back = (c->weekday - m_firstWeekday + 7) % 7;
    const auto first = addingDays(startOfDay(date), -back);
    if (!first)
        return std::nullopt;
    const Date start = startOfDay(*first);
    const auto next = addingDays(start, 7);
    if (!next)
        return std::nullopt;
    return std::make_pair(start, startOfDay(*next));
}

long GregorianCalendar::daysBetween(Date a, Date b) const
{
    auto cal = makeCalendar(m_zone, m_firstWeekday, m_locale);
    if (!cal)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(startOfDay(a)), status);
    const long days = cal->fieldDifference(toUDate(startOfDay(b)), UCAL_DATE, status);
    return U_FAILURE(status) ? 0 : days;
}

QString GregorianCalendar::format(Date date, const QString &skeleton) const
{
    // Making a pattern generator reads the locale's data and costs far more than formatting, so
    // each thread keeps the formatters it made (a list redraws the same few skeletons per row).
    struct Cached {
        QString key;
        std::unique_ptr<icu::SimpleDateFormat> formatter;
    };
    thread_local std::vector<Cached> cache;
    // The default locale is looked up now, so a changed default never meets an old formatter.
    const QString key = m_zone + QLatin1Char('|') + QString::number(m_firstWeekday) + QLatin1Char('|')
                        + QString::fromLatin1(localeOf(m_locale).getName()) + QLatin1Char('|') + skeleton;
    auto it = std::find_if(cache.begin(), cache.end(), [&](const Cached &c) { return c.key == key; });
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale = localeOf(m_locale);
        const std::optional<QString> pattern = bestDatePattern(m_locale, skeleton);
        if (!pattern)
            return {};
        auto formatter = std::make_unique<icu::SimpleDateFormat>(toICU(*pattern), locale, status);
        if (U_FAILURE(status))
            return {};
        auto cal = makeCalendar(m_zone, m_firstWeekday, m_locale);
        if (!cal)
            return {};
        formatter->adoptCalendar(cal.release());
        if (cache.size() >= 32)
            cache.erase(cache.begin());
        cache.push_back({key, std::move(formatter)});
        it = cache.end() - 1;
    }
    icu::UnicodeString out;
    it->formatter->format(toUDate(date), out);
    return fromICU(out);
}

std::optional<QString> bestDatePattern(const QString &locale, const QString &skeleton)
{
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::DateTimePatternGenerator>> generators;
    // The default locale is looked up now, so a changed default never meets an old generator.
    const icu::Locale resolved = localeOf(locale);
    auto it = generators.find(resolved.getName());
    if (it == generators.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> made(icu::DateTimePatternGenerator::createInstance(resolved, status));
        if (U_FAILURE(status))
            made.reset();
        it = generators.emplace(resolved.getName(), std::move(made)).first;
    }
    if (!it->second)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = it->second->getBestPattern(toICU(skeleton), status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromICU(pattern);
}

} // namespace ostrel
