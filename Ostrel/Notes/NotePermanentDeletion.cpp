#include "Ostrel/Notes/NotePermanentDeletion.h"

#include "Ostrel/Design/Dialogs.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

AppDialogPresentation *askToDeletePermanently(const QString &title, bool primary, QWidget *parent, std::function<void()> confirm,
                                              std::function<void()> dismissed)
{
    using Strings::TextLookup;
    auto *dialog = new AppDialogPresentation(TextLookup::format("Permanently delete \u201C%@\u201D?", {title}), primary, true, parent);
    dialog->setObjectName(QStringLiteral("ostrel.deletePermanently"));
    dialog->setMessageText(TextLookup::localizedText("This can't be undone."));
    dialog->addAction(Strings::Notes::deletePermanently(), ButtonRole::destructive, std::move(confirm));
    QObject::connect(dialog, &AppDialogPresentation::dismissed, dialog, [dialog, dismissed = std::move(dismissed)] {
        if (dismissed)
            dismissed();
        dialog->deleteLater();
    });
    dialog->open();
    return dialog;
}

AppDialogPresentation *askToDeleteNotePermanently(const NoteOut &note, QWidget *parent, std::function<void()> confirm)
{
    return askToDeletePermanently(note.displayTitle(), true, parent, std::move(confirm));
}

} // namespace ostrel
