#include "Ostrel/Design/FocusedEditCommands.h"

#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeySequence>
#include <QtGui/QUndoStack>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

namespace ostrel::FocusedEditCommands {

namespace {

EditCommandTarget *targetOf(QWidget *focus)
{
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        if (auto *target = dynamic_cast<EditCommandTarget *>(w))
            return target;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

QLineEdit *lineEditOf(QWidget *focus)
{
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        return line;
    if (auto *combo = qobject_cast<QComboBox *>(focus))
        return combo->lineEdit();
    return nullptr;
}

bool clipboardHoldsText()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard && !clipboard->text().isEmpty();
}

// QTextEdit and QPlainTextEdit share these calls without a common base that has them.
template <typename Edit>
bool textAreaEnabled(const Edit *edit, EditCommand command)
{
    const bool writable = !edit->isReadOnly();
    const bool selection = edit->textCursor().hasSelection();
    switch (command) {
    case EditCommand::undo: return writable && edit->document()->isUndoAvailable();
    case EditCommand::redo: return writable && edit->document()->isRedoAvailable();
    case EditCommand::cut: return writable && selection;
    case EditCommand::copy: return selection;
    case EditCommand::paste: return writable && edit->canPaste();
    case EditCommand::selectAll: return !edit->document()->isEmpty();
    }
    return false;
}

template <typename Edit>
void textAreaRun(Edit *edit, EditCommand command)
{
    switch (command) {
    case EditCommand::undo: edit->undo(); break;
    case EditCommand::redo: edit->redo(); break;
    case EditCommand::cut: edit->cut(); break;
    case EditCommand::copy: edit->copy(); break;
    case EditCommand::paste: edit->paste(); break;
    case EditCommand::selectAll: edit->selectAll(); break;
    }
}

// The window's undo history where the keyboard is: the stack of the nearest page up from the
// focus that keeps one, else that of the one page on screen that does (the focus may sit in the
// rail or nowhere after a click on a control that takes none).
QUndoStack *undoStackOf(QWidget *focus)
{
    QWidget *window = focus ? focus->window() : QApplication::activeWindow();
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        if (auto *stack = w->findChild<QUndoStack *>(QString(), Qt::FindDirectChildrenOnly))
            return stack;
        if (w->isWindow())
            break;
    }
    if (!window)
        return nullptr;
    QUndoStack *shown = nullptr;
    for (QUndoStack *stack : window->findChildren<QUndoStack *>()) {
        auto *owner = qobject_cast<QWidget *>(stack->parent());
        if (!owner || !owner->isVisible())
            continue;
        if (shown)
            return nullptr;
        shown = stack;
    }
    return shown;
}

// What a focused field or editor of its own offers, the page's steps aside.
bool fieldEnabled(EditCommand command, QWidget *focus)
{
    if (EditCommandTarget *target = targetOf(focus))
        return target->editCommandEnabled(command);
    if (QLineEdit *line = lineEditOf(focus)) {
        const bool writable = !line->isReadOnly();
        // A password field gives nothing away through the clipboard.
        const bool copies = line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
        switch (command) {
        case EditCommand::undo: return writable && line->isUndoAvailable();
        case EditCommand::redo: return writable && line->isRedoAvailable();
        case EditCommand::cut: return writable && copies;
        case EditCommand::copy: return copies;
        case EditCommand::paste: return writable && clipboardHoldsText();
        case EditCommand::selectAll: return !line->text().isEmpty();
        }
        return false;
    }
    if (auto *area = qobject_cast<QTextEdit *>(focus))
        return textAreaEnabled(area, command);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        return textAreaEnabled(plain, command);
    return false;
}

// The stack that Undo or Redo acts on: a field's own typing comes first, an editor of its own
// keeps its commands; otherwise the page's steps (a task completed, a list moved).
QUndoStack *historyFor(EditCommand command, QWidget *focus)
{
    if ((command != EditCommand::undo && command != EditCommand::redo) || targetOf(focus) || fieldEnabled(command, focus))
        return nullptr;
    QUndoStack *stack = undoStackOf(focus);
    if (!stack || !(command == EditCommand::undo ? stack->canUndo() : stack->canRedo()))
        return nullptr;
    return stack;
}

} // namespace

