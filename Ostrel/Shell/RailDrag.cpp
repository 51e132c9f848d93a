/*
 * Turns a vertical drag into a new order of sections and keeps no state of its own: the caller
 * passes the same RailDragState to each step. While the pointer moves, changed records the offset
 * and the target slot, and displacement reads them to shift the neighbours. On release, ended
 * hands the target to move, which rewrites the order. Source and target count positions in the
 * visible order, not in `order`.
 */
#include "Ostrel/Shell/RailDrag.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {
int indexIn(const std::vector<AppSection> &list, AppSection s)
{
    const auto it = std::find(list.begin(), list.end(), s);
    return it == list.end() ? -1 : int(it - list.begin());
}
} // namespace

int RailDrag::steps(double translation)
{
    return int(std::round(translation / kSlot));
}

std::vector<AppSection> RailDrag::visibleOrder(const std::vector<AppSection> &order, bool calendarEnabled)
{
    std::vector<AppSection> out;
    for (AppSection s : order)
        if (calendarEnabled || s != AppSection::calendar)
            out.push_back(s);
    return out;
}

void RailDrag::changed(RailDragState &state, AppSection section, double translation, const std::vector<AppSection> &visible)
{
    if (!state.dragging)
        state.dragging = section;
    if (state.dragging != section)
        return;
    const int index = indexIn(visible, section);
    if (index < 0)
        return;
    state.offset = translation;
    // From index 1 of 4, a translation of 110 is 1.6 slots, rounds to 2 and gives target 3; 300 is
    // held at 3 as well.
    state.target = std::clamp(index + steps(translation), 0, int(visible.size()) - 1);
}

double RailDrag::displacement(const RailDragState &state, AppSection section, int index, const std::vector<AppSection> &visible)
{
    if (state.dragging == section)
        return state.offset;
    if (!state.dragging || !state.target)
        return 0;
    const int source = indexIn(visible, *state.dragging);
    if (source < 0)
        return 0;
    const int target = *state.target;
    // Dragging from 1 to 3 moves items 2 and 3 up one slot, closing the gap behind the dragged
    // one.
    if (source < index && index <= target)
        return -kSlot;
    if (target <= index && index < source)
        return kSlot;
    return 0;
}

void RailDrag::move(RailDragState &state, std::vector<AppSection> &order, int source, int target, bool calendarEnabled)
{
    if (target != source) {
        std::vector<AppSection> visible = visibleOrder(order, calendarEnabled);
        const AppSection moved = visible[std::size_t(source)];
        visible.erase(visible.begin() + source);
        // `target` is the final position, counted after the removal: A B C D moved from 0 to 2
        // gives B C A D.
        visible.insert(visible.begin() + target, moved);
        std::size_t next = 0;
        for (AppSection &slot : order) {
            if (!calendarEnabled && slot == AppSection::calendar)
                continue;
            slot = visible[next++];
        }
        // The item stays under the pointer although its slot changed; it then springs home.
        state.offset += (source - target) * kSlot;
    }
    // The new order already holds the shift, so the neighbours must stop being displaced.
    state.target.reset();
}

bool RailDrag::ended(RailDragState &state, AppSection section, std::vector<AppSection> &order, bool calendarEnabled)
{
    const std::vector<AppSection> visible = visibleOrder(order, calendarEnabled);
    const int source = indexIn(visible, section);
    if (source < 0)
        return false;
    move(state, order, source, state.target.value_or(source), calendarEnabled);
    return true;
}

} // namespace ostrel
