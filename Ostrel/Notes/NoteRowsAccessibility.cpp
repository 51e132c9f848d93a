/*
 * Gives the notes list's rows their accessible action by handing the list and both callbacks to
 * the shared row-actions helper.
 */
#include "Ostrel/Notes/NoteRowsAccessibility.h"

#include "Ostrel/Notes/RowActionsAccessibility.h"

namespace ostrel::NoteRowsAccessibility {

void attach(QListWidget *list, std::function<QString(const QListWidgetItem *)> actionTitle, std::function<void(QListWidgetItem *)> run)
{
    RowActionsAccessibility::attach(list, std::move(actionTitle), std::move(run));
}

} // namespace ostrel::NoteRowsAccessibility
