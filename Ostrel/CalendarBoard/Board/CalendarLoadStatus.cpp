/*
 * Derives loading, failure and status text from one set of inputs, holding no state. The status
 * line builds on the other two answers, and the signature includes the failure text, so a changed
 * error changes it too.
 */
#include "Ostrel/CalendarBoard/Board/CalendarLoadStatus.h"

#include "OstrelKit/Strings/Strings.h"

namespace ostrel::calendar {

bool isLoading(const LoadStatusInputs &in)
{
    if (!in.active)
        return false;
    if (in.store && in.store->isLoading(in.range))
        return true;
    return in.planning && in.planning->isLoading();
}

std::optional<QString> loadErrorMessage(const LoadStatusInputs &in)
{
    if (!in.active)
        return std::nullopt;
    // The order is the priority: a session failure hides a planning error, which hides a failed
    // calendar refresh.
    if (in.sessionLoadError)
        return in.sessionLoadError;
    if (in.planning) {
        if (std::optional<QString> error = in.planning->error())
            return error;
    }
    if (in.store && in.store->hasFailed(in.range))
        return Strings::App::couldntRefreshConnectedCalendars();
    return std::nullopt;
}

QStringList statusSignature(const LoadStatusInputs &in)
{
    if (!in.active)
        return {};
    // Absent texts become empty strings, so each value keeps its position and two signatures
    // compare item by item.
    return {
        QString::number(in.range.start.unixSeconds(), 'f', 6),
        QString::number(in.range.end.unixSeconds(), 'f', 6),
        in.store ? in.store->statusMessage().value_or(QString()) : QString(),
        loadErrorMessage(in).value_or(QString()),
        in.store && in.store->isFresh(in.range) ? QStringLiteral("true") : QStringLiteral("false"),
        in.store && in.store->needsSourceRefresh() ? QStringLiteral("true") : QStringLiteral("false"),
    };
}

std::optional<QString> calendarStatusLine(const LoadStatusInputs &in, const GregorianCalendar &calendar)
{
    const std::optional<QString> error = loadErrorMessage(in);
    if (isLoading(in) || !error)
        return std::nullopt;
    // One window missing from the cache is enough to show the error itself, as is having no store.
    bool saved = in.store != nullptr;
    for (Date window : CalendarEventCache::windows(in.range, calendar))
        if (!in.store || !in.store->cacheHolds(window))
            saved = false;
    return saved ? Strings::App::showingSavedDataUpdatesAre() : *error;
}

} // namespace ostrel::calendar
