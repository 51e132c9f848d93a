#pragma once

// The data roles of the tasks page's items: the sidebar's rows and the task column's rows carry
// what they stand for under these, read back by the page, the row list and the title editor.

#include <QtCore/Qt>

namespace ostrel::TaskItemRole {

enum : int {
    kind = Qt::UserRole + 1,
    list,
    tag,
    task,
    title,
    objectName = Qt::UserRole + 10,
    dropTarget,
    depth,
    meeting,
    reorders,
    accessory,   // a section header's trailing button text (QString), unset for none
    lifts,       // bool: a task row drawn above the others while it is dragged
    identity,    // QString: the row's identity across a change (TaskColumnRow::identity)
};

} // namespace ostrel::TaskItemRole
