/*
 * Creates an undo stack owned by a widget and ties undo and redo actions to the standard shortcuts
 * within it.
 */
#include "Ostrel/Design/UndoShortcuts.h"

#include <QtGui/QAction>
#include <QtGui/QUndoStack>
#include <QtWidgets/QWidget>

namespace ostrel {

QUndoStack *undoStackWithShortcuts(QWidget *owner)
{
    auto *stack = new QUndoStack(owner);
    QAction *undo = stack->createUndoAction(owner);
    undo->setShortcut(QKeySequence::Undo);
    undo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut responds only once its action has been added to a widget.
    owner->addAction(undo);
    QAction *redo = stack->createRedoAction(owner);
    redo->setShortcut(QKeySequence::Redo);
    redo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(redo);
    return stack;
}

} // namespace ostrel
