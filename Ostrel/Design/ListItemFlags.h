#pragma once

#include <QtWidgets/QListWidgetItem>

namespace ostrel {

// QListWidgetItem::setFlags tells the view of a change even when the flags are the same, and the
// view draws the row again: lists drawn anew on every change of their model set them only when
// they differ.
inline void setFlagsIfChanged(QListWidgetItem *item, Qt::ItemFlags flags)
{
    if (item->flags() != flags)
        item->setFlags(flags);
}

} // namespace ostrel
