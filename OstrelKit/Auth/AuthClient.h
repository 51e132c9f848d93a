#pragma once

#include "OstrelKit/Auth/AuthEnvironment.h"
#include "OstrelKit/Auth/AuthError.h"
#include "OstrelKit/Auth/TokenStore.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/Uuid.h"

#include <QCoro/QCoroTask>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace ostrel {

class AuthTelemetry;
class UserDefaults;
struct FeatureFlags;

// The one authentication client of the process, confined to the main thread. It keeps the
// refresh session on disk and the access token in memory, renews the token on demand (one
// renewal however many callers wait), establishes sessions after sign-in (purging another
// account's local data first), and signs out. Tokens, passwords and codes never reach a log.
class AuthClient : public QObject {
    Q_OBJECT
public:
    using Transport = std::function<QCoro::Task<TransferReply>(TransferRequest, CancellationToken)>;
    using Clock = std::function<Date()>;
    using Cleanup = std::function<QCoro::Task<void>()>;
    using Body = std::map<QString, QString>;

    // The service's token reply. Holds credentials: never log it.
    struct TokenPair {
        QString accessToken;
        QString refreshToken;
        QString email;
        QString displayName;
        std::optional<QString> userID;
        // Throws when a required key is missing or not text.
        static TokenPair decode(const QByteArray &body);
    };

    struct AuthorizeRequest {
        QString authorizeURL;
        QString state;
        static AuthorizeRequest decode(const QByteArray &body);
    };

    // The account a reset link resets.
    struct ResetAccount {
        QString userID;
        QString email;
    };

    struct EmailChangeRequest {
        Uuid requestID;
        QString email;
        QString expiresAt;
        static EmailChangeRequest decode(const QByteArray &body);
    };

    struct PendingProvider {
        QString state;
        QString provider;
        Uuid generation;
    };

    enum class SignInMethod { Password, Google, Microsoft };
    static std::optional<SignInMethod> signInMethod(const QString &raw);
    static QString rawText(SignInMethod method);

    static inline const QString kAuthChanged = QStringLiteral("ostrel.authChanged");
    // Posted after a name or e-mail change of the account is stored: what shows them reads them
    // again (the account's values are not observed otherwise).
    static inline const QString kAccountNamesChanged = QStringLiteral("ostrel.accountNamesChanged");
    static constexpr double kAccessTokenLifetime = 840;
    static constexpr double kRenewalMargin = 60;

    // `stateStore` may be null (its keys are then neither read nor written); `accountDefaults`
    // is the standard user defaults of the program (account e-mail, name and provider).
    AuthClient(std::shared_ptr<SessionTokenStorage> tokenStorage, Clock now, UserDefaults *stateStore,
               UserDefaults &accountDefaults, Transport send, AuthEnvironment environment,
               AuthTelemetry *telemetry = nullptr, QObject *parent = nullptr);
    ~AuthClient() override;

    // The process's client: auth.json in the support folder, the standard user defaults, the
    // system clock and HttpTransfer.
    static AuthClient &shared();
    // The hook that purges the previous account's local data; the app state installs it.
    static Cleanup &localDataCleanup();

    // --- state -------------------------------------------------------------------------------
    bool isSignedIn();
    bool hasAccountHistory() const;
    std::optional<QString> accountUserID() const { return m_accountUserID; }
    Uuid sessionGeneration() const { return m_sessionGeneration; }
    Uuid metadataSessionID() const { return m_metadataSessionID; }
    std::optional<QString> sessionNotice() const { return m_sessionNotice; }
    std::optional<PendingProvider> pendingProvider() const { return m_pendingProvider; }
    bool cleanupRequired() const { return m_cleanupRequired; }
    std::optional<QString> localOwner() const { return m_localOwner; }
    std::optional<QString> accountEmail() const;
    // The server the stored session belongs to, when a renewal found it is not this one; such a
    // session is kept (it may be used again with its server) but nothing is sent with it.
    std::optional<QString> sessionOfAnotherServer() const { return m_sessionOfAnotherServer; }
    void setAccountEmail(const std::optional<QString> &value);
    std::optional<QString> accountDisplayName() const;
    void setAccountDisplayName(const std::optional<QString> &value);
    std::optional<QString> accountAuthProvider() const;
    void setAccountAuthProvider(const std::optional<QString> &value);
    std::optional<SignInMethod> lastSuccessfulSignInMethod() const;

    // --- session -----------------------------------------------------------------------------
    Uuid beginSessionGeneration();
    QCoro::Task<void> establishSession(TokenPair pair, std::optional<QString> provider, Uuid generation);
    void storeSession(const TokenPair &pair, bool notify);
    void signOutLocally(const std::optional<QString> &notice);
    void markCleanupRequired();
    void clearLocalDataOwner();

    // --- tokens, revocation, metadata ---------------------------------------------------------
    QCoro::Task<QString> validAccessToken();
    QCoro::Task<void> logout();
    QCoro::Task<void> logoutAll();
    QCoro::Task<TransferRequest> metadataRequest(QUrl url);
    QCoro::Task<FeatureFlags> loadFeatureFlags(bool force);
    FeatureFlags currentFeatureFlags() const;

