#pragma once

#include "http/HttpTypes.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QTcpServer>
#include <memory>

namespace ostrel::service {

class HttpConnection;

// A small HTTP/1.1 server: keep-alive, answers in request order, answers that may come later
// (delays) or never (a dropped connection). Bodies by Content-Length or chunked, read only as far
// as the gate allows. Near the connection cap idle connections are given less time; at the cap the
// longest-idle one is closed to make room, and only when none is idle is a newcomer answered 503.
class HttpServer : public QObject {
    Q_OBJECT
public:
    explicit HttpServer(RequestHandler handler, BodyGate gate = {}, HttpLimits limits = {}, QObject *parent = nullptr);
    ~HttpServer() override;

    // Plain HTTP unless a TLS configuration is given. Returns false when it cannot listen.
    bool listen(const QHostAddress &address, quint16 port,
                const std::optional<QSslConfiguration> &tls = std::nullopt);
    quint16 port() const;
    QString errorString() const { return m_error; }

    int connectionCount() const { return int(m_connections.size()); }

private:
    void onNewConnection();
    bool makeRoom();
    bool underPressure() const;
    int idleTimeoutMs() const;

    RequestHandler m_handler;
    BodyGate m_gate;
    HttpLimits m_limits;
    QSet<HttpConnection *> m_connections;
    bool m_pressed = false;
    std::unique_ptr<QTcpServer> m_server;
    QString m_error;
};

} // namespace ostrel::service
