#pragma once

class QUndoStack;
class QWidget;

namespace ostrel {

// An undo stack whose Undo and Redo answer the desktop's keys while the keyboard is in `owner`
// or a child of it.
QUndoStack *undoStackWithShortcuts(QWidget *owner);

} // namespace ostrel
