#include "OstrelKit/Auth/AuthError.h"

#include <QtCore/QCoreApplication>

namespace ostrel {

AuthError::AuthError(Kind kind, QString message)
    : KitError(describe(kind, message).toStdString()), m_kind(kind), m_message(std::move(message))
{
}

AuthError AuthError::inviteRequired(QString pendingToken, QString email)
{
    AuthError error(Kind::InviteRequired);
    error.m_pendingToken = std::move(pendingToken);
    error.m_email = std::move(email);
    return error;
}

QString AuthError::errorDescription() const
{
    return describe(m_kind, m_message);
}

QString AuthError::describe(Kind kind, const QString &message)
{
    auto tr = [](const char *text) { return QCoreApplication::translate("AuthError", text); };
    switch (kind) {
    case Kind::Rejected:
        return message;
    case Kind::Transient:
        return tr("Temporary problem. Try again in a moment.");
    case Kind::InviteRequired:
        return tr("Ostrel is invite-only. Enter your invite code to finish setting up this account.");
    case Kind::NotSignedIn:
    case Kind::SessionRejected:
        return tr("You're signed out. Sign in to continue.");
    case Kind::EmailUnverified:
        return tr("Confirm your email to sign in. The link is in your inbox.");
    case Kind::InvalidResetLink:
        return tr("This reset link is invalid or has already been used. Request a new link to try again.");
    case Kind::PasswordSetupRequiresVerification:
        return tr("To set your first password, use the reset link sent to your email.");
    case Kind::VerifyBeforeLinking:
        return tr("Sign in with email and password, then connect this account in Settings. You can reset your "
                  "password by email. If you\u2019re new to Ostrel, create an account with your invite first.");
    }
    return {};
}

} // namespace ostrel
