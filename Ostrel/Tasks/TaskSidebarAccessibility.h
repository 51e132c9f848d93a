#pragma once

// The tasks sidebar as assistive technology sees it: one item per row, named by its title, with
// "Press" to pick it and, on a list, "Rename" to edit its name in place.

#include <functional>

class QListWidget;
class QListWidgetItem;

namespace ostrel {

namespace TaskSidebarAccessibility {

// Makes `list` read this way; the rows' kinds and renaming come from the item data the sidebar
// sets (`kindRole`: the sidebar row kind, editable flag: the row renames in place). "Rename"
// calls `rename` with the row.
void attach(QListWidget *list, int kindRole, int listKind, std::function<void(QListWidgetItem *)> rename);

} // namespace TaskSidebarAccessibility

} // namespace ostrel
