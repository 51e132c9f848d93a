#pragma once

// The list a meeting's first action item goes to: the one the service marks "from_meetings".
// The cached lists are looked at first, then the service's; offline, the cache once more. No
// such list fails the add: the item never lands in another list by accident.

#include "OstrelKit/Models/TaskListOut.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <vector>

namespace ostrel {

namespace MeetingActionItemList {

using CachedLists = std::function<std::vector<TaskListOut>()>;
using FetchLists = std::function<QCoro::Task<std::vector<TaskListOut>>()>;

// Throws ServerError::badURL() when no list carries the key, and a failed fetch's error when
// it was not one of connectivity.
QCoro::Task<std::int64_t> resolve(CachedLists cached, FetchLists fetch);

} // namespace MeetingActionItemList

} // namespace ostrel
