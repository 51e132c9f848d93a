#pragma once

// The notes' multi-selection in the shared selection pane: the count, "square.stack", and the
// arranged commands (categories, pin, "More actions", then archive or restore and delete).

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Notes/NotesPageModel.h"

#include <vector>

namespace ostrel {

class ListSelectionSummary;

std::vector<Command> noteSelectionActions(const std::vector<NoteSelectionCommand> &commands);

// Fills the pane from the model's current multi-selection; its close button clears it.
void showNoteSelection(ListSelectionSummary &pane, NotesPageModel &model);

} // namespace ostrel
