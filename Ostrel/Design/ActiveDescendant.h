#pragma once

// A field that moves a list's current row while it keeps the keyboard (a search over its
// results): the row it moves to is told to assistive technology as the list's active descendant,
// as a field's completion list is read; the list's rows say focused meanwhile
// (DesignAccessibility::setControlledBy ties the list to its field).

class QListWidget;

namespace ostrel {

void announceActiveDescendant(QListWidget *list);

} // namespace ostrel
