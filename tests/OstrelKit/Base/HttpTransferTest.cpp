#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/HttpTransfer.h"

#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace ostrel;
using namespace std::chrono_literals;

namespace {

struct SeenRequest {
    QByteArray method;
    QByteArray path;
    QByteArray headers;   // raw header block, lower-cased
    QByteArray body;
};

// A loopback HTTP/1.1 peer whose answers a test writes by hand. An empty answer drops the
// connection; a null one never answers.
class CannedServer {
public:
    using Answer = std::function<std::optional<QByteArray>(const SeenRequest &)>;

    explicit CannedServer(Answer answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    serve(socket, *buffer);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    const std::vector<SeenRequest> &seen() const { return m_seen; }

private:
    void serve(QTcpSocket *socket, QByteArray &buffer)
    {
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer.left(end);
            const QList<QByteArray> lines = head.split('\n');
            qsizetype length = 0;
            for (const QByteArray &line : lines) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (buffer.size() < end + 4 + length)
                return;
            const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
            SeenRequest request{requestLine.value(0), requestLine.value(1), head.toLower(),
                                buffer.mid(end + 4, length)};
            buffer.remove(0, end + 4 + length);
            m_seen.push_back(request);
            const std::optional<QByteArray> answer = m_answer(request);
            if (!answer)
                continue;
            if (answer->isEmpty()) {
                socket->abort();
                return;
            }
            socket->write(*answer);
        }
    }

    QTcpServer m_server;
    Answer m_answer;
    std::vector<SeenRequest> m_seen;
};

QByteArray response(int status, const QByteArray &body, const QByteArray &extraHeaders = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n" + extraHeaders + "\r\n" + body;
}

TransferReply sendNow(HttpTransfer &transfer, TransferRequest request, CancellationToken token = {})
{
    return runTask(transfer.send(std::move(request), token));
}

} // namespace

TEST(HttpTransfer, AnswersAnyStatusWithHeadersAndBody)
{
    CannedServer server([](const SeenRequest &request) -> std::optional<QByteArray> {
        return response(request.method == "PATCH" ? 409 : 200, request.method + ":" + request.body,
                        "X-Ostrel-Request-Id: abc\r\n");
    });
    HttpTransfer transfer;
    TransferRequest request;
    request.method = "PATCH";
    request.url = server.url("/api/things/1");
    request.body = "{\"a\":1}";
    request.setHeader("Content-Type", "application/json");
    const TransferReply reply = sendNow(transfer, request);
    EXPECT_EQ(reply.status, 409);
    EXPECT_FALSE(reply.isSuccess());
    EXPECT_EQ(reply.body, "PATCH:{\"a\":1}");
    EXPECT_EQ(reply.header("x-ostrel-request-id"), "abc");
    EXPECT_TRUE(server.seen().at(0).headers.contains("content-type: application/json"));
}

TEST(HttpTransfer, FollowsRedirectsOnlyWithinTheOrigin)
{
    CannedServer other([](const SeenRequest &) -> std::optional<QByteArray> { return response(200, "elsewhere"); });
    CannedServer server([&](const SeenRequest &request) -> std::optional<QByteArray> {
        if (request.path == "/same")
            return response(307, {}, "Location: /target\r\n");
        if (request.path == "/away")
            return response(302, {}, "Location: " + other.url("/x").toEncoded() + "\r\n");
        return response(200, request.method + " " + request.body);
    });
    HttpTransfer transfer;

    TransferRequest request;
    request.method = "POST";
    request.body = "payload";
    request.url = server.url("/same");
    request.setHeader("Authorization", "Bearer secret");
    TransferReply reply = sendNow(transfer, request);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "POST payload");   // 307 keeps method and body
    EXPECT_EQ(reply.url, server.url("/target"));

    request.url = server.url("/away");
    reply = sendNow(transfer, request);
    EXPECT_EQ(reply.status, 302);
    EXPECT_TRUE(other.seen().empty());

    request.followCrossOriginRedirects = true;
    reply = sendNow(transfer, request);
    EXPECT_EQ(reply.body, "elsewhere");
    ASSERT_EQ(other.seen().size(), 1u);
    EXPECT_EQ(other.seen()[0].method, "GET");
    EXPECT_FALSE(other.seen()[0].headers.contains("authorization"));
}

