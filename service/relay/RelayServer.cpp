#include "relay/RelayServer.h"

#include "Store.h"
#include "OstrelKit/Base/JsonDepth.h"
#include "live/LiveStore.h"
#include "relay/RelayRecognition.h"
#include "relay/RelayRecognizer.h"
#include "relay/RelaySessionAudio.h"

#include "audio/OstrelAudioCore/LiveRelayFrame.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtNetwork/QSslSocket>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <atomic>
#include <condition_variable>

namespace ostrel::service::relay {
namespace {

constexpr qsizetype kLongestRelayHead = 16 * 1024;
constexpr qint64 kLongestCatchup = 1920000;          // samples: two minutes
// A client has this long for its TLS handshake and its head: a real one needs milliseconds.
constexpr int kHeadTimeoutMs = 5000;
constexpr qint64 kLongestBacklog = 10 * 16000;   // sample positions a stream may have waiting to be heard
// A stream's messages are frames of at most 3,200 samples (12,864 bytes) and short texts: a frame
// or message announcing more is refused from its header, before its bytes are kept.
constexpr quint64 kLongestStreamMessage = 64 * 1024;
// What a relay socket buffers before it stops reading from the network (the client then waits).
constexpr qint64 kSocketReadBuffer = 256 * 1024;
// Connections (TLS handshakes, heads, streams and catch-ups) the relay holds at once.
constexpr int kMostConnections = 64;
// Of those, connections of one address that have shown no grant yet (handshakes, heads): a
// newcomer beyond this share ends that address's oldest such connection.
constexpr int kUngrantedShare = kMostConnections / 2;
const char *const kGranted = "ostrelRelayGranted";
// A dropped stream is resumed from the audio the client still holds only while that is less than
// ten seconds behind its capture; a later resume starts at the live edge, past what the decoders
// were in the middle of, so they are of no use to it.
std::atomic<int> g_resumeWindowMs = 10000;
RelayHost *g_relayHost = nullptr;

struct RelayHead {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers;   // lower-case names
    qsizetype length = 0;                    // of the head, blank line included
};

std::optional<RelayHead> parseRelayHead(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    RelayHead head;
    head.length = end + 4;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    head.method = first.value(0);
    head.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            head.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    return head;
}

void answerAndClose(QSslSocket *socket, int status, const QByteArray &reason, const QByteArray &body = {},
                    const QByteArray &type = "application/json")
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nConnection: close\r\n";
    out += "Content-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket->write(out);
    socket->disconnectFromHost();
}

QString bearerGrant(const RelayHead &head)
{
    const QByteArray value = head.headers.value("authorization");
    if (!value.toLower().startsWith("bearer "))
        return {};
    return QString::fromLatin1(value.mid(7).trimmed());
}

QByteArray relayMessage(Doc message, qint64 receipt)
{
    message["receipt_id"] = receipt;
    return QByteArray::fromStdString(message.dump());
}

} // namespace

// One live stream: the frames of one epoch, answered with receipts, interims and commits. Frames
// are acknowledged as they arrive and heard on the recognition thread; the commits and interims
// follow from there.
class RelayConnection : public QObject {
public:
    RelayConnection(QWebSocket *socket, Store &store, RelayRecognition &recognition, std::shared_ptr<RelaySessionAudio> audio,
                    QString epochID, qint64 generation, qint64 reservedThrough, QObject *parent)
        : QObject(parent), m_socket(socket), m_recognition(recognition), m_audio(std::move(audio)), m_epochID(std::move(epochID)),
          m_generation(generation)
    {
        socket->setParent(this);
        socket->setMaxAllowedIncomingFrameSize(kLongestStreamMessage);
        socket->setMaxAllowedIncomingMessageSize(kLongestStreamMessage);
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &bytes) { onFrame(bytes); });
        connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &message) { onText(message); });
        connect(socket, &QWebSocket::disconnected, this, &QObject::deleteLater);
        m_sinceCommit.start();
        m_sinceInterim.start();
        Doc ready;
        ready["type"] = "ready";
        ready["generation"] = m_generation;
        ready["reserved_through"] = reservedThrough;
        ready["coverage"] = live::coverageJson(live::coverageOf(store, m_audio->sessionID()));
        send(ready);
    }

    void drop() { m_socket->abort(); }

