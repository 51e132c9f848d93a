/*
 * Asks before one note is deleted for good, passing its display title and `confirm` to the shared
 * dialog.
 */
#include "Ostrel/Notes/NotePermanentDeletion.h"

#include "Ostrel/Design/Dialogs.h"

namespace ostrel {

AppDialogPresentation *askToDeleteNotePermanently(const NoteOut &note, QWidget *parent, std::function<void()> confirm)
{
    return askToDeletePermanently(note.displayTitle(), true, parent, std::move(confirm));
}

} // namespace ostrel
