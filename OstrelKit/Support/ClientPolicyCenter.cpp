/*
 * Holds the client policy for one server origin and platform, and answers from it whether a
 * request or feature may go ahead. Policies arrive from the cache file through syncScope(), or
 * from the network through refresh() and noteRefusal(), which both end in adopt(), where origin,
 * validity and revision are checked. refresh(), adopt() and checkRequest() call syncScope() first,
 * so a changed server address drops the old policy before it is used. While the policy blocks
 * something, one coroutine sleeps, refreshes and schedules its successor, with m_recoveryToken
 * telling it whether it is still current.
 */
#include "OstrelKit/Support/ClientPolicyCenter.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/GuardedTransfer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>
#include <cmath>
#include <ctime>

namespace ostrel {
namespace {

std::int64_t bootClockMs()
{
    // CLOCK_BOOTTIME goes on counting during suspend, unlike CLOCK_MONOTONIC; wallClockSleep()
    // depends on that.
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Decodes {"detail":{"policy":{...}}}; nullopt for anything else (an ordinary error body).
std::optional<ClientPolicy> signalPolicy(const QByteArray &body)
{
    try {
        JsonDocument document(body);
        const JsonNode root = document.root();
        if (!root.isObject() || !root["detail"].isObject())
            return std::nullopt;
        const JsonNode policy = root["detail"]["policy"];
        if (!policy.isObject())
            return std::nullopt;
        return ClientPolicy::fromJson(policy);
    } catch (const JsonError &) {
        return std::nullopt;
    } catch (const ClientPolicy::PolicyError &) {
        return std::nullopt;
    }
}

bool validates(const ClientPolicy &policy)
{
    try {
        (void)policy.validated();
        return true;
    } catch (const ClientPolicy::PolicyError &) {
        return false;
    }
}

} // namespace

ClientPolicyCenter::ClientPolicyCenter(ClientIdentity identity, QString cachePath, std::function<QString()> server,
                                       Fetch fetch, Sleep sleep, Jitter jitter, QObject *parent)
    : QObject(parent), m_identity(std::move(identity)), m_cachePath(std::move(cachePath)), m_server(std::move(server)),
      m_fetch(std::move(fetch)), m_sleep(std::move(sleep)), m_jitter(std::move(jitter)), m_recoveryToken(Uuid::random())
{
    // m_scope is still empty and a built scope contains '|', so this reads the cache; m_started is
    // false, so no poll starts yet.
    syncScope();
}

ClientPolicyCenter::~ClientPolicyCenter()
{
    if (m_recoveryPoll)
        m_recoveryPoll->cancel();
}

ClientPolicyCenter &ClientPolicyCenter::shared()
{
    static ClientPolicyCenter *instance = [] {
        auto *transfer = new HttpTransfer();
        QPointer<HttpTransfer> guard(transfer);
        auto *center = new ClientPolicyCenter(
            ClientIdentity::current(), AppIdentity::applicationSupportPath() + QStringLiteral("/client-policy.json"),
            [] { return AppIdentity::serverURLString(); },
            [guard](TransferRequest request) { return sendGuarded(guard, std::move(request)); },
            &ClientPolicyCenter::wallClockSleep,
            [] { return 0.8 + 0.4 * QRandomGenerator::global()->generateDouble(); });
        transfer->setParent(center);
        return center;
    }();
    return *instance;
}

QCoro::Task<> ClientPolicyCenter::wallClockSleep(double seconds, CancellationToken cancellation)
{
    const std::int64_t deadline = bootClockMs() + std::int64_t(std::max(0.0, seconds) * 1000);
    for (;;) {
        // Checked on each pass, so a cancel that ends a step early surfaces here as an exception.
        // A 70 second wait runs as steps of 30, 30 and 10 seconds.
        cancellation.throwIfCancelled();
        const std::int64_t remaining = deadline - bootClockMs();
        if (remaining <= 0)
            co_return;
        // Short steps, so a suspend that outlasts the timer is noticed on waking.
        detail::FlightSignal waiter;
        QPointer<detail::FlightSignal> guard(&waiter);
        QTimer::singleShot(std::chrono::milliseconds(std::min<std::int64_t>(remaining, 30000)), &waiter,
                           &detail::FlightSignal::finished);
        // Cancelling fires the same signal as the timer, but queued, so the coroutine resumes from
        // the event loop and not inside the cancel call.
        const auto id = cancellation.onCancel([guard] {
            QMetaObject::invokeMethod(guard, &detail::FlightSignal::finished, Qt::QueuedConnection);
        });
        co_await qCoro(&waiter, &detail::FlightSignal::finished);
        cancellation.removeCallback(id);
    }
}

// Cuts off path, query and fragment: an address ending in ':8443/api/x?y=1' then ends in ':8443'.
// Text that is no valid URL comes back unchanged.
QString ClientPolicyCenter::origin(const QString &address)
{
    QUrl url(address);
    if (!url.isValid())
        return address;
    url.setPath(QString());
    url.setQuery(QString());
    url.setFragment(QString());
    const QString text = url.toString();
    return text.isEmpty() ? address : text;
}

// Attempts above 3 keep the 1800 second base, and a non-finite jitter counts as 1. Attempt 2 with
// jitter 1.1 gives 1200 * 1.1 = 1320 seconds; a jitter of 5 is cut to 1.2.
double ClientPolicyCenter::recoveryDelay(int attempt, double jitter)
{
    static const double bases[] = {300, 600, 1200, 1800};
    const double base = bases[std::clamp(attempt, 0, 3)];
    const double factor = std::isfinite(jitter) ? std::clamp(jitter, 0.8, 1.2) : 1.0;
    return base * factor;
}

void ClientPolicyCenter::setPolicy(std::optional<ClientPolicy> policy)
{
    if (m_policy == policy)
        return;
    m_policy = std::move(policy);
    Q_EMIT policyChanged();
}

void ClientPolicyCenter::setChecking(bool value)
{
    if (m_checking == value)
        return;
    m_checking = value;
    Q_EMIT checkingChanged();
}

void ClientPolicyCenter::setCheckFailed(bool value)
{
    if (m_checkFailed == value)
        return;
    m_checkFailed = value;
    Q_EMIT checkFailedChanged();
}

void ClientPolicyCenter::syncScope()
{
    const QString scope = origin(m_server()) + u'|' + m_identity.platformKey();
    if (scope == m_scope)
        return;
    // The order matters: the old poll ends first, m_scope changes before readCache() compares
    // against it, and the old policy is cleared so that it does not stay in force when no matching
    // cache exists.
    resetRecoveryPoll();
    m_scope = scope;
    setPolicy(std::nullopt);
    setCheckFailed(false);
    if (auto cached = readCache())
        setPolicy(std::move(cached));
    scheduleRecoveryPoll();
}

std::optional<ClientPolicy> ClientPolicyCenter::readCache() const
{
    QFile file(m_cachePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes)
        return std::nullopt;
    // Asks for one byte past the limit, so a file that grew after the size check is still found
    // too large.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes)
        return std::nullopt;
    try {
        JsonDocument document(bytes);
        const JsonNode root = document.root();
        if (!root.isObject() || !root["scope"].isString() || !root["policy"].isObject())
            return std::nullopt;
        // The one cache file may hold a policy saved for another server or platform.
        if (root["scope"].string() != m_scope)
            return std::nullopt;
        ClientPolicy policy = ClientPolicy::fromJson(root["policy"]);
        return policy.validated();
    } catch (const JsonError &) {
        return std::nullopt;
    } catch (const ClientPolicy::PolicyError &) {
        return std::nullopt;
    }
}

void ClientPolicyCenter::writeCache(const ClientPolicy &policy) const
{
    try {
        const nlohmann::ordered_json cached = {{"scope", m_scope.toStdString()}, {"policy", policy.toJson()}};
        QDir().mkpath(QFileInfo(m_cachePath).absolutePath());
        writeFileAtomically(m_cachePath, QByteArray::fromStdString(cached.dump()), 0600);
    } catch (const std::exception &) {
        // The policy stays adopted in memory; the next adoption writes again.
    }
}

QCoro::Task<> ClientPolicyCenter::refresh()
{
    syncScope();
    if (m_checking)
        co_return;
    const QString address = m_server() + QStringLiteral("/api/client-policy");
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        co_return;
    setChecking(true);
    // The center can be destroyed while the fetch is suspended, so members are touched again only
    // after self is checked.
    QPointer<ClientPolicyCenter> self(this);

    TransferRequest request;
    request.method = "GET";
    request.url = url;
    request.timeout = std::chrono::seconds(12);
    request.maxBodyBytes = kMaxBytes;
    m_identity.apply(request);

    std::optional<ClientPolicy> fetched;
    try {
        const TransferReply reply = co_await m_fetch(std::move(request));
        // An answer that ends up on another origin after a redirect counts as a failed check, like
        // a wrong status.
        if (reply.status == 200 && reply.body.size() <= kMaxBytes && reply.url.isValid()
            && origin(reply.url.toString()) == origin(address)) {
            ClientPolicy policy = ClientPolicy::fromJson(reply.body);
            fetched = policy.validated();
        }
    } catch (const std::exception &) {
        fetched.reset();
    }
    if (!self)
        co_return;
    // address was fixed before the wait, so adopt() can drop the answer if the configured server
    // has changed since.
    if (fetched)
        adopt(*fetched, address);
    else
        setCheckFailed(true);
    setChecking(false);
}

void ClientPolicyCenter::adopt(const ClientPolicy &policy, const QString &source)
{
    syncScope();
    if (origin(source) != origin(m_server()))
        return;
    if (!validates(policy))
        return;
    // With no policy held the bar is -1, so revision 0 passes. When revision 7 is held, a 6 is
    // dropped, another 7 passes only if it is equal in every field, and an 8 replaces it.
    const std::int64_t current = m_policy ? m_policy->revision : -1;
    if (policy.revision < current)
        return;
    if (policy.revision == current && !(m_policy && *m_policy == policy))
        return;
    // An equal policy runs these steps too: it emits no policyChanged, but clears the failed flag
    // and writes the cache again.
    setPolicy(policy);
    setCheckFailed(false);
    scheduleRecoveryPoll();
    writeCache(policy);
}

std::optional<ClientPolicyCenter::Refusal> ClientPolicyCenter::checkRequest(const QByteArray &method, const QUrl &url)
{
    syncScope();
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    if (origin(url.toString()) != origin(m_server()))
        return std::nullopt;
    // Compared in decoded form, so percent-encoded spellings meet the same rules. The exempt paths
    // pass even when an update is required.
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1String("/api/")) || path == QLatin1String("/api/client-policy")
        || path.startsWith(QLatin1String("/api/auth/")) || path.startsWith(QLatin1String("/api/admin/"))
        || method == "OPTIONS")
        return std::nullopt;
    // Tested before the features, so a build that must update gets 426 even if the feature is also
    // switched off.
    if (m_policy && m_policy->requiresUpdate(m_identity))
        return Refusal{426, "update_required"};
    if (!m_policy)
        return std::nullopt;
    const QString verb = method.isEmpty() ? QStringLiteral("GET") : QString::fromLatin1(method);
    for (IncidentFeature feature : IncidentRequest::features(verb, path))
        if (m_policy->disables(feature))
            return Refusal{503, "feature_disabled"};
    return std::nullopt;
}