    // --- sign-in, sign-up ---------------------------------------------------------------------
    QCoro::Task<void> login(QString email, QString password);
    QCoro::Task<std::pair<bool, bool>> oauthProviders();
    QCoro::Task<AuthorizeRequest> startOAuth(QString provider, std::optional<QString> inviteCode);
    QCoro::Task<void> completeOAuth(QMap<QString, QString> callback, QString provider);
    QCoro::Task<void> signup(QString email, QString password, QString inviteCode, QString displayName,
                             std::optional<QString> termsVersion);
    QCoro::Task<void> resendVerification(QString email);

    // --- account changes, password reset --------------------------------------------------------
    QCoro::Task<void> changePassword(QString current, QString newPassword);
    QCoro::Task<void> updateName(QString first, QString last);
    QCoro::Task<void> updateDisplayName(QString name);
    QCoro::Task<EmailChangeRequest> requestEmailChange(QString email, QString currentPassword);
    QCoro::Task<QString> confirmEmailChange(Uuid requestID, QString code);
    QCoro::Task<QByteArray> postAuthorized(QString route, Body body);
    QCoro::Task<void> signOutEverywhere();
    QCoro::Task<void> requestPasswordReset(QString email);
    // Whose account the link's token resets; a spent or unknown token throws InvalidResetLink.
    QCoro::Task<ResetAccount> resetLinkAccount(QString token);
    // Signs out locally only when the reset account is the signed-in one (or nobody is signed in).
    QCoro::Task<void> resetPassword(QString token, QString newPassword);
    // Called after each successful profile or e-mail change: the account overview reads in
    // flight are dropped so the next read is fresh.
    void setAccountChangedHook(std::function<void()> hook) { m_accountChanged = std::move(hook); }

    // --- request machinery ----------------------------------------------------------------------
    // POST <server><route> with the identity and installation headers; route is an APIRoutes path.
    TransferRequest authRequest(const QString &route);
    // Sends a flat JSON body; the reply's bytes on success, an AuthError otherwise.
    QCoro::Task<QByteArray> post(QString route, Body body, std::optional<QString> idempotencyKey = std::nullopt,
                                 CancellationToken cancellation = {});
    // post() for a reset link's routes: the service's refusal of the token is invalidResetLink.
    QCoro::Task<QByteArray> postResetLink(QString route, Body body);
    // The mapping of an unsuccessful reply onto AuthError.
    static void checkAuthResponse(const TransferReply &reply);
    // Throws the refusal a detail's "code" names, whatever the status; nothing for any other.
    static void throwCodedRefusal(const TransferReply &reply);
    // The transport, with every request timed and reported to product telemetry.
    QCoro::Task<TransferReply> send(TransferRequest request, CancellationToken cancellation = {});

Q_SIGNALS:
    // A sign-in or sign-out began a new session generation; views holding what they loaded for
    // the old one look again.
    void sessionGenerationChanged();
    void sessionOfAnotherServerChanged();

private:
    // The hook, then kAccountNamesChanged.
    void accountNamesChanged();
    struct Flight;
    QCoro::Task<void> runRenewal(std::shared_ptr<Flight> flight, Uuid generation);
    QCoro::Task<QString> renewSession(Uuid generation, std::shared_ptr<Flight> flight);
    QCoro::Task<void> runCleanup(std::shared_ptr<Flight> flight);
    static QCoro::Task<void> awaitFlight(std::shared_ptr<Flight> flight);
    static QCoro::Task<void> sendAndForget(Transport transport, TransferRequest request);
    QCoro::Task<TransferReply> accountRequest(QByteArray method, QUrl url, Body body, Uuid generation);
    void writeState(const QString &key, const std::optional<QString> &text);
    void writeStateBool(const QString &key, bool value);
    void recordEvent(const QString &event);
    QUrl serverUrl(const QString &path) const;

    std::optional<QString> m_accountUserID;
    std::optional<QString> m_accessToken;
    std::optional<Date> m_accessTokenExpiry;
    std::shared_ptr<Flight> m_refreshInFlight;
    Uuid m_sessionGeneration;
    std::optional<PendingProvider> m_pendingProvider;
    UserDefaults *m_stateStore;
    UserDefaults &m_accountDefaults;
    std::optional<QString> m_localOwner;
    std::optional<QString> m_sessionOfAnotherServer;
    std::shared_ptr<Flight> m_cleanupInFlight;
    bool m_cleanupRequired = false;
    std::optional<QString> m_sessionNotice;
    bool m_signedInCache = false;
    std::shared_ptr<SessionTokenStorage> m_tokenStorage;
    Transport m_transport;
    Clock m_now;
    bool m_explicitlySignedOut = false;
    Uuid m_metadataSessionID;
    std::shared_ptr<const FeatureFlags> m_featureFlags;
    AuthEnvironment m_env;
    AuthTelemetry *m_telemetry;
    std::function<void()> m_accountChanged;
};

} // namespace ostrel
