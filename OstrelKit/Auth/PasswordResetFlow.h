#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <optional>

namespace ostrel {

class AuthClient;

// The model behind the password-reset screens: which screen shows, what was typed, the busy
// flag, the error text and the token of the last valid link. Main thread only; every setter
// notifies only on a real change.
class PasswordResetFlow : public QObject {
    Q_OBJECT
public:
    // Confirm: a link opened while signed in asks first, naming whose password it resets.
    enum class Step { Request, Inbox, Password, Invalid, Success, SignIn, Confirm };

    explicit PasswordResetFlow(QObject *parent = nullptr);
    static PasswordResetFlow &shared();

    std::optional<Step> step() const { return m_step; }
    QString email() const { return m_email; }
    QString password() const { return m_password; }
    QString confirmation() const { return m_confirmation; }
    bool working() const { return m_working; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    std::optional<QString> token() const { return m_token; }
    // The address of the account the held link resets, once the service told it.
    std::optional<QString> account() const { return m_account; }
    // The address signed in when the link was looked at, when someone was.
    std::optional<QString> signedInAccount() const { return m_signedInAccount; }

    void setEmail(const QString &v);
    void setPassword(const QString &v);
    void setConfirmation(const QString &v);

    bool canRequest() const;
    bool canSubmitPassword() const;
    bool showsMismatch() const;
    QString title() const;
    QString message() const;
    // The service's web page for the held token ("token" then "web=1"), for "Continue in browser".
    std::optional<QUrl> browserResetURL(const QString &webURLString) const;

    void begin(const QString &email);
    void dismiss();
    void close(AuthClient &auth);
    QCoro::Task<void> submit(AuthClient &auth);
    // While someone is signed in (`signedIn`) a link leaves the work on screen until it is known
    // to be good: a good one is looked at first (checking, no step), a dead one is only told
    // (deadLinkWhileSignedIn).
    bool handle(const QUrl &url, const QString &webURLString, const QSet<QString> &schemes, bool signedIn = false);
    // After a reset link: learns whose account it resets, and while someone is signed in asks
    // first (Confirm) instead of showing the password form.
    QCoro::Task<void> identify(AuthClient &auth);
    // A link opened while signed in is being looked at.
    bool checking() const { return m_checking; }
    // Confirm answered yes: on to the password form.
    void confirm();
    // The held link (or the one just used) resets an account other than the signed-in one.
    bool resetsAnotherAccount() const;

Q_SIGNALS:
    void changed();
    // A reset link opened while signed in is malformed, expired or used: the work stays, and
    // the person is told.
    void deadLinkWhileSignedIn();

private:
    template <typename T> void assign(T &member, const T &value);
    void clearSecrets();
    void forgetAccounts();

    std::optional<Step> m_step;
    QString m_email;
    QString m_password;
    QString m_confirmation;
    bool m_working = false;
    bool m_checking = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_token;
    std::optional<QString> m_account;
    std::optional<QString> m_signedInAccount;
};

} // namespace ostrel
