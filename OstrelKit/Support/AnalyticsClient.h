#pragma once

#include "OstrelKit/Base/HttpTransfer.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <deque>
#include <functional>
#include <map>
#include <optional>

namespace ostrel {

class UserDefaults;

struct AnalyticsEvent {
    QString name;
    QString distinctId;
    QVariantMap properties;
    QDateTime timestamp;
    QString uuid;
};

// What the analytics client is told at creation.
struct AnalyticsConfiguration {
    QString projectToken;
    QUrl host;
    QStringList evaluationContexts;
    int maxQueueSize = 250;
    int flushAt = 20;
    // Runs for every event about to be queued; nullopt drops it.
    std::function<std::optional<AnalyticsEvent>(AnalyticsEvent)> beforeSend;
    // Asked before every request: while true, the request fails at once as cancelled and
    // nothing leaves the machine.
    std::function<bool()> isOptedOut;
    // Holds the client's identity between runs.
    UserDefaults *storage = nullptr;
    // Sends one request; the default is an HttpTransfer owned by the client.
    std::function<QCoro::Task<TransferReply>(TransferRequest)> send;
};

// A small product-analytics client: events are queued (at most maxQueueSize, oldest dropped)
// and sent as one batch to "<host>/batch/" once flushAt are waiting or on flush(); feature flags
// come from "<host>/flags?v=2". Lives on the thread that created it.
class AnalyticsClient : public QObject {
    Q_OBJECT
public:
    explicit AnalyticsClient(AnalyticsConfiguration configuration, QObject *parent = nullptr);
    ~AnalyticsClient() override;

    void capture(const QString &event, const QVariantMap &properties = {});
    // Under an explicit identity, without person properties or groups.
    void capture(const QString &event, const QString &distinctId, const QVariantMap &properties);
    // An "$exception" event for an error of `domain` with `code`.
    void captureException(const QString &domain, std::int64_t code, const QVariantMap &properties = {});

    void identify(const QString &distinctId);
    void reset();
    QString distinctId() const { return m_distinctId; }
    bool storedIdentityIsIdentified() const { return m_identified; }

    void optIn();
    void optOut();
    bool isOptedOut() const { return m_optedOut; }
    // Stops all work; later calls do nothing.
    void close();
    // Closes, then deletes the client once no request of it is in flight (a request cut off
    // mid-way would never finish).
    void closeAndDelete();
    bool isClosed() const { return m_closed; }

    // Sends what is queued now (one batch at a time).
    void flush();
    QCoro::Task<> flushNow();
    int queuedCount() const { return int(m_queue.size()); }

    // The flag's value: its variant text when it has one, else its Boolean; nullopt when unknown.
    std::optional<QVariant> featureFlag(const QString &key) const;
    QCoro::Task<> reloadFeatureFlags();

    static constexpr auto kLibraryName = "ostrel-analytics";

private:
    void enqueue(AnalyticsEvent event);
    QVariantMap baseProperties() const;
    QCoro::Task<TransferReply> send(TransferRequest request);
    void storeIdentity();

    AnalyticsConfiguration m_config;
    HttpTransfer *m_transfer = nullptr;
    std::deque<AnalyticsEvent> m_queue;
    bool m_flushing = false;
    int m_requestsInFlight = 0;
    bool m_deleteWhenIdle = false;
    bool m_optedOut = false;
    bool m_closed = false;
    QString m_distinctId;
    bool m_identified = false;
    QString m_sessionId;
    std::map<QString, QVariant> m_flags;
    quint64 m_flagGeneration = 0;
};

} // namespace ostrel
