#include "OstrelKit/Calendar/CalendarFormat.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <limits>
#include <memory>
#include <unordered_map>

namespace ostrel::calendar {

namespace {

icu::UnicodeString toICU(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

icu::Locale localeOf(const QString &name)
{
    return name.isEmpty() ? icu::Locale::getDefault() : icu::Locale(name.toUtf8().constData());
}

std::unique_ptr<icu::GregorianCalendar> makeCalendar(const GregorianCalendar &calendar)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone *tz = calendar.timeZoneID().isEmpty() ? icu::TimeZone::createDefault() : icu::TimeZone::createTimeZone(toICU(calendar.timeZoneID()));
    auto cal = std::make_unique<icu::GregorianCalendar>(tz, localeOf(calendar.locale()), status);
    if (U_FAILURE(status))
        return nullptr;
    cal->setGregorianChange(-std::numeric_limits<double>::infinity(), status);
    if (calendar.firstWeekday() >= 1 && calendar.firstWeekday() <= 7)
        cal->setFirstDayOfWeek(UCalendarDaysOfWeek(calendar.firstWeekday()));
    return cal;
}

QString settingsKey(const GregorianCalendar &calendar)
{
    return calendar.timeZoneID() + QLatin1Char('|') + calendar.locale() + QLatin1Char('|') + QString::number(calendar.firstWeekday());
}

} // namespace

QString formatDate(const GregorianCalendar &calendar, Date date, const QString &skeleton)
{
    thread_local std::unordered_map<QString, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    const QString key = settingsKey(calendar) + QLatin1Char('|') + skeleton;
    auto it = formatters.find(key);
    if (it == formatters.end()) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale = localeOf(calendar.locale());
        std::unique_ptr<icu::SimpleDateFormat> formatter;
        if (const std::optional<QString> pattern = bestDatePattern(calendar.locale(), skeleton)) {
            formatter = std::make_unique<icu::SimpleDateFormat>(toICU(*pattern), locale, status);
            if (U_FAILURE(status))
                formatter.reset();
            else if (auto cal = makeCalendar(calendar))
                formatter->adoptCalendar(cal.release());
        }
        it = formatters.emplace(key, std::move(formatter)).first;
    }
    if (!it->second)
        return calendar.format(date, skeleton);
    icu::UnicodeString out;
    it->second->format(date.unixSeconds() * 1000.0, out);
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

int wallMinute(const GregorianCalendar &calendar, Date date)
{
    thread_local std::unordered_map<QString, std::unique_ptr<icu::GregorianCalendar>> calendars;
    const QString key = settingsKey(calendar);
    auto it = calendars.find(key);
    if (it == calendars.end())
        it = calendars.emplace(key, makeCalendar(calendar)).first;
    if (!it->second)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    it->second->setTime(date.unixSeconds() * 1000.0, status);
    const int hour = it->second->get(UCAL_HOUR_OF_DAY, status);
    const int minute = it->second->get(UCAL_MINUTE, status);
    return U_FAILURE(status) ? 0 : hour * 60 + minute;
}

} // namespace ostrel::calendar
