#pragma once

// Where the keyboard was in a column of controls that is about to be made anew, so that the
// focus comes back to the same control in the new column: by its name (within the same named
// rows), else by its place among the column's Tab stops; one the change disabled hands it to its
// row's nearest control. A control taken along into the new column keeps the focus itself.

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <vector>

namespace ostrel {

// A column made anew joins the window's Tab order at its end; this puts its controls back in
// place, right after the last control before `slot` (the widget the column stands in).
void keepTabPlace(QWidget *fresh, QWidget *slot);

// Puts `widgets` right after `after` in the Tab order, in that order. Unlike Qt's setTabOrder it
// moves widgets that take no focus themselves but hand it to a child (a web view and the widgets
// around it), which Tab still stops at, and moves each one alone, not with its child's place.
void placeInTabOrder(QWidget *after, const std::vector<QWidget *> &widgets);

// As keepTabPlace, for a column whose widgets hand their focus on to children (a web editor): all
// of it, `fresh` itself included, in the order its widgets were made.
void keepWholeTabPlace(QWidget *fresh, QWidget *slot);

// A view laid over a page (read after it) takes Tab after every other control of `within`, those
// made after it included; its own controls keep their order.
void keepLastInTabOrder(QWidget *last, QWidget *within);

// The controls of `root` take Tab in the order its layouts place them (top to bottom, leading to
// trailing), from the place `root` holds in the window's order: rows made anew or added later
// would otherwise come after every control made before them. Widgets outside a layout keep theirs.
void keepLayoutTabOrder(QWidget *root);

// The keyboard moves on from `from` to the next control that can take it, as Tab would, when the
// control it was on went away; nothing when there is none.
void focusNextAfter(QWidget *from);

// The keyboard goes to the first control inside `within` that Tab reaches, so that a container
// given the focus never holds it itself (a screen reader hears nothing there). False when none.
bool focusFirstWithin(QWidget *within);

class RebuildFocus {
public:
    // Reads the focus inside `old` (nothing when the focus is elsewhere or `old` is null).
    static RebuildFocus take(QWidget *old);
    // Gives the focus to the matching control of `fresh`; `old` is the column just replaced.
    void restore(QWidget *old, QWidget *fresh) const;

private:
    QPointer<QWidget> m_focused;
    QString m_name;
    QStringList m_path;
    int m_stop = -1;
};

} // namespace ostrel
