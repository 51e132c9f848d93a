/*
 * Turns a Date into text through ICU's C API. The absolute formats ask keptFormat for a formatter,
 * which it finds in or adds to a store of the calling thread, and formatWith then runs it;
 * relative wording chooses its unit by arithmetic and opens its own formatter on each call. When a
 * formatter can't be opened or run, the result is an empty string, so callers get no other sign of
 * failure.
 */
#include "OstrelKit/Strings/CatalogueDates.h"

#include <QtCore/QLocale>

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>
#include <unicode/ureldatefmt.h>
#include <unicode/ustring.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ostrel::Strings {

namespace {

struct DateFormatCloser {
    void operator()(UDateFormat *f) const { udat_close(f); }
};
struct PatternGeneratorCloser {
    void operator()(UDateTimePatternGenerator *g) const { udatpg_close(g); }
};
using DateFormat = std::unique_ptr<UDateFormat, DateFormatCloser>;

QByteArray icuLocale()
{
    // A default-constructed QLocale follows QLocale::setDefault, and name() joins language and
    // territory with an underscore, as in "de_DE".
    return QLocale().name().toUtf8();
}

UDate toUDate(Date date)
{
    // ICU counts milliseconds since the Unix epoch in a double, so 90 seconds becomes 90000.0.
    return date.unixSeconds() * 1000.0;
}

QString formatWith(UDateFormat *format, Date date)
{
    if (!format)
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    UChar buffer[256];
    const int32_t length = udat_format(format, toUDate(date), buffer, 256, nullptr, &status);
    // A text of exactly 256 units still passes: ICU then only warns that there was no room for the
    // terminator, and the explicit length below does without one.
    if (U_FAILURE(status) || length > 256)
        return QString();
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

// Opening a formatter costs far more than formatting with it (a search's thousand task rows spent
// most of their time opening one per row). Each thread keeps the formatters it opened, keyed by
// what they were opened for: the locale and the default zone are read on each call, so a change of
// either opens a new one.
enum class Shape { styles, hourMinute };

// The fields before the formatter are its lookup key. For hourMinute both styles hold
// UDAT_PATTERN, so that shape has one entry per locale and zone.
struct KeptFormat {
    Shape shape;
    UDateFormatStyle dateStyle, timeStyle;
    QByteArray locale;
    std::u16string zone;
    DateFormat format;
};

// Serves only as part of the key and is not handed to ICU, so the empty string returned on failure
// doesn't stop a formatter from being opened.
std::u16string defaultZone()
{
    UErrorCode status = U_ZERO_ERROR;
    UChar buffer[128];
    const int32_t length = ucal_getDefaultTimeZone(buffer, 128, &status);
    if (U_FAILURE(status) || length > 128)
        return std::u16string();
    return std::u16string(buffer, buffer + length);
}

DateFormat openHourMinute(const QByteArray &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, PatternGeneratorCloser> generator(
        udatpg_open(locale.constData(), &status));
    if (U_FAILURE(status))
        return nullptr;
    // "j" is the locale's preferred hour cycle, so the day-period marker appears where the
    // locale uses one.
    static const UChar skeleton[] = {u'j', u'm', 0};
    UChar pattern[64];
    const int32_t patternLength = udatpg_getBestPattern(generator.get(), skeleton, -1, pattern, 64, &status);
    if (U_FAILURE(status) || patternLength > 64)
        return nullptr;
    // The null zone makes ICU use the default zone as it stands at opening, which is why the zone
    // must be part of the key of a kept formatter.
    DateFormat format(udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.constData(), nullptr, 0, pattern, patternLength,
                                &status));
    if (U_FAILURE(status))
        return nullptr;
    return format;
}

// The store keeps ownership: use the returned pointer at once and don't hold it across another
// call, which may empty the store and close the formatter. Growth of the vector is harmless, since
// it moves the owning pointers and not the formatters. No lock is needed as long as the pointer
// stays on its thread.
UDateFormat *keptFormat(Shape shape, UDateFormatStyle dateStyle, UDateFormatStyle timeStyle)
{
    thread_local std::vector<KeptFormat> kept;
    const QByteArray locale = icuLocale();
    std::u16string zone = defaultZone();
    for (const KeptFormat &k : kept)
        if (k.shape == shape && k.dateStyle == dateStyle && k.timeStyle == timeStyle && k.locale == locale
            && k.zone == zone)
            return k.format.get();
    DateFormat format;
    if (shape == Shape::hourMinute) {
        format = openHourMinute(locale);
    } else {
        UErrorCode status = U_ZERO_ERROR;
        // udat_open takes the time style before the date style, the reverse of this function's
        // parameters.
        format.reset(udat_open(timeStyle, dateStyle, locale.constData(), nullptr, 0, nullptr, 0, &status));
        if (U_FAILURE(status))
            format.reset();
    }
    // A failed opening isn't stored, so the next call with the same key tries again.
    if (!format)
        return nullptr;
    // A handful of shapes per locale and zone; a thread that goes through many starts over.
    if (kept.size() >= 32)
        kept.clear();
    kept.push_back(KeptFormat{shape, dateStyle, timeStyle, locale, std::move(zone), std::move(format)});
    return kept.back().format.get();
}

QString formatStyles(Date date, UDateFormatStyle dateStyle, UDateFormatStyle timeStyle)
{
    return formatWith(keptFormat(Shape::styles, dateStyle, timeStyle), date);
}

} // namespace