bool enabled(EditCommand command, QWidget *focus)
{
    return historyFor(command, focus) || fieldEnabled(command, focus);
}

bool run(EditCommand command, QWidget *focus)
{
    if (!enabled(command, focus))
        return false;
    if (QUndoStack *stack = historyFor(command, focus)) {
        if (command == EditCommand::undo)
            stack->undo();
        else
            stack->redo();
        return true;
    }
    if (EditCommandTarget *target = targetOf(focus)) {
        target->runEditCommand(command);
        return true;
    }
    if (QLineEdit *line = lineEditOf(focus)) {
        switch (command) {
        case EditCommand::undo: line->undo(); break;
        case EditCommand::redo: line->redo(); break;
        case EditCommand::cut: line->cut(); break;
        case EditCommand::copy: line->copy(); break;
        case EditCommand::paste: line->paste(); break;
        case EditCommand::selectAll: line->selectAll(); break;
        }
        return true;
    }
    if (auto *area = qobject_cast<QTextEdit *>(focus)) {
        textAreaRun(area, command);
        return true;
    }
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
        textAreaRun(plain, command);
        return true;
    }
    return false;
}

void addTo(QMenu *menu)
{
    if (!menu)
        return;
    const struct {
        EditCommand command;
        const char *title;
        QKeySequence::StandardKey keys;
        const char *name;
    } entries[] = {
        {EditCommand::undo, "Undo", QKeySequence::Undo, "undo"},
        {EditCommand::redo, "Redo", QKeySequence::Redo, "redo"},
        {EditCommand::cut, "Cut", QKeySequence::Cut, "cut"},
        {EditCommand::copy, "Copy", QKeySequence::Copy, "copy"},
        {EditCommand::paste, "Paste", QKeySequence::Paste, "paste"},
        {EditCommand::selectAll, "Select All", QKeySequence::SelectAll, "select-all"},
    };
    QList<QPair<QAction *, EditCommand>> actions;
    for (const auto &entry : entries) {
        if (entry.command == EditCommand::cut || entry.command == EditCommand::selectAll)
            menu->addSeparator();
        const QList<QKeySequence> keys = QKeySequence::keyBindings(entry.keys);
        QAction *action = menu->addAction(Strings::TextLookup::localizedText(entry.title));
        // The menu shows the keys and assistive technology reads them as the item's key binding;
        // in the menu's own context only, so that the focused field keeps answering them (a window
        // shortcut would also meet the pages' own undo keys and make both ambiguous).
        if (!keys.isEmpty()) {
            action->setShortcut(keys.first());
            action->setShortcutContext(Qt::WidgetShortcut);
        }
        action->setObjectName(QStringLiteral("ostrel.menu.") + QLatin1String(entry.name));
        QObject::connect(action, &QAction::triggered, menu, [command = entry.command] { run(command, QApplication::focusWidget()); });
        actions.append({action, entry.command});
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [actions] {
        QWidget *focus = QApplication::focusWidget();
        for (const auto &[action, command] : actions) {
            action->setEnabled(enabled(command, focus));
            // A page's step says what it takes back: "Undo Complete Task".
            if (command != EditCommand::undo && command != EditCommand::redo)
                continue;
            const QString verb = Strings::TextLookup::localizedText(command == EditCommand::undo ? "Undo" : "Redo");
            const QUndoStack *stack = historyFor(command, focus);
            const QString step = stack ? (command == EditCommand::undo ? stack->undoText() : stack->redoText()) : QString();
            action->setText(step.isEmpty() ? verb : verb + QLatin1Char(' ') + step);
        }
    });
}

} // namespace ostrel::FocusedEditCommands
