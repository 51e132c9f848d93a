#pragma once

// The palette offered for task lists, and the reading of a stored colour text ("#RRGGBB").

#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

enum class TaskListColor { red, amber, green, blue, purple };

namespace TaskListColors {

const std::array<TaskListColor, 5> &allCases();
QString rawValue(TaskListColor color);
std::optional<TaskListColor> fromRaw(const QString &raw);
QString hex(TaskListColor color);
std::int64_t rgb(TaskListColor color);
// The five colours, then the choice of no colour.
std::vector<std::optional<QString>> choices();
// The list editor's swatch row: no colour (the accent) first, then the five colours, so that
// position k matches the k-th swatch name of the catalogue.
std::vector<std::optional<QString>> pickerOptions();
// A stored colour text as a number: "#"s at either end are dropped, six characters must remain,
// read as a hexadecimal number is scanned (leading blanks and a "0x" are taken; reading stops at
// the first other character).
std::optional<std::int64_t> rgb(const QString &hexText);

} // namespace TaskListColors

} // namespace ostrel
