/*
 * Finds the target list by its system key, not by its title, taking the first match and treating
 * an unset callback as one that returned no lists.
 */
#include "OstrelKit/Meetings/MeetingActionItemList.h"

#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <optional>

namespace ostrel::MeetingActionItemList {

namespace {

std::optional<std::int64_t> fromMeetings(const std::vector<TaskListOut> &lists)
{
    for (const TaskListOut &list : lists)
        if (list.systemKey == QLatin1String("from_meetings"))
            return list.id;
    return std::nullopt;
}

} // namespace

QCoro::Task<std::int64_t> resolve(CachedLists cached, FetchLists fetch)
{
    if (const auto id = fromMeetings(cached ? cached() : std::vector<TaskListOut>{}))
        co_return *id;
    std::vector<TaskListOut> fetched;
    std::exception_ptr failure;
    try {
        if (fetch)
            fetched = co_await fetch();
    } catch (...) {
        // The error is only kept here and judged after the handler: a lost connection leads to the
        // second look at the cache, anything else is rethrown unchanged to the awaiting caller.
        failure = std::current_exception();
    }
    if (failure) {
        if (!FriendlyError::isConnectivityFailure(failure))
            std::rethrow_exception(failure);
        // The fetch may have filled the cache before the connection went.
        fetched = cached ? cached() : std::vector<TaskListOut>{};
    }
    if (const auto id = fromMeetings(fetched))
        co_return *id;
    throw ServerError::badURL();
}

} // namespace ostrel::MeetingActionItemList
