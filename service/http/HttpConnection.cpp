#include "http/HttpConnection.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryFile>
#include <QtCore/QUrl>

#include <algorithm>
#include <limits>
#include <optional>

#include <sys/socket.h>

namespace ostrel::service {

namespace {
// What the socket buffers before it stops reading from the network (the client then waits).
constexpr qint64 kSocketReadBuffer = 256 * 1024;
// How long a refused client gets to read its answer while what it still sends is discarded.
constexpr int kLingerMs = 2000;
// A client that leaves its answers unread: past either bound no further request of it is read
// until it catches up, so its answers cannot pile up in memory.
constexpr quint64 kMaxAnswersOwed = 8;
constexpr qint64 kMaxUnsentBytes = 1024 * 1024;
// A chunk-size line with its extensions.
constexpr qsizetype kMaxChunkLine = 1024;

// A whole number written in the digits of `base` only (no sign, space or prefix); absent when
// anything else is there. A value past `ceiling` reads as ceiling + 1, so an overflowing length
// is merely too large.
std::optional<quint64> digitsValue(const QByteArray &text, int base, quint64 ceiling)
{
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        if (value <= ceiling)
            value = quint64(digit) > ceiling || value > (ceiling - quint64(digit)) / quint64(base)
                ? ceiling + 1 : value * quint64(base) + quint64(digit);
    }
    return value;
}

constexpr quint64 kLargestLength = quint64(std::numeric_limits<qsizetype>::max()) - 1;
} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, RequestHandler handler, BodyGate gate, HttpLimits limits,
                               std::function<int()> idleTimeoutMs, QObject *parent)
    : QObject(parent), m_socket(socket), m_handler(std::move(handler)), m_gate(std::move(gate)), m_limits(limits),
      m_idleTimeoutMs(std::move(idleTimeoutMs))
{
    m_lastActivity.start();
    socket->setParent(this);
    socket->setReadBufferSize(kSocketReadBuffer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimeout);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        m_lastActivity.start();
        resumeIfStalled();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        m_state = State::Closed;
        m_timer.stop();
        deleteLater();
    });
    armTimer();
    if (socket->bytesAvailable() > 0)
        onReadyRead();
}

bool HttpConnection::isIdle() const
{
    return m_socket && m_state == State::Head && m_buffer.isEmpty() && m_nextToWrite == m_nextSequence
        && m_socket->bytesToWrite() == 0 && m_socket->bytesAvailable() == 0;
}

bool HttpConnection::isReadingHead() const
{
    return m_socket && m_state == State::Head && !m_buffer.isEmpty() && m_nextToWrite == m_nextSequence;
}

bool HttpConnection::isReadingBody() const
{
    return m_socket && (m_state == State::Body || m_state == State::Chunked) && m_nextToWrite == m_nextSequence;
}

qint64 HttpConnection::bodyBytesSoFar() const
{
    if (m_state == State::Body)
        return m_spooled + std::min<qint64>(m_buffer.size(), m_bodyLength - m_spooled);
    return m_spooled + m_current.body.size() + m_buffer.size();
}

bool HttpConnection::spool(const char *data, qsizetype size)
{
    if (!m_spool) {
        // Created 0600 and removed with the request: a body is the user's content.
        m_spool = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("ostrel-service-body-XXXXXX")));
        if (!m_spool->open()) {
            qWarning("ostrel-service: cannot hold a request body: %s", qPrintable(m_spool->errorString()));
            m_spool.reset();
            failAndClose(503);
            return false;
        }
    }
    if (m_spool->write(data, size) != size) {
        qWarning("ostrel-service: cannot hold a request body: %s", qPrintable(m_spool->errorString()));
        m_spool.reset();
        m_spooled = 0;
        failAndClose(503);
        return false;
    }
    m_spooled += size;
    return true;
}

bool HttpConnection::takeSpooledBody()
{
    // One allocation of the body's size, read back only now that the request is handled.
    const qint64 size = m_spooled;
    std::unique_ptr<QTemporaryFile> file = std::move(m_spool);
    m_spooled = 0;
    QByteArray body(qsizetype(size), Qt::Uninitialized);
    if (!file->seek(0) || file->read(body.data(), size) != size) {
        qWarning("ostrel-service: cannot read a request body back: %s", qPrintable(file->errorString()));
        failAndClose(503);
        return false;
    }
    m_current.body = std::move(body);
    return true;
}

qint64 HttpConnection::bodyDeadlineMs() const
{
    return m_limits.bodyGraceMs + bodyBytesSoFar() * 1000 / std::max(1, m_limits.minBodyBytesPerSecond);
}

