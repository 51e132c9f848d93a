/*
 * Shows a message box for each phase of a sign-out that waits for an answer and passes that answer
 * back to the coordinator. A change of phase drives everything: phaseChanged discards the box on
 * screen, picks texts and a confirm action for the new phase, and opens another box unless the
 * phase needs no answer. The answer arrives later through buttonClicked, and the coordinator's
 * reaction may start the same path again.
 */
#include "Ostrel/Shell/SignOutPrompt.h"

#include "Ostrel/Design/SmallViews.h"
#include "OstrelKit/Auth/SignOutCoordinator.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace ostrel {

// The window owns the prompt as its parent. The coordinator is kept by reference and must outlive
// the prompt.
SignOutPrompt::SignOutPrompt(SignOutCoordinator &coordinator, QWidget *window)
    : QObject(window), m_coordinator(coordinator), m_window(window)
{
    connect(&coordinator, &SignOutCoordinator::phaseChanged, this, &SignOutPrompt::phaseChanged);
}

void SignOutPrompt::phaseChanged()
{
    using Case = SignOutCoordinator::Phase::Case;
    // Deferred because the change of phase may come from this very box's click handler.
    if (m_box)
        m_box->deleteLater();
    const SignOutCoordinator::Phase phase = m_coordinator.phase();
    QString title;
    QString body;
    QString confirm;
    std::function<void()> onConfirm;
    switch (phase.value) {
    case Case::ConfirmingIntent: {
        const bool everywhere = phase.kind == SignOutCoordinator::Kind::SignOutEverywhere;
        title = everywhere ? Strings::Settings::signOutEverywhereQuestion() : Strings::Settings::signOutQuestion();
        body = everywhere ? Strings::Settings::signsOutEveryDeviceAnd() : Strings::Settings::clearsThisMacsDataSynced();
        confirm = everywhere ? Strings::Settings::signOutEverywhere() : Strings::Settings::signOut();
        onConfirm = [this] { m_coordinator.confirmIntent(); };
        break;
    }
    case Case::Confirming:
        title = Strings::Settings::unsyncedChanges();
        body = Strings::Settings::makingSureYourRecentChanges();
        confirm = Strings::Settings::signOutAnyway();
        onConfirm = [this] { m_coordinator.signOutAnyway(); };
        break;
    case Case::CleanupFailed:
        title = Strings::Settings::signOut();
        body = Strings::TextLookup::localizedText("Ostrel couldn't remove this computer's copy of your account. Try again.");
        confirm = Strings::App::tryAgain();
        onConfirm = [this] { m_coordinator.retryCleanup(); };
        break;
    case Case::Idle:
    case Case::Draining:
    case Case::Finishing:
        return;
    }
    auto *box = new QMessageBox(QMessageBox::NoIcon, title, body, QMessageBox::NoButton, m_window);
    box->setObjectName(QStringLiteral("ostrel.signOut.prompt"));
    QPushButton *yes = box->addButton(confirm, QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(yes);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, box, yes, onConfirm](QAbstractButton *button) {
        // Cuts the link before acting, so a box answers once even if the action changes the phase.
        // Cancel after a failed clean-up only closes the box; in the other phases it also cancels
        // the sign-out.
        box->disconnect(this);
        if (button == yes)
            onConfirm();
        else if (m_coordinator.phase().value != SignOutCoordinator::Phase::Case::CleanupFailed)
            m_coordinator.cancel();
    });
    styleAppAlert(*box);
    m_box = box;
    box->open();
}

} // namespace ostrel
