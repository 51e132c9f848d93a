#pragma once

#include "http/HttpTypes.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpSocket>

namespace ostrel::service {

// One client connection: parses requests as bytes arrive and writes answers in order. A request
// whose head or body breaks the rules (size, line endings, framing) is answered with an error and
// the connection closed; a body is read only once the gate allows it, and never past its limit.
// Slow requests and idle connections are closed after the limits' timeouts.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, RequestHandler handler, BodyGate gate, HttpLimits limits, QObject *parent = nullptr);

private:
    void onReadyRead();
    bool parseOne();                       // false: need more bytes (or the connection was failed)
    bool parseHead(qsizetype headEnd);
    bool readChunkedBody();
    void dispatch();
    void answer(quint64 sequence, HttpResponse response);
    void flush();
    void failAndClose(int status);
    void refuseAndClose(HttpResponse response);
    void writeResponse(const HttpResponse &response, bool close);
    void armTimer();
    void onTimeout();
    void lingerAndClose();
    void halfClose();

    QPointer<QTcpSocket> m_socket;
    RequestHandler m_handler;
    BodyGate m_gate;
    HttpLimits m_limits;
    QByteArray m_buffer;
    QTimer m_timer;
    QElapsedTimer m_requestClock;          // since the first byte of the request being read

    enum class State { Head, Body, Chunked, Closed } m_state = State::Head;
    HttpRequest m_current;
    qsizetype m_bodyLength = 0;
    qsizetype m_bodyLimit = 0;
    bool m_closeAfter = false;
    bool m_lingerOnClose = false;   // refused mid-request: the client may still be sending
    bool m_halfClosed = false;

    quint64 m_nextSequence = 0;     // given to the next request
    quint64 m_nextToWrite = 0;      // the answer that must go out next
    QMap<quint64, std::pair<HttpResponse, bool>> m_ready;   // answer and close-after flag
    QMap<quint64, bool> m_closeFlags;
};

} // namespace ostrel::service
