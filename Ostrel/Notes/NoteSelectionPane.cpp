/*
 * Turns the model's arranged selection commands into menu commands and puts them, with the count
 * and the busy state, into the selection pane. The pane gets a snapshot of the selection, so it
 * has to be filled again when the selection changes.
 */
#include "Ostrel/Notes/NoteSelectionPane.h"

#include "Ostrel/Design/ListSelection.h"
#include "OstrelKit/Strings/AppTexts.h"

#include <QtCore/QPointer>

namespace ostrel {

std::vector<Command> noteSelectionActions(const std::vector<NoteSelectionCommand> &commands)
{
    std::vector<Command> out;
    out.reserve(commands.size());
    for (const NoteSelectionCommand &c : commands) {
        if (c.separator) {
            out.push_back(Command::separatorLine());
            continue;
        }
        Command command;
        command.id = c.id;
        command.title = c.title;
        if (!c.icon.isEmpty())
            command.icon = c.icon;
        command.enabled = c.enabled;
        // Submenus convert by the same rules; a command without children ends the recursion.
        command.children = noteSelectionActions(c.children);
        if (c.run)
            command.action = c.run;
        out.push_back(std::move(command));
    }
    return out;
}

void showNoteSelection(ListSelectionSummary &pane, NotesPageModel &model)
{
    const QStringList ids = model.selectionActions().listSelection();
    const auto arranged = NotesSelectionActions::arrangeSelectionCommands(model.selectionActions().selectionCommands(ids));
    // The pane keeps this callback and may outlive the model; the pointer then reads null and
    // clearing does nothing.
    QPointer<NotesPageModel> self(&model);
    pane.clear = [self] {
        if (self)
            self->selectionActions().setListSelection({});
    };
    pane.setContent(Strings::App::notesSelectedText(ids.size()), QStringLiteral("square.stack"),
                    noteSelectionActions(arranged), {}, model.selectionActions().selectionBusy());
}

} // namespace ostrel
