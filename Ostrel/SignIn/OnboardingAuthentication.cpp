/*
 * Shows either the sign-in form or the password reset pages, depending on whether the reset flow
 * has a step. The flow's changed signal drives update, which notes the address in use during a
 * reset and swaps the page when the flow gains or loses its step. That address and the fact that a
 * reset was opened outlive the pages, so the next form opens in log-in mode with the address
 * filled in.
 */
#include "Ostrel/SignIn/OnboardingAuthentication.h"

#include "Ostrel/SignIn/PasswordResetView.h"
#include "Ostrel/SignIn/SignInFormView.h"
#include "OstrelKit/Auth/PasswordResetFlow.h"

#include <QtWidgets/QStackedLayout>

namespace ostrel {

// m_options must stay declared before m_flow, because the flow is chosen from m_options.preview. A
// preview's own flow is a child of this widget, while the shared one is only pointed to.
OnboardingAuthentication::OnboardingAuthentication(AuthClient &auth, PasswordResetFlow &sharedFlow, OnboardingStore &onboarding,
                                                   Options options, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_onboarding(onboarding), m_options(std::move(options)),
      // A preview never touches the shared flow.
      m_flow(m_options.preview ? new PasswordResetFlow(this) : &sharedFlow)
{
    setObjectName(QStringLiteral("onboarding.authentication"));
    m_stack = new QStackedLayout(this);
    connect(m_flow, &PasswordResetFlow::changed, this, &OnboardingAuthentication::update);
    update();
}

OnboardingAuthenticationForm::Mode OnboardingAuthentication::openingMode(bool hasOpenedRecovery, std::optional<bool> startsWithSignUp,
                                                                         bool preview, bool hasKnownAccount)
{
    using Mode = OnboardingAuthenticationForm::Mode;
    // The checks run from strongest to weakest: after a reset the form opens in log-in mode even
    // if startsWithSignUp is true.
    if (hasOpenedRecovery)
        return Mode::logIn;
    if (startsWithSignUp)
        return *startsWithSignUp ? Mode::signUp : Mode::logIn;
    if (preview)
        return Mode::signUp;
    return hasKnownAccount ? Mode::logIn : Mode::signUp;
}

void OnboardingAuthentication::update()
{
    const bool reset = m_flow->step().has_value();
    if (reset) {
        m_hasOpenedRecovery = true;
        if (const std::optional<QString> account = m_flow->account(); account && !account->isEmpty())
            m_resetAddress = *account;
        else if (!m_flow->email().trimmed().isEmpty() && !m_flow->token())
            m_resetAddress = m_flow->email().trimmed();
    }
    // m_showingReset starts empty and so differs from both values, which makes the constructor's
    // call build the first page. Moving from one reset step to another stops here and keeps the
    // page.
    if (m_showingReset == reset)
        return;
    m_showingReset = reset;
    // The form's state goes with it when the reset pages take over; it comes back fresh.
    if (m_shown) {
        m_stack->removeWidget(m_shown);
        // Deletion waits for the event loop, since the change may have been started by the page
        // itself, as in the form's openPasswordRecovery.
        m_shown->deleteLater();
        m_shown = nullptr;
        m_form = nullptr;
    }
    if (reset) {
        m_shown = new PasswordResetView(*m_flow, m_auth, !m_options.preview, {}, this);
    } else {
        OnboardingAuthenticationForm::Config config;
        config.preview = m_options.preview;
        config.previewLastUsedMethod = m_options.previewLastUsedMethod;
        config.notice = m_options.notice;
        config.onSignedIn = m_options.onSignedIn;
        config.browser = m_options.browser;
        config.mode = openingMode(m_hasOpenedRecovery, m_options.startsWithSignUp, m_options.preview, m_auth.hasAccountHistory());
        // The holder is the parent of both form and view, so deleting it removes the two together.
        auto *holder = new QWidget(this);
        m_form = new OnboardingAuthenticationForm(m_auth, *m_flow, m_onboarding, std::move(config), holder);
        // The provider lookup fills in an address only when there is none, so this one stays.
        if (!m_resetAddress.isEmpty())
            m_form->setEmail(m_resetAddress);
        auto *view = new SignInFormView(*m_form, holder);
        auto *layout = new QStackedLayout(holder);
        layout->addWidget(view);
        m_shown = holder;
    }
    m_stack->addWidget(m_shown);
    m_stack->setCurrentWidget(m_shown);
}

} // namespace ostrel

#include "moc_OnboardingAuthentication.cpp"
