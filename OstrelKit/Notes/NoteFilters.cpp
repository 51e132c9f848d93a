/*
 * Decides which notes pass the tag and date filters and words the date shown for a note. The
 * filter functions take the current time and a calendar as arguments, so one call judges a note
 * against a single moment. For dates, a recent one becomes a relative phrase through ICU, and an
 * older one becomes a short month with an ordinal day. The caller's locale is used for these, or
 * the calendar's when none is given.
 */
#include "OstrelKit/Notes/NoteFilters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unicode/numfmt.h>
#include <unicode/rbnf.h>
#include <unicode/reldatefmt.h>

namespace ostrel {

namespace NoteDateWindows {

const std::vector<NoteDateWindow> &allCases()
{
    static const std::vector<NoteDateWindow> cases{NoteDateWindow::any, NoteDateWindow::today, NoteDateWindow::week,
                                                   NoteDateWindow::month};
    return cases;
}

QString rawValue(NoteDateWindow window)
{
    switch (window) {
    case NoteDateWindow::any: return QStringLiteral("any");
    case NoteDateWindow::today: return QStringLiteral("today");
    case NoteDateWindow::week: return QStringLiteral("week");
    case NoteDateWindow::month: return QStringLiteral("month");
    }
    return {};
}

std::optional<NoteDateWindow> fromRaw(const QString &raw)
{
    // Tests against rawValue itself, so the two directions cannot drift apart; an unknown string
    // gives none. A new window must also be added to allCases to be found here.
    for (NoteDateWindow w : allCases()) {
        if (raw == rawValue(w))
            return w;
    }
    return std::nullopt;
}

QString title(NoteDateWindow window)
{
    switch (window) {
    case NoteDateWindow::any: return QStringLiteral("Any time");
    case NoteDateWindow::today: return QStringLiteral("Updated today");
    case NoteDateWindow::week: return QStringLiteral("Past 7 days");
    case NoteDateWindow::month: return QStringLiteral("Past 30 days");
    }
    return {};
}

bool contains(NoteDateWindow window, Date date, Date now, const GregorianCalendar &calendar)
{
    switch (window) {
    case NoteDateWindow::any: return true;
    // Counts from the start of the calendar day, whereas the next two windows slide with the
    // clock. At 00:10, a note updated at 23:50 the evening before is outside this window but
    // inside the past week.
    case NoteDateWindow::today: return date >= calendar.startOfDay(now);
    // 604800 seconds are 7 days of 24 hours, and 2592000 below are 30 such days. The limit itself
    // is included, and dates later than now pass too.
    case NoteDateWindow::week: return date >= now.addingSeconds(-604800);
    case NoteDateWindow::month: return date >= now.addingSeconds(-2592000);
    }
    return false;
}

} // namespace NoteDateWindows

namespace NoteTagFilter {

std::map<QString, int> counts(const std::vector<NoteTags> &notes)
{
    std::map<QString, int> out;
    for (const NoteTags &note : notes) {
        // Locked notes add nothing to the counts, in line with matches, which refuses them.
        if (note.locked)
            continue;
        for (const QString &tag : note.tags)
            ++out[tag];
    }
    return out;
}

bool matches(const std::vector<QString> &tags, bool locked, Date updatedAt, const std::vector<QString> &selected, bool matchAny,
             NoteDateWindow window, Date now, const GregorianCalendar &calendar)
{
    if (locked)
        return false;
    const bool inWindow = NoteDateWindows::contains(window, updatedAt, now, calendar);
    // With no tag selected only the date window decides, so notes without tags pass as well.
    if (selected.empty())
        return inWindow;
    const auto has = [&](const QString &tag) { return std::find(tags.begin(), tags.end(), tag) != tags.end(); };
    // With "a" and "b" selected, a note tagged only "a" passes here but fails the all-tags test
    // below.
    if (matchAny)
        return std::any_of(selected.begin(), selected.end(), has) && inWindow;
    if (tags.empty())
        return false;
    return std::all_of(selected.begin(), selected.end(), has) && inWindow;
}

bool matchesUntagged(const std::vector<QString> &tags, bool locked, Date updatedAt, NoteDateWindow window, Date now,
                     const GregorianCalendar &calendar)
{
    return tags.empty() && !locked && NoteDateWindows::contains(window, updatedAt, now, calendar);
}

} // namespace NoteTagFilter

namespace NoteRowDate {

namespace {

// ICU and Qt both store UTF-16, so the buffer can be read as QChars; the QString constructor
// copies it, so the result does not depend on the ICU string.
QString fromICU(const icu::UnicodeString &text) { return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length()); }

QString chosenLocale(const GregorianCalendar &calendar, const std::optional<QString> &locale)
{
    if (locale)
        return *locale;
    return calendar.locale();
}

} // namespace

QString ordinalDay(Date date, const GregorianCalendar &calendar, const QString &locale)
{
    const auto c = calendar.components(date);
    const int day = c ? c->day : 0;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale l = locale.isEmpty() ? icu::Locale::getDefault() : icu::Locale(locale.toUtf8().constData());
    icu::RuleBasedNumberFormat formatter(icu::URBNF_ORDINAL, l, status);
    // Falls back to the bare number when ICU has no usable rules, so the day is still shown.
    if (U_FAILURE(status))
        return QString::number(day);
    icu::UnicodeString out;
    formatter.format(int32_t(day), out);
    return out.isEmpty() ? QString::number(day) : fromICU(out);
}

QString relativeText(Date date, Date now, const GregorianCalendar &calendar, const std::optional<QString> &locale, Style style)
{
    // A date after now is compared with itself, so the difference is zero and the text never
    // speaks of the future.
    const Date reference = std::max(date, now);
    const QString name = chosenLocale(calendar, locale);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale l = name.isEmpty() ? icu::Locale::getDefault() : icu::Locale(name.toUtf8().constData());
    icu::RelativeDateTimeFormatter formatter(l, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    // The largest whole unit between the two, as a count into the past.
    const double seconds = reference.secondsSince(date);
    const long days = calendar.daysBetween(date, reference);
    const auto a = calendar.components(date), b = calendar.components(reference);
    // Counts completed months, taking one off when the day of the month is not yet reached. From
    // 20 November to 5 January: 12 + (1 - 11) = 2, less 1 because 5 is below 20, gives 1.
    const int months = a && b ? (b->year - a->year) * 12 + (b->month - a->month) - (b->day < a->day ? 1 : 0) : 0;
    double offset;
    URelativeDateTimeUnit unit;
    if (months >= 12) {
        // Integer division drops the remainder, so 30 months count as 2 years; in the same way, 20
        // days count as 2 weeks below.
        offset = months / 12;
        unit = UDAT_REL_UNIT_YEAR;
    } else if (months >= 1) {
        offset = months;
        unit = UDAT_REL_UNIT_MONTH;
    } else if (days >= 7) {
        offset = days / 7;
        unit = UDAT_REL_UNIT_WEEK;
    } else if (days >= 1 && seconds >= 3600) {
        offset = double(days);
        unit = UDAT_REL_UNIT_DAY;
    } else if (seconds >= 3600) {
        offset = std::floor(seconds / 3600);
        unit = UDAT_REL_UNIT_HOUR;
    } else if (seconds >= 60) {
        offset = std::floor(seconds / 60);
        unit = UDAT_REL_UNIT_MINUTE;
    } else {
        offset = std::floor(seconds);
        unit = UDAT_REL_UNIT_SECOND;
    }
    icu::UnicodeString out;
    // The minus sign puts the count in the past. The named style may use a word such as
    // "yesterday", where the numeric one writes "1 day ago".
    if (style == Style::named)
        formatter.format(-offset, unit, out, status);
    else
        formatter.formatNumeric(-offset, unit, out, status);
    return U_FAILURE(status) ? QString() : fromICU(out);
}

QString text(Date date, Date now, const GregorianCalendar &calendar, const std::optional<QString> &locale)
{
    const Date reference = std::max(date, now);
    // If the calendar cannot step back, the limit becomes the reference itself and earlier dates
    // take the written form.
    const Date weekBefore = calendar.addingDays(reference, -7).value_or(reference);
    if (date >= weekBefore)
        return relativeText(date, now, calendar, locale, Style::named);
    const QString name = chosenLocale(calendar, locale);
    // Same time zone and first weekday but the chosen locale, so that the month name and the
    // ordinal day agree in language.
    const GregorianCalendar formatting(calendar.timeZoneID(), calendar.firstWeekday(), name);
    QString out = formatting.format(date, QStringLiteral("MMM")) + QLatin1Char(' ') + ordinalDay(date, calendar, name);
    const auto a = calendar.components(date), b = calendar.components(now);
    // The year is added only when it differs from the current one. In English, 3 March 2023 seen
    // in 2024 reads "Mar 3rd, 2023", and seen later in 2023 just "Mar 3rd".
    if (a && b && a->year != b->year)
        out += QStringLiteral(", ") + QString::number(a->year);
    return out;
}

} // namespace NoteRowDate

} // namespace ostrel