private:
    // What the recognition thread made of a frame or of the stream's end.
    struct Heard {
        bool failed = false;
        bool stored = false;
        Doc coverage;
        std::vector<Interim> interims;
    };

    void send(const Doc &message) { m_socket->sendTextMessage(QString::fromUtf8(relayMessage(message, ++m_receipt))); }

    void acknowledge(std::uint64_t sequence)
    {
        // Receipts count up to a sequence: a lower one says nothing new.
        if (m_acknowledged && sequence <= *m_acknowledged)
            return;
        m_acknowledged = sequence;
        Doc received;
        received["type"] = "received";
        received["sequence"] = sequence;
        send(received);
    }

    void committed(const Doc &coverage, bool terminal)
    {
        Doc message;
        message["type"] = "committed";
        message["generation"] = m_generation;
        message["coverage"] = coverage;
        if (terminal)
            message["terminal"] = true;
        send(message);
        m_sinceCommit.restart();
    }

    // Runs `hear` on the recognition thread and hands its outcome back to this connection on the
    // relay's thread, unless the connection has ended by then.
    void recognise(std::function<bool(Store &, RelaySessionAudio &)> hear, bool withInterims, std::function<void(RelayConnection &, Heard)> then)
    {
        QPointer<RelayConnection> self(this);
        QObject *home = parent();
        m_recognition.post([self, home, audio = m_audio, hear = std::move(hear), withInterims, then = std::move(then)](Store &store) {
            Heard heard;
            try {
                heard.stored = hear(store, *audio);
                heard.coverage = live::coverageJson(live::coverageOf(store, audio->sessionID()));
                if (withInterims)
                    heard.interims = audio->interims();
            } catch (const std::exception &error) {
                qWarning("relay: %s", error.what());
                heard.failed = true;
            }
            QMetaObject::invokeMethod(
                home,
                [self, then, heard = std::move(heard)]() mutable {
                    if (self)
                        then(*self, std::move(heard));
                },
                Qt::QueuedConnection);
        });
    }

    void onFrame(const QByteArray &bytes)
    {
        audio::LiveRelayFrame frame;
        try {
            frame = audio::LiveAudioWire::decode(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
        } catch (const std::exception &) {
            m_socket->close(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("bad frame"));
            return;
        }
        const QUuid epoch = QUuid::fromRfc4122(QByteArrayView(frame.epochID.data(), 16));
        if (frame.generation != m_generation || epoch != QUuid::fromString(m_epochID)) {
            m_socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("another epoch"));
            return;
        }
        const std::uint64_t sequence = frame.frame.sequence;
        const qint64 positions = std::max<qint64>(0, frame.frame.range.end - frame.frame.range.start);
        m_waiting += positions;
        // Within the backlog a frame is taken at once; beyond it, only once heard, so a relay that
        // cannot keep up shows it to the client instead of hoarding audio.
        if (m_waiting <= kLongestBacklog)
            acknowledge(sequence);
        const bool withInterims = m_sinceInterim.elapsed() >= 300;
        if (withInterims)
            m_sinceInterim.restart();
        recognise(
            [epochID = m_epochID, heardFrame = std::move(frame.frame)](Store &store, RelaySessionAudio &audio) {
                return audio.hear(store, epochID, heardFrame);
            },
            withInterims, [sequence, positions](RelayConnection &connection, Heard heard) { connection.onHeard(sequence, positions, std::move(heard)); });
    }

    void onHeard(std::uint64_t sequence, qint64 positions, Heard heard)
    {
        m_waiting -= positions;
        if (heard.failed) {
            m_socket->close(QWebSocketProtocol::CloseCodeAbnormalDisconnection, QStringLiteral("relay failure"));
            return;
        }
        acknowledge(sequence);
        if (heard.stored || m_sinceCommit.elapsed() >= 1000)
            committed(heard.coverage, false);
        for (const Interim &interim : heard.interims) {
            if (interim.text == m_lastInterim[std::size_t(interim.channel)])
                continue;
            m_lastInterim[std::size_t(interim.channel)] = interim.text;
            Doc message;
            message["type"] = "interim";
            message["channel"] = interim.channel;
            message["text"] = interim.text;
            message["first_sample"] = interim.firstSample;
            send(message);
        }
    }

    void onText(const QString &text)
    {
        const std::string bytes = text.toStdString();
        if (!jsonNestingWithin(bytes))
            return;
        const Doc message = Doc::parse(bytes, nullptr, false);
        if (!message.is_object() || !message.value("type", Doc()).is_string())
            return;
        if (message["type"] == "close") {
            // After every frame before it: the recognition thread takes jobs in order.
            recognise([epochID = m_epochID](Store &store, RelaySessionAudio &audio) { return audio.finish(store, epochID); }, false,
                      [](RelayConnection &connection, Heard heard) {
                          if (!heard.failed)
                              connection.committed(heard.coverage, true);
                      });
        }
        // Acknowledgements need nothing: every message is sent once per connection.
    }

    QWebSocket *m_socket;
    RelayRecognition &m_recognition;
    std::shared_ptr<RelaySessionAudio> m_audio;
    QString m_epochID;
    qint64 m_generation;
    qint64 m_receipt = 0;
    qint64 m_waiting = 0;     // sample positions sent for recognition and not yet heard
    std::optional<std::uint64_t> m_acknowledged;
    QElapsedTimer m_sinceCommit;
    QElapsedTimer m_sinceInterim;
    std::array<std::string, 2> m_lastInterim;
};

