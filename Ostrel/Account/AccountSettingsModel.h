#pragma once

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Models/AccountOverview.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

// How the account pane reaches the service. The program passes the live one; tests a fake.
class AccountSettingsServing {
public:
    virtual ~AccountSettingsServing() = default;
    virtual QCoro::Task<AccountOverview> overview() = 0;
    // Never throws.
    virtual QCoro::Task<bool> googleAvailable() = 0;
    virtual QCoro::Task<void> updateName(QString first, QString last) = 0;
    virtual QCoro::Task<void> removeGoogle() = 0;
    virtual QCoro::Task<void> revokeSession(QString id) = 0;
    virtual QCoro::Task<AuthClient::EmailChangeRequest> requestEmailChange(QString email, QString currentPassword) = 0;
    virtual QCoro::Task<QString> confirmEmailChange(Uuid requestID, QString code) = 0;
    virtual QCoro::Task<void> sendPasswordSetup(QString email) = 0;
};

// Forwards to the process's authentication client and the server client.
class LiveAccountSettingsService final : public AccountSettingsServing {
public:
    QCoro::Task<AccountOverview> overview() override;
    QCoro::Task<bool> googleAvailable() override;
    QCoro::Task<void> updateName(QString first, QString last) override;
    QCoro::Task<void> removeGoogle() override;
    QCoro::Task<void> revokeSession(QString id) override;
    QCoro::Task<AuthClient::EmailChangeRequest> requestEmailChange(QString email, QString currentPassword) override;
    QCoro::Task<QString> confirmEmailChange(Uuid requestID, QString code) override;
    QCoro::Task<void> sendPasswordSetup(QString email) override;
};

// The first and last name the name sheet edits.
struct AccountNameDraft {
    QString first;
    QString last;

    AccountNameDraft() = default;
    AccountNameDraft(QString first, QString last) : first(std::move(first)), last(std::move(last)) {}
    explicit AccountNameDraft(const AccountProfile &profile);

    // The trimmed non-empty parts joined by one space.
    QString displayName() const;
    // A first name, and at most 120 Unicode scalars in all.
    bool isValid() const;
    static constexpr int kMaximumScalars = 120;

    friend bool operator==(const AccountNameDraft &, const AccountNameDraft &) = default;
};

// The account pane's one state holder. Every result of the service applies only while the sign-in
// session it began in is still current, and a load's only while no newer load or change began.
// Main thread only.
class AccountSettingsModel : public QObject {
    Q_OBJECT
public:
    using Scope = std::function<Uuid()>;

    // Without a service: the live one; without a scope: the authentication client's session generation.
    explicit AccountSettingsModel(std::shared_ptr<AccountSettingsServing> service = {}, Scope scope = {}, QObject *parent = nullptr);

    const std::optional<AccountOverview> &account() const { return m_account; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool googleAvailable() const { return m_googleAvailable; }
    const std::optional<QString> &failure() const { return m_failure; }
    const std::optional<QString> &methodFailure() const { return m_methodFailure; }
    const Uuid &revision() const { return m_revision; }
    // The current sign-in session's identity, as the model's results are checked against it.
    Uuid scopeToken() const { return m_scope(); }
    // The Google link flow writes it too.
    void setMethodFailure(std::optional<QString> text);

    // A Google, Microsoft or Graph sign-in is linked: the e-mail address cannot be changed here.
    bool hasExternalSignIn() const;
    // Only another device with an id that names one path segment offers a sign-out.
    static bool canSignOut(const AccountDevice &device);

    QCoro::Task<void> load();
    void reset();
    // Whether the change reached the model (false when the session changed meanwhile). Throws the
    // service's error.
    QCoro::Task<bool> rename(QString first, QString last);
    QCoro::Task<void> removeGoogle();
    QCoro::Task<void> signOut(AccountDevice device);
    // Throw the service's error, or CancelledError when the session changed meanwhile.
    QCoro::Task<AuthClient::EmailChangeRequest> requestEmailChange(QString email, QString password);
    QCoro::Task<void> confirmEmailChange(AuthClient::EmailChangeRequest request, QString code);
    // CancelledError without an overview.
    QCoro::Task<void> sendPasswordSetup();

Q_SIGNALS:
    void changed();

private:
    template <typename T> void assign(T &member, T value);
    void newRevision();
    void setAccount(AccountOverview overview);
    bool sessionMatches(const Uuid &token) const { return m_scope() == token; }

    std::shared_ptr<AccountSettingsServing> m_service;
    Scope m_scope;
    std::optional<AccountOverview> m_account;
    bool m_loading = false;
    bool m_busy = false;
    bool m_googleAvailable = false;
    std::optional<QString> m_failure;
    std::optional<QString> m_methodFailure;
    Uuid m_revision = Uuid::random();
};

} // namespace ostrel
