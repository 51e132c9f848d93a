#pragma once

// Qt 6.4's item views (list, tree and table alike) announce every new current row as the focus
// to assistive technology, even while the keyboard is in another widget: a list redrawn or given
// its row back while the person types in a field makes a screen reader jump away from that field.
// A view built on this one says so only while it has the keyboard; its row still becomes current
// and its signals still go out. And a list the keyboard comes into says which row is current, as
// moving onto that row does. A list widget's rows are read through our own row interface, which
// says "focused" only of the current row of a list that has the keyboard (Qt's cell says it of the
// current row of any list, on a hidden page too).

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtGui/QAccessible>
#include <QtWidgets/QAbstractItemView>

#include <optional>
#include <type_traits>
#include <utility>

class QListWidget;

namespace ostrel {

// The accessible child of the view's current row, or -1.
int currentRowAccessibleChild(QAbstractItemView *view);

// Before a list widget's row is announced as the focus: its new name, if its row changed under it
// (rows are read by index; a screen reader keeps the name it heard).
void nameRowBeforeFocus(QAbstractItemView *view, int row);
// Reads a list widget's rows through the guarded row interface (nothing for other views).
void guardRowsAccessible(QAbstractItemView *view);
// For a list whose rows a factory of its own reads: the guarded interface stands aside (one made
// already goes).
void leaveRowsAccessibleToOwnFactory(QListWidget *list);

// Lives while a view's rows are made anew (cleared, then added) with the keyboard perhaps in it:
// the row current again is not announced again (a refresh is not a move), while another row now
// current is announced once, as a move to it would be. `identityRole` tells rows apart across
// the remaking.
class RowsRemade {
public:
    RowsRemade(QAbstractItemView *view, int identityRole);
    ~RowsRemade();
    RowsRemade(const RowsRemade &) = delete;
    RowsRemade &operator=(const RowsRemade &) = delete;

private:
    QPointer<QAbstractItemView> m_view;
    int m_role;
    QVariant m_wasCurrent;
    std::optional<QSignalBlocker> m_quiet;
};

template <class View>
class FocusGuardedList : public View {
public:
    template <class... Args>
        requires std::is_constructible_v<View, Args...>
    explicit FocusGuardedList(Args &&...args) : View(std::forward<Args>(args)...)
    {
        guardRowsAccessible(this);
    }

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        // The row Qt makes current as the keyboard comes in is said once, after the list itself.
        if (this->hasFocus() && !m_focusingIn) {
            nameRowBeforeFocus(this, current.row());
            View::currentChanged(current, previous);
            return;
        }
        // All but the view's focus event; the repaint stands in for a tree's whole-row focus.
        this->QAbstractItemView::currentChanged(current, previous);
        this->viewport()->update();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        m_focusingIn = true;
        View::focusInEvent(event);
        m_focusingIn = false;
        // The list's own focus event comes after this one and would cover a row said now.
        QMetaObject::invokeMethod(this, [list = QPointer<QAbstractItemView>(this)] {
            if (!list || !list->hasFocus() || !QAccessible::isActive())
                return;
            if (const int child = currentRowAccessibleChild(list); child >= 0) {
                nameRowBeforeFocus(list, child);
                QAccessibleEvent said(list.data(), QAccessible::Focus);
                said.setChild(child);
                QAccessible::updateAccessibility(&said);
            }
        }, Qt::QueuedConnection);
    }

private:
    bool m_focusingIn = false;
};

} // namespace ostrel