RelayServer::RelayServer(Store &store, const QString &dataFolder, QSslConfiguration tls, QObject *parent)
    : QTcpServer(parent), m_store(store), m_recognition(std::make_unique<RelayRecognition>(dataFolder)), m_tls(std::move(tls)),
      m_streams(new QWebSocketServer(QStringLiteral("ostrel-relay"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_streams, &QWebSocketServer::newConnection, this, &RelayServer::takeStream);
}

RelayServer::~RelayServer()
{
    // First, while the connections its jobs answer to still exist.
    m_recognition.reset();
}

void RelayServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    // Counted while connected, whoever owns the socket by then (a stream's belongs to its WebSocket).
    m_sockets.removeIf([](const QPointer<QSslSocket> &open) { return !open || open->state() == QAbstractSocket::UnconnectedState; });
    // Connections that never show a grant must not keep streams out: past one address's share of
    // them, or at the cap, the oldest without a grant makes room. Only when every connection
    // holds a grant is a newcomer turned away.
    const QHostAddress peer = socket->peerAddress();
    const bool overShare = ungrantedFrom(peer) >= kUngrantedShare;
    if ((overShare && !endOldestUngranted(peer)) || (!overShare && m_sockets.size() >= kMostConnections && !endOldestUngranted({}))) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    m_sockets.append(socket);
    socket->setReadBufferSize(kSocketReadBuffer);
    socket->setSslConfiguration(m_tls);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { readHead(socket); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->abort(); });
    // A client that never finishes its head is let go.
    QTimer::singleShot(kHeadTimeoutMs, socket, [socket] {
        if (socket->property("ostrelRelayHead").isNull())
            socket->abort();
    });
    socket->startServerEncryption();
}

int RelayServer::ungrantedFrom(const QHostAddress &peer) const
{
    int count = 0;
    for (const QPointer<QSslSocket> &open : m_sockets)
        count += open && !open->property(kGranted).toBool() && open->peerAddress() == peer;
    return count;
}

bool RelayServer::endOldestUngranted(const QHostAddress &peer)
{
    // In the order they came.
    for (qsizetype i = 0; i < m_sockets.size(); ++i) {
        QSslSocket *open = m_sockets[i];
        if (!open || open->property(kGranted).toBool() || (!peer.isNull() && open->peerAddress() != peer))
            continue;
        m_sockets.removeAt(i);
        open->abort();
        return true;
    }
    return false;
}

std::shared_ptr<RelaySessionAudio> RelayServer::sessionAudio(const QString &sessionID)
{
    auto &slot = m_sessions[sessionID];
    if (!slot)
        slot = std::make_shared<RelaySessionAudio>(sessionID);
    return slot;
}

