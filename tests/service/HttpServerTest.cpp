#include "http/HttpServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtNetwork/QTcpSocket>
#include <gtest/gtest.h>

using namespace ostrel::service;

namespace {

// One request to a server of this thread, read until the server closes: the raw answer.
QByteArray exchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray answer;
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { answer += socket.readAll(); });
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000 && !(socket.state() == QAbstractSocket::UnconnectedState && !answer.isEmpty()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return answer + socket.readAll();
}

} // namespace

// Whatever a route puts in a header, the head the server writes has only the lines it means to:
// an answer with a control character in a header name or value goes out as a plain 500.
TEST(HttpServer, AHeaderWithAControlCharacterIsNeverWritten)
{
    QByteArray name;
    QByteArray value;
    HttpServer server([&](HttpRequest, Responder respond) {
        HttpResponse response = HttpResponse::text(200, "fine");
        response.setHeader(name, value);
        respond(std::move(response));
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const struct {
        QByteArray name;
        QByteArray value;
        bool written;
    } cases[] = {
        {"content-type", "text/plain\rx-injected: 1", false},
        {"content-type", "text/plain\r\nx-injected: 1", false},
        {"content-type", "text/plain\nx-injected: 1", false},
        {"content-type", QByteArray("text/plain\0x-injected: 1", 24), false},
        {"content-type", "text/plain\x7fx-injected", false},
        {"x-injected: 1\r\nx-other", "1", false},
        {"x injected", "1", false},
        {"", "x-injected", false},
        {"x-filename", "caf\xc3\xa9\tx-injected", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toPercentEncoding().toStdString() + ": " + c.value.toPercentEncoding().toStdString());
        name = c.name;
        value = c.value;
        const QByteArray raw = exchange(server.port(), "GET /x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const qsizetype headEnd = raw.indexOf("\r\n\r\n");
        ASSERT_GT(headEnd, 0) << raw.toStdString();
        const QByteArray head = raw.left(headEnd);
        if (c.written) {
            EXPECT_TRUE(raw.startsWith("HTTP/1.1 200 ")) << raw.toStdString();
            EXPECT_TRUE(head.contains("\r\n" + c.name + ": " + c.value)) << raw.toStdString();
        } else {
            EXPECT_TRUE(raw.startsWith("HTTP/1.1 500 ")) << raw.toStdString();
            EXPECT_FALSE(head.contains("x-injected")) << raw.toStdString();
        }
    }
}
