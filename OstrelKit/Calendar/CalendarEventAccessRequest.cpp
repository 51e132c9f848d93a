/*
 * Holds at most one pending request in a function-local static: record fills or clears it, and
 * take empties it and answers only for the same scope.
 */
#include "OstrelKit/Calendar/CalendarEventAccessRequest.h"

namespace ostrel::CalendarEventAccessRequest {

namespace {

struct Request {
    QString scope;
    std::int64_t connectionID = 0;
};

std::optional<Request> &slot()
{
    static std::optional<Request> request;
    return request;
}

} // namespace

void record(const std::optional<QString> &scope, std::int64_t connectionID)
{
    if (!scope) {
        slot().reset();
        return;
    }
    slot() = Request{*scope, connectionID};
}

std::optional<std::int64_t> take(const std::optional<QString> &scope)
{
    // Emptied before the scope is compared, so a request of another scope is not left for later.
    const std::optional<Request> request = std::exchange(slot(), std::nullopt);
    if (!request || !scope || request->scope != *scope)
        return std::nullopt;
    return request->connectionID;
}

} // namespace ostrel::CalendarEventAccessRequest
