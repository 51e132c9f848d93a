#pragma once

#include "http/HttpTypes.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtNetwork/QTcpSocket>

namespace ostrel::service {

// One client connection: parses requests as bytes arrive and writes answers in order.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, RequestHandler handler, QObject *parent = nullptr);

private:
    void onReadyRead();
    bool parseOne();                       // false: need more bytes (or the connection was failed)
    bool parseHead(qsizetype headEnd);
    bool readChunkedBody();
    void dispatch();
    void answer(quint64 sequence, HttpResponse response);
    void flush();
    void failAndClose(int status);

    QPointer<QTcpSocket> m_socket;
    RequestHandler m_handler;
    QByteArray m_buffer;

    enum class State { Head, Body, Chunked, Closed } m_state = State::Head;
    HttpRequest m_current;
    qsizetype m_bodyLength = 0;
    bool m_closeAfter = false;

    quint64 m_nextSequence = 0;     // given to the next request
    quint64 m_nextToWrite = 0;      // the answer that must go out next
    QMap<quint64, std::pair<HttpResponse, bool>> m_ready;   // answer and close-after flag
    QMap<quint64, bool> m_closeFlags;
};

} // namespace ostrel::service