QString CatalogueDates::abbreviatedDate(Date date)
{
    return formatStyles(date, UDAT_MEDIUM, UDAT_NONE);
}

QString CatalogueDates::abbreviatedDateShortTime(Date date)
{
    return formatStyles(date, UDAT_MEDIUM, UDAT_SHORT);
}

QString CatalogueDates::completeDate(Date date)
{
    return formatStyles(date, UDAT_FULL, UDAT_NONE);
}

QString CatalogueDates::hourMinute(Date date)
{
    return formatWith(keptFormat(Shape::hourMinute, UDAT_PATTERN, UDAT_PATTERN), date);
}

QString CatalogueDates::namedRelative(Date then, Date now)
{
    // Negative for the past, positive for the future. The sign stays in the amount and tells ICU
    // which wording to use, while the magnitude alone picks the unit.
    const double delta = then.timeIntervalSinceReferenceDate() - now.timeIntervalSinceReferenceDate();
    const double magnitude = std::fabs(delta);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double amount = delta;
    if (magnitude >= 365.0 * 86400) {
        unit = UDAT_REL_UNIT_YEAR;
        amount = std::trunc(delta / (365.0 * 86400));
    } else if (magnitude >= 30.0 * 86400) {
        unit = UDAT_REL_UNIT_MONTH;
        // Months are 30 days and years 365, not calendar lengths, and truncation goes towards
        // zero: 45 days ago gives -1.5, so -1 month; 364 days ago gives -12 months.
        amount = std::trunc(delta / (30.0 * 86400));
    } else if (magnitude >= 7.0 * 86400) {
        unit = UDAT_REL_UNIT_WEEK;
        amount = std::trunc(delta / (7.0 * 86400));
    } else if (magnitude >= 86400) {
        unit = UDAT_REL_UNIT_DAY;
        amount = std::trunc(delta / 86400);
    } else if (magnitude >= 3600) {
        unit = UDAT_REL_UNIT_HOUR;
        amount = std::trunc(delta / 3600);
    } else if (magnitude >= 60) {
        unit = UDAT_REL_UNIT_MINUTE;
        amount = std::trunc(delta / 60);
    } else {
        amount = std::trunc(delta);
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<URelativeDateTimeFormatter, void (*)(URelativeDateTimeFormatter *)> format(
        ureldatefmt_open(uloc_getDefault(), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, &status), ureldatefmt_close);
    if (U_FAILURE(status))
        return {};
    UChar out[128];
    // Half a second ago truncates to negative zero, which compares equal to 0 and is replaced here
    // by plain zero, so no minus sign reaches ICU.
    const int32_t written = ureldatefmt_format(format.get(), amount == 0 ? 0.0 : amount, unit, out, 128, &status);
    if (U_FAILURE(status))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(out), written);
}

} // namespace ostrel::Strings
