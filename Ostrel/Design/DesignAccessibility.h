#pragma once

#include <QtGui/QAccessible>

class QWidget;

namespace ostrel::DesignAccessibility {

// Gives the design system's own widgets their roles (a row that acts as a button, the level
// meter, the spinner, a switch, an expander's header) for assistive technology; Qt's buttons
// already have theirs. Idempotent.
void install();

// The role a painted control or button is read as, in place of the one its class gives it
// (a section button as a page tab, a segment as a radio button). Set before it is first read.
void setRole(QWidget *control, QAccessible::Role role);

// An expander's header: read as expandable, with its state; a change is announced.
void setExpanded(QWidget *header, bool expanded);

// A button that stands for one of several (a day of a month grid): read as selectable, selected
// or not.
void setSelected(QWidget *control, bool selected);

// Tells assistive technology that a control's checked (or selected) state changed.
void announceChecked(QWidget *control);

// Tells assistive technology that `row`, a row of a list that keeps the focus itself, is now the
// one the keyboard is on (when the list has the focus).
void announceCurrentRow(QWidget *list, QWidget *row);

} // namespace ostrel::DesignAccessibility
