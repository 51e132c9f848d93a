#pragma once

// Qt 6.4's item views (list, tree and table alike) announce every new current row as the focus
// to assistive technology, even while the keyboard is in another widget: a list redrawn or given
// its row back while the person types in a field makes a screen reader jump away from that field.
// A view built on this one says so only while it has the keyboard; its row still becomes current
// and its signals still go out. And a list the keyboard comes into says which row is current, as
// moving onto that row does.

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QAbstractItemView>

namespace ostrel {

// The accessible child of the view's current row, or -1.
int currentRowAccessibleChild(QAbstractItemView *view);

template <class View>
class FocusGuardedList : public View {
public:
    using View::View;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        if (this->hasFocus()) {
            View::currentChanged(current, previous);
            return;
        }
        // All but the view's focus event; the repaint stands in for a tree's whole-row focus.
        this->QAbstractItemView::currentChanged(current, previous);
        this->viewport()->update();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        View::focusInEvent(event);
        // The list's own focus event comes after this one and would cover a row said now.
        QMetaObject::invokeMethod(this, [list = QPointer<QAbstractItemView>(this)] {
            if (!list || !list->hasFocus() || !QAccessible::isActive())
                return;
            if (const int child = currentRowAccessibleChild(list); child >= 0) {
                QAccessibleEvent said(list.data(), QAccessible::Focus);
                said.setChild(child);
                QAccessible::updateAccessibility(&said);
            }
        }, Qt::QueuedConnection);
    }
};

} // namespace ostrel
