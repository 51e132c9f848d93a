#pragma once

class QString;
class QWidget;

namespace ostrel {
class AppDialogPresentation;
}

// The program's own notices, each in the house sheet with one "OK".
namespace ostrel::app::AppNotices {

// The latest changes could not be written at quit, so the program stayed open; waited for.
void quitStoppedBySaveFailure(QWidget *parent);
// An update that stopped, with the updater's reason; opened, not waited for.
AppDialogPresentation *updateStopped(const QString &message, QWidget *parent);
// Another user owns the instance folder, so later launches cannot reach this window; opened.
AppDialogPresentation *instanceFolderNotOwned(QWidget *parent);
// A password-reset link opened while signed in is malformed, expired or used; opened.
AppDialogPresentation *deadResetLink(QWidget *parent);

} // namespace ostrel::app::AppNotices
