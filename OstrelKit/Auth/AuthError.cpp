#include "OstrelKit/Auth/AuthError.h"

#include <QtCore/QCoreApplication>

namespace ostrel {

AuthError AuthError::inviteRequired(QString pendingToken, QString email)
{
    AuthError error(Kind::InviteRequired);
    error.m_pendingToken = std::move(pendingToken);
    error.m_email = std::move(email);
    return error;
}

QString AuthError::errorDescription() const
{
    auto tr = [](const char *text) { return QCoreApplication::translate("AuthError", text); };
    switch (m_kind) {
    case Kind::Rejected:
        return m_message;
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

const char *AuthError::what() const noexcept
{
    if (m_what.empty())
        m_what = errorDescription().toStdString();
    return m_what.c_str();
}

} // namespace ostrel