void HttpConnection::closeIdle()
{
    m_state = State::Closed;
    m_timer.stop();
    if (m_socket)
        m_socket->disconnectFromHost();
    deleteLater();
}

void HttpConnection::rearmIdleTimer()
{
    if (isIdle())
        armTimer();
}

bool HttpConnection::mayTakeRequest() const
{
    return m_nextSequence - m_nextToWrite < kMaxAnswersOwed && m_socket && m_socket->bytesToWrite() < kMaxUnsentBytes;
}

void HttpConnection::resumeIfStalled()
{
    if (!m_stalled || m_parsing || !mayTakeRequest())
        return;
    m_stalled = false;
    onReadyRead();
}

void HttpConnection::onReadyRead()
{
    if (!m_socket)
        return;
    if (m_state == State::Closed) {
        // Refused or closing: what the client still sends is dropped, not kept.
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    if (m_parsing)
        return;
    m_lastActivity.start();
    // Between requests and behind on answers: the bytes stay in the socket, whose read buffer
    // fills and holds the client back.
    if (m_state == State::Head && !mayTakeRequest()) {
        m_stalled = true;
        armTimer();
        return;
    }
    if (m_buffer.isEmpty() && m_state == State::Head)
        m_requestClock.start();
    m_buffer += m_socket->readAll();
    m_parsing = true;
    while (m_state != State::Closed) {
        if (m_state == State::Head && !mayTakeRequest()) {
            m_stalled = true;
            break;
        }
        if (!parseOne())
            break;
    }
    m_parsing = false;
    armTimer();
}

bool HttpConnection::parseOne()
{
    if (m_state == State::Head) {
        const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
        const qsizetype headBytes = headEnd < 0 ? m_buffer.size() : headEnd;
        // Every line ends with CRLF; a bare LF gets an answer rather than a wait.
        for (qsizetype i = m_buffer.indexOf('\n'); i >= 0 && i <= headBytes; i = m_buffer.indexOf('\n', i + 1)) {
            if (i == 0 || m_buffer[i - 1] != '\r') {
                failAndClose(400);
                return false;
            }
        }
        if (headBytes > m_limits.maxHeadBytes) {
            failAndClose(431);
            return false;
        }
        if (headEnd < 0)
            return false;
        if (!parseHead(headEnd))
            return false;
    }
    if (m_state == State::Body) {
        if (m_bodyLength > m_limits.spoolAboveBytes) {
            const qsizetype take = qsizetype(std::min<qint64>(m_buffer.size(), m_bodyLength - m_spooled));
            if (take > 0 && !spool(m_buffer.constData(), take))
                return false;
            m_buffer.remove(0, take);
            if (m_spooled < m_bodyLength || !takeSpooledBody())
                return false;
            dispatch();
            return true;
        }
        if (m_buffer.size() < m_bodyLength)
            return false;
        m_current.body = m_buffer.left(m_bodyLength);
        m_buffer.remove(0, m_bodyLength);
        dispatch();
        return true;
    }
    if (m_state == State::Chunked) {
        if (!readChunkedBody())
            return false;
        dispatch();
        return true;
    }
    return false;
}

bool HttpConnection::parseHead(qsizetype headEnd)
{
    const QByteArray head = m_buffer.left(headEnd);
    m_buffer.remove(0, headEnd + 4);
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.") || requestLine[0].isEmpty()) {
        failAndClose(400);
        return false;
    }
    m_current = HttpRequest();
    m_current.method = requestLine[0].toUpper();
    m_current.target = requestLine[1];
    const qsizetype q = m_current.target.indexOf('?');
    m_current.rawPath = q < 0 ? m_current.target : m_current.target.left(q);
    m_current.path = QString::fromUtf8(m_current.rawPath);
    if (q >= 0)
        m_current.query = QUrlQuery(QString::fromUtf8(m_current.target.mid(q + 1)));
    QList<QByteArray> lengths;
    QList<QByteArray> encodings;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            failAndClose(400);
            return false;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            lengths << value;
        else if (name == "transfer-encoding")
            encodings << value.toLower();
        m_current.headers.append({name, value});
    }
    const QByteArray connection = m_current.header("connection").toLower();
    m_closeAfter = connection.contains("close") || (requestLine[2] == "HTTP/1.0" && !connection.contains("keep-alive"));

    // One way of framing a body, said once: anything else could be read two ways.
    const bool chunked = !encodings.isEmpty();
    if (chunked && (!lengths.isEmpty() || encodings.size() != 1 || encodings.first() != "chunked")) {
        failAndClose(400);
        return false;
    }
    // A length is decimal digits and nothing else ("+2", "0x2" and " 2 2" are not lengths).
    m_bodyLength = 0;
    for (const QByteArray &text : lengths) {
        const auto length = digitsValue(text, 10, kLargestLength);
        if (!length || text != lengths.first()) {
            failAndClose(400);
            return false;
        }
        m_bodyLength = qsizetype(*length);
    }
    m_bodyLimit = 0;
    if (chunked || m_bodyLength > 0) {
        BodyDecision decision = m_gate ? m_gate(m_current, chunked ? -1 : m_bodyLength) : BodyDecision{{}, m_bodyLength};
        if (decision.refusal) {
            refuseAndClose(std::move(*decision.refusal));
            return false;
        }
        m_bodyLimit = decision.limit;
    }
    m_state = chunked ? State::Chunked : State::Body;
    m_bodyClock.start();
    m_chunkPhase = ChunkPhase::Size;
    m_chunkLeft = 0;
    m_trailerBytes = 0;
    return true;
}

