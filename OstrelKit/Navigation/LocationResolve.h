#pragma once

// Turns a remembered selection of the window's last place into one that still exists.

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace ostrel::LocationResolve {

// The remembered id when it is still listed, else the first listed one, else none.
std::optional<QString> selection(const std::optional<QString> &remembered, const std::vector<QString> &available);

// A remembered task-list value ("today", "calendar", "tag:<name>", "list:<id>") kept when it
// still names something, else "today". A tag is kept without looking at the tags.
QString tasksList(const std::optional<QString> &remembered, const std::set<std::int64_t> &listIDs);

} // namespace ostrel::LocationResolve
