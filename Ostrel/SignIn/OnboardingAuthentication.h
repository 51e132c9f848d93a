#pragma once

#include "Ostrel/SignIn/OnboardingAuthenticationForm.h"

#include <QtWidgets/QWidget>

class QStackedLayout;

namespace ostrel {

class OnboardingStore;
class PasswordResetFlow;

// The screen the window shows while nobody is signed in or a password reset is under way: the
// sign-in form, or the reset pages while the reset flow has a step.
class OnboardingAuthentication : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool preview = false;
        std::optional<bool> startsWithSignUp;
        std::optional<AuthClient::SignInMethod> previewLastUsedMethod;
        std::optional<QString> notice;
        std::function<void()> onSignedIn;
        OAuthSession::Factory browser;
    };

    OnboardingAuthentication(AuthClient &auth, PasswordResetFlow &sharedFlow, OnboardingStore &onboarding, Options options,
                             QWidget *parent = nullptr);

    // The form's opening mode.
    static OnboardingAuthenticationForm::Mode openingMode(bool hasOpenedRecovery, std::optional<bool> startsWithSignUp, bool preview,
                                                          bool hasKnownAccount);
    bool hasOpenedRecovery() const { return m_hasOpenedRecovery; }
    PasswordResetFlow &flow() { return *m_flow; }
    // The form on screen; none while the reset pages show.
    OnboardingAuthenticationForm *form() const { return m_form; }

private:
    void update();

    AuthClient &m_auth;
    OnboardingStore &m_onboarding;
    Options m_options;
    PasswordResetFlow *m_flow;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_shown = nullptr;
    OnboardingAuthenticationForm *m_form = nullptr;
    bool m_hasOpenedRecovery = false;
    // The address the reset pages were about (the link's account, or the one typed there): the
    // sign-in form comes back with it.
    QString m_resetAddress;
    std::optional<bool> m_showingReset;
};

} // namespace ostrel
