/*
 * Queues analytics events in memory, posts them in batches and keeps the latest feature flags. An
 * event is stamped with identity and time when captured, passes the opt-out check and the
 * beforeSend hook, and waits in the queue until the threshold or an explicit flush sends it.
 * Batches and flag requests share one send path, which asks for the user's opt-out and counts
 * running requests so that deletion can wait for them. Since the object may change or vanish
 * across a co_await, the coroutines check a QPointer, and a generation counter discards outdated
 * flag answers.
 */
#include "OstrelKit/Support/AnalyticsClient.h"

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/GuardedTransfer.h"
#include "OstrelKit/Base/Uuid.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSysInfo>
#include <QtCore/QUrlQuery>

namespace ostrel {
namespace {

// Storage keys for the identity kept between runs. With a changed key the constructor would find
// no identifier and start a new anonymous identity.
const QString kDistinctIdKey = QStringLiteral("analyticsDistinctId");
const QString kIdentifiedKey = QStringLiteral("analyticsIsIdentified");

// Joins host and path with exactly one slash, whatever the host ends with: a host path of
// "/base//" and "/batch/" give "/base/batch/".
QUrl endpoint(const QUrl &host, const QString &path)
{
    QUrl url = host;
    QString base = url.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

QString lowerUuid() { return Uuid::random().lowercaseString(); }

} // namespace

AnalyticsClient::AnalyticsClient(AnalyticsConfiguration configuration, QObject *parent)
    : QObject(parent), m_config(std::move(configuration))
{
    if (!m_config.send) {
        m_transfer = new HttpTransfer(this);
        // The lambda holds a QPointer because it does not own the transfer, which is a child of
        // this object. When the configuration brings its own send function, no transfer is created
        // and m_transfer stays null.
        QPointer<HttpTransfer> transfer = m_transfer;
        m_config.send = [transfer](TransferRequest request) { return sendGuarded(transfer, std::move(request)); };
    }
    if (m_config.storage) {
        m_distinctId = m_config.storage->string(kDistinctIdKey).value_or(QString());
        // The identified mark counts only together with a stored identifier; alone it would
        // present a fresh random one as a known user.
        m_identified = m_config.storage->boolValue(kIdentifiedKey).value_or(false) && !m_distinctId.isEmpty();
    }
    // First run, or no storage. The new identifier is stored at once so that the next run finds
    // it; without storage it lasts as long as this object.
    if (m_distinctId.isEmpty()) {
        m_distinctId = lowerUuid();
        m_identified = false;
        storeIdentity();
    }
    // Not stored: a session belongs to one client object, or to the time since the last reset().
    m_sessionId = lowerUuid();
}

AnalyticsClient::~AnalyticsClient() = default;

void AnalyticsClient::storeIdentity()
{
    if (!m_config.storage)
        return;
    m_config.storage->set(kDistinctIdKey, m_distinctId);
    m_config.storage->set(kIdentifiedKey, m_identified);
}

QVariantMap AnalyticsClient::baseProperties() const
{
    return {{QStringLiteral("$lib"), QString::fromLatin1(kLibraryName)},
            {QStringLiteral("$lib_version"), QStringLiteral("1")},
            {QStringLiteral("$os"), QStringLiteral("Linux")},
            {QStringLiteral("$os_version"), QSysInfo::productVersion()},
            {QStringLiteral("$session_id"), m_sessionId}};
}

// Later writes win: the caller's properties may replace the base ones, but not the identified mark
// or the "$feature/" entries of loaded flags. Identifier, time and uuid are fixed now, so an event
// still queued when identify() or reset() runs keeps its old identity, and a resent event keeps
// its uuid.
void AnalyticsClient::capture(const QString &event, const QVariantMap &properties)
{
    QVariantMap all = baseProperties();
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        all[it.key()] = *it;
    all[QStringLiteral("$is_identified")] = m_identified;
    for (const auto &[key, value] : m_flags)
        all[QStringLiteral("$feature/") + key] = value;
    enqueue({event, m_distinctId, all, QDateTime::currentDateTimeUtc(), lowerUuid()});
}

void AnalyticsClient::capture(const QString &event, const QString &distinctId, const QVariantMap &properties)
{
    QVariantMap all = baseProperties();
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        all[it.key()] = *it;
    // Set after the caller's properties, so they cannot turn it back on. The identified mark and
    // the flags are left out, because they describe the client's own identity and not the one
    // given here.
    all[QStringLiteral("$process_person_profile")] = false;
    enqueue({event, distinctId, all, QDateTime::currentDateTimeUtc(), lowerUuid()});
}

void AnalyticsClient::captureException(const QString &domain, std::int64_t code, const QVariantMap &properties)
{
    QVariantMap all = properties;
    QVariantMap entry{{QStringLiteral("type"), domain},
                      {QStringLiteral("value"), QStringLiteral("%1 error %2").arg(domain).arg(code)},
                      {QStringLiteral("mechanism"), QVariantMap{{QStringLiteral("type"), QStringLiteral("generic")},
                                                               {QStringLiteral("handled"), true}}}};
    // A caller that supplies its own exception list keeps it. Otherwise domain "Sync" with code 7
    // gives one entry whose value is "Sync error 7".
    if (!all.contains(QStringLiteral("$exception_list")))
        all[QStringLiteral("$exception_list")] = QVariantList{entry};
    capture(QStringLiteral("$exception"), all);
}

// The closed and opted-out checks come first, so beforeSend does not even see events that would be
// dropped. The hook may also return a changed event, which then replaces the original.
void AnalyticsClient::enqueue(AnalyticsEvent event)
{
    if (m_closed || m_optedOut)
        return;
    if (m_config.beforeSend) {
        auto kept = m_config.beforeSend(std::move(event));
        if (!kept)
            return;
        event = std::move(*kept);
    }
    m_queue.push_back(std::move(event));
    while (int(m_queue.size()) > m_config.maxQueueSize)
        m_queue.pop_front();
    // Checked after trimming, so maxQueueSize must not be below flushAt, or the threshold is never
    // reached. With the defaults the 20th waiting event starts a flush.
    if (int(m_queue.size()) >= m_config.flushAt)
        flush();
}

void AnalyticsClient::identify(const QString &distinctId)
{
    if (m_closed || distinctId.isEmpty())
        return;
    // Both old values must be read before they are overwritten, as the link below depends on them.
    const QString previous = m_distinctId;
    const bool wasIdentified = m_identified;
    m_distinctId = distinctId;
    m_identified = true;
    storeIdentity();
    QVariantMap properties;
    // Links the anonymous history to the user once: going from anonymous "a1" to "u7" sends "a1"
    // along, while a later change from "u7" to "u9" sends no link.
    if (!wasIdentified && previous != distinctId)
        properties[QStringLiteral("$anon_distinct_id")] = previous;
    capture(QStringLiteral("$identify"), properties);
    // The pointer is a parameter and not a capture, because parameters are copied into the
    // coroutine frame while the lambda object is gone after this statement. QCoro tasks start at
    // once and keep running when the returned Task is dropped.
    [](QPointer<AnalyticsClient> self) -> QCoro::Task<> {
        if (self)
            co_await self->reloadFeatureFlags();
    }(this);
}

void AnalyticsClient::reset()
{
    m_distinctId = lowerUuid();
    m_identified = false;
    m_sessionId = lowerUuid();
    m_flags.clear();
    // Makes a flag answer still on its way outdated, so the old identity's flags cannot land on
    // the new one.
    ++m_flagGeneration;
    storeIdentity();
}

void AnalyticsClient::optIn() { m_optedOut = false; }

void AnalyticsClient::optOut()
{
    m_optedOut = true;
    m_queue.clear();
}

// Does not cancel a running request, but its outcome no longer matters: a failed batch is not
// queued again and a flag answer fails the generation check.
void AnalyticsClient::close()
{
    m_closed = true;
    m_queue.clear();
    m_flags.clear();
    ++m_flagGeneration;
}

// Closing first keeps flushes and flag reloads from starting new requests. If some are still
// running, the last one to finish in send() schedules the deletion.
void AnalyticsClient::closeAndDelete()
{
    close();
    m_deleteWhenIdle = true;
    if (m_requestsInFlight == 0)
        deleteLater();
}

QCoro::Task<TransferReply> AnalyticsClient::send(TransferRequest request)
{
    // The user's opt-out wins over anything still queued or in flight.
    if (m_config.isOptedOut && m_config.isOptedOut())
        throw CancelledError();
    // The client is never deleted while this runs (closeAndDelete waits for it).
    ++m_requestsInFlight;
    // The failure is kept and rethrown later, so the counter goes down on success and failure
    // alike; a missed decrement would block deletion for good.
    std::exception_ptr failure;
    TransferReply reply;
    try {
        reply = co_await m_config.send(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (--m_requestsInFlight == 0 && m_deleteWhenIdle)
        deleteLater();
    if (failure)
        std::rethrow_exception(failure);
    co_return reply;
}

void AnalyticsClient::flush()
{
    [](QPointer<AnalyticsClient> self) -> QCoro::Task<> {
        if (self)
            co_await self->flushNow();
    }(this);
}

// Takes the whole queue as one batch. Events captured while it is being sent gather in the emptied
// queue, and m_flushing keeps them from starting a second batch.
QCoro::Task<> AnalyticsClient::flushNow()
{
    if (m_flushing || m_closed || m_queue.empty())
        co_return;
    m_flushing = true;
    QPointer<AnalyticsClient> self(this);
    std::vector<AnalyticsEvent> batch(m_queue.begin(), m_queue.end());
    m_queue.clear();

    QJsonArray events;
    for (const AnalyticsEvent &e : batch) {
        events.append(QJsonObject{{QStringLiteral("event"), e.name},
                                  {QStringLiteral("distinct_id"), e.distinctId},
                                  {QStringLiteral("uuid"), e.uuid},
                                  {QStringLiteral("timestamp"), e.timestamp.toString(Qt::ISODateWithMs)},
                                  {QStringLiteral("properties"), QJsonObject::fromVariantMap(e.properties)}});
    }
    TransferRequest request;
    request.method = "POST";
    request.url = endpoint(m_config.host, QStringLiteral("/batch/"));
    request.setHeader("Content-Type", "application/json");
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("api_key"), m_config.projectToken},
                                             {QStringLiteral("batch"), events}})
                       .toJson(QJsonDocument::Compact);
    request.timeout = std::chrono::seconds(10);
    bool retry = false;
    try {
        const TransferReply reply = co_await send(std::move(request));
        // Server errors and 429 (too many requests) are worth another try. Any other answer, such
        // as 400, drops the batch, so a rejected one does not come back forever.
        retry = reply.status >= 500 || reply.status == 429;
    } catch (const CancelledError &) {
        retry = false;   // opted out: these events never leave
    } catch (const std::exception &) {
        retry = true;
    }
    // The object may have been deleted during the wait; no member may be touched before this
    // check.
    if (!self)
        co_return;
    // Must be cleared before the flush() below, which would otherwise return without sending.
    m_flushing = false;
    if (retry && !m_closed && !m_optedOut) {
        // Put the batch back in front of newer events, within the queue's bound.
        for (auto it = batch.rbegin(); it != batch.rend(); ++it)
            m_queue.push_front(std::move(*it));
        // The reverse walk restores the order: batch A, B and newer C become A, B, C. Trimming
        // then takes the oldest, so 20 returned events and 240 new ones lose the first 10 at a
        // limit of 250. No resend starts here; it waits for the next flush.
        while (int(m_queue.size()) > m_config.maxQueueSize)
            m_queue.pop_front();
    } else if (int(m_queue.size()) >= m_config.flushAt) {
        flush();
    }
}

// Keeps "unknown" apart from "off": a flag loaded as disabled returns a QVariant holding false,
// not nullopt.
std::optional<QVariant> AnalyticsClient::featureFlag(const QString &key) const
{
    const auto it = m_flags.find(key);
    if (it == m_flags.end())
        return std::nullopt;
    return it->second;
}

QCoro::Task<> AnalyticsClient::reloadFeatureFlags()
{
    if (m_closed)
        co_return;
    QPointer<AnalyticsClient> self(this);
    // Only the latest reload may store its answer: if a second call raises the counter from 1 to
    // 2, the first answer is discarded even when it arrives last.
    const quint64 generation = ++m_flagGeneration;
    TransferRequest request;
    request.method = "POST";
    QUrl url = endpoint(m_config.host, QStringLiteral("/flags"));
    url.setQuery(QStringLiteral("v=2"));
    request.url = url;
    request.setHeader("Content-Type", "application/json");
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("api_key"), m_config.projectToken},
                                             {QStringLiteral("distinct_id"), m_distinctId},
                                             {QStringLiteral("evaluation_contexts"), QJsonArray::fromStringList(m_config.evaluationContexts)},
                                             {QStringLiteral("geoip_disable"), true}})
                       .toJson(QJsonDocument::Compact);
    request.timeout = std::chrono::seconds(8);
    TransferReply reply;
    try {
        reply = co_await send(std::move(request));
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || generation != m_flagGeneration || reply.status != 200)
        co_return;
    try {
        JsonDocument document(reply.body);
        const JsonNode flags = document.root()["flags"];
        if (!flags.isObject())
            co_return;
        // Filled aside and swapped in whole, so a parse error halfway leaves the old flags intact,
        // and flags absent from a good answer disappear.
        std::map<QString, QVariant> loaded;
        flags.forEachMember([&](std::string_view key, const JsonNode &flag) {
            if (!flag.isObject())
                return;
            const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
            // A variant text takes precedence over the Boolean: variant "b" with enabled true is
            // stored as "b".
            if (auto variant = flag["variant"].optionalString())
                loaded[name] = *variant;
            else
                loaded[name] = flag["enabled"].boolean(false);
        });
        m_flags = std::move(loaded);
    } catch (const JsonError &) {
        // an unreadable answer keeps the flags already loaded
    }
}

} // namespace ostrel

#include "moc_AnalyticsClient.cpp"
