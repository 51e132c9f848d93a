// Sign-in, sign-up, provider hand-off, account changes and the password reset requests.
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Auth/Keychain.h"

#include "OstrelKit/Auth/AuthReplies.h"
#include "OstrelKit/Auth/AuthTelemetry.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Strings/Catalogue.h"

#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Base/NotificationCenter.h"

namespace ostrel {
namespace {

// Coroutine bodies take the file name from here (GCC 12 cannot copy the literal into a frame).
constexpr const char *kAccountFile = __FILE__;

// The sign-in replies are read strictly (every key required, a missing one fails) by their own
// readers, where the shared record reader would default a missing key; a failure is reported
// through the server client's decoding report all the same.
template <typename Fn>
auto decodeReported(Fn &&decode, const QString &route, const char *file, int line)
{
    try {
        return decode();
    } catch (const std::exception &) {
        authreply::reportDecodeFailure(std::current_exception(), route, file, line);
        throw;
    }
}

QString trimmed(const QString &text) { return text.trimmed(); }

} // namespace

// --- sign-in and sign-up -------------------------------------------------------------------------------

QCoro::Task<void> AuthClient::login(QString email, QString password)
{
    const Uuid generation = beginSessionGeneration();
    // (No string literal may share a statement with co_await: GCC 12 cannot copy it.)
    const QString route = APIRoutes::authLogin;
    Body body{{QStringLiteral("email"), email},
              {QStringLiteral("password"), password},
              {QStringLiteral("device_name"), m_env.deviceName()}};
    const QByteArray bytes = co_await post(route, std::move(body));
    TokenPair pair = decodeReported([&] { return TokenPair::decode(bytes); }, APIRoutes::authLogin, kAccountFile,
                                    __LINE__);
    co_await establishSession(pair, std::nullopt, generation);
}

QCoro::Task<std::pair<bool, bool>> AuthClient::oauthProviders()
{
    const Uuid metadataID = m_metadataSessionID;
    const QUrl url(m_env.serverURL() + APIRoutes::authOAuthProviders, QUrl::StrictMode);
    if (!url.isValid())
        throw URLError(URLError::badURL);
    TransferRequest request = co_await metadataRequest(url);
    const TransferReply reply = co_await send(std::move(request));
    if (m_metadataSessionID != metadataID)
        throw CancelledError();
    if (reply.status != 200)
        throw AuthError::transient(QStringLiteral("Sign-in provider lookup failed"));
    co_return decodeReported(
        [&] {
            const auto object = authreply::object(reply.body);
            return std::pair{authreply::boolean(object, "google"), authreply::boolean(object, "microsoft")};
        },
        APIRoutes::authOAuthProviders, kAccountFile, __LINE__);
}

QCoro::Task<AuthClient::AuthorizeRequest> AuthClient::startOAuth(QString provider, std::optional<QString> inviteCode)
{
    // Built first: a provider that is not one path segment is refused before anything changes.
    const QString route = APIRoutes::authOAuthStart(provider);
    Body body{{QStringLiteral("mode"), QStringLiteral("login")},
              {QStringLiteral("device_name"), m_env.deviceName()},
              {QStringLiteral("return_scheme"), QStringLiteral("ostrel")}};
    if (inviteCode && !inviteCode->isEmpty())
        body[QStringLiteral("invite_code")] = *inviteCode;
    const Uuid generation = beginSessionGeneration();
    const QByteArray bytes = co_await post(route, body);
    AuthorizeRequest start = decodeReported([&] { return AuthorizeRequest::decode(bytes); },
                                            QStringLiteral("/api/auth/oauth/{provider}/start"), kAccountFile, __LINE__);
    if (m_sessionGeneration != generation)
        throw CancelledError();
    m_pendingProvider = PendingProvider{start.state, provider, generation};
    co_return start;
}

QCoro::Task<void> AuthClient::completeOAuth(QMap<QString, QString> callback, QString provider)
{
    if (!m_pendingProvider || m_pendingProvider->provider != provider)
        throw OAuthSessionCancelled();
    if (!callback.contains(QStringLiteral("state")) || callback.value(QStringLiteral("state")) != m_pendingProvider->state)
        throw OAuthSessionCancelled();
    if (m_sessionGeneration != m_pendingProvider->generation)
        throw CancelledError();
    const PendingProvider pending = *m_pendingProvider;
    m_pendingProvider.reset();

    const QString fallback = Strings::Common::signInFailedText(provider);
    const auto messageOr = [&](const QString &otherwise) {
        return callback.contains(QStringLiteral("message")) ? callback.value(QStringLiteral("message")) : otherwise;
    };
    if (!callback.contains(QStringLiteral("status")))
        throw AuthError::rejected(messageOr(fallback));
    const QString status = callback.value(QStringLiteral("status"));
    if (status == QLatin1String("ok")) {
        if (!callback.contains(QStringLiteral("handoff")))
            throw AuthError::rejected(fallback);
        const QString route = APIRoutes::authOAuthHandoff;
        Body body{{QStringLiteral("code"), callback.value(QStringLiteral("handoff"))}};
        const QByteArray bytes = co_await post(route, std::move(body));
        TokenPair pair = decodeReported([&] { return TokenPair::decode(bytes); }, APIRoutes::authOAuthHandoff, kAccountFile,
                                        __LINE__);
        co_await establishSession(pair, provider, pending.generation);
        co_return;
    }
    if (status == QLatin1String("invite_required"))
        throw AuthError::inviteRequired(callback.value(QStringLiteral("pending_token")), callback.value(QStringLiteral("email")));
    if (status == QLatin1String("verify_required"))
        throw AuthError::verifyBeforeLinking();
    if (status == QLatin1String("denied"))
        throw OAuthSessionCancelled();
    throw AuthError::rejected(messageOr(fallback));
}

QCoro::Task<void> AuthClient::signup(QString email, QString password, QString inviteCode, QString displayName,
                                     std::optional<QString> termsVersion)
{
    Body body{{QStringLiteral("email"), email},
              {QStringLiteral("password"), password},
              {QStringLiteral("invite_code"), inviteCode},
              {QStringLiteral("display_name"), displayName},
              {QStringLiteral("device_name"), m_env.deviceName()}};
    if (termsVersion)
        body[QStringLiteral("terms_version")] = *termsVersion;
    const QString route = APIRoutes::authSignup;
    const QByteArray bytes = co_await post(route, body);
    decodeReported([&] { authreply::requireJson(bytes); return 0; }, APIRoutes::authSignup, kAccountFile, __LINE__);
    recordEvent(QStringLiteral("signup_completed"));
}

QCoro::Task<void> AuthClient::resendVerification(QString email)
{
    const QString route = APIRoutes::authVerifyResend;
    Body body{{QStringLiteral("email"), email}};
    const QByteArray bytes = co_await post(route, std::move(body));
    decodeReported([&] { authreply::requireJson(bytes); return 0; }, APIRoutes::authVerifyResend, kAccountFile,
                   __LINE__);
}

// --- account changes ---------------------------------------------------------------------------------------

QCoro::Task<TransferReply> AuthClient::accountRequest(QByteArray method, QUrl url, Body body, Uuid generation)
{
    const QString token = co_await validAccessToken();
    co_await Keychain::checked();
    if (m_sessionGeneration != generation)
        throw CancelledError();
    TransferRequest request = authRequest(APIRoutes::authMe);
    request.method = method;
    request.url = url;
    request.setHeader("Authorization", "Bearer " + token.toUtf8());
    request.body = authreply::jsonBody(body);
    TransferReply reply = co_await send(std::move(request));
    if (m_sessionGeneration != generation)
        throw CancelledError();
    checkAuthResponse(reply);
    co_return reply;
}

QCoro::Task<void> AuthClient::changePassword(QString current, QString newPassword)
{
    const auto email = accountEmail();
    if (!email)
        throw AuthError::notSignedIn();
    const QByteArray method = "PATCH";
    const QUrl url = serverUrl(APIRoutes::authMe);
    Body body{{QStringLiteral("current_password"), current}, {QStringLiteral("new_password"), newPassword}};
    co_await accountRequest(method, url, std::move(body), m_sessionGeneration);
    // The service spared the session that asked: it is ended below once the new one is stored.
    std::optional<QString> previousRefresh;
    try {
        if (const auto stored = m_tokenStorage->load())
            previousRefresh = stored->refreshToken;
    } catch (const std::exception &error) {
        qCWarning(Log::app, "password change could not read the stored session: %s", error.what());
    }
    // From here the old password is gone: a failed sign-in asks for a sign-in, never a retry.
    std::exception_ptr failure;
    try {
        co_await login(*email, newPassword);
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        throw PasswordChangedSignInNeeded(failure);
    if (previousRefresh && !previousRefresh->isEmpty()) {
        try {
            const QString route = APIRoutes::authLogout;
            Body revoke{{QStringLiteral("refresh_token"), *previousRefresh}};
            co_await post(route, std::move(revoke));
        } catch (...) {
            // The new session stands either way; the old one is left to expire.
            qCWarning(Log::app, "password change could not end the previous session");
        }
    }
}

void AuthClient::accountNamesChanged()
{
    if (m_accountChanged)
        m_accountChanged();
    NotificationCenter::defaultCenter().post(kAccountNamesChanged);
}

QCoro::Task<void> AuthClient::updateName(QString first, QString last)
{
    first = trimmed(first);
    last = trimmed(last);
    const QByteArray method = "PATCH";
    const QUrl url = serverUrl(APIRoutes::authMe);
    Body body{{QStringLiteral("first_name"), first}, {QStringLiteral("last_name"), last}};
    co_await accountRequest(method, url, std::move(body), m_sessionGeneration);
    QStringList parts;
    for (const QString &part : {first, last})
        if (!part.isEmpty())
            parts << part;
    setAccountDisplayName(parts.join(QLatin1Char(' ')));
    accountNamesChanged();
}

QCoro::Task<void> AuthClient::updateDisplayName(QString name)
{
    name = trimmed(name);
    const QByteArray method = "PATCH";
    const QUrl url = serverUrl(APIRoutes::authMe);
    Body body{{QStringLiteral("display_name"), name}};
    co_await accountRequest(method, url, std::move(body), m_sessionGeneration);
    setAccountDisplayName(name);
    accountNamesChanged();
}

QCoro::Task<QByteArray> AuthClient::postAuthorized(QString route, Body body)
{
    const QByteArray method = "POST";
    const TransferReply reply = co_await accountRequest(method, serverUrl(route), std::move(body), m_sessionGeneration);
    co_return reply.body;
}

QCoro::Task<AuthClient::EmailChangeRequest> AuthClient::requestEmailChange(QString email, QString currentPassword)
{
    const Uuid generation = m_sessionGeneration;
    const QString route = APIRoutes::authEmailChange;
    Body body{{QStringLiteral("email"), email}, {QStringLiteral("current_password"), currentPassword}};
    const QByteArray bytes = co_await postAuthorized(route, std::move(body));
    if (m_sessionGeneration != generation)
        throw CancelledError();
    co_return decodeReported([&] { return EmailChangeRequest::decode(bytes); }, APIRoutes::authEmailChange, kAccountFile,
                             __LINE__);
}

QCoro::Task<QString> AuthClient::confirmEmailChange(Uuid requestID, QString code)
{
    const Uuid generation = m_sessionGeneration;
    const QString route = APIRoutes::authEmailConfirm;
    Body body{{QStringLiteral("request_id"), requestID.uuidString()}, {QStringLiteral("new_code"), code}};
    const QByteArray bytes = co_await postAuthorized(route, std::move(body));
    if (m_sessionGeneration != generation)
        throw CancelledError();
    const QString email = decodeReported([&] { return authreply::text(authreply::object(bytes), "email"); },
                                         APIRoutes::authEmailConfirm, kAccountFile, __LINE__);
    setAccountEmail(email);
    accountNamesChanged();
    co_return email;
}

QCoro::Task<void> AuthClient::signOutEverywhere()
{
    co_await logoutAll();
    signOutLocally(std::nullopt);
}

// --- password reset ---------------------------------------------------------------------------------------

QCoro::Task<void> AuthClient::requestPasswordReset(QString email)
{
    const QString route = APIRoutes::authPasswordForgot;
    Body body{{QStringLiteral("email"), email}};
    const QByteArray bytes = co_await post(route, std::move(body));
    decodeReported([&] { authreply::requireJson(bytes); return 0; }, APIRoutes::authPasswordForgot, kAccountFile,
                   __LINE__);
}

QCoro::Task<QByteArray> AuthClient::postResetLink(QString route, Body body)
{
    QByteArray bytes;
    bool invalidLink = false;
    try {
        bytes = co_await post(std::move(route), std::move(body));
    } catch (const AuthError &error) {
        if (error.kind() != AuthError::Kind::Rejected || !error.message().contains(QLatin1String("invalid reset link")))
            throw;
        invalidLink = true;
    }
    // Thrown outside the handler: a coroutine may not await or co_return inside one.
    if (invalidLink)
        throw AuthError::invalidResetLink();
    co_return bytes;
}

QCoro::Task<void> AuthClient::resetPassword(QString token, QString newPassword)
{
    const Uuid generation = m_sessionGeneration;
    // Made outside the awaited expression: GCC 12 cannot copy a string literal's array into the
    // coroutine's frame there ("array used as initializer").
    Body body{{QStringLiteral("token"), token}, {QStringLiteral("new_password"), newPassword}};
    const QByteArray bytes = co_await postResetLink(APIRoutes::authPasswordReset, std::move(body));
    const std::optional<QString> resetUserID = decodeReported(
        [&]() -> std::optional<QString> {
            const nlohmann::json reply = authreply::object(bytes);
            if (!reply.contains("user_id"))
                return std::nullopt;
            return authreply::text(reply, "user_id");
        },
        APIRoutes::authPasswordReset, kAccountFile, __LINE__);
    if (m_sessionGeneration != generation)
        throw CancelledError();
    // Another account's reset leaves this session alone; the service ends the sessions of the
    // account it reset, so one of ours whose id was not told ends at its next request.
    if (isSignedIn() && (!resetUserID || resetUserID != m_accountUserID))
        co_return;
    signOutLocally(std::nullopt);
}

QCoro::Task<AuthClient::ResetAccount> AuthClient::resetLinkAccount(QString token)
{
    // Made outside the awaited expression, as above.
    Body body{{QStringLiteral("token"), token}};
    const QByteArray bytes = co_await postResetLink(APIRoutes::authPasswordResetAccount, std::move(body));
    co_return decodeReported(
        [&] {
            const nlohmann::json reply = authreply::object(bytes);
            return ResetAccount{authreply::text(reply, "user_id"), authreply::text(reply, "email")};
        },
        APIRoutes::authPasswordResetAccount, kAccountFile, __LINE__);
}

} // namespace ostrel
