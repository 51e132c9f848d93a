#pragma once

#include "http/HttpTypes.h"

#include <QtCore/QObject>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QTcpServer>
#include <memory>

namespace ostrel::service {

// A small HTTP/1.1 server: keep-alive, answers in request order, answers that may come later
// (delays) or never (a dropped connection). Bodies by Content-Length or chunked.
class HttpServer : public QObject {
    Q_OBJECT
public:
    explicit HttpServer(RequestHandler handler, QObject *parent = nullptr);
    ~HttpServer() override;

    // Plain HTTP unless a TLS configuration is given. Returns false when it cannot listen.
    bool listen(const QHostAddress &address, quint16 port,
                const std::optional<QSslConfiguration> &tls = std::nullopt);
    quint16 port() const;
    QString errorString() const { return m_error; }

    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    static constexpr qsizetype kMaxBodyBytes = 256 * 1024 * 1024;

private:
    void onNewConnection();

    RequestHandler m_handler;
    std::unique_ptr<QTcpServer> m_server;
    QString m_error;
};

} // namespace ostrel::service
