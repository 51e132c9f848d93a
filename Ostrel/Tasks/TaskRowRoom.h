#pragma once

// How the task list's rows slide while a row is dragged among them: the dragged row and the
// subtree below it are lifted out, the rows between its old place and the drop place move up or
// down by the block's height, and an empty slot of that height opens where it would land. Pure
// values; the list paints its rows at these offsets and leaves its layout alone.

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

struct TaskRowRoom {
    struct Row {
        QString taskID;  // empty for a heading or any row that is not a task
        int depth = 0;
        int top = 0;
        int height = 0;
    };

    std::vector<int> offsets;   // per row, in pixels
    std::vector<bool> lifted;   // the dragged block, not painted while the room is open
    int slotTop = 0;            // where the empty slot opens, in the rows' own (unshifted) space
    int slotHeight = 0;

    // `insertAt` is the row index the dragged block goes in front of (the row count for the end);
    // none when the dragged task is not among the rows.
    static std::optional<TaskRowRoom> make(const std::vector<Row> &rows, const QString &draggedID, int insertAt);
};

} // namespace ostrel
