#pragma once

#include "OstrelKit/Base/Date.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "Platform/WebAuth/OAuthSession.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QTimer;

namespace ostrel {

class OnboardingStore;
class PasswordResetFlow;

// The sign-in and sign-up form: what is typed, the busy flags, the messages, the provider lookup,
// and the actions (e-mail sign-in or sign-up, provider sign-in, resend of the confirmation mail,
// mode switch, password recovery). QtCore only; the widget renders it and calls its actions.
class OnboardingAuthenticationForm : public QObject {
    Q_OBJECT
public:
    enum class Mode { logIn, signUp };
    enum class LoginField { email, password, invite, name };

    struct FeedbackSource {
        enum class Kind { provider, credentials, verification } kind = Kind::credentials;
        QString provider;
        static FeedbackSource forProvider(QString id) { return {Kind::provider, std::move(id)}; }
        friend bool operator==(const FeedbackSource &a, const FeedbackSource &b)
        {
            return a.kind == b.kind && (a.kind != Kind::provider || a.provider == b.provider);
        }
    };

    struct PendingSSO {
        QString provider;
        QString email;
    };

    struct Providers {
        bool google = false;
        bool microsoft = false;
    };

    struct Config {
        bool preview = false;
        std::optional<AuthClient::SignInMethod> previewLastUsedMethod;
        std::optional<QString> notice;
        std::function<void()> onSignedIn;
        Mode mode = Mode::logIn;
        // Browser sessions of provider sign-in; the system browser when empty.
        OAuthSession::Factory browser;
        // The clock of the sign-in lock's countdown; the system's when empty.
        std::function<Date()> now;
    };

    static constexpr auto kTermsVersion = "beta-2026-10-14";

    OnboardingAuthenticationForm(AuthClient &auth, PasswordResetFlow &recovery, OnboardingStore &onboarding, Config config,
                                 QObject *parent = nullptr);
    ~OnboardingAuthenticationForm() override;

    // --- state -----------------------------------------------------------------------------------
    bool preview() const { return m_config.preview; }
    const std::optional<QString> &notice() const { return m_config.notice; }
    Mode mode() const { return m_mode; }
    const QString &email() const { return m_email; }
    const QString &password() const { return m_password; }
    const QString &inviteCode() const { return m_inviteCode; }
    const QString &displayName() const { return m_displayName; }
    bool inviteCodeRequired() const { return m_inviteCodeRequired; }
    bool acceptedBetaTerms() const { return m_acceptedBetaTerms; }
    bool passwordVisible() const { return m_passwordVisible; }
    std::optional<LoginField> focused() const { return m_focused; }
    bool working() const { return m_working; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // While the service locks the address after too many attempts: the time left is said again
    // every second, and the message goes when the lock ends.
    void refreshLockout();
    bool lockedOut() const { return m_lockedUntil.has_value(); }
    const std::optional<QString> &infoMessage() const { return m_infoMessage; }
    const FeedbackSource &feedbackSource() const { return m_feedbackSource; }
    const std::optional<QString> &pendingEmail() const { return m_pendingEmail; }
    bool resendWorking() const { return m_resendWorking; }
    Providers providers() const { return m_providers; }
    bool providerLookupFailed() const { return m_providerLookupFailed; }
    bool checkingProviders() const { return m_checkingProviders; }
    int providerLookupAttempt() const { return m_providerLookupAttempt; }
    const std::optional<QString> &ssoWorking() const { return m_ssoWorking; }
    const std::optional<PendingSSO> &pendingSSO() const { return m_pendingSSO; }
    const QString &ssoInviteCode() const { return m_ssoInviteCode; }

    void setEmail(const QString &v);
    void setPassword(const QString &v);
    void setInviteCode(const QString &v);
    void setDisplayName(const QString &v);
    void setAcceptedBetaTerms(bool v);
    void setSsoInviteCode(const QString &v);
    void setFocused(std::optional<LoginField> v);

    // --- derived -----------------------------------------------------------------------------------
    bool canSubmit() const;
    bool showsProviderButtons() const;
    bool isLastUsed(AuthClient::SignInMethod method) const;
    QString feedbackTitle() const;
    bool hasFeedbackRetry() const;
    static QString providerDisplayName(const QString &id);

    // --- actions -----------------------------------------------------------------------------------
    // The form came on screen: its first provider lookup.
    void appear();
    void retryProviderLookup();
    void switchMode();
    void toggleReveal();
    void submit();
    void startProviderSignIn(const QString &provider, std::optional<QString> inviteCode);
    // Gives up the provider attempt waiting in the browser (a closed tab tells the program nothing).
    void cancelProviderSignIn();
    void resendVerification();
    void feedbackRetry();
    void backFromInvite();
    void backFromConfirmation();
    void openPasswordRecovery();

    // The keyboard goes to the first field left to fill of the mode's form (none while a
    // confirmation or an invitation view shows).
    void focusFirstField();

Q_SIGNALS:
    void changed();
    // The form moves the keyboard focus (reveal toggle, clicks on a field's surface).
    void focusRequested(OnboardingAuthenticationForm::LoginField field);

private:
    template <typename T> void assign(T &member, const T &value);
    void setMode(Mode mode);
    void focusSignInField();
    LoginField signInField() const;
    void startLookup();
    static QCoro::Task<void> lookup(QPointer<OnboardingAuthenticationForm> self, int attempt);
    static QCoro::Task<void> runSubmit(QPointer<OnboardingAuthenticationForm> self);
    static QCoro::Task<void> runProvider(QPointer<OnboardingAuthenticationForm> self, QString id, std::optional<QString> code);
    static QCoro::Task<void> runResend(QPointer<OnboardingAuthenticationForm> self, QString email);

    AuthClient &m_auth;
    PasswordResetFlow &m_recovery;
    OnboardingStore &m_onboarding;
    Config m_config;
    OAuthSession *m_oauth = nullptr;

    Mode m_mode;
    std::optional<LoginField> m_focused;
    bool m_passwordVisible = false;
    QString m_email;
    QString m_password;
    QString m_inviteCode;
    bool m_inviteCodeRequired = true;
    QString m_displayName;
    bool m_acceptedBetaTerms = false;
    bool m_working = false;
    std::optional<QString> m_errorMessage;
    std::optional<Date> m_lockedUntil;
    QString m_lockReason;
    QTimer *m_lockTimer = nullptr;
    std::optional<QString> m_infoMessage;
    FeedbackSource m_feedbackSource;
    std::optional<QString> m_pendingEmail;
    bool m_resendWorking = false;
    Providers m_providers;
    bool m_providerLookupFailed = false;
    bool m_checkingProviders = false;
    int m_providerLookupAttempt = 0;
    std::optional<QString> m_ssoWorking;
    // "Cancel" came while the attempt was still asking the service for its address.
    bool m_providerCancelled = false;
    std::optional<PendingSSO> m_pendingSSO;
    QString m_ssoInviteCode;
    bool m_appeared = false;
};

} // namespace ostrel
