#pragma once

// Reordering the rail's section items by dragging one up or down: the dragged item follows the
// pointer, the items it passes slide by one slot, and on release the order is rewritten.

#include "Ostrel/Shell/AppSection.h"

#include <optional>
#include <vector>

namespace ostrel {

struct RailDragState {
    std::optional<AppSection> dragging;
    double offset = 0;
    std::optional<int> target;
};

namespace RailDrag {
// A 60-point item face plus 8 points of spacing.
inline constexpr double kSlot = 68;

// Whole slots of a translation, halves away from zero.
int steps(double translation);
std::vector<AppSection> visibleOrder(const std::vector<AppSection> &order, bool calendarEnabled);
void changed(RailDragState &state, AppSection section, double translation, const std::vector<AppSection> &visible);
double displacement(const RailDragState &state, AppSection section, int index, const std::vector<AppSection> &visible);
// Moves within the visible order; a calendar that is not offered keeps its place in `order`.
void move(RailDragState &state, std::vector<AppSection> &order, int source, int target, bool calendarEnabled);
// Ends the drag of `section`: moves it to its target. Returns false when the section is no
// longer offered (nothing changes then). `dragging` stays set while the item settles.
bool ended(RailDragState &state, AppSection section, std::vector<AppSection> &order, bool calendarEnabled);
} // namespace RailDrag

} // namespace ostrel