void ClientPolicyCenter::noteRefusal(const QByteArray &body, const QUrl &responseUrl)
{
    if (body.size() > kMaxBytes || !responseUrl.isValid() || responseUrl.isEmpty())
        return;
    // The response address goes along as the source, so adopt() can drop a policy from another
    // origin.
    if (auto policy = signalPolicy(body))
        adopt(*policy, responseUrl.toString());
}

bool ClientPolicyCenter::needsRecoveryPoll() const
{
    return m_policy && (m_policy->requiresUpdate(m_identity) || !m_policy->disabledFeatures.empty());
}

void ClientPolicyCenter::resetRecoveryPoll()
{
    // A coroutine that still resumes after this finds a different token and gives up. Setting the
    // attempt to 0 takes the next poll back to the 300 second base.
    m_recoveryToken = Uuid::random();
    if (m_recoveryPoll) {
        m_recoveryPoll->cancel();
        m_recoveryPoll.reset();
    }
    m_recoveryAttempt = 0;
}

void ClientPolicyCenter::scheduleRecoveryPoll()
{
    if (!m_started)
        return;
    if (!needsRecoveryPoll()) {
        resetRecoveryPoll();
        return;
    }
    if (m_recoveryPoll)
        return;
    const Uuid token = Uuid::random();
    m_recoveryToken = token;
    const double delay = recoveryDelay(m_recoveryAttempt, m_jitter());
    m_recoveryPoll = std::make_unique<CancellationSource>();
    runRecoveryPoll(this, token, delay, m_sleep, m_recoveryPoll->token());
}

