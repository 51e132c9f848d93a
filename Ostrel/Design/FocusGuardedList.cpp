/*
 * Chooses which accessible interface reads a list widget's rows and keeps a rebuilt list from
 * being announced as a move. A property on the list marks it as guarded, and one application-wide
 * factory answers just for marked lists; changing the mark also drops an interface already made,
 * because Qt caches one per object. RowsRemade brackets a clear and refill, muting the selection
 * model in its constructor and comparing the current row by role in its destructor.
 */
#include "Ostrel/Design/FocusGuardedList.h"

#include "Ostrel/Design/DesignAccessibility.h"

#include <QtWidgets/QListWidget>

namespace ostrel {

namespace {

constexpr char kGuardedRows[] = "ostrel.guardedRowsAccessible";

class GuardedRowsAccessible : public DesignAccessibility::ListRowsAccessible {
public:
    explicit GuardedRowsAccessible(QListWidget *list)
        : ListRowsAccessible(list, [](QListWidget *l, int index) { return new DesignAccessibility::ListRowAccessible(l, index); })
    {
    }
};

QAccessibleInterface *guardedRowsFactory(const QString &className, QObject *object)
{
    // Qt asks with each class name up the inheritance chain, so a subclass of QListWidget arrives
    // here under this name too and the cast below holds.
    if (className != QLatin1String("QListWidget") || !object || !object->property(kGuardedRows).toBool())
        return nullptr;
    return new GuardedRowsAccessible(static_cast<QListWidget *>(object));
}

void dropMadeInterface(QObject *object, bool keepGuarded)
{
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(object);
        made && (!keepGuarded || !dynamic_cast<GuardedRowsAccessible *>(made)))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void nameRowBeforeFocus(QAbstractItemView *view, int row)
{
    if (row < 0 || !QAccessible::isActive())
        return;
    if (auto *rows = dynamic_cast<DesignAccessibility::ListRowsAccessible *>(QAccessible::queryAccessibleInterface(view)))
        rows->nameBeforeFocus(row);
}

void guardRowsAccessible(QAbstractItemView *view)
{
    auto *list = qobject_cast<QListWidget *>(view);
    if (!list)
        return;
    static const bool installed = (QAccessible::installFactory(guardedRowsFactory), true);
    (void)installed;
    // Set before the drop: a query with nothing cached builds an interface through the factory,
    // which reads this property.
    list->setProperty(kGuardedRows, true);
    // One made while the list was being built (assistive technology already listening) is Qt's.
    if (QAccessible::isActive())
        dropMadeInterface(list, true);
}

void leaveRowsAccessibleToOwnFactory(QListWidget *list)
{
    if (!list->property(kGuardedRows).toBool())
        return;
    list->setProperty(kGuardedRows, false);
    dropMadeInterface(list, false);
}

RowsRemade::RowsRemade(QAbstractItemView *view, int identityRole) : m_view(view), m_role(identityRole)
{
    if (!view || !view->hasFocus() || !view->selectionModel())
        return;
    if (const QModelIndex current = view->currentIndex(); current.isValid())
        m_wasCurrent = current.data(identityRole);
    // Qt tells of every new current index, the same row's too.
    m_quiet.emplace(view->selectionModel());
}

RowsRemade::~RowsRemade()
{
    if (!m_quiet)
        return;
    // Unblocked first, so that the index change below is heard by the view.
    m_quiet.reset();
    if (!m_view)
        return;
    m_view->viewport()->update();
    const QModelIndex now = m_view->currentIndex();
    if (!now.isValid())
        return;
    // Setting the index that is already current emits nothing, hence the clear first. With row A
    // current before and B after, B goes out as a change; NoUpdate leaves the selection alone.
    if (now.data(m_role) != m_wasCurrent) {
        // Said as a move to it would be.
        m_view->selectionModel()->clearCurrentIndex();
        m_view->selectionModel()->setCurrentIndex(now, QItemSelectionModel::NoUpdate);
    } else {
        // The same row, perhaps at another index: the rows' interface counts it as heard.
        nameRowBeforeFocus(m_view, now.row());
    }
}

int currentRowAccessibleChild(QAbstractItemView *view)
{
    const QModelIndex current = view ? view->currentIndex() : QModelIndex();
    QAccessibleInterface *list = current.isValid() ? QAccessible::queryAccessibleInterface(view) : nullptr;
    if (!list)
        return -1;
    // A list interface that names no focus child is asked for the current cell instead.
    QAccessibleInterface *row = list->focusChild();
    if (!row)
        if (QAccessibleTableInterface *table = list->tableInterface())
            row = table->cellAt(current.row(), current.column());
    return row ? list->indexOfChild(row) : -1;
}

} // namespace ostrel
