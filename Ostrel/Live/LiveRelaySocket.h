#pragma once

// One relay WebSocket: its messages queue up until the receive loop takes them one at a time.

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtNetwork/QSslCertificate>
#include <QtWebSockets/QWebSocket>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>

namespace ostrel::live {

class RelayReceiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LiveRelaySocket : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLargestMessage = 262144;

    struct Message {
        QByteArray bytes;
        bool binary = false;
    };

    LiveRelaySocket(const QUrl &url, const QByteArray &grant, const QList<QSslCertificate> &extraCertificates);
    ~LiveRelaySocket() override;

    // The next message; throws RelayReceiveError once the connection failed or was cancelled.
    QCoro::Task<Message> receive();
    // False when the socket would not take the message.
    bool sendText(const QByteArray &text);
    bool sendBinary(const QByteArray &bytes);
    // Closes with a code (1000 normal, 1001 going away); later receives fail.
    void cancel(QWebSocketProtocol::CloseCode code);
    bool isOpen() const;
    // The highest sequence that a "received" message waiting to be taken acknowledges.
    std::optional<std::uint64_t> queuedReceipt() const;

Q_SIGNALS:
    void activity();

private:
    struct ActivityWait {
        LiveRelaySocket *socket;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { socket->m_receiver = waiter; }
        void await_resume() const noexcept {}
    };
    void wakeReceiver();

    QWebSocket m_socket;
    std::coroutine_handle<> m_receiver;
    std::deque<Message> m_messages;
    std::optional<QString> m_failure;
};

} // namespace ostrel::live
