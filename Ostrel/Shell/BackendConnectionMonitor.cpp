/*
 * Probes a server's health address and keeps the outcome as state that others can watch through
 * changed(). A check for a different server first resets everything, and while one probe runs,
 * another for the same server returns at once. The generation stamp ties a reply to the server it
 * was asked of, so a late answer cannot overwrite the state of a newer one.
 */
#include "Ostrel/Shell/BackendConnectionMonitor.h"

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QPointer>

namespace ostrel::app {

BackendConnectionMonitor::BackendConnectionMonitor(Send send, QObject *parent) : QObject(parent), m_send(std::move(send))
{
    if (!m_send) {
        auto transfer = std::make_shared<HttpTransfer>();
        m_send = [transfer](TransferRequest request) { return transfer->send(std::move(request)); };
    }
}

BackendConnectionMonitor &BackendConnectionMonitor::shared()
{
    static auto *monitor = new BackendConnectionMonitor();
    return *monitor;
}

void BackendConnectionMonitor::setState(State s)
{
    if (m_state != s) {
        m_state = s;
        Q_EMIT changed();
    }
}

void BackendConnectionMonitor::setChecking(bool v)
{
    if (m_checking != v) {
        m_checking = v;
        Q_EMIT changed();
    }
}

void BackendConnectionMonitor::setLastConnected(std::optional<Date> d)
{
    if (m_lastConnected != d) {
        m_lastConnected = d;
        Q_EMIT changed();
    }
}

QCoro::Task<> BackendConnectionMonitor::check(QString server)
{
    if (m_server != server) {
        // A fresh stamp makes a probe still under way for the old server count for nothing, and
        // clearing the checking flag below lets the new probe start at once.
        m_generation = Uuid::random();
        m_server = server;
        setState(State::unknown);
        setLastConnected(std::nullopt);
        setChecking(false);
        // The server itself has no notifying setter, and the three calls above stay silent if
        // their values were already at rest.
        Q_EMIT changed();
    }
    if (m_checking)
        co_return;
    const QUrl base(server, QUrl::StrictMode);
    if (server.isEmpty() || !base.isValid() || (base.scheme() != QLatin1String("https") && base.scheme() != QLatin1String("http"))
        || base.host().isEmpty()) {
        setState(State::failed);
        co_return;
    }
    const Uuid generation = m_generation;
    setChecking(true);
    TransferRequest request;
    request.method = "GET";
    QUrl url = base;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("healthz"));
    request.url = url;
    request.timeout = std::chrono::seconds(10);
    QPointer<BackendConnectionMonitor> self(this);
    std::optional<TransferReply> reply;
    std::exception_ptr error;
    try {
        reply = co_await m_send(std::move(request));
    } catch (...) {
        error = std::current_exception();
    }
    // The monitor may be destroyed while the request is awaited, so no member may be touched
    // before this test.
    if (!self)
        co_return;
    // A cancelled probe says nothing about the server: the last state stays, and only the checking
    // flag is cleared below.
    const bool counts = m_generation == generation && !(error && FriendlyError::isCancellation(error));
    if (counts) {
        if (reply) {
            if (reply->isSuccess()) {
                setState(State::available);
                setLastConnected(Date::now());
            } else {
                setState(State::failed);
            }
        } else {
            setState(FriendlyError::isConnectivityFailure(error) ? State::unreachable : State::failed);
        }
    }
    if (m_generation == generation)
        setChecking(false);
}

} // namespace ostrel::app

#include "moc_BackendConnectionMonitor.cpp"
