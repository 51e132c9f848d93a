/*
 * Checks remembered values against what the caller says exists now, and falls back to a default
 * when they no longer fit. The functions keep no state, and a value that passes is returned
 * exactly as it was remembered.
 */
#include "OstrelKit/Navigation/LocationResolve.h"

#include <algorithm>

namespace ostrel::LocationResolve {

namespace {

// An optional sign and decimal digits, nothing else.
std::optional<std::int64_t> decimal(const QString &text)
{
    const qsizetype digitsFrom = (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) ? 1 : 0;
    // Covers both an empty text and a lone sign.
    if (text.size() == digitsFrom)
        return std::nullopt;
    // toLongLong would also accept surrounding spaces, so the characters are checked first.
    for (qsizetype i = digitsFrom; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Digits too large for 64 bits give none.
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

} // namespace

std::optional<QString> selection(const std::optional<QString> &remembered, const std::vector<QString> &available)
{
    if (remembered && std::find(available.begin(), available.end(), *remembered) != available.end())
        return remembered;
    if (!available.empty())
        return available.front();
    return std::nullopt;
}

QString tasksList(const std::optional<QString> &remembered, const std::set<std::int64_t> &listIDs)
{
    const QString today = QStringLiteral("today");
    if (!remembered)
        return today;
    const QString &value = *remembered;
    if (value.startsWith(QLatin1String("list:"))) {
        // Skips the five characters of "list:", so "list:42" looks up 42.
        const std::optional<std::int64_t> id = decimal(value.mid(5));
        return id && listIDs.count(*id) ? value : today;
    }
    if (value == QLatin1String("calendar"))
        return value;
    if (value.startsWith(QLatin1String("tag:")))
        return value;
    return today;
}

} // namespace ostrel::LocationResolve
