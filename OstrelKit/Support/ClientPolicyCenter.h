#pragma once

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Support/ClientIdentity.h"
#include "OstrelKit/Support/ClientPolicy.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

// The one holder of the service's client policy in a running program: kept in memory and in
// "client-policy.json", fetched at launch, on request and, while it blocks something, on a slow
// recovery schedule (5, 10, 20, then every 30 minutes, each varied by up to 20 percent); learned
// from any 426/503 refusal that carries it; applied to every request before it is sent.
// Main thread only.
class ClientPolicyCenter : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<TransferReply>(TransferRequest)>;
    // Waits that long (seconds); throws CancelledError when the token is cancelled first.
    using Sleep = std::function<QCoro::Task<>(double seconds, CancellationToken cancellation)>;
    using Jitter = std::function<double()>;

    // A request the current policy refuses, as the server client reports it: status 426 with
    // body "update_required", or status 503 with body "feature_disabled".
    struct Refusal {
        int status = 0;
        QByteArray body;
        friend bool operator==(const Refusal &, const Refusal &) = default;
    };

    ClientPolicyCenter(ClientIdentity identity, QString cachePath, std::function<QString()> server, Fetch fetch,
                       Sleep sleep, Jitter jitter, QObject *parent = nullptr);
    ~ClientPolicyCenter() override;

    // Identity of this build, "client-policy.json" in the support folder, the configured server,
    // an HttpTransfer, a wall-clock sleep that counts through suspend, jitter in [0.8, 1.2].
    static ClientPolicyCenter &shared();

    void start();
    QCoro::Task<> refresh();
    std::optional<Refusal> checkRequest(const QByteArray &method, const QUrl &url);
    std::optional<Refusal> checkRequest(const TransferRequest &request) { return checkRequest(request.method, request.url); }
    // For an answer with status 426 or 503: adopts the policy its body carries, if any.
    void noteRefusal(const QByteArray &body, const QUrl &responseUrl);

    const std::optional<ClientPolicy> &policy() const { return m_policy; }
    bool checking() const { return m_checking; }
    bool checkFailed() const { return m_checkFailed; }
    bool requiredUpdate() const;
    std::optional<ClientPolicy::Platform> platformEntry() const;
    std::optional<QUrl> updateURL() const;
    bool editingDisabled() const;
    bool blocksEditing() const;
    bool allows(IncidentFeature feature) const;

    // Exposed for tests and the required-update gate.
    bool hasRecoveryPoll() const { return static_cast<bool>(m_recoveryPoll); }
    int recoveryAttempt() const { return m_recoveryAttempt; }
    const QString &scope() const { return m_scope; }

    static QString origin(const QString &address);
    static double recoveryDelay(int attempt, double jitter);
    static constexpr qint64 kMaxBytes = 65536;

    // Waits `seconds` on a wall-clock deadline, so time asleep counts.
    static QCoro::Task<> wallClockSleep(double seconds, CancellationToken cancellation);

Q_SIGNALS:
    void policyChanged();
    void checkingChanged();
    void checkFailedChanged();

private:
    void syncScope();
    void adopt(const ClientPolicy &policy, const QString &source);
    bool needsRecoveryPoll() const;
    void resetRecoveryPoll();
    void scheduleRecoveryPoll();
    static QCoro::Task<> runRecoveryPoll(QPointer<ClientPolicyCenter> self, Uuid token, double delay, Sleep sleep,
                                         CancellationToken cancellation);
    void setPolicy(std::optional<ClientPolicy> policy);
    void setChecking(bool value);
    void setCheckFailed(bool value);
    std::optional<ClientPolicy> readCache() const;
    void writeCache(const ClientPolicy &policy) const;

    ClientIdentity m_identity;
    QString m_cachePath;
    std::function<QString()> m_server;
    Fetch m_fetch;
    Sleep m_sleep;
    Jitter m_jitter;

    std::optional<ClientPolicy> m_policy;
    bool m_checking = false;
    bool m_checkFailed = false;
    QString m_scope;
    bool m_started = false;
    std::unique_ptr<CancellationSource> m_recoveryPoll;
    Uuid m_recoveryToken;
    int m_recoveryAttempt = 0;
};

} // namespace ostrel
