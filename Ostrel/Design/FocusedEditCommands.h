#pragma once

// The Edit menu's standard commands on the field or editor that has the keyboard: a text field,
// a text area, or a widget that edits text of its own (EditCommandTarget). Undo and Redo that no
// field takes go to the undo steps of the page around the keyboard (a QUndoStack it owns).

#include "Ostrel/Design/EditCommandTarget.h"

#include <QtCore/QString>

class QMenu;
class QWidget;

namespace ostrel::FocusedEditCommands {

// Whether the command can act on `focus` now (false when nothing there edits text).
bool enabled(EditCommand command, QWidget *focus);
// Runs the command on `focus`; false when nothing there took it.
bool run(EditCommand command, QWidget *focus);
// Adds Undo, Redo, Cut, Copy, Paste and Select All to the menu, acting on the application's focus
// widget, each enabled as that widget allows when the menu opens. The keys are shown, not taken:
// they stay with the focused widget and the shortcuts of the lists.
void addTo(QMenu *menu);

} // namespace ostrel::FocusedEditCommands
