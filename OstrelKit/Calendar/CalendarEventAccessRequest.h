#pragma once

// The connected calendar account whose event access the person was just sent to give (a new
// event found no calendar to create it in): the accounts settings open that account's event
// access when they next show its connections. One request at a time, for one account scope.

#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace ostrel::CalendarEventAccessRequest {

void record(const std::optional<QString> &scope, std::int64_t connectionID);
// The request of this scope, taken once; any request is dropped by taking.
std::optional<std::int64_t> take(const std::optional<QString> &scope);

} // namespace ostrel::CalendarEventAccessRequest
