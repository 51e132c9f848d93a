/*
 * Words the program's own alerts and shows them through appAlert(), giving each an object name by
 * which it can be found. The save failure blocks its caller until the alert is closed; the others
 * open and return at once, handing back the dialog so that the caller can follow it.
 */
#include "Ostrel/App/AppNotices.h"

#include "Ostrel/Design/Dialogs.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::app::AppNotices {

using Strings::TextLookup;

void quitStoppedBySaveFailure(QWidget *parent)
{
    AppDialogPresentation *box = appAlert(TextLookup::localizedText("Ostrel Stayed Open"),
                                          TextLookup::localizedText("Your latest changes couldn't be saved to disk, so Ostrel didn't quit. "
                                                                    "Check that your disk has free space, then quit again."),
                                          parent);
    // Named before it is shown, since exec() does not return until the user has answered.
    box->setObjectName(QStringLiteral("ostrel.quit.saveFailed"));
    box->exec();
}

AppDialogPresentation *updateStopped(const QString &message, QWidget *parent)
{
    AppDialogPresentation *box = appAlert(TextLookup::localizedText("Update Stopped"), message, parent);
    box->setObjectName(QStringLiteral("ostrel.update.stopped"));
    box->open();
    return box;
}

// The title is the bare program name, left untranslated; the explanation is in the message.
AppDialogPresentation *instanceFolderNotOwned(QWidget *parent)
{
    AppDialogPresentation *box = appAlert(QStringLiteral("Ostrel"), Strings::App::anotherUserOwnsTheInstanceFolder(), parent);
    box->setObjectName(QStringLiteral("ostrel.instance.folderNotOwned"));
    box->open();
    return box;
}

AppDialogPresentation *deadResetLink(QWidget *parent)
{
    AppDialogPresentation *box = appAlert(Strings::PasswordReset::thisLinkHasExpired(),
                                          Strings::PasswordReset::thisResetLinkIsInvalid(), parent);
    box->setObjectName(QStringLiteral("ostrel.passwordReset.deadLink"));
    box->open();
    return box;
}

} // namespace ostrel::app::AppNotices
