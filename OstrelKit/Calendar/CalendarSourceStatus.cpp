/*
 * Parses calendar colours and mail links, and sums up the sync state of a list of sources. The
 * functions are independent and keep no state; input that does not parse gives an empty optional.
 * The two sync functions differ in what they count: the summary leaves out disabled and
 * unavailable sources, while the completion test looks at them all.
 */
#include "OstrelKit/Calendar/CalendarSourceStatus.h"

#include "OstrelKit/Base/TextMeasure.h"
#include "OstrelKit/Notes/NoteFilters.h"
#include "OstrelKit/Strings/Strings.h"

#include <algorithm>

namespace ostrel {

std::optional<std::uint32_t> calendarColor(const std::optional<QString> &hex)
{
    // Seven code units, each '#' or a hex digit, are also seven user-perceived characters: no
    // grapheme count is needed.
    if (!hex || hex->size() != 7 || !hex->startsWith(QLatin1Char('#')))
        return std::nullopt;
    std::uint32_t value = 0;
    for (qsizetype i = 1; i < 7; ++i) {
        const char16_t c = hex->at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // Each digit shifts the earlier ones up four bits: "#1A2b3C" grows from 0x1 through 0x1A
        // to 0x1A2B3C, and the opaque alpha makes it 0xFF1A2B3C.
        value = value << 4 | std::uint32_t(digit);
    }
    return 0xFF000000u | value;
}

std::optional<QString> mailtoAddress(const std::optional<QUrl> &url)
{
    if (!url || url->scheme().isEmpty() || url->scheme().toLower() != QLatin1String("mailto") || !url->isValid())
        return std::nullopt;
    const QString path = url->path(QUrl::FullyDecoded);
    if (path.trimmed().isEmpty())
        return std::nullopt;
    return path;
}

QString calendarSyncSummary(const std::vector<CalendarSourceOut> &sources, Date now, const GregorianCalendar &calendar)
{
    if (sources.empty())
        return Strings::App::noCalendarsFoundForThis();
    std::optional<Date> earliest;
    bool anyKept = false;
    for (const CalendarSourceOut &source : sources) {
        // A source that states no availability counts as available.
        if (!source.enabled || (source.availability && source.availability->rawValue() != QLatin1String("available")))
            continue;
        anyKept = true;
        // Kept sources that never synced are passed over, so "not synced yet" appears only when no
        // kept source has a sync time.
        if (source.lastSyncedAt && (!earliest || *source.lastSyncedAt < *earliest))
            earliest = source.lastSyncedAt;
    }
    if (!anyKept)
        return Strings::App::noCalendarsSelectedForSync();
    if (!earliest)
        return Strings::Settings::notSyncedYet();
    // The least recently synced calendar decides.
    return Strings::Settings::syncedAgoText(NoteRowDate::relativeText(*earliest, now, calendar));
}

bool calendarsSynced(const std::vector<CalendarSourceOut> &sources, Date since)
{
    return std::all_of(sources.begin(), sources.end(), [&](const CalendarSourceOut &source) {
        // The time test is written with "less than" negated, so a sync at exactly the given moment
        // counts.
        return source.syncState.rawValue() == QLatin1String("ok") && !source.lastError && source.lastSyncedAt
            && !(*source.lastSyncedAt < since);
    });
}

} // namespace ostrel
