#pragma once

// Walks what assistive technology reads of a window (its QAccessible tree, as the AT-SPI bridge
// passes it on) and says where a keyboard or screen-reader user is let down: an interactive object
// without a name, a control exposed as a filler or painted area, an enabled control that cannot
// take focus, a scroll area with a Tab stop of its own, a menu item with the shortcut inside its
// name, an object reporting focus that does not have it, a list without a name, a list's row
// without a name or exposed as a filler. Visible objects only: a hidden row is never read.

#include <QtCore/QString>
#include <QtCore/QStringList>

class QWidget;
class QAccessibleInterface;

namespace ostrel::test {

struct AccessibleWalk {
    QString page;
    int interactive = 0;
    int unnamed = 0;
    // Fillers, panes and painted areas standing where a control is.
    int generic = 0;
    int notFocusable = 0;
    int scrollAreaStops = 0;
    // Interactive objects that offer no action at all (neither press, toggle nor a menu).
    int withoutAction = 0;
    int shortcutInName = 0;
    int falseFocus = 0;
    // Lists, trees and tables, and their rows (items, cells and headers).
    int lists = 0;
    int rows = 0;
    // One line per fault: what, the object's role and name, and its object names up to the root.
    QStringList faults;
    // Objects that assistive technology can focus but not press (AT-SPI's Action interface has
    // nothing for them); keys may still work, so these are counted, not failed.
    QStringList remarks;

    bool clean() const { return faults.isEmpty(); }
    // "page: interactive N, unnamed N, ..." for the report.
    QString counts() const;
    // The counts and every fault, one per line.
    QString describe() const;
};

// The walk of everything visible under `root` (a window, a page or a popup).
AccessibleWalk walkAccessibility(const QString &page, QWidget *root);

// Whether the role is one a person operates (buttons, boxes, fields, links, items, tabs).
bool isInteractiveRole(int role);

// The tree under `root` as a screen reader lists it: one line per visible object, indented by
// depth ("push button 'Save' [focusable, focused]"), for reports and failure messages.
QString accessibleOutline(QWidget *root, int maxDepth = 40);

} // namespace ostrel::test
