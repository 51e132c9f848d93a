/*
 * Turns dates into locale-aware text, minutes of the day and edit-field patterns with ICU. The
 * date and minute functions look up a per-thread cache under a key built from the calendar's
 * settings and build the ICU object on the first miss, which the later calls on that thread reuse.
 * Both get their zone, locale and week start through one shared builder, so texts and minutes
 * follow the same rules. The edit pattern is computed afresh on each call, by translating ICU's
 * pattern letters into Qt's.
 */
#include "OstrelKit/Calendar/CalendarFormat.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <memory>
#include <unordered_map>

namespace ostrel::calendar {

namespace {

// Both sides hold UTF-16, so the size in code units carries over unchanged, surrogate pairs
// included, and ICU takes its own copy of the text.
icu::UnicodeString toICU(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

// An empty name stands for ICU's default locale.
icu::Locale localeOf(const QString &name)
{
    return name.isEmpty() ? icu::Locale::getDefault() : icu::Locale(name.toUtf8().constData());
}

std::unique_ptr<icu::GregorianCalendar> makeCalendar(const GregorianCalendar &calendar)
{
    // The ICU calendar adopts the zone pointer, which is why it is not deleted here.
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone *tz = calendar.timeZoneID().isEmpty() ? icu::TimeZone::createDefault() : icu::TimeZone::createTimeZone(toICU(calendar.timeZoneID()));
    auto cal = std::make_unique<icu::GregorianCalendar>(tz, localeOf(calendar.locale()), status);
    if (U_FAILURE(status))
        return nullptr;
    // Puts the switch from the Julian calendar infinitely far back, so that dates before 1582 are
    // also counted by Gregorian rules.
    cal->setGregorianChange(-std::numeric_limits<double>::infinity(), status);
    // ICU numbers weekdays from Sunday = 1 to Saturday = 7; a value outside that range leaves the
    // locale's own week start in place.
    if (calendar.firstWeekday() >= 1 && calendar.firstWeekday() <= 7)
        cal->setFirstDayOfWeek(UCalendarDaysOfWeek(calendar.firstWeekday()));
    return cal;
}

// Holds the settings that makeCalendar reads. A further setting used there has to join this key,
// or calendars that differ only in it would share one cached object.
QString settingsKey(const GregorianCalendar &calendar)
{
    return calendar.timeZoneID() + QLatin1Char('|') + calendar.locale() + QLatin1Char('|') + QString::number(calendar.firstWeekday());
}

} // namespace

QString formatDate(const GregorianCalendar &calendar, Date date, const QString &skeleton)
{
    // ICU formatters change inner state while formatting, so each thread has its own set and needs
    // no lock.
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
        // A failed build is stored as null too, so it is not tried again for each date; such a key
        // goes to the calendar's own format below.
        it = formatters.emplace(key, std::move(formatter)).first;
    }
    if (!it->second)
        return calendar.format(date, skeleton);
    icu::UnicodeString out;
    // ICU counts time in milliseconds since 1970, so 1.5 seconds is passed as 1500.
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
    // ICU calls do nothing once the status holds a failure, so one check after the last call
    // covers all three. 14:35 in the calendar's zone gives 14 * 60 + 35 = 875.
    UErrorCode status = U_ZERO_ERROR;
    it->second->setTime(date.unixSeconds() * 1000.0, status);
    const int hour = it->second->get(UCAL_HOUR_OF_DAY, status);
    const int minute = it->second->get(UCAL_MINUTE, status);
    return U_FAILURE(status) ? 0 : hour * 60 + minute;
}

QString dateTimeEditFormat(const GregorianCalendar &calendar, bool withTime)
{
    // The j in the skeleton asks for the hour in the locale's preferred cycle.
    const QString skeleton = withTime ? QStringLiteral("yMMMdjmm") : QStringLiteral("yMMMd");
    const std::optional<QString> pattern = bestDatePattern(calendar.locale(), skeleton);
    if (!pattern)
        return withTime ? QStringLiteral("d MMM yyyy HH:mm") : QStringLiteral("d MMM yyyy");
    // ICU's pattern letters in Qt's: the same for day, month, hour, minute; the year, weekday and
    // day period differ; eras, zones and the like have no field in a date editor and are left out.
    QString out;
    // Set after a left-out field, so that in "G y" the space after the era is skipped and only
    // "yyyy" remains.
    bool dropSpacing = false;
    for (qsizetype i = 0; i < pattern->size();) {
        const QChar c = pattern->at(i);
        if (c == QLatin1Char('\'')) {
            // A quoted literal (or '' for a quote) goes over as it is: Qt quotes the same way.
            qsizetype end = i + 1;
            // A doubled quote inside a literal does not end it, so 'o''clock' is copied in one
            // piece. Without a closing quote the rest of the pattern is copied and the loop ends.
            while (end < pattern->size()) {
                if (pattern->at(end) == QLatin1Char('\'')) {
                    if (end + 1 < pattern->size() && pattern->at(end + 1) == QLatin1Char('\'')) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            out += pattern->mid(i, end - i + 1);
            i = end + 1;
            dropSpacing = false;
            continue;
        }
        // Only ASCII letters are pattern letters; a comma or a character such as 年 is a separator
        // and is copied.
        if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z')) && !(c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            // Spacing after a left-out field goes with it.
            if (!(dropSpacing && c.isSpace()))
                out += c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < pattern->size() && pattern->at(i + run) == c)
            ++run;
        i += run;
        dropSpacing = false;
        const auto repeat = [](char letter, qsizetype count) { return QString(count, QLatin1Char(letter)); };
        switch (c.toLatin1()) {
        case 'y':
        case 'u':
        // Qt knows only yy and yyyy, so ICU's usual single y becomes four digits: "MMM d, y" turns
        // into "MMM d, yyyy".
        case 'Y': out += run == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        case 'M':
        // L is ICU's standalone month. Qt has no form longer than MMMM, so a run of five is cut to
        // four.
        case 'L': out += repeat('M', std::min<qsizetype>(run, 4)); break;
        case 'd': out += repeat('d', std::min<qsizetype>(run, 2)); break;
        case 'E':
        case 'c':
        case 'e': out += run >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd"); break;
        case 'h':
        case 'K': out += repeat('h', std::min<qsizetype>(run, 2)); break;
        case 'H':
        case 'k': out += repeat('H', std::min<qsizetype>(run, 2)); break;
        case 'm': out += repeat('m', std::min<qsizetype>(run, 2)); break;
        case 's': out += repeat('s', std::min<qsizetype>(run, 2)); break;
        case 'a':
        case 'b':
        // Qt counts h in twelve hours only when the format has a day-period marker, so "h:mm a"
        // has to become "h:mm AP".
        case 'B': out += QStringLiteral("AP"); break;
        default:
            // Drop the field and the spacing before it, so no stray gap is left.
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            dropSpacing = true;
            break;
        }
    }
    return out.trimmed();
}

} // namespace ostrel::calendar
