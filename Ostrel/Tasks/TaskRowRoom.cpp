#include "Ostrel/Tasks/TaskRowRoom.h"

#include <algorithm>

namespace ostrel {

std::optional<TaskRowRoom> TaskRowRoom::make(const std::vector<Row> &rows, const QString &draggedID, int insertAt)
{
    if (draggedID.isEmpty())
        return std::nullopt;
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row &row) { return row.taskID == draggedID; });
    if (found == rows.end())
        return std::nullopt;
    const int count = int(rows.size());
    const int first = int(found - rows.begin());
    // The subtree travels with its parent: the task rows right below it that sit deeper.
    int last = first;
    while (last + 1 < count && !rows[std::size_t(last + 1)].taskID.isEmpty()
           && rows[std::size_t(last + 1)].depth > found->depth)
        ++last;
    const int blockHeight = rows[std::size_t(last)].top + rows[std::size_t(last)].height - found->top;
    const int at = std::clamp(insertAt, 0, count);

    TaskRowRoom room;
    room.offsets.assign(rows.size(), 0);
    room.lifted.assign(rows.size(), false);
    for (int i = first; i <= last; ++i)
        room.lifted[std::size_t(i)] = true;
    room.slotHeight = blockHeight;
    if (at < first) {
        // Landing above: the rows from the drop place down to the block slide down into its place.
        for (int i = at; i < first; ++i)
            room.offsets[std::size_t(i)] = blockHeight;
        room.slotTop = rows[std::size_t(at)].top;
    } else if (at > last + 1) {
        // Landing below: the rows between slide up, and the slot opens above the drop place.
        for (int i = last + 1; i < at; ++i)
            room.offsets[std::size_t(i)] = -blockHeight;
        const Row &before = rows[std::size_t(at - 1)];
        room.slotTop = before.top + before.height - blockHeight;
    } else {
        // Its own place (or inside itself): nothing moves, the slot is where it was.
        room.slotTop = found->top;
    }
    return room;
}

} // namespace ostrel
