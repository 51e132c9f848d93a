/*
 * Runs the password reset as one current step plus the typed fields, moved on by links, button
 * presses and service answers. A link enters through handle(), identify() then learns whose
 * account it resets, confirm() lets a signed-in person go on, and submit() sends the request or
 * the new password. While a call is awaited, m_working makes begin(), dismiss(), close(),
 * confirm() and handle() leave the state alone, so the step and token a waiting coroutine relies
 * on stay put. State is written through assign(), which tells the screens.
 */
#include "OstrelKit/Auth/PasswordResetFlow.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Auth/PasswordResetLink.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Strings/Catalogue.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrlQuery>

namespace ostrel {
namespace {

bool sameAddress(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

PasswordResetFlow::PasswordResetFlow(QObject *parent) : QObject(parent) {}

PasswordResetFlow &PasswordResetFlow::shared()
{
    // The flow becomes a child of the application object, so the first call belongs after that
    // object is created, and the reference is dead once the application is destroyed.
    static PasswordResetFlow *flow = new PasswordResetFlow(QCoreApplication::instance());
    return *flow;
}

// Emits after each single write, so a directly connected slot can run between two assign() calls
// and see a transition half done. The order of the calls in the methods below is therefore visible
// from outside.
template <typename T> void PasswordResetFlow::assign(T &member, const T &value)
{
    if (member == value)
        return;
    member = value;
    Q_EMIT changed();
}

void PasswordResetFlow::setEmail(const QString &v) { assign(m_email, v); }
void PasswordResetFlow::setPassword(const QString &v) { assign(m_password, v); }
void PasswordResetFlow::setConfirmation(const QString &v) { assign(m_confirmation, v); }

// Leaves the email, the step and both account addresses alone. submit() needs that: the Success
// text still names the account after the token and passwords are gone.
void PasswordResetFlow::clearSecrets()
{
    assign(m_token, std::optional<QString>());
    assign(m_password, QString());
    assign(m_confirmation, QString());
    assign(m_errorMessage, std::optional<QString>());
}

void PasswordResetFlow::forgetAccounts()
{
    assign(m_account, std::optional<QString>());
    assign(m_signedInAccount, std::optional<QString>());
    assign(m_checking, false);
}

// False while either address is unknown; a true result also means that both optionals may be
// dereferenced, which message() does.
bool PasswordResetFlow::resetsAnotherAccount() const
{
    return m_account && m_signedInAccount && !sameAddress(*m_account, *m_signedInAccount);
}

bool PasswordResetFlow::canRequest() const
{
    // Tests the same trimmed text that submit() sends: " a@b " passes, while "a b@c" fails on its
    // inner space.
    const QString e = m_email.trimmed();
    return e.contains(QLatin1Char('@')) && !e.contains(QLatin1Char(' ')) && !m_working;
}

bool PasswordResetFlow::canSubmitPassword() const
{
    // Counts code points, not UTF-16 units: four emoji of two units each fill 8 units but count as
    // 4 and are refused.
    const qsizetype scalars = m_password.toUcs4().size();
    return scalars >= 8 && scalars <= 200 && m_password == m_confirmation && !m_working;
}

bool PasswordResetFlow::showsMismatch() const
{
    // An untouched confirmation is no mismatch, so no warning shows before typing starts there;
    // canSubmitPassword() still refuses it.
    return !m_confirmation.isEmpty() && m_confirmation != m_password;
}

QString PasswordResetFlow::title() const
{
    // A closed flow has no step and borrows the SignIn wording.
    switch (m_step.value_or(Step::SignIn)) {
    case Step::Request:
        return Strings::PasswordReset::resetPassword();
    case Step::Inbox:
        return Strings::PasswordReset::checkYourEmail();
    case Step::Password:
        return Strings::PasswordReset::setANewPassword();
    case Step::Invalid:
        return Strings::PasswordReset::thisLinkHasExpired();
    case Step::Success:
        return Strings::PasswordReset::passwordUpdated();
    case Step::SignIn:
        return Strings::Accounts::signIn();
    case Step::Confirm:
        return m_account ? Strings::PasswordReset::resetThePasswordOf1(*m_account)
                         : Strings::PasswordReset::resetAPasswordWhileSigned();
    }
    return {};
}

QString PasswordResetFlow::message() const
{
    switch (m_step.value_or(Step::SignIn)) {
    case Step::Request:
        return Strings::PasswordReset::enterYourEmailAndWell();
    case Step::Inbox:
        return Strings::PasswordReset::ifAOstrelAccountUses();
    case Step::Password:
        // Has to come before the plain m_account test, which is also true in this case and would
        // hide the wording for another account.
        if (resetsAnotherAccount())
            return Strings::PasswordReset::forN1Use8To200(*m_account);
        if (m_account)
            return Strings::PasswordReset::forN1Use8To200SignIn(*m_account);
        return Strings::PasswordReset::use8To200Characters();
    case Step::Invalid:
        return Strings::PasswordReset::thisResetLinkIsInvalid();
    case Step::Success:
        if (resetsAnotherAccount())
            return Strings::PasswordReset::n1CanSignInWithThe(*m_account, *m_signedInAccount);
        return Strings::PasswordReset::signInToOstrelWith();
    case Step::SignIn:
        return Strings::PasswordReset::ifYouUpdatedYourPassword();
    case Step::Confirm: {
        const QString signedIn = m_signedInAccount.value_or(QString());
        // The account is unknown here when the lookup failed for a reason other than a dead link,
        // so this case goes before the dereference below.
        if (!m_account)
            return Strings::PasswordReset::youReSignedInAs1Unknown(signedIn);
        if (sameAddress(*m_account, signedIn))
            return Strings::PasswordReset::thisLinkResetsThePassword();
        return Strings::PasswordReset::youReSignedInAs1Another(signedIn);
    }
    }
    return {};
}

std::optional<QUrl> PasswordResetFlow::browserResetURL(const QString &webURLString) const
{
    if (!m_token)
        return std::nullopt;
    QUrl url(webURLString);
    if (!url.isValid())
        return std::nullopt;
    // Path, query and fragment of the configured address are all replaced; its scheme, host and
    // port are kept.
    url.setPath(APIRoutes::webReset);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), *m_token);
    // PasswordResetLink::destination() ignores links carrying web=1, so the program does not claim
    // this one back from the browser.
    query.addQueryItem(QStringLiteral("web"), QStringLiteral("1"));
    url.setQuery(query);
    url.setFragment(QString());
    return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
}

void PasswordResetFlow::begin(const QString &email)
{
    if (m_working)
        return;
    clearSecrets();
    forgetAccounts();
    assign(m_email, email);
    // Set last, so the old token, passwords and accounts are gone before the Request screen shows.
    assign(m_step, std::optional<Step>(Step::Request));
}

void PasswordResetFlow::dismiss()
{
    if (m_working)
        return;
    clearSecrets();
    forgetAccounts();
    assign(m_step, std::optional<Step>());
}

void PasswordResetFlow::close(AuthClient &auth)
{
    if (m_working)
        return;
    // Read before dismiss() clears the step. Closing at any other step leaves the session as it
    // is.
    if (m_step == Step::SignIn)
        auth.signOutLocally(std::nullopt);
    dismiss();
}

bool PasswordResetFlow::handle(const QUrl &url, const QString &webURLString, const QSet<QString> &schemes, bool signedIn)
{
    const auto destination = PasswordResetLink::destination(url, webURLString, schemes);
    if (!destination)
        return false;
    // True means the link is one of ours, not that it was acted on: during a running call it is
    // swallowed.
    if (m_working)
        return true;
    if (signedIn && destination->kind == PasswordResetLink::Destination::Kind::Invalid) {
        Q_EMIT deadLinkWhileSignedIn();
        return true;
    }
    // Leaves the step empty with m_checking set, a pair identify() accepts in place of
    // Step::Password. The caller has to run identify() next, since nothing here starts it.
    if (signedIn && destination->kind == PasswordResetLink::Destination::Kind::Reset) {
        clearSecrets();
        forgetAccounts();
        assign(m_step, std::optional<Step>());
        assign(m_token, std::optional<QString>(destination->token));
        assign(m_checking, true);
        return true;
    }
    clearSecrets();
    forgetAccounts();
    switch (destination->kind) {
    case PasswordResetLink::Destination::Kind::Invalid:
        assign(m_step, std::optional<Step>(Step::Invalid));
        break;
    case PasswordResetLink::Destination::Kind::SignIn:
        assign(m_step, std::optional<Step>(Step::SignIn));
        break;
    case PasswordResetLink::Destination::Kind::Reset:
        // The token goes in before the step, so the password form never appears without one.
        assign(m_token, std::optional<QString>(destination->token));
        assign(m_step, std::optional<Step>(Step::Password));
        break;
    }
    return true;
}

QCoro::Task<void> PasswordResetFlow::identify(AuthClient &auth)
{
    if (m_working || !m_token || (m_step != Step::Password && !m_checking))
        co_return;
    assign(m_working, true);
    // Copied so that the answer can be matched with the link it was asked for.
    const QString token = *m_token;
    std::optional<QString> account;
    bool invalidLink = false;
    try {
        account = (co_await auth.resetLinkAccount(token)).email;
    } catch (const AuthError &error) {
        invalidLink = error.kind() == AuthError::Kind::InvalidResetLink;
    } catch (...) {
        // Unknown: while signed in the question below still comes first, without the name.
    }
    assign(m_working, false);
    const bool checked = m_checking;
    // Releasing m_working emitted changed(), and a slot may have closed the flow or opened another
    // link by now. An answer for token A must not be applied once m_token holds B or nothing.
    if ((m_step != Step::Password && !checked) || m_token != token)
        co_return;
    assign(m_checking, false);
    if (invalidLink) {
        clearSecrets();
        if (checked)
            Q_EMIT deadLinkWhileSignedIn();
        else
            assign(m_step, std::optional<Step>(Step::Invalid));
        co_return;
    }
    assign(m_account, account);
    // Asked after the wait instead of remembered from handle(), so a sign-in or sign-out in the
    // meantime decides which screen follows.
    if (auth.isSignedIn()) {
        assign(m_signedInAccount, std::optional<QString>(auth.accountEmail().value_or(QString())));
        assign(m_step, std::optional<Step>(Step::Confirm));
    } else if (checked) {
        // Signed out meanwhile: on to the form, as for a link opened signed out.
        assign(m_step, std::optional<Step>(Step::Password));
    }
}

void PasswordResetFlow::confirm()
{
    if (m_working || m_step != Step::Confirm)
        return;
    assign(m_step, std::optional<Step>(Step::Password));
}

QCoro::Task<void> PasswordResetFlow::submit(AuthClient &auth)
{
    const std::optional<Step> step = m_step;
    if (step == Step::Request && !canRequest())
        co_return;
    if (step == Step::Password && !canSubmitPassword())
        co_return;
    if (step != Step::Request && step != Step::Password)
        co_return;
    // Comes after the checks above because canRequest() and canSubmitPassword() are both false
    // while this flag is set.
    assign(m_working, true);
    assign(m_errorMessage, std::optional<QString>());
    bool invalidLink = false;
    bool failed = false;
    try {
        if (step == Step::Request) {
            co_await auth.requestPasswordReset(m_email.trimmed());
            assign(m_step, std::optional<Step>(Step::Inbox));
        } else if (m_token) {
            co_await auth.resetPassword(*m_token, m_password);
            // The token and passwords are wiped as soon as the service has accepted them, before
            // Success shows.
            clearSecrets();
            assign(m_step, std::optional<Step>(Step::Success));
        }
    } catch (const AuthError &error) {
        invalidLink = error.kind() == AuthError::Kind::InvalidResetLink;
        failed = !invalidLink;
    } catch (...) {
        failed = true;
    }
    // A dead link cannot be retried, so its secrets go. Other failures keep the step, the token
    // and the typed text, and the person can submit again.
    if (invalidLink) {
        clearSecrets();
        assign(m_step, std::optional<Step>(Step::Invalid));
    } else if (failed) {
        assign(m_errorMessage,
               std::optional<QString>(Strings::PasswordReset::couldntReachOstrelOrComplete()));
    }
    // Released last, so the new step or the error text is in place when the flow accepts input
    // again.
    assign(m_working, false);
}

} // namespace ostrel

#include "moc_PasswordResetFlow.cpp"
