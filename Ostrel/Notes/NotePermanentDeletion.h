#pragma once

#include "OstrelKit/Models/NoteOut.h"

#include "Ostrel/Design/Dialogs.h"

#include <functional>

namespace ostrel {

// The notes page's question, by the note's shown title ("Untitled" when it has none).
AppDialogPresentation *askToDeleteNotePermanently(const NoteOut &note, QWidget *parent, std::function<void()> confirm);

} // namespace ostrel
