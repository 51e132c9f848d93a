/*
 * Answers whether one flag is on for the current account by asking the flag service over HTTP,
 * with a decision saved in UserDefaults as the fallback. isEnabled() settles the account, then
 * starts a request or joins the one in flight, which runFlight() and flagRequest() carry out. A
 * definite answer is saved and returned; without one, the saved decision counts if its owner,
 * project and age fit. A saved decision does not spare a request. reset() raises m_generation, so
 * calls still waiting from before it give false.
 */
#include "OstrelKit/Support/CalendarRollout.h"

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/AnalyticsClient.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/GuardedTransfer.h"
#include "OstrelKit/Support/ProductTelemetry.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QPointer>
#include "OstrelKit/Base/Json.h"

namespace ostrel {

// One request and what its callers share. m_inFlight, runFlight() and each waiting isEnabled()
// hold it through a shared_ptr, so reset() can let go of it while the signal object still has
// listeners.
struct CalendarRollout::Flight {
    Uuid id;
    CancellationSource cancel;
    // Set before the signal goes out: a caller that finds it true must not wait for a signal that
    // has already passed.
    bool done = false;
    // Empty when the request settled nothing, which differs from false: only a definite value gets
    // saved.
    std::optional<bool> answer;
    std::unique_ptr<detail::FlightSignal> signal = std::make_unique<detail::FlightSignal>();
};

namespace {

constexpr double kDecisionLifetime = 86400;

struct AccountHooks {
    std::function<std::optional<QString>()> account;
    std::function<QCoro::Task<>()> refresh;
};

// The lambdas in shared() look here on each call, so setAccountSource() works before or after the
// instance is built. Until then the shared instance has no account and answers false.
AccountHooks &accountHooks()
{
    static AccountHooks hooks;
    return hooks;
}

} // namespace

QString CalendarRollout::Configuration::scope() const
{
    const QString text = host + u'|' + token + u'|' + (isDev ? QStringLiteral("true") : QStringLiteral("false"));
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

CalendarRollout::CalendarRollout(std::optional<Configuration> configuration, std::function<std::optional<QString>()> account,
                                 std::function<QCoro::Task<>()> refreshAccount, Send send, UserDefaults *defaults,
                                 std::function<double()> now, QObject *parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_account(std::move(account)),
      m_refreshAccount(std::move(refreshAccount)), m_send(std::move(send)), m_defaults(defaults), m_now(std::move(now))
{
    if (!m_send) {
        m_transfer = new HttpTransfer(this);
        // A flight keeps its own copy of m_send, which can outlive this object and its child
        // transfer; the QPointer then turns null instead of dangling.
        QPointer<HttpTransfer> transfer = m_transfer;
        m_send = [transfer](TransferRequest request) { return sendGuarded(transfer, std::move(request)); };
    }
}

CalendarRollout::~CalendarRollout()
{
    // Cancelling is enough here: runFlight() is static and holds its own flight, so it can still
    // finish later, and waiters then find their self pointer null and answer false.
    if (m_inFlight)
        m_inFlight->cancel.cancel();
}

std::optional<QString> CalendarRollout::acceptedToken(const std::optional<QVariant> &value)
{
    if (!value || value->typeId() != QMetaType::QString)
        return std::nullopt;
    const QString token = value->toString();
    if (!token.startsWith(QLatin1String(ProductTelemetry::kProjectTokenPrefix)) || token.size() < 5)
        return std::nullopt;
    // Explicit ASCII ranges, because QChar's own letter test would also let letters of other
    // scripts through.
    for (QChar c : token) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'))
            return std::nullopt;
    }
    return token;
}

std::optional<CalendarRollout::Configuration> CalendarRollout::configurationFromInfo()
{
    const auto token = acceptedToken(InfoDictionary::value(QString::fromLatin1(InfoDictionary::kFeatureFlagsProjectToken)));
    const auto hostValue = InfoDictionary::value(QString::fromLatin1(InfoDictionary::kFeatureFlagsHost));
    const auto host = ProductTelemetry::acceptedHost(hostValue);
    if (!token || !host)
        return std::nullopt;
    // The host is kept as the setting spells it, so scope() hashes that spelling and flagRequest()
    // builds its address from it.
    return Configuration{*token, hostValue->toString(), AppIdentity::isDevelopment()};
}

void CalendarRollout::setAccountSource(std::function<std::optional<QString>()> account, std::function<QCoro::Task<>()> refresh)
{
    accountHooks() = {std::move(account), std::move(refresh)};
}

CalendarRollout &CalendarRollout::shared()
{
    static CalendarRollout *instance = new CalendarRollout(
        configurationFromInfo(),
        [] { return accountHooks().account ? accountHooks().account() : std::nullopt; },
        []() -> QCoro::Task<> {
            if (accountHooks().refresh)
                co_await accountHooks().refresh();
        },
        {}, &UserDefaults::standard(), [] { return Date::now().timeIntervalSinceReferenceDate(); });
    return *instance;
}

QCoro::Task<bool> CalendarRollout::isEnabled()
{
    if (!m_configuration)
        co_return false;
    // The object can be destroyed during either co_await below, so self is tested before any
    // member is touched again.
    QPointer<CalendarRollout> self(this);
    std::optional<QString> account = m_account();
    if (!account) {
        co_await m_refreshAccount();
        if (!self)
            co_return false;
        account = m_account();
        if (!account)
            co_return false;
    }
    const auto uuid = Uuid::parse(*account);
    if (!uuid)
        co_return false;
    // One spelling per account: the same UUID in upper and lower case must not look like a change
    // of owner.
    const QString canonical = uuid->lowercaseString();
    // Another account drops the running request and the saved decision. With no owner yet, as
    // after a restart, nothing is dropped, so a decision saved by an earlier run stays usable.
    if (m_owner && *m_owner != canonical)
        reset();
    m_owner = canonical;

    std::shared_ptr<Flight> flight = m_inFlight;
    if (!flight) {
        flight = std::make_shared<Flight>();
        flight->id = Uuid::random();
        m_latestRequestID = flight->id;
        m_inFlight = flight;
        // Not awaited: a QCoro task starts at once and runs up to its first suspension. It may
        // even be finished on return, hence the check of done before waiting.
        runFlight(flight, *m_configuration, canonical, m_send);
    }
    const Uuid requestID = flight->id;
    const std::int64_t generation = m_generation;
    if (!flight->done)
        co_await qCoro(flight->signal.get(), &detail::FlightSignal::finished);
    if (!self || generation != m_generation || flight->cancel.isCancelled())
        co_return false;
    // The account may have changed during the wait without anyone calling reset(), so it is read
    // again before the answer is used.
    const std::optional<QString> now = m_account();
    if (!now || now->toLower() != canonical)
        co_return false;
    // The first waiter to resume clears m_inFlight; the others still match m_latestRequestID and
    // take the same answer. A different ID means a newer request has started, so this older answer
    // is neither saved nor returned.
    if (m_latestRequestID == requestID) {
        if (m_inFlight && m_inFlight->id == requestID)
            m_inFlight.reset();
        if (flight->answer) {
            storeDecision(canonical, *flight->answer);
            co_return *flight->answer;
        }
        co_return storedDecision(canonical);
    }
    co_return storedDecision(canonical);
}

QCoro::Task<> CalendarRollout::runFlight(std::shared_ptr<Flight> flight, Configuration configuration, QString owner, Send send)
{
    flight->answer = co_await flagRequest(std::move(configuration), std::move(owner), std::move(send), flight->cancel.token());
    // The answer and done must both be in place before the signal, since waiters read them as soon
    // as they resume.
    flight->done = true;
    Q_EMIT flight->signal->finished();
}

QCoro::Task<std::optional<bool>> CalendarRollout::flagRequest(Configuration configuration, QString owner, Send send,
                                                              CancellationToken cancellation)
{
    TransferRequest request;
    request.method = "POST";
    QUrl url(configuration.host);
    QString path = url.path();
    // Keeps a path prefix in the host setting: "/x" becomes "/x/flags", and an empty path becomes
    // "/flags".
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + QStringLiteral("flags"));
    url.setQuery(QStringLiteral("v=2"));
    request.url = url;
    request.timeout = std::chrono::seconds(8);
    request.setHeader("Content-Type", "application/json");
    request.setHeader("User-Agent", QByteArray(AnalyticsClient::kLibraryName) + "/ostrel-calendar-rollout");
    const nlohmann::json body = {
        {"api_key", configuration.token.toStdString()},
        {"distinct_id", owner.toStdString()},
        {"evaluation_contexts", {configuration.isDev ? "ostrel-calendar-dev" : "ostrel-production"}},
        {"geoip_disable", true},
    };
    request.body = QByteArray::fromStdString(body.dump());
    // Copied now because request is moved into send() below, and the reply's address is compared
    // with it afterwards.
    const QUrl requested = request.url;
    TransferReply reply;
    try {
        if (cancellation.isCancelled())
            co_return std::nullopt;
        reply = co_await send(std::move(request));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (cancellation.isCancelled())
        co_return std::nullopt;
    // A redirect is never followed: an answer from another address counts as none.
    if (reply.status != 200 || (reply.url.isValid() && reply.url != requested))
        co_return std::nullopt;
    try {
        JsonDocument document(reply.body);
        const JsonNode root = document.root();
        if (!root.isObject())
            co_return std::nullopt;
        const JsonNode flags = root["flags"];
        if (!flags.isObject())
            co_return std::nullopt;
        const bool errors = root["errorsWhileComputingFlags"].boolean(false);
        bool quota = false;
        root["quotaLimited"].forEach([&](const JsonNode &item) {
            quota = quota || item.string() == QLatin1String("feature_flags");
        });
        const JsonNode flag = flags[kFlagKey];
        std::optional<bool> answer;
        if (flag.isNull()) {
            // A flag missing from the reply is a definite "off", not a failure, so it can replace
            // a saved "on".
            answer = false;
        } else {
            if (!flag.isObject() || flag["enabled"].isNull())
                co_return std::nullopt;
            const bool enabled = flag["enabled"].boolean();
            // Only a plain on/off flag counts as on: enabled together with a variant gives false.
            const bool hasVariant = flag["variant"].optionalString().has_value();
            answer = enabled && !hasVariant;
        }
        // With errors or an exhausted quota a flag may be missing for that reason alone. Giving no
        // answer keeps the resulting false from overwriting a saved true.
        if (errors || quota)
            co_return std::nullopt;
        co_return answer;
    } catch (const JsonError &) {
        co_return std::nullopt;
    }
}

bool CalendarRollout::storedDecision(const QString &owner) const
{
    if (!m_configuration || !m_defaults)
        return false;
    const auto data = m_defaults->data(QString::fromLatin1(kDecisionKey));
    if (!data)
        return false;
    try {
        JsonDocument document(*data);
        const JsonNode root = document.root();
        if (!root.isObject() || root["owner"].isNull() || root["scope"].isNull() || root["enabled"].isNull()
            || root["checkedAt"].isNull())
            return false;
        if (root["owner"].string() != owner || root["scope"].string() != m_configuration->scope())
            return false;
        // Both ends are inclusive. With checkedAt 1000, a clock at 87400 is accepted and 87401 is
        // too old; 999 gives a negative age, as after the clock was set back, and is refused.
        const double age = m_now() - root["checkedAt"].number();
        if (age < 0 || age > kDecisionLifetime)
            return false;
        return root["enabled"].boolean();
    } catch (const JsonError &) {
        return false;
    }
}

void CalendarRollout::storeDecision(const QString &owner, bool enabled)
{
    if (!m_configuration || !m_defaults)
        return;
    // storedDecision() needs all four of these names. checkedAt is stamped anew with each definite
    // answer, so the lifetime runs from the latest one.
    const nlohmann::ordered_json decision = {{"owner", owner.toStdString()},
                                             {"scope", m_configuration->scope().toStdString()},
                                             {"enabled", enabled},
                                             {"checkedAt", m_now()}};
    m_defaults->set(QString::fromLatin1(kDecisionKey), QByteArray::fromStdString(decision.dump()));
}

void CalendarRollout::reset()
{
    // Raised before the signal below, so that a waiter sees the change however soon it resumes.
    ++m_generation;
    if (m_inFlight) {
        // Wakes every waiter now; they see the new generation and answer false.
        m_inFlight->cancel.cancel();
        Q_EMIT m_inFlight->signal->finished();
        m_inFlight.reset();
    }
    m_owner.reset();
    m_latestRequestID.reset();
    if (m_defaults)
        m_defaults->remove(QString::fromLatin1(kDecisionKey));
}

} // namespace ostrel

#include "moc_CalendarRollout.cpp"