void RelayServer::readHead(QSslSocket *socket)
{
    const QByteArray bytes = socket->peek(kLongestRelayHead + 1);
    const auto head = parseRelayHead(bytes);
    if (!head) {
        if (bytes.size() > kLongestRelayHead)
            answerAndClose(socket, 431, "Request Header Fields Too Large");
        return;
    }
    socket->setProperty("ostrelRelayHead", true);
    disconnect(socket, &QSslSocket::readyRead, this, nullptr);
    const auto epoch = live::epochByGrant(m_store, bearerGrant(*head));
    const auto session = epoch ? live::sessionByID(m_store, epoch->sessionID) : std::nullopt;
    if (head->path == "/v1/stream" && head->method == "GET") {
        // Only the session's current live epoch may stream.
        if (!epoch || !session || epoch->role != QLatin1String("live") || epoch->generation != session->generation)
            return answerAndClose(socket, 401, "Unauthorized", R"({"detail":"grant"})");
        socket->setProperty(kGranted, true);
        m_pending.insert(socket->peerPort(),
                         {epoch->id, epoch->sessionID, epoch->generation, epoch->reservedThrough, epoch->firstSample});
        // From here the WebSocket owns the connection and ends it.
        disconnect(socket, nullptr, socket, nullptr);
        m_streams->handleConnection(socket);
        return;
    }
    if (head->path == "/v1/catchup" && head->method == "POST") {
        if (!epoch || !session || epoch->role != QLatin1String("catchup"))
            return answerAndClose(socket, 401, "Unauthorized", R"({"detail":"grant"})");
        bool ok = false;
        const qint64 length = head->headers.value("content-length").toLongLong(&ok);
        const qint64 samples = epoch->endSample - epoch->firstSample;
        if (!ok || samples <= 0 || samples > kLongestCatchup || length != samples * 4)
            return answerAndClose(socket, 422, "Unprocessable Content", R"({"detail":"length"})");
        socket->setProperty(kGranted, true);
        socket->read(head->length);
        // The whole catch-up (at most two minutes of audio, its length checked above) is read
        // before it is heard: the socket may hold that much, no more.
        socket->setReadBufferSize(length);
        socket->setProperty("ostrelCatchupLength", length);
        socket->setProperty("ostrelCatchupEpoch", epoch->id);
        socket->setProperty("ostrelCatchupSession", epoch->sessionID);
        socket->setProperty("ostrelCatchupFirst", epoch->firstSample);
        socket->setProperty("ostrelCatchupGeneration", epoch->generation);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { readCatchup(socket); });
        readCatchup(socket);
        return;
    }
    answerAndClose(socket, 404, "Not Found", R"({"detail":"not_found"})");
}

void RelayServer::readCatchup(QSslSocket *socket)
{
    const qint64 length = socket->property("ostrelCatchupLength").toLongLong();
    if (socket->bytesAvailable() < length)
        return;
    disconnect(socket, &QSslSocket::readyRead, this, nullptr);
    const QByteArray pcm = socket->read(length);
    const QString sessionID = socket->property("ostrelCatchupSession").toString();
    const QString epochID = socket->property("ostrelCatchupEpoch").toString();
    const qint64 first = socket->property("ostrelCatchupFirst").toLongLong();
    const qint64 generation = socket->property("ostrelCatchupGeneration").toLongLong();
    QPointer<QSslSocket> client(socket);
    m_recognition->post([this, client, audio = sessionAudio(sessionID), epochID, first, pcm, generation](Store &store) {
        std::optional<Doc> receipt;
        try {
            audio->hearCatchup(store, epochID, first, first + pcm.size() / 4, pcm);
            receipt.emplace();
            (*receipt)["coverage"] = live::coverageJson(live::coverageOf(store, audio->sessionID()));
            (*receipt)["generation"] = generation;
        } catch (const std::exception &error) {
            qWarning("relay: %s", error.what());
        }
        QMetaObject::invokeMethod(
            this,
            [client, receipt] {
                if (!client)
                    return;
                if (!receipt)
                    return answerAndClose(client, 500, "Internal Server Error", R"({"detail":"relay_failure"})");
                answerAndClose(client, 200, "OK", QByteArray::fromStdString(receipt->dump()));
            },
            Qt::QueuedConnection);
    });
}