TEST(HttpTransfer, TimeoutCancellationAndDropAreToldApart)
{
    CannedServer server([](const SeenRequest &request) -> std::optional<QByteArray> {
        if (request.path == "/drop")
            return QByteArray();
        return std::nullopt;   // never answers
    });
    HttpTransfer transfer;
    TransferRequest request;
    request.url = server.url("/slow");
    request.timeout = 100ms;
    try {
        sendNow(transfer, request);
        FAIL() << "no timeout";
    } catch (const TransferError &error) {
        EXPECT_EQ(error.kind(), TransferError::Kind::TimedOut);
    }

    CancellationSource source;
    request.timeout = 10s;
    QTimer::singleShot(50ms, [&] { source.cancel(); });
    EXPECT_THROW(sendNow(transfer, request, source.token()), CancelledError);

    request.url = server.url("/drop");
    try {
        sendNow(transfer, request);
        FAIL() << "no error for a dropped connection";
    } catch (const TransferError &error) {
        EXPECT_EQ(error.kind(), TransferError::Kind::ConnectionFailed);
    }
}

TEST(HttpTransfer, KeepsNoCookies)
{
    CannedServer server([](const SeenRequest &) -> std::optional<QByteArray> {
        return response(200, "ok", "Set-Cookie: session=1; Path=/\r\n");
    });
    HttpTransfer transfer;
    TransferRequest request;
    request.url = server.url("/a");
    sendNow(transfer, request);
    sendNow(transfer, request);
    ASSERT_EQ(server.seen().size(), 2u);
    EXPECT_FALSE(server.seen()[1].headers.contains("cookie:"));
}

TEST(HttpTransfer, RefusesAddressesThatAreNotHttpsOrLoopback)
{
    const std::vector<std::pair<QString, bool>> cases = {
        {"https://api.example.com/x", true},     {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},            {"http://[::1]:9/x", true},
        {"http://api.example.com/x", false},     {"file:///etc/passwd", false},
        {"data:text/plain,hello", false},        {"qrc:/x", false},
        {"ftp://127.0.0.1/x", false},            {"https:///nohost", false},
    };
    for (const auto &[url, allowed] : cases)
        EXPECT_EQ(HttpTransfer::isAllowedUrl(QUrl(url)), allowed) << url.toStdString();

    HttpTransfer transfer;
    TransferRequest request;
    request.url = QUrl(QStringLiteral("file:///etc/passwd"));
    try {
        sendNow(transfer, request);
        FAIL() << "file address was fetched";
    } catch (const TransferError &error) {
        EXPECT_EQ(error.kind(), TransferError::Kind::SchemeRefused);
    }
}

// An answer that never ends, and one that says its length and then sends more: each stops at the
// request's bound while the bytes arrive, long before the sender gives up.
TEST(HttpTransfer, StopsAnAnswerAtItsBoundWhileItArrives)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // Counted per path: the first answer's connection may still be writing when the second is asked.
    std::map<QByteArray, qint64> sent;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &sent] {
                const QByteArray request = socket->readAll();
                const bool announced = request.contains("/announced");
                qint64 *count = &sent[announced ? "/announced" : "/endless"];
                socket->write(announced ? "HTTP/1.1 200 X\r\nContent-Length: 1000000000\r\n\r\n" : "HTTP/1.1 200 X\r\nConnection: close\r\n\r\n");
                auto more = [socket, count] {
                    if (socket->state() != QAbstractSocket::ConnectedState || *count >= qint64(1000000000))
                        return;
                    if (socket->bytesToWrite() < (1 << 20)) {
                        socket->write(QByteArray(64 * 1024, 'x'));
                        *count += 64 * 1024;
                    }
                };
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
                more();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    HttpTransfer transfer;
    for (const char *path : {"/endless", "/announced"}) {
        SCOPED_TRACE(path);
        TransferRequest request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(QLatin1String(path)));
        request.timeout = 60s;
        request.maxBodyBytes = 4 << 20;
        try {
            sendNow(transfer, request);
            FAIL() << "the answer was taken whole";
        } catch (const TransferError &error) {
            EXPECT_EQ(error.kind(), TransferError::Kind::TooLarge);
        }
        // Far below the whole answer (1 GB); a loaded machine lets some hundred megabytes through before the stop.
        EXPECT_LT(sent[path], qint64(400) << 20);
    }
}
