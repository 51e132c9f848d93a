/*
 * Turns the callbacks of a WebSocket into a queue that one coroutine drains. The constructor wires
 * the handlers and starts connecting; from then on each message or failure is stored first, then
 * the waiting receiver is woken and activity() is emitted. The first failure recorded is kept for
 * good: it closes the sending side at once and ends receiving when the queue is empty.
 */
#include "Ostrel/Live/LiveRelaySocket.h"

#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslConfiguration>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace ostrel::live {

LiveRelaySocket::LiveRelaySocket(const QUrl &url, const QByteArray &grant, const QList<QSslCertificate> &extraCertificates)
{
    m_socket.setMaxAllowedIncomingMessageSize(quint64(kLargestMessage));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!extraCertificates.isEmpty())
        tls.addCaCertificates(extraCertificates);
    m_socket.setSslConfiguration(tls);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        m_messages.push_back({text.toUtf8(), false});
        wakeReceiver();
        Q_EMIT activity();
    });
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &bytes) {
        m_messages.push_back({bytes, true});
        wakeReceiver();
        Q_EMIT activity();
    });
    connect(&m_socket, &QWebSocket::disconnected, this, [this] {
        // An error and a disconnect can both be reported for one broken connection; the earlier
        // reason stays.
        if (!m_failure)
            m_failure = QStringLiteral("the relay connection closed");
        wakeReceiver();
        Q_EMIT activity();
    });
    connect(&m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
        if (!m_failure)
            m_failure = m_socket.errorString();
        wakeReceiver();
        Q_EMIT activity();
    });
    QNetworkRequest request(url);
    request.setTransferTimeout(10000);
    request.setRawHeader("Authorization", "Bearer " + grant);
    m_socket.open(request);
}

LiveRelaySocket::~LiveRelaySocket()
{
    // Aborting can emit disconnected, so the handlers are detached first and cannot run on an
    // object being destroyed.
    m_socket.disconnect(this);
    m_socket.abort();
}

// Checks the queue and the failure again after each wake. Only one receive may wait at a time,
// since the socket keeps a single waiter handle that a second would overwrite.
QCoro::Task<LiveRelaySocket::Message> LiveRelaySocket::receive()
{
    while (true) {
        // Messages that arrived before the connection broke are still handed out.
        if (!m_messages.empty()) {
            Message message = std::move(m_messages.front());
            m_messages.pop_front();
            co_return message;
        }
        if (m_failure)
            throw RelayReceiveError(m_failure->toStdString());
        ActivityWait wait{this};
        co_await wait;
    }
}

// Resuming through the queue keeps the receive loop from running inside a socket signal or inside
// cancel(). Clearing the handle first means it is resumed once per wait.
void LiveRelaySocket::wakeReceiver()
{
    // Resumed from the event loop, once, however many messages arrive before it runs.
    if (const auto waiter = std::exchange(m_receiver, nullptr))
        QMetaObject::invokeMethod(this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

// Looks through the queue without taking anything. Binary, malformed or other messages are
// skipped, as is a negative or fractional sequence; receipts 7, 12 and 9 give 12, and no receipt
// gives none.
std::optional<std::uint64_t> LiveRelaySocket::queuedReceipt() const
{
    std::optional<std::uint64_t> highest;
    for (const Message &message : m_messages) {
        // The last argument turns exceptions off: bad JSON yields a discarded value, which is not
        // an object.
        const auto parsed = nlohmann::json::parse(message.bytes.begin(), message.bytes.end(), nullptr, false);
        if (!parsed.is_object())
            continue;
        const auto type = parsed.find("type");
        const auto sequence = parsed.find("sequence");
        if (type == parsed.end() || *type != "received" || sequence == parsed.end() || !sequence->is_number_unsigned())
            continue;
        highest = std::max(highest.value_or(0), sequence->get<std::uint64_t>());
    }
    return highest;
}

bool LiveRelaySocket::sendText(const QByteArray &text)
{
    if (!isOpen())
        return false;
    return m_socket.sendTextMessage(QString::fromUtf8(text)) >= 0;
}

bool LiveRelaySocket::sendBinary(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    return m_socket.sendBinaryMessage(bytes) == bytes.size();
}

void LiveRelaySocket::cancel(QWebSocketProtocol::CloseCode code)
{
    // Set before close(), so the disconnect that follows does not replace the reason, and sends
    // are refused while the closing is still under way.
    if (!m_failure)
        m_failure = QStringLiteral("the relay connection was cancelled");
    // Unlike after a broken connection, waiting messages are dropped, so the next receive fails at
    // once.
    m_messages.clear();
    m_socket.close(code);
    wakeReceiver();
    Q_EMIT activity();
}

bool LiveRelaySocket::isOpen() const
{
    return !m_failure && m_socket.state() == QAbstractSocket::ConnectedState;
}

} // namespace ostrel::live

#include "moc_LiveRelaySocket.cpp"