void RelayServer::takeStream()
{
    while (QWebSocket *socket = m_streams->nextPendingConnection()) {
        const auto pending = m_pending.take(socket->peerPort());
        if (pending.epochID.isEmpty()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto audio = sessionAudio(pending.sessionID);
        m_recognition->post([audio, firstSample = pending.firstSample](Store &store) {
            audio->beginEpoch(store, firstSample);
            RelayRecognizer::prepare();
        });
        auto *connection = new RelayConnection(socket, m_store, *m_recognition, audio, pending.epochID, pending.generation,
                                               pending.reservedThrough, this);
        m_connections.append(connection);
        ++m_streaming[pending.sessionID];
        ++m_streamsBegun[pending.sessionID];
        connect(connection, &QObject::destroyed, this,
                [this, sessionID = pending.sessionID] { streamEnded(sessionID); });
    }
}

void RelayServer::streamEnded(const QString &sessionID)
{
    if (--m_streaming[sessionID] > 0)
        return;
    m_streaming.remove(sessionID);
    const quint64 begun = m_streamsBegun.value(sessionID);
    QTimer::singleShot(g_resumeWindowMs.load(), this, [this, sessionID, begun] {
        if (m_streamsBegun.value(sessionID) != begun)
            return;   // resumed meanwhile
        const auto audio = m_sessions.value(sessionID);
        if (!audio)
            return;
        m_recognition->post([audio](Store &store) {
            if (audio->holdsDecoders())
                audio->release(store);
        });
    });
}

void RelayServer::setResumeWindow(int ms)
{
    g_resumeWindowMs = ms;
}

int RelayServer::dropConnections()
{
    int dropped = 0;
    for (const QPointer<RelayConnection> &connection : std::as_const(m_connections)) {
        if (connection) {
            connection->drop();
            ++dropped;
        }
    }
    m_connections.clear();
    return dropped;
}

void RelayServer::stallRecognition(int ms)
{
    m_recognition->stallNext(ms);
}

RelayHost::RelayHost(QString dataFolder, QSslConfiguration tls, QHostAddress address)
    : m_dataFolder(std::move(dataFolder)), m_tls(std::move(tls)), m_address(std::move(address))
{
    g_relayHost = this;
}

RelayHost::~RelayHost()
{
    quit();
    wait();
    g_relayHost = nullptr;
}

RelayHost *RelayHost::instance()
{
    return g_relayHost;
}

QString RelayHost::start(QString &error)
{
    QThread::start();
    std::unique_lock lock(m_lock);
    m_started.wait(lock, [this] { return m_ready; });
    if (m_port == 0) {
        error = m_error;
        return {};
    }
    const QString host = m_address.protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + m_address.toString() + QLatin1Char(']')
                                                                                : m_address.toString();
    return QStringLiteral("https://%1:%2").arg(host).arg(m_port);
}

bool RelayHost::dropConnections()
{
    // Queued, never waited for: the caller may hold the database's write lock, which the relay's
    // thread may be waiting for.
    std::lock_guard lock(m_lock);
    if (!m_server)
        return false;
    QMetaObject::invokeMethod(m_server.data(), "dropConnections", Qt::QueuedConnection);
    return true;
}

bool RelayHost::stallRecognition(int ms)
{
    std::lock_guard lock(m_lock);
    if (!m_server)
        return false;
    QMetaObject::invokeMethod(m_server.data(), "stallRecognition", Qt::QueuedConnection, Q_ARG(int, ms));
    return true;
}

void RelayHost::run()
{
    std::unique_ptr<Store> store;
    std::unique_ptr<RelayServer> server;
    try {
        store = std::make_unique<Store>(m_dataFolder);
        server = std::make_unique<RelayServer>(*store, m_dataFolder, m_tls);
    } catch (const std::exception &e) {
        std::lock_guard lock(m_lock);
        m_error = QString::fromUtf8(e.what());
        m_ready = true;
        m_started.notify_all();
        return;
    }
    const bool listening = server->listen(m_address, 0);
    {
        std::lock_guard lock(m_lock);
        m_port = listening ? server->serverPort() : 0;
        m_error = server->errorString();
        m_server = server.get();
        m_ready = true;
    }
    m_started.notify_all();
    if (listening)
        exec();
    server.reset();
    store.reset();
}

} // namespace ostrel::service::relay
