#pragma once

// Qt 6.4's item views (list, tree and table alike) announce every new current row as the focus
// to assistive technology, even while the keyboard is in another widget: a list redrawn or given
// its row back while the person types in a field makes a screen reader jump away from that field.
// A view built on this one says so only while it has the keyboard; its row still becomes current
// and its signals still go out.

#include <QtWidgets/QAbstractItemView>

namespace ostrel {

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
};

} // namespace ostrel
