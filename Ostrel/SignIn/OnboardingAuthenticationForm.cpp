/*
 * Keeps the state behind the sign-in and sign-up form and runs its requests, emitting changed so
 * that views read the state again. An action such as submit, startProviderSignIn or
 * resendVerification checks its guards, sets a busy mark and starts a coroutine, which awaits the
 * AuthClient and writes the outcome back. The coroutines hold the form through a QPointer and test
 * it after an await before they touch members, because the form can be deleted meanwhile. Besides
 * success or an error, an attempt can end in a pending e-mail confirmation, a pending invite code
 * or a lockout that counts itself down.
 */
#include "Ostrel/SignIn/OnboardingAuthenticationForm.h"
#include "OstrelKit/Base/TextMeasure.h"

#include "Ostrel/SignIn/OnboardingStore.h"
#include "OstrelKit/Auth/AuthError.h"
#include "OstrelKit/Auth/CleanupError.h"
#include "OstrelKit/Auth/Keychain.h"
#include "OstrelKit/Auth/PasswordResetFlow.h"
#include "Ostrel/SignIn/SignInTexts.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FeatureFlags.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Support/ProductTelemetry.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QTimer>

#include <cmath>

namespace ostrel {

namespace {

using signin::text;

QString signInFailedText(const QString &provider)
{
    return Strings::TextLookup::format("Couldn't finish signing in with %@. Try again.",
                                       {OnboardingAuthenticationForm::providerDisplayName(provider)});
}

bool blank(const QString &s) { return s.trimmed().isEmpty(); }

bool isCleanupFailure(const std::exception_ptr &error)
{
    // An exception_ptr has to be rethrown to learn its type. It must not be null, so callers ask
    // only once a failure has been caught.
    try {
        std::rethrow_exception(error);
    } catch (const PurgeExecutor::CleanupError &) {
        return true;
    } catch (...) {
        return false;
    }
}

// The previous account's data was not all removed, so nobody is signed in. A locked keyring is
// the usual reason on a desktop: said as why this sign-in stopped, not as the window's status
// line says it; its state is only asked once a run, hence the restart.
QString cleanupFailureMessage()
{
    if (Keychain::state() == Keychain::State::locked)
        return text("The keyring is locked, so Ostrel can't remove the previous account's items from it. Unlock the keyring, "
                    "then restart Ostrel and sign in.");
    return text("Some account data could not be removed from this device. Try again before signing in. If this "
                "continues, restart Ostrel.");
}

std::optional<AuthError> authError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AuthError &e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

OnboardingAuthenticationForm::OnboardingAuthenticationForm(AuthClient &auth, PasswordResetFlow &recovery, OnboardingStore &onboarding,
                                                           Config config, QObject *parent)
    : QObject(parent), m_auth(auth), m_recovery(recovery), m_onboarding(onboarding), m_config(std::move(config)),
      m_mode(m_config.mode)
{
    m_oauth = new OAuthSession(m_config.browser, this);
    // The clock can be supplied through the config; both the start of a lockout and its countdown
    // read it, so the two agree.
    if (!m_config.now)
        m_config.now = [] { return Date::now(); };
    m_lockTimer = new QTimer(this);
    m_lockTimer->setInterval(1000);
    connect(m_lockTimer, &QTimer::timeout, this, &OnboardingAuthenticationForm::refreshLockout);
}

void OnboardingAuthenticationForm::refreshLockout()
{
    if (!m_lockedUntil)
        return;
    // Rounding up keeps the count from reaching zero early: 29.2 seconds left shows 30, and 0.3
    // still shows 1.
    const double left = std::ceil(m_lockedUntil->secondsSince(m_config.now()));
    if (left <= 0) {
        // The error message goes too, because during a lockout it holds the countdown text.
        m_lockedUntil.reset();
        m_lockTimer->stop();
        m_errorMessage.reset();
    } else {
        m_errorMessage = AuthError::tooManyAttempts(m_lockReason, qint64(left)).errorDescription();
    }
    Q_EMIT changed();
}

OnboardingAuthenticationForm::~OnboardingAuthenticationForm() = default;

// Stores a value and emits changed only when it differs, so a view that writes back the value it
// has just read starts no endless round of signals.
template <typename T> void OnboardingAuthenticationForm::assign(T &member, const T &value)
{
    if (member == value)
        return;
    member = value;
    Q_EMIT changed();
}

void OnboardingAuthenticationForm::setEmail(const QString &v) { assign(m_email, v); }
void OnboardingAuthenticationForm::setPassword(const QString &v) { assign(m_password, v); }
void OnboardingAuthenticationForm::setInviteCode(const QString &v) { assign(m_inviteCode, v); }
void OnboardingAuthenticationForm::setDisplayName(const QString &v) { assign(m_displayName, v); }
void OnboardingAuthenticationForm::setAcceptedBetaTerms(bool v) { assign(m_acceptedBetaTerms, v); }
void OnboardingAuthenticationForm::setSsoInviteCode(const QString &v) { assign(m_ssoInviteCode, v); }
void OnboardingAuthenticationForm::setFocused(std::optional<LoginField> v) { assign(m_focused, v); }

bool OnboardingAuthenticationForm::canSubmit() const
{
    // The password needs 8 characters as graphemeCount counts them, which can be fewer than
    // QString's length in UTF-16 units.
    if (m_email.isEmpty() || graphemeCount(m_password) < 8)
        return false;
    // Logging in needs no more than this. Signing up also needs the terms accepted, a display name
    // that is more than spaces, and an invite code when the feature flags ask for one.
    if (m_mode == Mode::logIn)
        return true;
    if (m_inviteCodeRequired && blank(m_inviteCode))
        return false;
    return m_acceptedBetaTerms && !blank(m_displayName);
}

bool OnboardingAuthenticationForm::showsProviderButtons() const
{
    // Microsoft is offered for logging in only. No provider shows while a confirmation or an
    // invite code is pending.
    return (m_providers.google || (m_mode == Mode::logIn && m_providers.microsoft)) && !m_pendingEmail && !m_pendingSSO;
}

bool OnboardingAuthenticationForm::isLastUsed(AuthClient::SignInMethod method) const
{
    // Signing up marks no method as last used; a preview compares with the method from its config
    // instead of the client's record.
    if (m_mode == Mode::signUp)
        return false;
    const auto reference = m_config.preview ? m_config.previewLastUsedMethod : m_auth.lastSuccessfulSignInMethod();
    return reference && *reference == method;
}

QString OnboardingAuthenticationForm::providerDisplayName(const QString &id)
{
    return id == QLatin1String("google") ? QStringLiteral("Google") : QStringLiteral("Microsoft");
}

QString OnboardingAuthenticationForm::feedbackTitle() const
{
    switch (m_feedbackSource.kind) {
    case FeedbackSource::Kind::credentials:
        return m_mode == Mode::logIn ? text("Couldn't sign in") : text("Couldn't create account");
    case FeedbackSource::Kind::verification:
        return text("Couldn't send the email");
    case FeedbackSource::Kind::provider:
        // While an invite code is awaited, a provider failure concerns the code, so the title says
        // so; hasFeedbackRetry offers no retry in that state for the same reason.
        if (m_pendingSSO)
            return text("Check your invite code");
        return Strings::TextLookup::format("Couldn't sign in with %@", {providerDisplayName(m_feedbackSource.provider)});
    }
    return {};
}

bool OnboardingAuthenticationForm::hasFeedbackRetry() const
{
    switch (m_feedbackSource.kind) {
    case FeedbackSource::Kind::credentials: return false;
    case FeedbackSource::Kind::verification: return true;
    case FeedbackSource::Kind::provider: return !m_pendingSSO;
    }
    return false;
}

void OnboardingAuthenticationForm::feedbackRetry()
{
    switch (m_feedbackSource.kind) {
    case FeedbackSource::Kind::credentials: return;
    case FeedbackSource::Kind::verification: resendVerification(); return;
    case FeedbackSource::Kind::provider:
        // A retry starts the provider sign-in over without a code, which would be no help while
        // one is being asked for.
        if (!m_pendingSSO)
            startProviderSignIn(m_feedbackSource.provider, std::nullopt);
        return;
    }
}

// --- provider lookup ---------------------------------------------------------------------------

void OnboardingAuthenticationForm::appear()
{
    // The flag is read and set in one step, so a view may call this on every show and the lookup
    // still starts once.
    if (std::exchange(m_appeared, true))
        return;
    startLookup();
}

void OnboardingAuthenticationForm::retryProviderLookup()
{
    // Raising the number retires a lookup that is still running; it compares its own number with
    // this one after its awaits.
    ++m_providerLookupAttempt;
    Q_EMIT changed();
    startLookup();
}

void OnboardingAuthenticationForm::startLookup()
{
    lookup(QPointer<OnboardingAuthenticationForm>(this), m_providerLookupAttempt);
}

QCoro::Task<void> OnboardingAuthenticationForm::lookup(QPointer<OnboardingAuthenticationForm> self, int attempt)
{
    // A preview gets its answers on the spot and sends no request: both providers, and an invite
    // code required.
    if (self->m_config.preview) {
        self->m_providers = {true, true};
        self->m_inviteCodeRequired = true;
        Q_EMIT self->changed();
        co_return;
    }
    // Only an empty address is filled in, so one that was typed, or carried over from a password
    // reset, is kept.
    if (self->m_email.isEmpty())
        self->setEmail(self->m_auth.accountEmail().value_or(QString()));
    self->assign(self->m_checkingProviders, true);
    // A newer run (a mode change, "Try again") takes over: this one changes nothing from then on.
    const auto current = [&] { return self && self->m_providerLookupAttempt == attempt; };
    // A retired run leaves the checking mark alone, because the run that replaced it is relying on
    // it.
    const auto done = [&] {
        if (current())
            self->assign(self->m_checkingProviders, false);
    };
    // The client is reached through its own reference, since self can become null during an await.
    // The client therefore has to outlive a running lookup.
    AuthClient &auth = self->m_auth;
    // Both requests are under way at once.
    QCoro::Task<FeatureFlags> flags = auth.loadFeatureFlags(true);
    try {
        const auto [google, microsoft] = co_await auth.oauthProviders();
        if (current()) {
            self->m_providers = {google, microsoft};
            self->m_providerLookupFailed = false;
            Q_EMIT self->changed();
        }
    } catch (const std::exception &) {
        // The providers known so far stay as they are, and the run goes on to the feature flags,
        // so a failed provider lookup does not hide whether an invite code is required.
        if (current()) {
            self->assign(self->m_providerLookupFailed, true);
            qCCritical(Log::app()) << "Sign-in provider lookup failed";
            ProductTelemetry::reportSignInProviderDiscoveryFailure();
        }
    }
    // A retired run still awaits the flags request it started before it ends, but drops the
    // answer.
    if (!current()) {
        co_await flags;
        co_return;
    }
    const FeatureFlags answer = co_await flags;
    if (current())
        self->assign(self->m_inviteCodeRequired, answer.inviteCodeRequired);
    done();
}

// --- mode --------------------------------------------------------------------------------------

void OnboardingAuthenticationForm::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    m_passwordVisible = false;
    // The new mode gets a lookup of its own, and the raised number stops the old one from writing
    // its results.
    ++m_providerLookupAttempt;
    Q_EMIT changed();
    startLookup();
}

void OnboardingAuthenticationForm::switchMode()
{
    // Refused while a request runs, so that its outcome cannot arrive in the other mode.
    if (m_working || m_ssoWorking)
        return;
    // The e-mail address is kept, while the password, the consent and the messages start over.
    // These lines emit nothing; the changed signal from setMode at the end announces them all at
    // once.
    m_password.clear();
    m_acceptedBetaTerms = false;
    m_infoMessage.reset();
    m_errorMessage.reset();
    m_passwordVisible = false;
    m_focused.reset();
    setMode(m_mode == Mode::logIn ? Mode::signUp : Mode::logIn);
}

void OnboardingAuthenticationForm::toggleReveal()
{
    assign(m_passwordVisible, !m_passwordVisible);
    // After the field swap has been laid out, the cursor goes back into the password.
    QTimer::singleShot(0, this, [this, visible = m_passwordVisible, mode = m_mode] {
        // If the mode or the visibility no longer matches what was captured at the toggle, the
        // focus is left where it is.
        if (m_mode == mode && m_passwordVisible == visible) {
            setFocused(LoginField::password);
            Q_EMIT focusRequested(LoginField::password);
        }
    });
}

void OnboardingAuthenticationForm::openPasswordRecovery()
{
    if (m_working || m_ssoWorking)
        return;
    // The flow's change can make OnboardingAuthentication replace this form with the reset pages,
    // so nothing follows this call.
    m_recovery.begin(m_email);
}

// --- e-mail sign-in and sign-up ------------------------------------------------------------------

void OnboardingAuthenticationForm::submit()
{
    if (m_config.preview || m_working || m_ssoWorking || !canSubmit())
        return;
    // Set before the coroutine starts, so a second press of Return is turned away by the guard
    // above.
    m_working = true;
    m_feedbackSource = {};
    m_errorMessage.reset();
    m_infoMessage.reset();
    // An earlier lockout ends here; its timer would otherwise go on writing the countdown over
    // this attempt's message.
    m_lockedUntil.reset();
    m_lockTimer->stop();
    Q_EMIT changed();
    runSubmit(QPointer<OnboardingAuthenticationForm>(this));
}

QCoro::Task<void> OnboardingAuthenticationForm::runSubmit(QPointer<OnboardingAuthenticationForm> self)
{
    // Copied before the first await, so the request carries the values as submitted even if the
    // fields change or the form goes away.
    const Mode mode = self->m_mode;
    const QString email = self->m_email;
    const QString password = self->m_password;
    AuthClient &auth = self->m_auth;
    // Every argument a named value: GCC 12 destroys a conditional's temporary handed to a
    // coroutine twice.
    const QString inviteCode = self->m_inviteCode;
    const QString displayName = self->m_displayName;
    std::optional<QString> termsVersion;
    // The version of the terms is sent only when the box is ticked; otherwise the argument stays
    // empty.
    if (self->m_acceptedBetaTerms)
        termsVersion = QString::fromLatin1(kTermsVersion);
    std::exception_ptr failure;
    try {
        if (mode == Mode::signUp)
            co_await auth.signup(email, password, inviteCode, displayName, termsVersion);
        else
            co_await auth.login(email, password);
    } catch (...) {
        // The failure is kept for later, so that one test for a deleted form covers both outcomes.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        self->m_password.clear();
        if (mode == Mode::logIn) {
            self->m_onboarding.beginIfNeeded();
            if (self->m_config.onSignedIn)
                self->m_config.onSignedIn();
            // onSignedIn can lead to the form being deleted, so the pointer is tested again before
            // the busy mark is cleared.
            if (self) {
                self->m_working = false;
                Q_EMIT self->changed();
            }
        } else {
            // A new account is not signed in yet. The pending address switches to the confirmation
            // step and is what resendVerification sends to.
            self->m_pendingEmail = self->m_email;
            self->m_working = false;
            Q_EMIT self->changed();
        }
        co_return;
    }
    const std::optional<AuthError> error = authError(failure);
    // An unverified address is not shown as an error: it leads to the same confirmation step as a
    // fresh sign-up.
    if (error && error->kind() == AuthError::Kind::EmailUnverified) {
        self->m_password.clear();
        self->m_pendingEmail = self->m_email;
    } else {
        QString message = FriendlyError::message(failure);
        if (isCleanupFailure(failure))
            message = cleanupFailureMessage();
        else if (error && error->kind() == AuthError::Kind::Rejected) {
            // A rejection that carries nothing but a request status gets a general text. When
            // logging in, one that mentions the password or credentials in any letter case, such
            // as "Invalid Credentials", becomes a hint to check both; when signing up it keeps the
            // friendly message.
            if (error->message().startsWith(QLatin1String("request failed (")))
                message = text("That didn't work, and Ostrel couldn't tell why. Try again in a moment.");
            else if (mode == Mode::logIn
                     && (error->message().toLower().contains(QLatin1String("password"))
                         || error->message().toLower().contains(QLatin1String("credentials"))))
                message = text("Check your email and password, then try again.");
        }
        self->m_errorMessage = message;
        // A countdown needs a known wait. With 30 seconds the lock ends 30 seconds from now, and
        // refreshLockout brings the message down to 29 at about the first tick.
        if (error && error->kind() == AuthError::Kind::TooManyAttempts && error->retryAfterSeconds()) {
            self->m_lockReason = error->message();
            self->m_lockedUntil = self->m_config.now().addingSeconds(double(*error->retryAfterSeconds()));
            self->m_lockTimer->start();
        }
    }
    self->m_working = false;
    Q_EMIT self->changed();
}

// --- provider sign-in -----------------------------------------------------------------------------

void OnboardingAuthenticationForm::startProviderSignIn(const QString &provider, std::optional<QString> inviteCode)
{
    if (m_config.preview || m_ssoWorking)
        return;
    // Holds the provider's identifier and serves as the busy mark too, so a second provider cannot
    // start while it is set.
    m_ssoWorking = provider;
    // Cleared for each attempt, or an earlier cancel would end this one as soon as startOAuth
    // answers.
    m_providerCancelled = false;
    m_feedbackSource = FeedbackSource::forProvider(provider);
    m_errorMessage.reset();
    m_infoMessage.reset();
    Q_EMIT changed();
    runProvider(QPointer<OnboardingAuthenticationForm>(this), provider, std::move(inviteCode));
}

void OnboardingAuthenticationForm::cancelProviderSignIn()
{
    if (!m_ssoWorking)
        return;
    // The flag covers a cancel that comes while startOAuth is still awaited, before the browser
    // session has begun; runProvider reads it after that await.
    m_providerCancelled = true;
    m_oauth->cancel();
}

// The identifier and the code are taken by value, because the coroutine runs on after the caller's
// own strings may be gone.
QCoro::Task<void> OnboardingAuthenticationForm::runProvider(QPointer<OnboardingAuthenticationForm> self, QString id,
                                                           std::optional<QString> code)
{
    AuthClient &auth = self->m_auth;
    std::exception_ptr failure;
    try {
        const AuthClient::AuthorizeRequest start = co_await auth.startOAuth(id, code);
        if (!self)
            co_return;
        if (self->m_providerCancelled) {
            self->m_ssoWorking.reset();
            Q_EMIT self->changed();
            co_return;
        }
        const QUrl url(start.authorizeURL, QUrl::StrictMode);
        // A malformed or relative address is refused before the browser session starts, and the
        // person sees the general failure text.
        if (!url.isValid() || url.isRelative()) {
            self->m_errorMessage = signInFailedText(id);
            self->m_ssoWorking.reset();
            Q_EMIT self->changed();
            co_return;
        }
        // The callback's values go straight to completeOAuth. The form is not touched between the
        // two awaits, so it may disappear while the browser is open.
        const QMap<QString, QString> callback = co_await self->m_oauth->run(url, start.state);
        co_await auth.completeOAuth(callback, id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        self->m_pendingSSO.reset();
        self->m_onboarding.beginIfNeeded();
        if (self->m_config.onSignedIn)
            self->m_config.onSignedIn();
        // Tested again for the same reason as in runSubmit: the callback may have removed the
        // form.
        if (self) {
            self->m_ssoWorking.reset();
            Q_EMIT self->changed();
        }
        co_return;
    }
    // The failure is sorted by type, with std::exception last so that it takes what the handlers
    // above have not.
    try {
        std::rethrow_exception(failure);
    } catch (const OAuthSessionCancelled &) {
        // the person closed the sign-in: nothing to say
    } catch (const OAuthSession::Failure &f) {
        // A session that reports a cancel stays as quiet as OAuthSessionCancelled: no log entry
        // and no message.
        if (f.kind() != OAuthSession::Failure::Kind::cancelled) {
            qCCritical(Log::app()).noquote() << "provider sign-in failed:" << f.what();
            self->m_errorMessage = signInFailedText(id);
        }
    } catch (const AuthError &e) {
        if (e.kind() == AuthError::Kind::InviteRequired) {
            // A missing invitation is a further step rather than a failure, so the provider and
            // address are kept for it. The first attempt has no code and shows no error; one sent
            // with a code that was not accepted explains what is needed.
            self->m_pendingSSO = PendingSSO{id, e.email()};
            if (code)
                self->m_errorMessage = text("Ostrel is invite-only. Enter your invite code to finish setting up this account.");
            else
                self->m_errorMessage.reset();
        } else {
            qCCritical(Log::app()).noquote() << "provider sign-in failed:" << e.errorDescription();
            // As with e-mail sign-in, a bare request status is replaced by a readable sentence,
            // while other errors show their own description.
            if (e.kind() == AuthError::Kind::Rejected && e.message().startsWith(QLatin1String("request failed (")))
                self->m_errorMessage = signInFailedText(id);
            else
                self->m_errorMessage = e.errorDescription();
        }
    } catch (const std::exception &e) {
        qCCritical(Log::app()).noquote() << "provider sign-in failed:" << FriendlyError::localizedDescription(e);
        self->m_errorMessage = FriendlyError::isConnectivityFailure(e)
                                   ? text("Can't reach the server. Check your connection and try again.")
                                   : signInFailedText(id);
    }
    // The handled failures and cancels all end here, so the form accepts a new attempt whichever
    // message was chosen.
    self->m_ssoWorking.reset();
    Q_EMIT self->changed();
}

// --- confirmation and invitation views --------------------------------------------------------------

void OnboardingAuthenticationForm::resendVerification()
{
    if (m_config.preview || !m_pendingEmail || m_resendWorking)
        return;
    m_resendWorking = true;
    // This source gives the feedback the title about the e-mail and a retry that calls this method
    // again.
    m_feedbackSource = {FeedbackSource::Kind::verification, {}};
    m_errorMessage.reset();
    m_infoMessage.reset();
    Q_EMIT changed();
    // The address is passed by value, so the coroutine does not depend on m_pendingEmail while it
    // waits.
    runResend(QPointer<OnboardingAuthenticationForm>(this), *m_pendingEmail);
}

QCoro::Task<void> OnboardingAuthenticationForm::runResend(QPointer<OnboardingAuthenticationForm> self, QString email)
{
    AuthClient &auth = self->m_auth;
    std::exception_ptr failure;
    try {
        co_await auth.resendVerification(email);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        qCWarning(Log::app()).noquote() << "verification email failed:" << FriendlyError::localizedDescription(failure);
        self->m_errorMessage = FriendlyError::message(failure);
    } else {
        self->m_infoMessage = text("Sent. Check your inbox and spam folder.");
    }
    self->m_resendWorking = false;
    Q_EMIT self->changed();
}

void OnboardingAuthenticationForm::backFromInvite()
{
    // Leaving is refused while the sign-in with the code is running, since its result would bring
    // the pending state back or sign the person in.
    if (m_ssoWorking)
        return;
    m_pendingSSO.reset();
    m_password.clear();
    m_ssoInviteCode.clear();
    m_infoMessage.reset();
    m_errorMessage.reset();
    // Named before the redraw that hides the pressed link, so that the keyboard goes straight there.
    m_focused = signInField();
    // setMode emits changed itself and starts a new lookup, so the signal is sent here only when
    // the mode stays the same.
    const bool modeChanged = m_mode != Mode::logIn;
    if (modeChanged)
        setMode(Mode::logIn);
    else
        Q_EMIT changed();
    // The field is worked out again, because a lookup started by setMode can fill in an empty
    // address at once; the focus then belongs in the password.
    focusSignInField();
}

void OnboardingAuthenticationForm::backFromConfirmation()
{
    if (m_resendWorking)
        return;
    // The password needs no clearing here, as runSubmit emptied it before setting the pending
    // address.
    m_pendingEmail.reset();
    m_inviteCode.clear();
    m_infoMessage.reset();
    m_errorMessage.reset();
    m_focused = signInField();
    if (m_mode != Mode::logIn)
        setMode(Mode::logIn);
    else
        Q_EMIT changed();
    focusSignInField();
}

void OnboardingAuthenticationForm::focusFirstField()
{
    // The confirmation and invite steps do not use these fields, so the focus is left alone there.
    if (m_pendingEmail || m_pendingSSO)
        return;
    // A filled address sends the focus on to the password, but when signing up an empty display
    // name comes before both.
    LoginField field = m_email.trimmed().isEmpty() ? LoginField::email : LoginField::password;
    if (m_mode == Mode::signUp && m_displayName.trimmed().isEmpty())
        field = LoginField::name;
    setFocused(field);
    Q_EMIT focusRequested(field);
}

// The pressed link goes away with its view: the keyboard goes to the first field left to fill.
OnboardingAuthenticationForm::LoginField OnboardingAuthenticationForm::signInField() const
{
    return m_email.trimmed().isEmpty() ? LoginField::email : LoginField::password;
}

void OnboardingAuthenticationForm::focusSignInField()
{
    const LoginField field = signInField();
    // The state is set first and the request to move the cursor follows, so a view that handles
    // focusRequested already finds the field named in the form.
    setFocused(field);
    Q_EMIT focusRequested(field);
}

} // namespace ostrel

#include "moc_OnboardingAuthenticationForm.cpp"
