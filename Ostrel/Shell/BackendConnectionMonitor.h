#pragma once

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/Uuid.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>
#include <optional>

namespace ostrel::app {

// Whether the service can be reached now: a plain, unauthenticated GET of its health path,
// mapped to one of four states. Main thread only; setters notify only on a real change.
class BackendConnectionMonitor : public QObject {
    Q_OBJECT
public:
    enum class State { unknown, available, unreachable, failed };
    using Send = std::function<QCoro::Task<TransferReply>(TransferRequest)>;

    explicit BackendConnectionMonitor(Send send = {}, QObject *parent = nullptr);
    static BackendConnectionMonitor &shared();

    State state() const { return m_state; }
    bool isChecking() const { return m_checking; }
    std::optional<Date> lastConnected() const { return m_lastConnected; }
    std::optional<QString> server() const { return m_server; }

    // Probes `server` (the service's base address); never throws.
    QCoro::Task<> check(QString server);

Q_SIGNALS:
    void changed();

private:
    void setState(State s);
    void setChecking(bool v);
    void setLastConnected(std::optional<Date> d);

    Send m_send;
    State m_state = State::unknown;
    bool m_checking = false;
    std::optional<Date> m_lastConnected;
    std::optional<QString> m_server;
    Uuid m_generation = Uuid::random();
};

} // namespace ostrel::app
