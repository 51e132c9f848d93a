#include "http/HttpConnection.h"

#include <QtCore/QUrl>

#include <sys/socket.h>

namespace ostrel::service {

namespace {
// What the socket buffers before it stops reading from the network (the client then waits).
constexpr qint64 kSocketReadBuffer = 256 * 1024;
// How long a refused client gets to read its answer while what it still sends is discarded.
constexpr int kLingerMs = 2000;
} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, RequestHandler handler, BodyGate gate, HttpLimits limits, QObject *parent)
    : QObject(parent), m_socket(socket), m_handler(std::move(handler)), m_gate(std::move(gate)), m_limits(limits)
{
    socket->setParent(this);
    socket->setReadBufferSize(kSocketReadBuffer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimeout);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        m_state = State::Closed;
        m_timer.stop();
        deleteLater();
    });
    armTimer();
    if (socket->bytesAvailable() > 0)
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
    if (m_buffer.isEmpty() && m_state == State::Head)
        m_requestClock.start();
    m_buffer += m_socket->readAll();
    while (m_state != State::Closed && parseOne()) {
    }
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
    bool ok = true;
    m_bodyLength = 0;
    for (const QByteArray &text : lengths) {
        const qsizetype length = text.toLongLong(&ok);
        if (!ok || length < 0 || (text != lengths.first())) {
            failAndClose(400);
            return false;
        }
        m_bodyLength = length;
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
    return true;
}

bool HttpConnection::readChunkedBody()
{
    // Decode from the start of the buffer each time; only consume once the last chunk is in.
    QByteArray body;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype lineEnd = m_buffer.indexOf("\r\n", pos);
        if (lineEnd < 0) {
            if (m_buffer.size() - pos > 1024)
                failAndClose(400);
            return false;
        }
        bool ok = false;
        const qsizetype size = m_buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
            failAndClose(400);
            return false;
        }
        if (body.size() + size > m_bodyLimit) {
            failAndClose(413);
            return false;
        }
        pos = lineEnd + 2;
        if (size == 0) {
            // Skip trailers up to the empty line.
            qsizetype end = pos;
            while (true) {
                const qsizetype e = m_buffer.indexOf("\r\n", end);
                if (e < 0)
                    return false;
                if (e == end) {
                    end = e + 2;
                    break;
                }
                end = e + 2;
            }
            m_buffer.remove(0, end);
            m_current.body = body;
            return true;
        }
        if (m_buffer.size() < pos + size + 2)
            return false;
        body += m_buffer.mid(pos, size);
        pos += size + 2;
    }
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
}

void HttpConnection::writeResponse(const HttpResponse &response, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "content-length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (close)
        out += "connection: close\r\n";
    out += "\r\n";
    out += response.body;
    m_socket->write(out);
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
        m_timer.start(m_limits.idleTimeoutMs);
        return;
    }
    m_timer.start(std::max<qint64>(0, m_limits.requestTimeoutMs - m_requestClock.elapsed()));
}

void HttpConnection::onTimeout()
{
    if (!m_socket || m_state == State::Closed)
        return;
    if (m_state == State::Head && m_buffer.isEmpty()) {
        m_state = State::Closed;
        m_socket->disconnectFromHost();
        return;
    }
    failAndClose(408);
}

} // namespace ostrel::service
