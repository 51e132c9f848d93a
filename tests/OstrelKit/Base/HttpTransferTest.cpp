/*
 * Sends requests through HttpTransfer to loopback peers and checks the reply, the kind of error
 * thrown and, where it matters, what the peer received or sent. sendNow runs one transfer to its
 * end, while the socket handlers written here are driven by the event loop of the same thread, so
 * they make progress only while that loop runs. CannedServer parses requests and answers them from
 * a callback, whereas ClosingPeer writes fixed bytes and closes, which lets a test cut a body
 * short. The tests on bounds also measure how much was sent before the transfer stopped.
 */
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "tests/support/EndlessChunkedPeer.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <map>
#include <optional>

using namespace ostrel;
using namespace std::chrono_literals;

namespace {

struct SeenRequest {
    QByteArray method;
    QByteArray path;
    // The block begins with the request line, and values are lower-cased along with names, so a
    // test has to search for lower-case text.
    QByteArray headers;   // raw header block, lower-cased
    QByteArray body;
};

// A loopback HTTP/1.1 peer whose answers a test writes by hand. An empty answer drops the
// connection; a null one never answers.
class CannedServer {
public:
    using Answer = std::function<std::optional<QByteArray>(const SeenRequest &)>;

    // The handlers capture this, so the object must stay where it is while connections are open.
    explicit CannedServer(Answer answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // A request can arrive over several readyRead signals, so the bytes gathered so
                // far are kept per connection. The lambda shares ownership of the buffer, which
                // lives as long as the connection to the signal does.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    serve(socket, *buffer);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // No port is given, so the system picks a free one, and url() reads it back from the
        // server.
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    const std::vector<SeenRequest> &seen() const { return m_seen; }

private:
    // Takes complete requests off the front of the buffer until what remains is only part of one,
    // then returns and waits for the next readyRead. The buffer is passed by reference so that the
    // removal lasts between calls.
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
                // Header names may come in any case. The prefix is 15 characters long, so
                // "Content-Length: 7" leaves " 7" and the line's trailing carriage return, both
                // handled by trimmed(). Without this header the length stays 0.
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            // The 4 covers the blank line's "\r\n\r\n". A head of 100 bytes with a body of 7 is
            // complete at 111 bytes.
            if (buffer.size() < end + 4 + length)
                return;
            const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
            SeenRequest request{requestLine.value(0), requestLine.value(1), head.toLower(),
                                buffer.mid(end + 4, length)};
            buffer.remove(0, end + 4 + length);
            // Recorded before the answer is chosen, so seen() also holds requests that are dropped
            // or left without an answer.
            m_seen.push_back(request);
            const std::optional<QByteArray> answer = m_answer(request);
            // The connection stays open and silent, which is what the timeout and cancellation
            // cases wait on.
            if (!answer)
                continue;
            if (answer->isEmpty()) {
                // abort() closes at once, so the client sees the connection end without a single
                // byte of an answer.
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

// Content-Length is taken from the body, so it is correct for these answers. Each line in
// extraHeaders must bring its own "\r\n", because the blank line that ends the head is added
// straight after them.
QByteArray response(int status, const QByteArray &body, const QByteArray &extraHeaders = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n" + extraHeaders + "\r\n" + body;
}

// Turns the asynchronous send into a plain call: the reply is returned and a failure arrives as an
// exception. The request is taken by value, so a caller can change one field of its own copy and
// send it again.
TransferReply sendNow(HttpTransfer &transfer, TransferRequest request, CancellationToken token = {})
{
    return runTask(transfer.send(std::move(request), token));
}

} // namespace

// An error status is still a reply and does not throw. The header is asked for in lower case
// although the server sends it in mixed case, so the lookup must ignore case.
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
    // This server has the same host as the other one but a different port, which is enough to make
    // it another origin.
    CannedServer other([](const SeenRequest &) -> std::optional<QByteArray> { return response(200, "elsewhere"); });
    CannedServer server([&](const SeenRequest &request) -> std::optional<QByteArray> {
        // The Location is relative, so it has to be resolved against the request's address, and
        // reply.url must then name the final address.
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

    // Without permission to leave the origin, the 302 itself becomes the reply and the other
    // server is not contacted at all.
    request.url = server.url("/away");
    reply = sendNow(transfer, request);
    EXPECT_EQ(reply.status, 302);
    EXPECT_TRUE(other.seen().empty());

    // Once allowed, the 302 turns the POST into a GET, and the Authorization header set above must
    // not travel to the other origin.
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
    // The server stays silent on this path, so the time limit is the only thing that can end the
    // transfer.
    request.timeout = 100ms;
    try {
        sendNow(transfer, request);
        FAIL() << "no timeout";
    } catch (const TransferError &error) {
        EXPECT_EQ(error.kind(), TransferError::Kind::TimedOut);
    }

    CancellationSource source;
    // The limit is raised well above the 50 ms of the timer, so the cancellation comes first. It
    // surfaces as CancelledError and not as a kind of TransferError.
    request.timeout = 10s;
    QTimer::singleShot(50ms, [&] { source.cancel(); });
    EXPECT_THROW(sendNow(transfer, request, source.token()), CancelledError);

    // No token is passed here, so the source cancelled above has no effect on this transfer.
    request.url = server.url("/drop");
    try {
        sendNow(transfer, request);
        FAIL() << "no error for a dropped connection";
    } catch (const TransferError &error) {
        EXPECT_EQ(error.kind(), TransferError::Kind::ConnectionFailed);
    }
}

// The cookie's path covers the address asked for twice, so a client that stored cookies would send
// it back with the second request.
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

// Plain http is accepted for loopback hosts alone. Being loopback does not help another scheme
// such as ftp, and https without a host is refused too.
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

    // The same rule has to hold inside send(), which reports the refusal as an error of its own
    // kind.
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
                // The pointer is kept by the lambda below. That works because a std::map does not
                // move its values when other keys are added.
                qint64 *count = &sent[announced ? "/announced" : "/endless"];
                // One answer promises 1000000000 bytes in its length, while the other gives no
                // length and would end only with the connection.
                socket->write(announced ? "HTTP/1.1 200 X\r\nContent-Length: 1000000000\r\n\r\n" : "HTTP/1.1 200 X\r\nConnection: close\r\n\r\n");
                // Queues 64 KiB at a time and is called again by bytesWritten, so the sending goes
                // on without a loop that would block the thread.
                auto more = [socket, count] {
                    if (socket->state() != QAbstractSocket::ConnectedState || *count >= qint64(1000000000))
                        return;
                    // With 1 MiB or more still waiting in the socket nothing is added, so the
                    // count follows what the client takes in, give or take about that much.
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
        // 4 << 20 is 4 MiB, far less than either answer would deliver.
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

using test::EndlessChunkedPeer;
using test::statusKiB;

// The main thread is busy for a while (as when it paints) while a chunked answer with no end
// arrives: the reply holds at most about the bound, so the program's memory stays near it.
TEST(HttpTransfer, HoldsAnEndlessChunkedAnswerNearItsBound)
{
    constexpr qint64 bound = 4 << 20;
    EndlessChunkedPeer peer(qint64(3) << 30);
    HttpTransfer transfer;
    TransferRequest request;
    request.url = peer.url();
    request.timeout = 60s;
    request.maxBodyBytes = bound;

    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
    clear.write("5");   // resets the resident high-water mark
    clear.close();
    // Read after the reset, so the difference taken at the end is the growth during this transfer
    // and not an earlier peak of the test program.
    const qint64 before = statusKiB("VmRSS:");

    // The timer fires once the transfer has the event loop running, then blocks this thread for
    // half a second. Nothing here can check the size or drain the reply in that time, so whatever
    // limits the reading must already be in place.
    QTimer::singleShot(20ms, [] { std::this_thread::sleep_for(500ms); });
    try {
        sendNow(transfer, request);
        FAIL() << "the endless answer was taken";
    } catch (const TransferError &error) {
        EXPECT_EQ(error.kind(), TransferError::Kind::TooLarge);
    }
    // This compares the highest resident size since the reset with the size at the start.
    // statusKiB counts in KiB, hence the factor of 1024.
    const qint64 peakGrowth = (statusKiB("VmHWM:") - before) * 1024;
    // Besides the bound: the sockets' own buffers and the reply's read window (about 11 MB sent
    // in all; without the window's back-pressure 0.4 to 1.6 GB).
    EXPECT_LT(peer.sent(), bound + (qint64(16) << 20));
    // The sanitizer keeps freed blocks resident for a while, so the growing copy counts several times.
    EXPECT_LT(peakGrowth, bound + (qint64(48) << 20));
}

// The read buffer's bound leaves room for an answer of exactly the bound, chunked or not.
TEST(HttpTransfer, TakesAnAnswerOfExactlyItsBound)
{
    const QByteArray body(4096, 's');
    // Chunk sizes are hexadecimal: 800 is 2048 bytes, so the two chunks carry the 4096 bytes of
    // the body, and the chunk of size 0 ends it.
    CannedServer server([&](const SeenRequest &request) -> std::optional<QByteArray> {
        if (request.path == "/chunked")
            return "HTTP/1.1 200 X\r\nTransfer-Encoding: chunked\r\n\r\n800\r\n" + body.left(2048) + "\r\n800\r\n"
                + body.mid(2048) + "\r\n0\r\n\r\n";
        return response(200, body);
    });
    HttpTransfer transfer;
    for (const char *path : {"/chunked", "/sized"}) {
        SCOPED_TRACE(path);
        TransferRequest request;
        request.url = server.url(QString::fromLatin1(path));
        request.timeout = 10s;
        // The bound is inclusive: 4096 bytes pass when the bound is 4096, and the chunk framing
        // must not count against it.
        request.maxBodyBytes = body.size();
        EXPECT_EQ(sendNow(transfer, request).body, body);
    }
}

namespace {

// Answers every connection with the given bytes, then closes it (after a pause, when given).
class ClosingPeer {
public:
    explicit ClosingPeer(QByteArray answer, std::chrono::milliseconds pause = 0ms)
        : m_answer(std::move(answer)), m_pause(pause)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The answer is held back until the end of the request's head has been read.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write(m_answer);
                    // disconnectFromHost() sends the queued bytes before it closes, unlike
                    // abort(), so the client gets the full answer first. The timer is tied to the
                    // socket and does not fire if the socket is gone by then.
                    if (m_pause.count() > 0)
                        QTimer::singleShot(m_pause, socket, [socket] { socket->disconnectFromHost(); });
                    else
                        socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
    QByteArray m_answer;
    std::chrono::milliseconds m_pause;
};

// Compresses in a single deflate call. This works because deflateBound gives the largest size the
// output can take, so Z_FINISH does not run out of room.
QByteArray gzipped(const QByteArray &plain)
{
    z_stream stream{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own format.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(plain.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // The buffer was sized for the worst case, so it is cut to the bytes actually written before
    // it is returned.
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// The announced length is separate from the body's size so that a test can promise more than it
// sends, as with 25 bytes under a length of 1000.
QByteArray sized(const QByteArray &headers, const QByteArray &body, qint64 announced)
{
    return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + QByteArray::number(announced) + "\r\n\r\n" + body;
}

} // namespace

// An answer whose body ends before its end (short of its length, a chunk or a compressed stream
// cut off, a compressed stream that does not decode) is a failed transfer, never a whole answer.
TEST(HttpTransfer, ABodyCutShortIsAFailedTransfer)
{
    QByteArray text;
    // Varied numbers keep the text from shrinking to almost nothing, so half of the packed stream
    // is still a real part of it. The loop takes about 21,400 steps, and the product stays near
    // 170 million, well inside an int.
    for (int i = 0; text.size() < 200000; ++i)
        text += QByteArray::number(i * 7919) + ' ';
    const QByteArray packed = gzipped(text);
    const QByteArray gzip = "Content-Encoding: gzip\r\n";
    // The cases differ in what gives the cut away. Where the length matches the bytes sent, or is
    // left out, only the unfinished or unreadable gzip stream can show that the body is not whole.
    const struct {
        const char *name;
        QByteArray answer;
    } cut[] = {
        {"short of its length", sized({}, QByteArray(25, 'a'), 1000)},
        {"compressed, short of its length", sized(gzip, packed.left(packed.size() / 2), packed.size())},
        {"compressed stream cut, length as sent", sized(gzip, packed.left(packed.size() / 2), packed.size() / 2)},
        {"compressed stream cut, no length", "HTTP/1.1 200 OK\r\n" + gzip + "\r\n" + packed.left(packed.size() / 2)},
        {"compressed stream that does not decode", sized(gzip, QByteArray(64, 'z'), 64)},
    };
    HttpTransfer transfer;
    for (const auto &c : cut) {
        SCOPED_TRACE(c.name);
        ClosingPeer peer(c.answer);
        TransferRequest request;
        request.url = peer.url();
        request.timeout = 10s;
        try {
            const TransferReply reply = sendNow(transfer, request);
            // Adds a failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "taken as whole: " << reply.status << " with " << reply.body.size() << " bytes";
        } catch (const TransferError &error) {
            EXPECT_EQ(error.kind(), TransferError::Kind::ConnectionFailed) << error.what();
        }
    }

    // Whole answers still come through: compressed, and ended by the close itself.
    const struct {
        const char *name;
        QByteArray answer;
        QByteArray body;
    } whole[] = {
        {"compressed", sized(gzip, packed, packed.size()), text},
        {"compressed, no length", "HTTP/1.1 200 OK\r\n" + gzip + "\r\n" + packed, text},
        {"ended by the close", "HTTP/1.1 200 OK\r\n\r\n" + text, text},
        {"empty", sized({}, {}, 0), {}},
    };
    for (const auto &c : whole) {
        SCOPED_TRACE(c.name);
        ClosingPeer peer(c.answer);
        TransferRequest request;
        request.url = peer.url();
        request.timeout = 10s;
        const TransferReply reply = sendNow(transfer, request);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, c.body);
    }
}

// A chunked body cut short: the toolkit's reader now and then takes it as whole when the close
// comes (it says so nowhere in the reply; the README states it), so a few tries are allowed, but
// one the toolkit reports as cut must be a failed transfer, never a short whole answer.
TEST(HttpTransfer, ACutChunkedBodyIsAFailedTransfer)
{
    // The chunk announces hexadecimal 400, which is 1024 bytes, but 100 follow and there is no
    // closing chunk.
    const QByteArray answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n400\r\n" + QByteArray(100, 'c');
    HttpTransfer transfer;
    QStringList taken;
    std::optional<TransferError::Kind> refused;
    // Stops at the first refusal and gives up after five tries, keeping a note of each reply taken
    // as whole for the failure message.
    for (int attempt = 0; attempt < 5 && !refused; ++attempt) {
        // The pause gives the client time to read the partial chunk before the close arrives.
        ClosingPeer peer(answer, 300ms);
        TransferRequest request;
        request.url = peer.url();
        request.timeout = 10s;
        try {
            const TransferReply reply = sendNow(transfer, request);
            taken << QStringLiteral("%1 with %2 bytes").arg(reply.status).arg(reply.body.size());
        } catch (const TransferError &error) {
            refused = error.kind();
        }
    }
    ASSERT_TRUE(refused.has_value()) << "taken as whole every time: " << taken.join(u", ").toStdString();
    EXPECT_EQ(*refused, TransferError::Kind::ConnectionFailed);
}

// Every answer has a bound: one left unset (or set below zero) is the default, and a small
// compressed body counts as what it decodes to.
TEST(HttpTransfer, AnAnswerIsBoundedWhenNoBoundIsSet)
{
    for (const qint64 bound : {qint64(0), qint64(-1)}) {
        SCOPED_TRACE(bound);
        EndlessChunkedPeer peer(qint64(64) << 20);
        HttpTransfer transfer;
        TransferRequest request;
        request.url = peer.url();
        request.timeout = 60s;
        // The zero round leaves the field untouched, so it tests the default of a new request and
        // not an explicit 0.
        if (bound < 0)
            request.maxBodyBytes = bound;
        try {
            const TransferReply reply = sendNow(transfer, request);
            ADD_FAILURE() << "taken: " << reply.body.size() << " bytes";
        } catch (const TransferError &error) {
            EXPECT_EQ(error.kind(), TransferError::Kind::TooLarge);
        }
        EXPECT_LT(peer.sent(), TransferRequest::kDefaultMaxBodyBytes + (qint64(16) << 20));
    }

    // 8 MiB of zeros pack into less than 64 KiB. With a bound of 1 MiB the bytes on the wire fit
    // easily while the decoded body is eight times too large, so counting the compressed size
    // would let it through.
    const QByteArray bomb = gzipped(QByteArray(8 << 20, '\0'));
    ASSERT_LT(bomb.size(), 64 << 10);
    ClosingPeer peer(sized("Content-Encoding: gzip\r\n", bomb, bomb.size()));
    HttpTransfer transfer;
    TransferRequest request;
    request.url = peer.url();
    request.timeout = 10s;
    request.maxBodyBytes = 1 << 20;
    try {
        const TransferReply reply = sendNow(transfer, request);
        ADD_FAILURE() << "taken: " << reply.body.size() << " bytes";
    } catch (const TransferError &error) {
        EXPECT_EQ(error.kind(), TransferError::Kind::TooLarge);
    }
}