bool HttpConnection::readChunkedBody()
{
    // Decodes what has arrived and keeps only what is not decoded yet: each chunk is copied once,
    // however many reads it takes to arrive.
    qsizetype pos = 0;
    bool done = false;
    while (!done) {
        if (m_chunkPhase == ChunkPhase::Size || m_chunkPhase == ChunkPhase::Trailers) {
            const qsizetype lineEnd = m_buffer.indexOf("\r\n", pos);
            if (lineEnd < 0) {
                if (m_buffer.size() - pos > kMaxChunkLine) {
                    failAndClose(m_chunkPhase == ChunkPhase::Size ? 400 : 431);
                    return false;
                }
                break;
            }
            const QByteArray line = m_buffer.mid(pos, lineEnd - pos);
            pos = lineEnd + 2;
            if (m_chunkPhase == ChunkPhase::Trailers) {
                // Trailers are read past, within the head's limit; an empty line ends the body.
                m_trailerBytes += line.size() + 2;
                if (m_trailerBytes > m_limits.maxHeadBytes) {
                    failAndClose(431);
                    return false;
                }
                done = line.isEmpty();
                continue;
            }
            // Plain hexadecimal, unsigned, checked for overflow; extensions after ";" are ignored.
            const qsizetype semicolon = line.indexOf(';');
            const quint64 room = quint64(m_bodyLimit - m_spooled - m_current.body.size());
            const auto size = digitsValue(semicolon < 0 ? line : line.left(semicolon), 16, room);
            if (!size) {
                failAndClose(400);
                return false;
            }
            if (*size > room) {
                failAndClose(413);
                return false;
            }
            m_chunkLeft = *size;
            m_chunkPhase = *size == 0 ? ChunkPhase::Trailers : ChunkPhase::Data;
        } else if (m_chunkPhase == ChunkPhase::Data) {
            const qsizetype take = qsizetype(std::min<quint64>(m_chunkLeft, quint64(m_buffer.size() - pos)));
            if (take == 0)
                break;
            if (m_spool || m_current.body.size() + take > m_limits.spoolAboveBytes) {
                if (!m_current.body.isEmpty() && !spool(m_current.body.constData(), m_current.body.size()))
                    return false;
                m_current.body.clear();
                if (!spool(m_buffer.constData() + pos, take))
                    return false;
            } else {
                m_current.body.append(m_buffer.constData() + pos, take);
            }
            pos += take;
            m_chunkLeft -= quint64(take);
            if (m_chunkLeft == 0)
                m_chunkPhase = ChunkPhase::DataEnd;
        } else {
            if (m_buffer.size() - pos < 2)
                break;
            if (m_buffer[pos] != '\r' || m_buffer[pos + 1] != '\n') {
                failAndClose(400);
                return false;
            }
            pos += 2;
            m_chunkPhase = ChunkPhase::Size;
        }
    }
    m_buffer.remove(0, pos);
    if (done && m_spool && !takeSpooledBody())
        return false;
    return done;
}

void HttpConnection::dispatch()
{
    const quint64 sequence = m_nextSequence++;
    m_closeFlags.insert(sequence, m_closeAfter);
    m_state = m_closeAfter ? State::Closed : State::Head;
    if (!m_buffer.isEmpty())
        m_requestClock.start();   // the next request has begun already
    QPointer<HttpConnection> self(this);
    auto responded = std::make_shared<bool>(false);
    m_handler(std::move(m_current), [self, sequence, responded](HttpResponse response) {
        if (*responded || !self)
            return;
        *responded = true;
        self->answer(sequence, std::move(response));
    });
}

