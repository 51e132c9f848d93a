#include "http/HttpConnection.h"

#include "http/HttpServer.h"

#include <QtCore/QUrl>

namespace ostrel::service {

HttpConnection::HttpConnection(QTcpSocket *socket, RequestHandler handler, QObject *parent)
    : QObject(parent), m_socket(socket), m_handler(std::move(handler))
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        m_state = State::Closed;
        deleteLater();
    });
    if (socket->bytesAvailable() > 0)
        onReadyRead();
}

void HttpConnection::onReadyRead()
{
    if (!m_socket || m_state == State::Closed)
        return;
    m_buffer += m_socket->readAll();
    while (m_state != State::Closed && parseOne()) {
    }
}

bool HttpConnection::parseOne()
{
    if (m_state == State::Head) {
        const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (m_buffer.size() > HttpServer::kMaxHeadBytes)
                failAndClose(431);
            return false;
        }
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
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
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
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            failAndClose(400);
            return false;
        }
        m_current.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    const QByteArray connection = m_current.header("connection").toLower();
    m_closeAfter = connection.contains("close") || (requestLine[2] == "HTTP/1.0" && !connection.contains("keep-alive"));

    if (m_current.header("transfer-encoding").toLower().contains("chunked")) {
        m_state = State::Chunked;
        return true;
    }
    bool ok = true;
    const QByteArray lengthText = m_current.header("content-length");
    m_bodyLength = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
    if (!ok || m_bodyLength < 0) {
        failAndClose(400);
        return false;
    }
    if (m_bodyLength > HttpServer::kMaxBodyBytes) {
        failAndClose(413);
        return false;
    }
    m_state = State::Body;
    return true;
}

bool HttpConnection::readChunkedBody()
{
    // Decode from the start of the buffer each time; only consume once the last chunk is in.
    QByteArray body;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype lineEnd = m_buffer.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return false;
        bool ok = false;
        const qsizetype size = m_buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0 || body.size() + size > HttpServer::kMaxBodyBytes) {
            failAndClose(400);
            return false;
        }
        pos = lineEnd + 2;
        if (size == 0) {
            const qsizetype trailerEnd = m_buffer.indexOf("\r\n", pos);
            if (trailerEnd < 0)
                return false;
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
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        for (const auto &[name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        out += "content-length: " + QByteArray::number(response.body.size()) + "\r\n";
        if (close)
            out += "connection: close\r\n";
        out += "\r\n";
        out += response.body;
        m_socket->write(out);
        if (close) {
            m_state = State::Closed;
            m_socket->disconnectFromHost();
            return;
        }
    }
}

void HttpConnection::failAndClose(int status)
{
    if (!m_socket)
        return;
    m_state = State::Closed;
    m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
                    + "\r\ncontent-length: 0\r\nconnection: close\r\n\r\n");
    m_socket->disconnectFromHost();
}

} // namespace ostrel::service
