#include "OstrelKit/Strings/CatalogueDates.h"

#include <QtCore/QLocale>

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ustring.h>

#include <memory>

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
    return QLocale().name().toUtf8();
}

UDate toUDate(Date date)
{
    return date.unixSeconds() * 1000.0;
}

QString formatWith(UDateFormat *format, Date date)
{
    if (!format)
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    UChar buffer[256];
    const int32_t length = udat_format(format, toUDate(date), buffer, 256, nullptr, &status);
    if (U_FAILURE(status) || length > 256)
        return QString();
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

QString formatStyles(Date date, UDateFormatStyle dateStyle, UDateFormatStyle timeStyle)
{
    UErrorCode status = U_ZERO_ERROR;
    DateFormat format(udat_open(timeStyle, dateStyle, icuLocale().constData(), nullptr, 0, nullptr, 0, &status));
    if (U_FAILURE(status))
        return QString();
    return formatWith(format.get(), date);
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
    const QByteArray locale = icuLocale();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, PatternGeneratorCloser> generator(
        udatpg_open(locale.constData(), &status));
    if (U_FAILURE(status))
        return QString();
    // "j" is the locale's preferred hour cycle, so the day-period marker appears where the
    // locale uses one.
    static const UChar skeleton[] = {u'j', u'm', 0};
    UChar pattern[64];
    const int32_t patternLength = udatpg_getBestPattern(generator.get(), skeleton, -1, pattern, 64, &status);
    if (U_FAILURE(status) || patternLength > 64)
        return QString();
    DateFormat format(udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.constData(), nullptr, 0, pattern, patternLength,
                                &status));
    if (U_FAILURE(status))
        return QString();
    return formatWith(format.get(), date);
}

} // namespace ostrel::Strings
