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
// The swatches of the list editor: first the choice of no colour (the accent), then the five
// colours, so that position k matches the k-th swatch name of the catalogue.
std::vector<std::optional<QString>> choices();
// "#"s at either end are ignored; the rest must be exactly six hexadecimal digits.
std::optional<std::int64_t> rgb(const QString &hexText);

} // namespace TaskListColors

} // namespace ostrel