void HttpConnection::answer(quint64 sequence, HttpResponse response)
{
    const bool close = m_closeFlags.take(sequence);
    m_ready.insert(sequence, {std::move(response), close});
    flush();
    armTimer();
    resumeIfStalled();
}

void HttpConnection::writeResponse(const HttpResponse &given, bool close)
{
    // Header values may carry what a client once sent (an upload's type): a CR or LF there would
    // end the line and start another header, or the body, of the client's choosing.
    const HttpResponse refused = HttpResponse::json(500, R"({"detail":"Internal Server Error"})");
    const bool clean = std::all_of(given.headers.begin(), given.headers.end(),
                                   [](const auto &header) { return headerFieldAllowed(header.first, header.second); });
    if (!clean)
        qWarning("ostrel-service: an answer with a control character in a header was replaced by 500");
    const HttpResponse &response = clean ? given : refused;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "content-length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (close)
        out += "connection: close\r\n";
    out += "\r\n";
    out += response.body;
    m_socket->write(out);
    m_lastActivity.start();
}

void HttpConnection::flush()
{
    while (m_socket && m_ready.contains(m_nextToWrite)) {
        auto [response, close] = m_ready.take(m_nextToWrite);
        ++m_nextToWrite;
        if (response.dropConnection) {
            m_state = State::Closed;
            m_socket->abort();
            return;
        }
        writeResponse(response, close);
        if (close) {
            m_state = State::Closed;
            if (m_lingerOnClose)
                lingerAndClose();
            else
                m_socket->disconnectFromHost();
            return;
        }
    }
}

void HttpConnection::refuseAndClose(HttpResponse response)
{
    // Answers still owed go first; the refusal closes the connection after them.
    m_state = State::Closed;
    m_lingerOnClose = true;
    m_buffer.clear();
    m_spool.reset();
    m_spooled = 0;
    m_ready.insert(m_nextSequence++, {std::move(response), true});
    flush();
}

void HttpConnection::lingerAndClose()
{
    // Closing while unread bytes arrive makes the kernel reset the connection, which can destroy
    // the answer before the client reads it. So: end our side once the answer is out, keep
    // discarding what comes in, and close for good when the client does or after a short while.
    m_socket->flush();
    if (m_socket->bytesToWrite() == 0)
        halfClose();
    else
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
            if (m_socket && m_socket->bytesToWrite() == 0)
                halfClose();
        });
    QTimer::singleShot(kLingerMs, this, [this] {
        if (m_socket)
            m_socket->abort();
        deleteLater();
    });
}

void HttpConnection::halfClose()
{
    if (m_halfClosed || m_socket->socketDescriptor() < 0)
        return;
    m_halfClosed = true;
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
}

void HttpConnection::failAndClose(int status)
{
    refuseAndClose(HttpResponse::empty(status));
}

void HttpConnection::armTimer()
{
    if (!m_socket || m_state == State::Closed) {
        m_timer.stop();
        return;
    }
    // While the service owes answers, it is the slow one: no timeout.
    if (m_nextToWrite < m_nextSequence) {
        m_timer.stop();
        return;
    }
    if (m_state == State::Head && m_buffer.isEmpty()) {
        const int idle = m_idleTimeoutMs ? m_idleTimeoutMs() : m_limits.idleTimeoutMs;
        m_timer.start(int(std::max<qint64>(0, idle - m_lastActivity.elapsed())));
        return;
    }
    // A head that trickles in holds a connection of the cap: it has less time than a body.
    const int limit = m_state == State::Head ? std::min(m_limits.headTimeoutMs, m_limits.requestTimeoutMs) : m_limits.requestTimeoutMs;
    qint64 wait = limit - m_requestClock.elapsed();
    // A body also keeps to the rate: each byte that arrives buys it a little more time.
    if (m_state != State::Head)
        wait = std::min(wait, bodyDeadlineMs() - m_bodyClock.elapsed());
    m_timer.start(int(std::clamp<qint64>(wait, 0, std::numeric_limits<int>::max())));
}

void HttpConnection::onTimeout()
{
    if (!m_socket || m_state == State::Closed)
        return;
    if (m_state == State::Head && m_buffer.isEmpty()) {
        const int idle = m_idleTimeoutMs ? m_idleTimeoutMs() : m_limits.idleTimeoutMs;
        if (m_lastActivity.elapsed() < idle) {   // the client read some of its answers meanwhile
            armTimer();
            return;
        }
        m_state = State::Closed;
        // Answers the client never read in all that time are dropped with the connection.
        if (m_socket->bytesToWrite() > 0)
            m_socket->abort();
        else
            m_socket->disconnectFromHost();
        return;
    }
    failAndClose(408);
}

} // namespace ostrel::service
