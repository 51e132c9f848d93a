#include "Ostrel/Design/FocusGuardedList.h"

namespace ostrel {

int currentRowAccessibleChild(QAbstractItemView *view)
{
    const QModelIndex current = view ? view->currentIndex() : QModelIndex();
    QAccessibleInterface *list = current.isValid() ? QAccessible::queryAccessibleInterface(view) : nullptr;
    if (!list)
        return -1;
    QAccessibleInterface *row = list->focusChild();
    if (!row)
        if (QAccessibleTableInterface *table = list->tableInterface())
            row = table->cellAt(current.row(), current.column());
    return row ? list->indexOfChild(row) : -1;
}

} // namespace ostrel
