/*
 * Holds one account's session: the refresh token goes to storage, the access token stays in
 * memory, and requests are built from both. A sign-in enters through establishSession, which
 * purges local data if the owner differs and then calls storeSession; later callers get a token
 * from validAccessToken, which renews through renewSession, post and send. The session generation
 * ties these together: it changes on each sign-in and sign-out, and a coroutine that resumes under
 * a different one throws CancelledError instead of writing state. Members are therefore checked
 * again after a suspension, before anything is stored.
 */
#include "OstrelKit/Auth/AuthClient.h"

#include "OstrelKit/Auth/AuthReplies.h"
#include "OstrelKit/Auth/AvatarSettingsModel.h"
#include "OstrelKit/Auth/AuthTelemetry.h"
#include "OstrelKit/Auth/Keychain.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Strings/Catalogue.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QCoreApplication>
#include "OstrelKit/Base/Json.h"

#include <chrono>

namespace ostrel {

// One unstructured task that several callers await: a renewal or a local-data cleanup.
struct AuthClient::Flight {
    Uuid id = Uuid::random();
    // Cancelled by beginSessionGeneration for a renewal; renewSession passes its token to post()
    // and also polls it around the request.
    CancellationSource cancel;
    detail::FlightSignal signal;
    // Set before the signal is emitted, and read by awaitFlight to tell a finished flight from a
    // running one.
    bool done = false;
    // Filled by a renewal; a cleanup leaves it empty and reports through error alone.
    QString token;
    std::exception_ptr error;
};

namespace {

// Coroutine bodies take the file name from here (GCC 12 cannot copy the literal into a frame).
constexpr const char *kClientFile = __FILE__;

// These names are persisted keys, so renaming one loses the value saved under the old name. The
// first four are kept in the optional state store, the three account keys in the account defaults.
const QString kExplicitlySignedOut = QStringLiteral("authExplicitlySignedOut");
const QString kLocalDataOwner = QStringLiteral("authLocalDataOwner");
const QString kCleanupRequired = QStringLiteral("authCleanupRequired");
const QString kLastMethod = QStringLiteral("lastSuccessfulSignInMethod");
const QString kAccountEmail = QStringLiteral("accountEmail");
const QString kAccountDisplayName = QStringLiteral("accountDisplayName");
const QString kAccountAuthProvider = QStringLiteral("accountAuthProvider");

// Identifies whose data is on disk. Server S with user 42 gives "S|42", so the same user ID on
// another server counts as a different owner. Callers in this file pass a user ID that is present.
QString owner(const QString &server, const std::optional<QString> &userID)
{
    return server + QLatin1Char('|') + userID.value_or(QString());
}

} // namespace

// --- records -----------------------------------------------------------------------------------

AuthClient::TokenPair AuthClient::TokenPair::decode(const QByteArray &body)
{
    const auto object = authreply::object(body);
    TokenPair pair;
    pair.accessToken = authreply::text(object, "access_token");
    pair.refreshToken = authreply::text(object, "refresh_token");
    pair.email = authreply::text(object, "email");
    pair.displayName = authreply::text(object, "display_name");
    // An absent or null user_id is accepted and leaves userID empty, while a number or object is a
    // decode error. Without a user ID the session has no local data owner, so establishSession
    // purges before storing it.
    const auto it = object.find("user_id");
    if (it != object.end() && !it->is_null()) {
        if (!it->is_string())
            throw authreply::DecodeError("the reply's \"user_id\" is not text");
        pair.userID = QString::fromStdString(it->get<std::string>());
    }
    return pair;
}

AuthClient::AuthorizeRequest AuthClient::AuthorizeRequest::decode(const QByteArray &body)
{
    const auto object = authreply::object(body);
    return {authreply::text(object, "authorize_url"), authreply::text(object, "state")};
}

AuthClient::EmailChangeRequest AuthClient::EmailChangeRequest::decode(const QByteArray &body)
{
    const auto object = authreply::object(body);
    // The ID is parsed here so that a malformed one fails at decoding, not later when the change
    // is confirmed.
    const auto id = Uuid::parse(authreply::text(object, "request_id"));
    if (!id)
        throw authreply::DecodeError("the reply's \"request_id\" is not a UUID");
    return {*id, authreply::text(object, "email"), authreply::text(object, "expires_at")};
}

std::optional<AuthClient::SignInMethod> AuthClient::signInMethod(const QString &raw)
{
    if (raw == QLatin1String("password"))
        return SignInMethod::Password;
    if (raw == QLatin1String("google"))
        return SignInMethod::Google;
    if (raw == QLatin1String("microsoft"))
        return SignInMethod::Microsoft;
    // An unknown name is no error: establishSession uses this empty result to skip remembering the
    // method.
    return std::nullopt;
}

QString AuthClient::rawText(SignInMethod method)
{
    switch (method) {
    case SignInMethod::Password:
        return QStringLiteral("password");
    case SignInMethod::Google:
        return QStringLiteral("google");
    case SignInMethod::Microsoft:
        return QStringLiteral("microsoft");
    }
    return {};
}

// --- construction and state ----------------------------------------------------------------------

AuthClient::AuthClient(std::shared_ptr<SessionTokenStorage> tokenStorage, Clock now, UserDefaults *stateStore,
                       UserDefaults &accountDefaults, Transport send, AuthEnvironment environment,
                       AuthTelemetry *telemetry, QObject *parent)
    : QObject(parent), m_sessionGeneration(Uuid::random()), m_stateStore(stateStore),
      m_accountDefaults(accountDefaults), m_tokenStorage(std::move(tokenStorage)), m_transport(std::move(send)),
      m_now(std::move(now)), m_metadataSessionID(Uuid::random()), m_env(std::move(environment)),
      m_telemetry(telemetry)
{
    // The persisted flags are read before the token storage because they decide how a stored
    // session is interpreted below.
    if (m_stateStore) {
        m_explicitlySignedOut = m_stateStore->boolValue(kExplicitlySignedOut).value_or(false);
        m_localOwner = m_stateStore->string(kLocalDataOwner);
        m_cleanupRequired = m_stateStore->boolValue(kCleanupRequired).value_or(false);
    }
    std::optional<TokenStore::Stored> stored;
    try {
        stored = m_tokenStorage->load();
    } catch (const std::exception &error) {
        // An unreadable store is not taken as signed out: unless the user signed out explicitly,
        // the client counts as signed in and the next renewal reads the storage again.
        m_signedInCache = !m_explicitlySignedOut;
        qCWarning(Log::app, "TokenStore read deferred: %s", error.what());
        return;
    }
    if (!stored) {
        m_signedInCache = false;
    } else {
        // The explicit sign-out flag outranks a stored session, so a token that could not be
        // cleared at sign-out does not bring the account back after a restart.
        m_signedInCache = !m_explicitlySignedOut;
        m_accountUserID = m_explicitlySignedOut ? std::nullopt : stored->userID;
    }
    // A session stored without a recorded owner supplies one here, so that signing in again as the
    // same user does not purge that user's data. The explicit sign-out flag is not consulted,
    // since ownership describes the data on disk rather than the sign-in. A session with no server
    // recorded is taken to belong to the current one.
    if (!m_localOwner && stored && stored->userID) {
        m_localOwner = owner(stored->serverURL.value_or(m_env.serverURL()), stored->userID);
        writeState(kLocalDataOwner, m_localOwner);
    }
}

AuthClient::~AuthClient() = default;

AuthClient::Cleanup &AuthClient::localDataCleanup()
{
    // The default does nothing and completes at once. Callers get a reference to the one static
    // function object, so assigning through it installs the real purge for the whole process.
    static Cleanup cleanup = []() -> QCoro::Task<void> { co_return; };
    return cleanup;
}

bool AuthClient::isSignedIn()
{
    // A positive answer is cached until signOutLocally resets it. A negative one is not, so the
    // storage is read again on the next call, and a failed read counts as not signed in for that
    // call.
    if (m_signedInCache)
        return true;
    if (m_explicitlySignedOut)
        return false;
    try {
        if (!m_tokenStorage->load())
            return false;
    } catch (const std::exception &) {
        return false;
    }
    m_signedInCache = true;
    return true;
}

bool AuthClient::hasAccountHistory() const
{
    // True as soon as one trace of an account remains, including a purge that is still owed after
    // the user was signed out.
    return m_signedInCache || m_explicitlySignedOut || m_localOwner || m_cleanupRequired;
}

std::optional<QString> AuthClient::accountEmail() const { return m_accountDefaults.string(kAccountEmail); }
std::optional<QString> AuthClient::accountDisplayName() const { return m_accountDefaults.string(kAccountDisplayName); }
std::optional<QString> AuthClient::accountAuthProvider() const { return m_accountDefaults.string(kAccountAuthProvider); }

static void setOrRemove(UserDefaults &defaults, const QString &key, const std::optional<QString> &value)
{
    // An empty optional deletes the key, whereas an empty string is stored as a value.
    if (value)
        defaults.set(key, *value);
    else
        defaults.remove(key);
}

void AuthClient::setAccountEmail(const std::optional<QString> &value) { setOrRemove(m_accountDefaults, kAccountEmail, value); }
void AuthClient::setAccountDisplayName(const std::optional<QString> &value)
{
    setOrRemove(m_accountDefaults, kAccountDisplayName, value);
}
void AuthClient::setAccountAuthProvider(const std::optional<QString> &value)
{
    setOrRemove(m_accountDefaults, kAccountAuthProvider, value);
}

std::optional<AuthClient::SignInMethod> AuthClient::lastSuccessfulSignInMethod() const
{
    if (!m_stateStore)
        return std::nullopt;
    const auto raw = m_stateStore->string(kLastMethod);
    return raw ? signInMethod(*raw) : std::nullopt;
}

void AuthClient::writeState(const QString &key, const std::optional<QString> &text)
{
    // Without a state store the write is dropped and the matching member holds the value for the
    // life of this object.
    if (m_stateStore)
        setOrRemove(*m_stateStore, key, text);
}

void AuthClient::writeStateBool(const QString &key, bool value)
{
    if (m_stateStore)
        m_stateStore->set(key, value);
}

void AuthClient::recordEvent(const QString &event)
{
    if (m_telemetry)
        m_telemetry->record(event, {});
}

QUrl AuthClient::serverUrl(const QString &path) const
{
    return QUrl(m_env.serverURL() + path);
}

// --- session ---------------------------------------------------------------------------------------

Uuid AuthClient::beginSessionGeneration()
{
    // Avatar state belongs to the account, so it is reset before the new generation is announced.
    if (AvatarSettingsModel *photo = AvatarSettingsModel::shared())
        photo->resetForNewScope();
    m_sessionGeneration = Uuid::random();
    m_metadataSessionID = Uuid::random();
    m_pendingProvider.reset();
    // The running renewal belongs to the old generation. Dropping the pointer lets the next
    // validAccessToken start its own flight instead of joining the cancelled one, whose waiters
    // still hold it and receive its error.
    if (m_refreshInFlight) {
        m_refreshInFlight->cancel.cancel();
        m_refreshInFlight.reset();
    }
    Q_EMIT sessionGenerationChanged();
    return m_sessionGeneration;
}

// Used by both sign-in (notify true) and renewal (notify false). It does not check the generation,
// so callers must do that with no suspension in between.
void AuthClient::storeSession(const TokenPair &pair, bool notify)
{
    const QString server = m_env.serverURL();
    try {
        // Saving comes first because it can throw: on failure the members and persisted flags
        // below are still those of the previous state. The empty second field drops the renewal
        // request ID, so the next renewal gets a new one.
        m_tokenStorage->save(TokenStore::Stored{pair.refreshToken, std::nullopt, pair.userID, server});
    } catch (const std::exception &error) {
        qCWarning(Log::app, "TokenStore save failed: %s", error.what());
        throw AuthError::transient(QStringLiteral("session could not be saved"));
    }
    // Must follow the save, since the owner recorded here is what a later sign-in compares itself
    // with to decide whether local data may stay.
    m_localOwner = pair.userID ? std::optional<QString>(owner(server, pair.userID)) : std::nullopt;
    writeState(kLocalDataOwner, m_localOwner);
    if (m_sessionOfAnotherServer) {
        m_sessionOfAnotherServer.reset();
        Q_EMIT sessionOfAnotherServerChanged();
    }
    writeStateBool(kExplicitlySignedOut, false);
    m_explicitlySignedOut = false;
    m_signedInCache = true;
    m_accessToken = pair.accessToken;
    // The expiry is counted from the local clock with a fixed lifetime of 840 seconds, because
    // TokenPair carries no expiry of its own.
    m_accessTokenExpiry = m_now().addingSeconds(kAccessTokenLifetime);
    m_accountUserID = pair.userID;
    if (pair.userID && m_telemetry)
        m_telemetry->identify(*pair.userID);
    m_accountDefaults.set(kAccountEmail, pair.email);
    m_accountDefaults.set(kAccountDisplayName, pair.displayName);
    m_featureFlags.reset();
    m_sessionNotice.reset();
    // A renewal stays silent and keeps the metadata session ID. Otherwise metadataRequest, which
    // may trigger a renewal itself, would find the ID changed and cancel its own request.
    if (notify) {
        m_metadataSessionID = Uuid::random();
        NotificationCenter::defaultCenter().post(kAuthChanged);
    }
}

QCoro::Task<void> AuthClient::awaitFlight(std::shared_ptr<Flight> flight)
{
    // A flight can finish before it ever suspends, and its signal has then already been emitted;
    // waiting for it would never resume. Taking the shared pointer by value keeps the signal
    // object alive while the caller is suspended.
    if (!flight->done)
        co_await qCoro(&flight->signal, &detail::FlightSignal::finished);
}

QCoro::Task<void> AuthClient::runCleanup(std::shared_ptr<Flight> flight)
{
    // The task is started without being awaited, so an exception is stored in the flight for the
    // waiters to rethrow. The error has to be in place before done is set and the signal emitted.
    try {
        co_await localDataCleanup()();
    } catch (...) {
        flight->error = std::current_exception();
    }
    flight->done = true;
    Q_EMIT flight->signal.finished();
}

// Installs a freshly received token pair for the generation in which the sign-in began. Parameters
// are taken by value because the coroutine can outlive the caller's arguments. If the user signs
// out or another sign-in wins meanwhile, it throws CancelledError and the pair is not stored.
QCoro::Task<void> AuthClient::establishSession(TokenPair pair, std::optional<QString> provider, Uuid generation)
{
    if (m_sessionGeneration != generation)
        throw CancelledError();
    const QString server = m_env.serverURL();
    const std::optional<QString> newOwner = pair.userID ? std::optional<QString>(owner(server, pair.userID)) : std::nullopt;
    // Another sign-in's purge must finish first, or it could delete data belonging to the session
    // being set up here. The local copy keeps the flight alive after the member is reset.
    const std::shared_ptr<Flight> running = m_cleanupInFlight;
    if (running) {
        co_await awaitFlight(running);
        if (running->error)
            std::rethrow_exception(running->error);
        if (m_sessionGeneration != generation)
            throw CancelledError();
    }
    // Data stays only if no purge is owed and the owner is known and unchanged. With "S|42" on
    // disk, a sign-in as 42 on S keeps it and a sign-in as 7 purges it; a pair without a user ID
    // purges too.
    const bool keepsLocalData = !m_cleanupRequired && newOwner && newOwner == m_localOwner;
    if (!keepsLocalData) {
        signOutLocally(std::nullopt);
        // signOutLocally has just begun a new generation, so this sign-in adopts it; with the old
        // value the check after the cleanup would cancel every such sign-in.
        generation = m_sessionGeneration;
        // Recorded before the purge starts. If the program stops halfway, the constructor reads
        // the flag back, validAccessToken refuses to hand out tokens, and the next sign-in purges
        // again even for the same owner.
        m_cleanupRequired = true;
        writeStateBool(kCleanupRequired, true);
        auto cleanup = std::make_shared<Flight>();
        m_cleanupInFlight = cleanup;
        runCleanup(cleanup);
        co_await awaitFlight(cleanup);
        if (cleanup->error) {
            // The cleanup flag is left set, so the purge remains owed and the next sign-in
            // attempts it again. The user is left signed out with a notice explaining why.
            signOutLocally(Strings::AccountSecurity::someAccountDataCouldNot());
            if (m_cleanupInFlight == cleanup)
                m_cleanupInFlight.reset();
            std::rethrow_exception(cleanup->error);
        }
        if (m_sessionGeneration != generation) {
            if (m_cleanupInFlight == cleanup)
                m_cleanupInFlight.reset();
            throw CancelledError();
        }
        // The purge succeeded, so the old owner and the flag go together; storeSession then
        // records the new owner.
        clearLocalDataOwner();
        if (m_cleanupInFlight == cleanup)
            m_cleanupInFlight.reset();
    }
    // A new generation comes before the store, so a renewal still running for the previous session
    // is cancelled and cannot overwrite the new tokens.
    beginSessionGeneration();
    storeSession(pair, true);
    setAccountAuthProvider(provider);
    // A missing provider means a password sign-in: the account's provider key was removed above,
    // while the last method is saved as "password". A provider unknown to signInMethod is kept for
    // the account but not as the last method.
    const QString method = provider.value_or(QStringLiteral("password"));
    if (signInMethod(method))
        writeState(kLastMethod, method);
    recordEvent(QStringLiteral("signed_in"));
}

void AuthClient::markCleanupRequired()
{
    m_cleanupRequired = true;
    writeStateBool(kCleanupRequired, true);
}

void AuthClient::clearLocalDataOwner()
{
    m_cleanupRequired = false;
    m_localOwner.reset();
    writeState(kLocalDataOwner, std::nullopt);
    writeStateBool(kCleanupRequired, false);
}

// Static, with transport and request taken by value, so the running request uses nothing of the
// client and may outlast it.
QCoro::Task<void> AuthClient::sendAndForget(Transport transport, TransferRequest request)
{
    try {
        co_await transport(std::move(request), CancellationToken());
    } catch (...) {
        // revocation is best effort: the local sign-out has already happened
    }
}

// Runs to the end without suspending, and storage failures are logged rather than thrown, so the
// client always ends up signed out in memory. It also serves as the first step of a sign-in that
// has to purge.
void AuthClient::signOutLocally(const std::optional<QString> &notice)
{
    beginSessionGeneration();
    // Written before the storage is touched: if clearing the token fails below, the persisted flag
    // still keeps the next start signed out.
    writeStateBool(kExplicitlySignedOut, true);
    m_featureFlags.reset();
    if (m_telemetry)
        m_telemetry->signedOut();
    std::optional<TokenStore::Stored> stored;
    try {
        // The refresh token is needed for the revocation request, so it has to be read before the
        // storage is cleared.
        stored = m_tokenStorage->load();
    } catch (const std::exception &error) {
        // The local sign-out goes on; only the service-side revocation is skipped.
        qCWarning(Log::app, "sign-out could not read the stored session: %s", error.what());
    }
    if (stored) {
        // Revoked on the service without waiting: the sign-out never depends on the network.
        TransferRequest request = authRequest(APIRoutes::authLogout);
        request.body = authreply::jsonBody({{QStringLiteral("refresh_token"), stored->refreshToken}});
        sendAndForget(m_transport, std::move(request));
    }
    try {
        m_tokenStorage->clear();
    } catch (const std::exception &error) {
        qCWarning(Log::app, "TokenStore clear failed: %s", error.what());
    }
    m_accountUserID.reset();
    m_explicitlySignedOut = true;
    m_signedInCache = false;
    m_accessToken.reset();
    m_accessTokenExpiry.reset();
    m_sessionNotice = notice;
    if (m_sessionOfAnotherServer) {
        m_sessionOfAnotherServer.reset();
        Q_EMIT sessionOfAnotherServerChanged();
    }
    NotificationCenter::defaultCenter().post(kAuthChanged);
}

// --- tokens ------------------------------------------------------------------------------------------

QCoro::Task<QString> AuthClient::validAccessToken()
{
    // A purge that is still owed blocks tokens just as a sign-out does, so no authorized request
    // runs over another account's leftover data.
    if (m_explicitlySignedOut || m_cleanupRequired)
        throw AuthError::notSignedIn();
    // co_return moves from an lvalue it is given: members are copied first.
    if (m_accessToken && m_accessTokenExpiry && m_accessTokenExpiry->secondsSince(m_now()) > kRenewalMargin)
        co_return QString(*m_accessToken);
    // (Not declared in the if: GCC 12 loses condition variables across a suspension.)
    const std::shared_ptr<Flight> running = m_refreshInFlight;
    // Callers that arrive during a renewal share its token or its error, so one refresh token is
    // not spent by parallel requests.
    if (running) {
        co_await awaitFlight(running);
        if (running->error)
            std::rethrow_exception(running->error);
        co_return QString(running->token);
    }
    auto flight = std::make_shared<Flight>();
    // Registered before the renewal starts, so that code running during its synchronous part
    // already finds it.
    m_refreshInFlight = flight;
    runRenewal(flight, m_sessionGeneration);
    co_await awaitFlight(flight);
    // A new generation may have dropped this flight and a later caller started another; comparing
    // first avoids clearing that newer one.
    if (m_refreshInFlight == flight)
        m_refreshInFlight.reset();
    if (flight->error)
        std::rethrow_exception(flight->error);
    co_return QString(flight->token);
}

QCoro::Task<void> AuthClient::runRenewal(std::shared_ptr<Flight> flight, Uuid generation)
{
    try {
        // As in runCleanup, the outcome is kept in the flight, because the callers await the
        // signal and not this task.
        flight->token = co_await renewSession(generation, flight);
    } catch (...) {
        flight->error = std::current_exception();
    }
    flight->done = true;
    Q_EMIT flight->signal.finished();
}

// Exchanges the stored refresh token for a new pair. Failures are captured first and sorted
// afterwards: cancellation wins, a rejected session signs the client out, and other standard
// exceptions become transient errors that leave the stored session in place for a later attempt.
QCoro::Task<QString> AuthClient::renewSession(Uuid generation, std::shared_ptr<Flight> flight)
{
    std::exception_ptr failure;
    try {
        if (flight->cancel.isCancelled() || m_sessionGeneration != generation)
            throw CancelledError();
        auto stored = m_tokenStorage->load();
        if (!stored)
            throw AuthError::notSignedIn();
        // The refresh token is never sent to a server other than the one it was stored with. The
        // session is kept and the error is transient, so pointing the client back at that server
        // makes it usable again.
        if (stored->serverURL && *stored->serverURL != m_env.serverURL()) {
            // Logged and signalled once per differing server, since callers may ask for a token
            // repeatedly while the mismatch lasts.
            if (m_sessionOfAnotherServer != stored->serverURL) {
                qCWarning(Log::app, "Session renewal deferred: saved session belongs to another server");
                m_sessionOfAnotherServer = stored->serverURL;
                Q_EMIT sessionOfAnotherServerChanged();
            }
            throw AuthError::transient(QStringLiteral("saved session belongs to another server"));
        }
        // The key is fixed before the first attempt, so a retry after a failure or a restart
        // is recognised by the service as the same renewal.
        QString requestID = stored->refreshRequestID.value_or(QString());
        if (requestID.isEmpty()) {
            requestID = Uuid::random().uuidString();
            stored->refreshRequestID = requestID;
            m_tokenStorage->save(*stored);
        }
        // (No string literal may share a statement with co_await: GCC 12 cannot copy it.)
        const QString route = APIRoutes::authRefresh;
        Body body{{QStringLiteral("refresh_token"), stored->refreshToken}};
        const QByteArray bytes = co_await post(route, std::move(body), requestID, flight->cancel.token());
        // The request may have been out for a long time. Without this check a reply for the old
        // account would be stored over a session established since.
        if (flight->cancel.isCancelled() || m_sessionGeneration != generation)
            throw CancelledError();
        TokenPair pair;
        try {
            pair = TokenPair::decode(bytes);
        } catch (const std::exception &) {
            authreply::reportDecodeFailure(std::current_exception(), APIRoutes::authRefresh, kClientFile, __LINE__);
            throw;
        }
        storeSession(pair, false);
        co_return pair.accessToken;
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked before the failure is examined, since post() turns transport exceptions into
    // transient errors and hides a cancellation. It also stops a 401 for an old session from
    // signing out the account that replaced it.
    if (flight->cancel.isCancelled() || m_sessionGeneration != generation)
        throw CancelledError();
    try {
        std::rethrow_exception(failure);
    } catch (const AuthError &error) {
        if (error.kind() == AuthError::Kind::SessionRejected) {
            qCWarning(Log::app, "Session renewal rejected; signing out this client");
            // This begins a new generation and clears the stored token, which the service no
            // longer accepts; waiters then see an ordinary "not signed in" error.
            signOutLocally(Strings::Errors::youreSignedOutSignInAgain());
            throw AuthError::notSignedIn();
        }
        throw;
    } catch (const std::exception &error) {
        qCWarning(Log::app, "auth renewal deferred: %s", error.what());
        throw AuthError::transient(QStringLiteral("session renewal deferred"));
    }
}

// --- revocation and metadata ------------------------------------------------------------------------

QCoro::Task<void> AuthClient::logout()
{
    // Revokes the stored refresh token on the service and changes no local state. A missing or
    // unreadable session ends it without a request.
    std::optional<TokenStore::Stored> stored;
    try {
        stored = m_tokenStorage->load();
    } catch (const std::exception &error) {
        qCWarning(Log::app, "logout could not read the stored session: %s", error.what());
    }
    if (!stored)
        co_return;
    try {
        const QString route = APIRoutes::authLogout;
        Body body{{QStringLiteral("refresh_token"), stored->refreshToken}};
        const QByteArray bytes = co_await post(route, std::move(body));
        authreply::requireJson(bytes);
    } catch (...) {
        // Revocation never stops a sign-out.
    }
}

QCoro::Task<void> AuthClient::logoutAll()
{
    QString token;
    try {
        // Revoking all sessions needs an access token, so if none can be had, even through a
        // renewal, nothing is sent.
        token = co_await validAccessToken();
    } catch (...) {
        co_return;
    }
    // authRequest reads the keyring directly, so the check has to come before it, as in post().
    co_await Keychain::checked();
    TransferRequest request = authRequest(APIRoutes::authLogoutAll);
    request.setHeader("Authorization", "Bearer " + token.toUtf8());
    try {
        // Goes straight to the transport, so the reply's status is not examined and nothing is
        // reported to telemetry.
        co_await m_transport(std::move(request), CancellationToken());
    } catch (...) {
        // best effort: the local sign-out does not wait on the service
    }
}

QCoro::Task<TransferRequest> AuthClient::metadataRequest(QUrl url)
{
    // Remembered before the suspension below. If a sign-in or sign-out changes the ID meanwhile,
    // the request is abandoned instead of carrying one account's token into another's session.
    const Uuid metadataID = m_metadataSessionID;
    TransferRequest request;
    request.method = "GET";
    request.url = url;
    request.timeout = std::chrono::seconds(15);
    request.setHeader("X-Ostrel-Platform", m_env.platform.toUtf8());
    request.setHeader("X-Ostrel-Channel", m_env.channel.toUtf8());
    request.setHeader("X-Ostrel-Build", QByteArray::number(static_cast<qlonglong>(m_env.build)));
    if (isSignedIn()) {
        // A signed-in client that gets no token fails here with that error; the request does not
        // fall back to an anonymous one.
        const QString token = co_await validAccessToken();
        request.setHeader("Authorization", "Bearer " + token.toUtf8());
    }
    if (m_metadataSessionID != metadataID)
        throw CancelledError();
    co_return request;
}

// --- request machinery ---------------------------------------------------------------------------------

TransferRequest AuthClient::authRequest(const QString &route)
{
    TransferRequest request;
    request.method = "POST";
    request.url = serverUrl(route);
    request.timeout = std::chrono::seconds(60);
    request.setHeader("X-Ostrel-Platform", m_env.platform.toUtf8());
    request.setHeader("X-Ostrel-Channel", m_env.channel.toUtf8());
    request.setHeader("X-Ostrel-Build", QByteArray::number(static_cast<qlonglong>(m_env.build)));
    // The installation identifier is kept in the keychain, apart from the session, and a sign-out
    // does not clear it.
    const QString service = Keychain::installationService();
    const QString account = QString::fromLatin1(Keychain::kInstallationAccount);
    if (const auto installation = Keychain::read(service, account)) {
        request.setHeader("X-Ostrel-Installation", installation->toUtf8());
    } else {
        // Two random UUIDs of 32 hexadecimal digits each give 64 characters once the dashes are
        // removed.
        QString candidate = Uuid::random().uuidString() + Uuid::random().uuidString();
        candidate = candidate.remove(QLatin1Char('-')).toLower();
        // Sent only once it is stored: an identifier the next request cannot repeat is useless.
        if (Keychain::save(candidate, service, account))
            request.setHeader("X-Ostrel-Installation", candidate.toUtf8());
    }
    request.setHeader("Content-Type", "application/json");
    return request;
}

QCoro::Task<QByteArray> AuthClient::post(QString route, Body body, std::optional<QString> idempotencyKey,
                                         CancellationToken cancellation)
{
    // The installation's key comes from the keyring: asked first whether it can be used, without
    // holding the event loop, so a locked keyring never stops the program.
    co_await Keychain::checked();
    TransferRequest request = authRequest(route);
    // The renewal passes its stored request ID here, so repeated attempts carry the same key.
    if (idempotencyKey)
        request.setHeader("Idempotency-Key", idempotencyKey->toUtf8());
    request.body = authreply::jsonBody(body);
    TransferReply reply;
    QString failure;
    bool failed = false;
    try {
        reply = co_await send(std::move(request), cancellation);
    } catch (const std::exception &error) {
        // The message is copied out so that the error is raised after the handler has ended; any
        // standard exception from the transport reaches callers as a transient AuthError.
        failed = true;
        failure = QString::fromUtf8(error.what());
    }
    if (failed) {
        qCWarning(Log::app, "auth transient: %s", qPrintable(failure));
        throw AuthError::transient(failure);
    }
    // Only on the refresh route does a 401 mean that the session is gone. Elsewhere it goes
    // through checkAuthResponse and becomes a refusal that does not sign the client out.
    if (route == APIRoutes::authRefresh && reply.status == 401)
        throw AuthError::sessionRejected();
    // The sign-in's 429 is the address's lockout, not a passing fault: the person is told how long.
    if (route == APIRoutes::authLogin && reply.status == 429) {
        // A coded refusal wins over the status here too.
        throwCodedRefusal(reply);
        // Only a header that is wholly a number counts: "120" gives 120, while a date or a missing
        // header leaves the wait unknown.
        bool whole = false;
        const qint64 wait = reply.header("retry-after").trimmed().toLongLong(&whole);
        qCWarning(Log::app, "auth sign-in locked: retry after %s", reply.header("retry-after").constData());
        throw AuthError::tooManyAttempts(QString::fromUtf8(reply.body.left(200)),
                                         whole ? std::optional<qint64>(wait) : std::nullopt);
    }
    checkAuthResponse(reply);
    co_return reply.body;
}

namespace {

nlohmann::json replyDetail(const TransferReply &reply)
{
    // Parsing with exceptions turned off makes a body that is not JSON, such as a proxy's HTML
    // error page, yield a null value, which callers treat as no detail.
    const auto body = nlohmann::json::parse(reply.body.constBegin(), reply.body.constEnd(), nullptr, false);
    if (!body.is_discarded() && body.is_object() && body.contains("detail"))
        return body["detail"];
    return {};
}

} // namespace

void AuthClient::throwCodedRefusal(const TransferReply &reply)
{
    const nlohmann::json detail = replyDetail(reply);
    if (!detail.is_object())
        return;
    const auto code = detail.find("code");
    if (code == detail.end() || !code->is_string())
        return;
    // Other codes fall through, leaving the caller to judge the reply by its status.
    if (*code == "email_unverified")
        throw AuthError::emailUnverified();
    if (*code == "password_setup_requires_verification")
        throw AuthError::passwordSetupRequiresVerification();
}

void AuthClient::checkAuthResponse(const TransferReply &reply)
{
    const int status = reply.status;
    if (status >= 200 && status <= 299)
        return;
    // The named refusals come before the status rules, so a coded reply is recognised even when
    // its status would otherwise count as transient.
    throwCodedRefusal(reply);
    const nlohmann::json detail = replyDetail(reply);
    std::optional<QString> message;
    // The detail may be plain text or an object with a "message"; with any other shape the message
    // stays empty and a text built from the status is used.
    if (detail.is_string())
        message = QString::fromStdString(detail.get<std::string>());
    else if (detail.is_object() && detail.contains("message") && detail["message"].is_string())
        message = QString::fromStdString(detail["message"].get<std::string>());
    // These statuses may pass on a retry, so they are transient; the remaining ones are final
    // refusals. Without a message, 503 reads "server 503" and 403 reads "request failed (403)".
    if (status == 408 || status == 429 || (status >= 500 && status <= 599)) {
        qCWarning(Log::app, "auth transient: server %d %s", status, qPrintable(message.value_or(QString())));
        throw AuthError::transient(message.value_or(QStringLiteral("server ") + QString::number(status)));
    }
    throw AuthError::rejected(message.value_or(QStringLiteral("request failed (") + QString::number(status) + QLatin1Char(')')));
}

// Telemetry never changes the outcome: the transport's reply or exception is handed on as it came.
// HTTP error statuses are returned as replies, and post() interprets them.
QCoro::Task<TransferReply> AuthClient::send(TransferRequest request, CancellationToken cancellation)
{
    // Compared again once the request ends; if the scope has changed, the outcome is returned
    // without being recorded under the new one.
    const std::uint64_t scope = m_telemetry ? m_telemetry->scope() : 0;
    const auto started = std::chrono::steady_clock::now();
    // Route and method are taken now because the request is moved into the transport below. The
    // route is a template rather than the full URL, and a URL without one is not reported.
    const std::optional<QString> route = m_telemetry ? m_telemetry->routeTemplate(request.url) : std::nullopt;
    const QString method = request.method.isEmpty() ? QStringLiteral("GET") : QString::fromLatin1(request.method);
    TransferReply reply;
    std::exception_ptr failure;
    try {
        reply = co_await m_transport(std::move(request), cancellation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!route || !m_telemetry) {
        if (failure)
            std::rethrow_exception(failure);
        co_return reply;
    }
    const double durationMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    QVariantMap report{{QStringLiteral("method"), method}, {QStringLiteral("route"), *route},
                       {QStringLiteral("duration_ms"), durationMs}};
    if (failure) {
        // A cancellation leaves from here unreported, since it is no failure of the request.
        try {
            std::rethrow_exception(failure);
        } catch (const CancelledError &) {
            throw;
        } catch (...) {
            // rethrown only to let cancellations pass; the failure is classified below
        }
        const auto classified = m_telemetry->classify(failure);
        if (m_telemetry->scope() != scope)
            std::rethrow_exception(failure);
        // Status 0 marks a request that got no HTTP reply; an unclassified failure falls back to
        // the code "http_rejected".
        report[QStringLiteral("status_code")] = 0;
        report[QStringLiteral("failure_code")] = classified ? classified->code : QStringLiteral("http_rejected");
        if (classified && classified->nativeCode)
            report[QStringLiteral("native_error_code")] = static_cast<qlonglong>(*classified->nativeCode);
        m_telemetry->record(QStringLiteral("request_failed"), report);
        if (m_telemetry->isFeatureFlagEnabled(QStringLiteral("ostrel-client-error-reporting"), true))
            m_telemetry->reportException(QStringLiteral("OstrelRequestError"), 0, report);
        std::rethrow_exception(failure);
    }
    if (m_telemetry->scope() != scope)
        co_return reply;
    const int status = reply.status;
    report[QStringLiteral("status_code")] = status;
    if (status == 0 || status >= 400) {
        // The order matters: 429 is tested first, then 503 gives "http_server", and 404 or status
        // 0 gives "http_rejected".
        report[QStringLiteral("failure_code")] = status == 429 ? QStringLiteral("http_throttled")
                                                 : status >= 500 ? QStringLiteral("http_server")
                                                                 : QStringLiteral("http_rejected");
    }
    // Only the kind of body is reported, not its content. "application/problem+json" counts as
    // json because the test looks for the word anywhere in the type.
    QString format = QStringLiteral("empty");
    if (!reply.body.isEmpty()) {
        const QString mime = QString::fromLatin1(reply.header("content-type")).toLower();
        format = mime.contains(QLatin1String("json"))   ? QStringLiteral("json")
                 : mime.contains(QLatin1String("html")) ? QStringLiteral("html")
                 : mime.startsWith(QLatin1String("text/")) ? QStringLiteral("text")
                                                           : QStringLiteral("other");
    }
    report[QStringLiteral("response_format")] = format;
    const QByteArray requestID = reply.header("x-ostrel-request-id");
    if (!requestID.isEmpty())
        report[QStringLiteral("request_id")] = QString::fromLatin1(requestID);
    if (status >= 200 && status <= 299) {
        // A success is recorded only where telemetry defines an event for this method and route.
        if (const auto event = m_telemetry->eventFor(method, *route))
            m_telemetry->record(*event, report);
        co_return reply;
    }
    // Other 4xx replies are ordinary refusals and go unreported, except on the connection and
    // calendar routes: a 404 under "/api/calendar/" is recorded as a failure, while on most routes
    // it is just returned.
    const bool failed = status == 0 || status == 429 || status >= 500
                        || (status >= 400 && (route->startsWith(QLatin1String("/api/connections"))
                                              || route->startsWith(QLatin1String("/api/calendar/"))));
    if (failed) {
        m_telemetry->record(QStringLiteral("request_failed"), report);
        if (m_telemetry->isFeatureFlagEnabled(QStringLiteral("ostrel-client-error-reporting"), true))
            m_telemetry->reportException(QStringLiteral("OstrelRequestError"), status, report);
    }
    co_return reply;
}

} // namespace ostrel

#include "moc_AuthClient.cpp"