// Static, with its inputs copied into the coroutine, because the center may be gone when the wait
// ends.
QCoro::Task<> ClientPolicyCenter::runRecoveryPoll(QPointer<ClientPolicyCenter> self, Uuid token, double delay, Sleep sleep,
                                                  CancellationToken cancellation)
{
    try {
        co_await sleep(delay, cancellation);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || cancellation.isCancelled() || self->m_recoveryToken != token)
        co_return;
    // The server may have changed during the wait; syncScope() then resets the poll and the token
    // no longer matches.
    self->syncScope();
    if (self->m_recoveryToken != token || !self->needsRecoveryPoll())
        co_return;
    co_await self->refresh();
    // If the refresh brought a policy that blocks nothing, adopt() has already reset the poll, and
    // the chain ends here.
    if (!self || cancellation.isCancelled() || self->m_recoveryToken != token)
        co_return;
    // Emptied first, or scheduleRecoveryPoll() would return at once. The attempt stops at 3, so
    // the bases run 300, 600, 1200, 1800, 1800 and so on.
    self->m_recoveryPoll.reset();
    self->m_recoveryAttempt = std::min(self->m_recoveryAttempt + 1, 3);
    self->scheduleRecoveryPoll();
}

void ClientPolicyCenter::start()
{
    if (m_started)
        return;
    // Set first, because scheduleRecoveryPoll() does nothing until then. A blocking policy from
    // the cache is thus polled for even if the fetch below fails.
    m_started = true;
    scheduleRecoveryPoll();
    // self is a parameter because parameters are copied into the coroutine, while a capture would
    // die with the temporary lambda at the first suspension.
    [](QPointer<ClientPolicyCenter> self) -> QCoro::Task<> {
        if (self)
            co_await self->refresh();
    }(this);
}

bool ClientPolicyCenter::requiredUpdate() const
{
    return m_policy && m_policy->requiresUpdate(m_identity);
}

std::optional<ClientPolicy::Platform> ClientPolicyCenter::platformEntry() const
{
    if (!m_policy)
        return std::nullopt;
    if (const auto *entry = m_policy->platform(m_identity))
        return *entry;
    return std::nullopt;
}

std::optional<QUrl> ClientPolicyCenter::updateURL() const
{
    const auto entry = platformEntry();
    if (!entry)
        return std::nullopt;
    return ClientPolicy::acceptedUpdateURL(entry->updateURL, m_identity.platformKey());
}

bool ClientPolicyCenter::editingDisabled() const
{
    return m_policy && m_policy->disables(IncidentFeature::Editing);
}

bool ClientPolicyCenter::blocksEditing() const
{
    return requiredUpdate() || editingDisabled();
}

// Without a policy everything is allowed; a required update turns off every feature, listed or
// not.
bool ClientPolicyCenter::allows(IncidentFeature feature) const
{
    if (!m_policy)
        return true;
    if (requiredUpdate())
        return false;
    return !m_policy->disables(feature);
}

} // namespace ostrel

#include "moc_ClientPolicyCenter.cpp"
