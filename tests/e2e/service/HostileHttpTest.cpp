// The stand-in under a hostile client on loopback with a valid token: bodies nested past what the
// client's reader reads, chunk sizes that overflow, lenient framing, answers left unread, huge
// chunked uploads, a crowd of idle connections, sign-in timing and form bodies.

#include "ServiceCalls.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/TestCertificates.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QUuid>
#include <QtNetwork/QSslSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <memory>
#include <vector>

using namespace ostrel::test;

namespace {

constexpr int kRequestTimeoutMs = 3000;

QByteArray chunked(const QByteArray &body, qsizetype chunk)
{
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += chunk) {
        const QByteArray part = body.mid(at, chunk);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

QByteArray deepArray(int depth)
{
    return R"({"x":)" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

QByteArray deepObject(int depth)
{
    QByteArray out;
    out.reserve(depth * 6);
    for (int i = 0; i < depth; ++i)
        out += R"({"a":)";
    return out + "1" + QByteArray(depth, '}');
}

// Answers read off a stream of raw response bytes: statuses, as they complete.
struct AnswerReader {
    QByteArray pending;
    std::vector<int> statuses;
    void feed(const QByteArray &bytes)
    {
        pending += bytes;
        for (;;) {
            const qsizetype headEnd = pending.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QRegularExpressionMatch length =
                QRegularExpression(QStringLiteral("content-length: (\\d+)"), QRegularExpression::CaseInsensitiveOption)
                    .match(QString::fromLatin1(pending.left(headEnd)));
            const qsizetype total = headEnd + 4 + (length.hasMatch() ? length.captured(1).toLongLong() : 0);
            if (pending.size() < total)
                return;
            statuses.push_back(statusOf(pending));
            pending.remove(0, total);
        }
    }
};

// A live epoch's grant and the relay's address, opened through the service's live routes.
struct RelayGrant {
    QString grant;
    QUrl relay;
};

RelayGrant openLiveEpoch(StandInService &service, const StandInAccount &account)
{
    service.seed(QStringLiteral("meetings"), QJsonArray{QJsonObject{{"id", "m-live"}, {"title", "Live"}}}, account.userID);
    const QString capture = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const Call started = call(service.baseUrl(), "POST", QStringLiteral("/api/meetings/m-live/live/start"), account.accessToken,
                              QJsonDocument(QJsonObject{{"capture_id", capture}}).toJson());
    EXPECT_EQ(started.status, 200) << started.body.toStdString();
    const QJsonObject epochBody{{"capture_id", capture}, {"first_sample", 0}, {"end_sample", 160000}, {"captured_through", 0},
                                {"generation", started.json().object().value(QStringLiteral("generation")).toInteger()},
                                {"channel_starts", QJsonArray{0, 0}}, {"role", "live"}};
    const Call epoch = call(service.baseUrl(), "POST", QStringLiteral("/api/meetings/m-live/live/epochs"), account.accessToken,
                            QJsonDocument(epochBody).toJson());
    EXPECT_EQ(epoch.status, 200) << epoch.body.toStdString();
    return {epoch.json().object().value(QStringLiteral("grant")).toString(),
            QUrl(epoch.json().object().value(QStringLiteral("relay_origin")).toString())};
}

// A TLS connection to the relay that trusts the test's authority; false when it fails.
bool connectToRelay(QSslSocket &socket, const QUrl &relay, const TestCertificates &certificates)
{
    QSslConfiguration tls = socket.sslConfiguration();
    tls.addCaCertificates(certificates.authority);
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(relay.host(), quint16(relay.port()));
    return socket.waitForEncrypted(5000);
}

} // namespace

// Every write route the service registers (read from its own route list) gets each hostile body
// and framing with a valid token: a 4xx answer, within the request timeout, and the service
// answers afterwards.
TEST(HostileHttp, EveryWriteRouteRefusesHostileBodiesAndFramings)
{
    StandInService service({}, {QStringLiteral("--request-timeout-ms"), QString::number(kRequestTimeoutMs)});
    const StandInAccount a = StandInAccount::signUp(service);
    ASSERT_FALSE(a.accessToken.isEmpty());
    std::vector<std::pair<QByteArray, QString>> routes;
    for (const QJsonValue &entry : call(service.baseUrl(), "GET", QStringLiteral("/__test__/routes"), {}).json().array()) {
        const QByteArray method = entry.toObject().value(QStringLiteral("method")).toString().toLatin1();
        if (method != "GET" && method != "HEAD")
            routes.emplace_back(method, entry.toObject().value(QStringLiteral("pattern")).toString());
    }
    ASSERT_GT(routes.size(), 50u);
    // Signing every device out comes last, so the token lives through the other routes.
    std::stable_partition(routes.begin(), routes.end(), [](const auto &route) { return !route.second.endsWith(QLatin1String("logout-all")); });

    const QByteArray array = deepArray(50000);
    const QByteArray object = deepObject(80000);   // 480 KB: within the smallest body limit (the analytics intake's)
    const struct {
        const char *what;
        QByteArray headers;   // after the request line and the token
        QByteArray body;
        int status;           // 0: any answer below 500 (a route free to read the bytes as text)
    } cases[] = {
        {"JSON nested 50,000 deep", "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(array.size()), array, 400},
        {"an object nested 80,000 deep", "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(object.size()), object, 400},
        {"deep JSON in chunks", "Content-Type: application/json\r\nTransfer-Encoding: chunked", chunked(array, 4096), 400},
        {"a chunk size past every limit", "Transfer-Encoding: chunked", "1\r\n{\r\n7FFFFFFFFFFFFFFF\r\n}", 413},
        {"a chunk size that overflows 64 bits", "Transfer-Encoding: chunked", "1FFFFFFFFFFFFFFFFF\r\n{}\r\n0\r\n\r\n", 413},
        {"a signed length", "Content-Type: application/json\r\nContent-Length: +2", "{}", 400},
        {"a length with a prefix", "Content-Type: application/json\r\nContent-Length: 0x2", "{}", 400},
        {"a chunk size with a prefix", "Transfer-Encoding: chunked", "0x2\r\n{}\r\n0\r\n\r\n", 400},
        {"a signed chunk size", "Transfer-Encoding: chunked", "+2\r\n{}\r\n0\r\n\r\n", 400},
        // Last: signing every device out may take a body it does not read.
        {"deep JSON without a type", "Content-Length: " + QByteArray::number(array.size()), array, 0},
    };
    for (const auto &[method, pattern] : routes) {
        QString path = pattern;
        path.replace(QRegularExpression(QStringLiteral(R"(\{[a-z]+\.\.\.\})"), QRegularExpression::CaseInsensitiveOption), QStringLiteral("image/1.png"));
        path.replace(QRegularExpression(QStringLiteral(R"(\{[A-Za-z]+\})")), QStringLiteral("1"));
        const QByteArray start = method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nAuthorization: Bearer "
            + a.accessToken.toLatin1() + "\r\n";
        for (const auto &c : cases) {
            QElapsedTimer clock;
            clock.start();
            const int status = statusOf(rawExchange(service.baseUrl(), start + c.headers + "\r\n\r\n" + c.body, kRequestTimeoutMs + 2000));
            const std::string where = method.toStdString() + ' ' + path.toStdString() + ": " + c.what;
            if (c.status != 0)
                EXPECT_EQ(status, c.status) << where;
            else
                EXPECT_TRUE(status >= 200 && status < 500) << where << " -> " << status;
            EXPECT_LT(clock.elapsed(), kRequestTimeoutMs + 1000) << where;
            ASSERT_TRUE(service.isRunning()) << where;
        }
        service.request("DELETE", QStringLiteral("/__test__/requests"));   // the log keeps bodies
    }
    EXPECT_EQ(call(service.baseUrl(), "GET", QStringLiteral("/healthz"), {}).status, 200);
}

// A client that sends 300 requests and reads none of the answers: the service stops reading its
// requests rather than holding every answer, and sends them all once the client reads.
TEST(HostileHttp, UnreadPipelinedAnswersDoNotPileUp)
{
    // Under the address sanitizer freed memory is held back for a while; a small hold keeps the
    // figure the service's own.
    const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", sanitizer + ":quarantine_size_mb=1");
    StandInService service;
    qputenv("ASAN_OPTIONS", sanitizer);
    const StandInAccount a = StandInAccount::signUp(service);
    for (int batch = 0; batch < 2; ++batch) {   // a seed body is held to 1 MB
        QJsonArray notes;
        for (int i = batch * 25; i < batch * 25 + 25; ++i)
            notes.append(QJsonObject{{"id", QStringLiteral("n%1").arg(i)}, {"title", "T"}, {"body_md", QString(30000, QLatin1Char('w'))},
                                     {"updated_at", QStringLiteral("2026-01-01T00:00:%1.000000Z").arg(i, 2, 10, QLatin1Char('0'))}});
        service.seed(QStringLiteral("notes"), notes, a.userID);
    }
    const Call one = call(service.baseUrl(), "GET", QStringLiteral("/api/notes"), a.accessToken);
    ASSERT_EQ(one.status, 200);
    ASSERT_GT(one.body.size(), 1400000);

    const qint64 before = residentKiB(service.processId(), "VmHWM:");
    QTcpSocket socket;
    socket.setReadBufferSize(64 * 1024);   // this client reads nothing until it is told to
    socket.connectToHost(QHostAddress::LocalHost, quint16(service.baseUrl().port()));
    ASSERT_TRUE(socket.waitForConnected(5000));
    constexpr int kRequests = 300;
    QByteArray requests;
    for (int i = 0; i < kRequests; ++i)
        requests += "GET /api/notes HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + a.accessToken.toLatin1() + "\r\n\r\n";
    socket.write(requests);
    socket.waitForBytesWritten(5000);
    // Long enough for every answer to be made, were they all made at once.
    for (int i = 0; i < 24; ++i) {
        QThread::msleep(250);
        EXPECT_EQ(call(service.baseUrl(), "GET", QStringLiteral("/healthz"), {}).status, 200);
    }
    const qint64 peak = residentKiB(service.processId(), "VmHWM:");
    std::printf("%d unread pipelined note lists of %lld bytes: peak resident %lld KiB before, %lld KiB after (growth %lld KiB)\n",
                kRequests, static_cast<long long>(one.body.size()), static_cast<long long>(before), static_cast<long long>(peak),
                static_cast<long long>(peak - before));
    EXPECT_LT(peak - before, 128 * 1024);

    // Once the client reads, the answers come again, past those made before it stopped.
    constexpr size_t kRead = 40;
    socket.setReadBufferSize(0);
    AnswerReader answers;
    QElapsedTimer clock;
    clock.start();
    while (answers.statuses.size() < kRead && clock.elapsed() < 60000 && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(1000);
        answers.feed(socket.readAll());
    }
    EXPECT_GE(answers.statuses.size(), kRead);
    EXPECT_TRUE(std::all_of(answers.statuses.begin(), answers.statuses.end(), [](int s) { return s == 200; }));
}

// A 90 MB upload in 64 KB chunks completes, in a time close to the same upload with a length,
// and other clients are answered meanwhile.
TEST(HostileHttp, ALargeChunkedUploadCompletesLikeOneWithALength)
{
    StandInService service;
    const StandInAccount a = StandInAccount::signUp(service);
    QByteArray file(90 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char('a' + (i * 7) % 26);
    const QByteArray body = "--b0undary\r\ncontent-disposition: form-data; name=\"file\"; filename=\"big.bin\"\r\n"
                            "content-type: application/octet-stream\r\n\r\n" + file + "\r\n--b0undary--\r\n";
    file.clear();
    const QByteArray head = "POST /api/uploads/file HTTP/1.1\r\nHost: x\r\nConnection: close\r\nAuthorization: Bearer "
        + a.accessToken.toLatin1() + "\r\nContent-Type: multipart/form-data; boundary=b0undary\r\n";

    auto upload = [&](const QByteArray &framing, const QByteArray &payload, qint64 &elapsedMs) {
        QElapsedTimer clock;
        clock.start();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(service.baseUrl().port()));
        if (!socket.waitForConnected(5000))
            return 0;
        socket.write(head + framing + "\r\n\r\n");
        constexpr qsizetype kPiece = 4 * 1024 * 1024;
        QByteArray received;
        for (qsizetype at = 0; at < payload.size() && socket.state() == QAbstractSocket::ConnectedState; at += kPiece) {
            socket.write(payload.mid(at, kPiece));
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(30000)) {
            }
        }
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(60000))
            received += socket.readAll();
        received += socket.readAll();
        elapsedMs = clock.elapsed();
        return statusOf(received);
    };
    qint64 lengthMs = 0, chunkedMs = 0;
    const qint64 lengthCpuStart = cpuMs(service.processId());
    EXPECT_EQ(upload("Content-Length: " + QByteArray::number(body.size()), body, lengthMs), 201);
    const qint64 lengthCpuMs = cpuMs(service.processId()) - lengthCpuStart;
    service.request("DELETE", QStringLiteral("/__test__/requests"));
    const qint64 before = residentKiB(service.processId(), "VmRSS:");
    const QByteArray chunks = chunked(body, 64 * 1024);
    const qint64 chunkedCpuStart = cpuMs(service.processId());
    EXPECT_EQ(upload("Transfer-Encoding: chunked", chunks, chunkedMs), 201);
    const qint64 chunkedCpuMs = cpuMs(service.processId()) - chunkedCpuStart;
    const qint64 peak = residentKiB(service.processId(), "VmHWM:");
    std::printf("90 MB upload: %lld ms (service CPU %lld ms) with a length, %lld ms (service CPU %lld ms) in 64 KB chunks; "
                "resident %lld KiB before the chunked one, peak %lld KiB\n",
                static_cast<long long>(lengthMs), static_cast<long long>(lengthCpuMs), static_cast<long long>(chunkedMs),
                static_cast<long long>(chunkedCpuMs), static_cast<long long>(before), static_cast<long long>(peak));
    // The service's own work: a decoder whose cost per chunk grows with what came before spends
    // many times the CPU. Wall time moves with the machine's other load between the two uploads,
    // so it only bounds a stall (reads that wait on a timer or for data already sent).
    ASSERT_GE(lengthCpuStart, 0);
    EXPECT_LT(chunkedCpuMs, 2 * lengthCpuMs + 500);
    EXPECT_LT(chunkedMs, 4 * lengthMs + 30000);
    EXPECT_EQ(call(service.baseUrl(), "GET", QStringLiteral("/healthz"), {}).status, 200);
}

// Idle connections filling the cap do not lock a newcomer out: the longest-idle one makes room.
TEST(HostileHttp, IdleConnectionsMakeRoomForANewClient)
{
    constexpr int kCap = 16;
    StandInService service({}, {QStringLiteral("--max-connections"), QString::number(kCap)});
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < kCap; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, quint16(service.baseUrl().port()));
        ASSERT_TRUE(socket->waitForConnected(5000));
        socket->write("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(socket->waitForReadyRead(5000));
        ASSERT_EQ(statusOf(socket->readAll()), 200) << i;
        idle.push_back(std::move(socket));
        QThread::msleep(5);
    }
    // A client that arrives now is served, over and over.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(call(service.baseUrl(), "GET", QStringLiteral("/healthz"), {}).status, 200) << i;
    // The oldest idle connections made the room.
    if (idle.front()->state() == QAbstractSocket::ConnectedState)
        idle.front()->waitForDisconnected(5000);
    EXPECT_NE(idle.front()->state(), QAbstractSocket::ConnectedState);
    idle.back()->write("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(idle.back()->waitForReadyRead(5000));
    EXPECT_EQ(statusOf(idle.back()->readAll()), 200);
}

// Heads sent in part and never finished fill the cap: a newcomer is still served (the head longest
// in arriving makes room), and a head that never completes is closed at its own timeout.
TEST(HostileHttp, HalfSentHeadsDoNotLockNewcomersOut)
{
    constexpr int kCap = 16;
    StandInService service({}, {QStringLiteral("--max-connections"), QString::number(kCap), QStringLiteral("--head-timeout-ms"),
                                QStringLiteral("1500")});
    std::vector<std::unique_ptr<QTcpSocket>> halves;
    for (int i = 0; i < kCap; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, quint16(service.baseUrl().port()));
        ASSERT_TRUE(socket->waitForConnected(5000));
        socket->write("GET /healthz HTTP/1.1\r\nHost: x\r\n");
        ASSERT_TRUE(socket->waitForBytesWritten(5000));
        halves.push_back(std::move(socket));
        QThread::msleep(5);
    }
    QThread::msleep(100);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(call(service.baseUrl(), "GET", QStringLiteral("/healthz"), {}).status, 200) << i;
    // The last of them, never finished, is closed once its head has taken too long.
    QTcpSocket *last = halves.back().get();
    if (last->state() == QAbstractSocket::ConnectedState)
        last->waitForDisconnected(8000);
    EXPECT_NE(last->state(), QAbstractSocket::ConnectedState);
}

// One WebSocket frame that announces 1 GiB on the relay's stream: the relay refuses it from its
// header and closes, rather than keeping what arrives; and the relay holds a bounded number of
// connections, so a crowd of them does not take it over.
TEST(HostileHttp, TheRelayRefusesAnOversizedFrameAndBoundsItsConnections)
{
    QTemporaryDir folder;
    const TestCertificates certificates = TestCertificates::make(folder.path());
    const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", sanitizer + ":quarantine_size_mb=1");
    StandInService service({}, certificates.relayArguments());
    qputenv("ASAN_OPTIONS", sanitizer);
    const StandInAccount account = StandInAccount::signUp(service);
    const RelayGrant grant = openLiveEpoch(service, account);
    ASSERT_FALSE(grant.grant.isEmpty());

    QSslSocket stream;
    ASSERT_TRUE(connectToRelay(stream, grant.relay, certificates));
    stream.write("GET /v1/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nAuthorization: Bearer "
                 + grant.grant.toLatin1() + "\r\n\r\n");
    QByteArray upgrade;
    while (!upgrade.contains("\r\n\r\n") && stream.waitForReadyRead(5000))
        upgrade += stream.readAll();
    ASSERT_TRUE(upgrade.startsWith("HTTP/1.1 101")) << upgrade.toStdString();

    // A new stream readies the relay's recognizer on its own thread (tens of MB, the later the
    // busier the machine). That thread takes jobs in order, so once the commit that answers a
    // close message is back, what grows after it grows with what this client sends.
    const QByteArray closeMessage = R"({"type":"close"})";
    stream.write(QByteArray("\x81", 1) + char(0x80 | closeMessage.size()) + QByteArray(4, '\0') + closeMessage);
    QByteArray answers = upgrade;
    while (!answers.contains(R"("terminal":true)") && stream.waitForReadyRead(30000))
        answers += stream.readAll();
    ASSERT_TRUE(answers.contains(R"("terminal":true)")) << answers.toStdString();

    const qint64 before = residentKiB(service.processId(), "VmHWM:");
    // A masked binary frame of 2^30 bytes, then its first 48 MB (zeros, masked with a zero key).
    QByteArray frame("\x82\xff", 2);
    for (int shift = 56; shift >= 0; shift -= 8)
        frame += char((quint64(1) << 30) >> shift & 0xff);
    frame += QByteArray(4, '\0');
    stream.write(frame);
    const QByteArray piece(1024 * 1024, '\0');
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    for (; sent < 48 && stream.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 20000; ++sent) {
        stream.write(piece);
        while (stream.bytesToWrite() > 4 * piece.size() && stream.waitForBytesWritten(1000)) {
        }
    }
    // The relay has ended the stream (a close frame or the connection's end) well before 1 GiB.
    while (stream.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 20000)
        stream.waitForDisconnected(500);
    EXPECT_NE(stream.state(), QAbstractSocket::ConnectedState) << sent << " MB taken";
    const qint64 peak = residentKiB(service.processId(), "VmHWM:");
    std::printf("a frame announcing 1 GiB, %d MB of it sent: peak resident %lld KiB before, %lld KiB after\n", sent,
                static_cast<long long>(before), static_cast<long long>(peak));
    EXPECT_LT(peak - before, 16 * 1024);

    // A crowd of connections that never send a head is bounded: each newcomer past the share
    // of one address ends the oldest of them, so the relay holds at most that share.
    std::vector<std::unique_ptr<QSslSocket>> crowd;
    int handshakes = 0;
    for (int i = 0; i < 80; ++i) {
        auto socket = std::make_unique<QSslSocket>();
        handshakes += connectToRelay(*socket, grant.relay, certificates);
        crowd.push_back(std::move(socket));
    }
    EXPECT_EQ(handshakes, 80);
    QThread::msleep(200);
    int open = 0;
    for (const auto &socket : crowd) {
        socket->waitForReadyRead(10);
        open += socket->state() == QAbstractSocket::ConnectedState;
    }
    EXPECT_LE(open, 32);
    EXPECT_NE(crowd.front()->state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(service.isRunning());
}

namespace {

// Opens a live stream with the grant; the relay's first answer to it, or nothing.
QByteArray openStream(QSslSocket &stream, const RelayGrant &grant, const TestCertificates &certificates)
{
    if (!connectToRelay(stream, grant.relay, certificates))
        return {};
    stream.write("GET /v1/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nAuthorization: Bearer "
                 + grant.grant.toLatin1() + "\r\n\r\n");
    QByteArray answer;
    while (!answer.contains("\r\n\r\n") && stream.waitForReadyRead(5000))
        answer += stream.readAll();
    return answer;
}

} // namespace

// Connections that never begin TLS, let alone show a grant, fill the relay's cap: live streams
// are still taken (the oldest of them makes room), and a stream already running is never what
// makes room.
TEST(HostileHttp, SilentConnectionsDoNotKeepLiveStreamsOut)
{
    QTemporaryDir folder;
    const TestCertificates certificates = TestCertificates::make(folder.path());
    StandInService service({}, certificates.relayArguments());
    const StandInAccount account = StandInAccount::signUp(service);
    const RelayGrant grant = openLiveEpoch(service, account);
    ASSERT_FALSE(grant.grant.isEmpty());

    QSslSocket running;
    ASSERT_TRUE(openStream(running, grant, certificates).startsWith("HTTP/1.1 101"));

    // The attacker keeps 64 silent connections open, opening a new one for each the relay ends.
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    auto refill = [&] {
        silent.erase(std::remove_if(silent.begin(), silent.end(),
                                    [](const auto &socket) {
                                        socket->waitForReadyRead(1);
                                        return socket->state() != QAbstractSocket::ConnectedState;
                                    }),
                     silent.end());
        while (silent.size() < 64) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, quint16(grant.relay.port()));
            if (!socket->waitForConnected(2000))
                break;
            silent.push_back(std::move(socket));
        }
        QThread::msleep(50);   // until the relay has taken them all
    };
    constexpr int kProbes = 20;
    int answered = 0;
    for (int i = 0; i < kProbes; ++i) {
        refill();
        QSslSocket probe;
        answered += openStream(probe, grant, certificates).startsWith("HTTP/1.1 101");
        probe.abort();
    }
    std::printf("live streams opened with 64 silent connections held open: %d of %d\n", answered, kProbes);
    EXPECT_EQ(answered, kProbes);

    // The stream begun before them all still answers.
    const QByteArray closeMessage = R"({"type":"close"})";
    running.write(QByteArray("\x81", 1) + char(0x80 | closeMessage.size()) + QByteArray(4, '\0') + closeMessage);
    QByteArray answers;
    while (!answers.contains(R"("terminal":true)") && running.waitForReadyRead(30000))
        answers += running.readAll();
    EXPECT_TRUE(answers.contains(R"("terminal":true)")) << answers.toStdString();
    EXPECT_TRUE(service.isRunning());
}

// Bodies begun and sent a byte at a time fill the cap: a newcomer is still served (the slowest
// body makes room), and such a body is refused once it falls below the least rate, long before
// the request timeout would end the whole wave at once.
TEST(HostileHttp, HalfSentBodiesDoNotLockNewcomersOut)
{
    constexpr int kCap = 16;
    StandInService service({}, {QStringLiteral("--max-connections"), QString::number(kCap), QStringLiteral("--body-grace-ms"),
                                QStringLiteral("1000"), QStringLiteral("--min-body-rate"), QStringLiteral("1024")});
    std::vector<std::unique_ptr<QTcpSocket>> trickles;
    for (int i = 0; i < kCap; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, quint16(service.baseUrl().port()));
        ASSERT_TRUE(socket->waitForConnected(5000));
        socket->write("POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{");
        ASSERT_TRUE(socket->waitForBytesWritten(5000));
        trickles.push_back(std::move(socket));
    }
    auto trickle = [&] {
        for (auto &socket : trickles)
            if (socket->state() == QAbstractSocket::ConnectedState) {
                socket->write(" ");
                socket->flush();
            }
    };
    QThread::msleep(100);
    trickle();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(call(service.baseUrl(), "GET", QStringLiteral("/healthz"), {}).status, 200) << i;

    // The bodies left are refused (408) after the grace, as they fall behind the rate.
    QElapsedTimer clock;
    clock.start();
    int open = kCap;
    while (open > 0 && clock.elapsed() < 6000) {
        QThread::msleep(100);
        trickle();
        open = 0;
        for (auto &socket : trickles) {
            socket->waitForReadyRead(1);
            open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        }
    }
    EXPECT_EQ(open, 0) << "still open after " << clock.elapsed() << " ms";
    EXPECT_LT(clock.elapsed(), 6000);
    int refused = 0;
    for (auto &socket : trickles)
        refused += statusOf(socket->readAll()) == 408 ? 1 : 0;
    EXPECT_GT(refused, 0);
}

// Six large uploads arriving at once hold their bytes in files, not in the service's memory, and
// one completed afterwards is stored whole.
TEST(HostileHttp, LargeBodiesWaitOnDiskWhileTheyArrive)
{
    const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", sanitizer + ":quarantine_size_mb=1");
    StandInService service;
    qputenv("ASAN_OPTIONS", sanitizer);
    const StandInAccount a = StandInAccount::signUp(service);
    constexpr qsizetype kFile = 20 * 1024 * 1024;
    QByteArray file(kFile, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char('a' + (i * 7) % 26);
    const QByteArray body = "--b0undary\r\ncontent-disposition: form-data; name=\"file\"; filename=\"big.bin\"\r\n"
                            "content-type: application/octet-stream\r\n\r\n" + file + "\r\n--b0undary--\r\n";
    const QByteArray head = "POST /api/uploads/file HTTP/1.1\r\nHost: x\r\nConnection: close\r\nAuthorization: Bearer "
        + a.accessToken.toLatin1() + "\r\nContent-Type: multipart/form-data; boundary=b0undary\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n";
    const qsizetype held = body.size() - 1024 * 1024;   // all but the last megabyte, for now

    const qint64 before = residentKiB(service.processId(), "VmHWM:");
    std::vector<std::unique_ptr<QTcpSocket>> uploads;
    for (int i = 0; i < 6; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, quint16(service.baseUrl().port()));
        ASSERT_TRUE(socket->waitForConnected(5000));
        socket->write(head);
        for (qsizetype at = 0; at < held; at += 4 * 1024 * 1024) {
            socket->write(body.mid(at, std::min<qsizetype>(4 * 1024 * 1024, held - at)));
            while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(10000)) {
            }
        }
        uploads.push_back(std::move(socket));
    }
    QThread::msleep(300);   // what was sent has been read
    const qint64 peak = residentKiB(service.processId(), "VmHWM:");
    std::printf("6 uploads of %lld bytes, all but 1 MB of each sent: peak resident %lld KiB before, %lld KiB after\n",
                static_cast<long long>(body.size()), static_cast<long long>(before), static_cast<long long>(peak));
    EXPECT_LT(peak - before, 24 * 1024);

    // The first one, finished, is stored as it was sent.
    QTcpSocket &first = *uploads.front();
    first.write(body.mid(held));
    QByteArray answer;
    while (first.state() == QAbstractSocket::ConnectedState && first.waitForReadyRead(20000))
        answer += first.readAll();
    answer += first.readAll();
    ASSERT_EQ(statusOf(answer), 201) << answer.left(300).toStdString();
    const QString key = QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object().value(QStringLiteral("key")).toString();
    const QUrl url(call(service.baseUrl(), "GET", QStringLiteral("/api/uploads/") + key, a.accessToken).json().object().value(QStringLiteral("url")).toString());
    const Call stored = call(service.baseUrl(), "GET", url.path(), {});
    EXPECT_EQ(stored.status, 200);
    EXPECT_TRUE(stored.body == file) << "stored " << stored.body.size() << " bytes";
}

// A refused sign-in takes as long for an address without an account as for a wrong password,
// so its timing does not tell which addresses have accounts.
TEST(HostileHttp, AnUnknownAddressTakesAsLongToRefuseAsAKnownOne)
{
    StandInService service;
    const StandInAccount a = StandInAccount::signUp(service, QStringLiteral("known@example.com"));
    auto refusalMs = [&](const QString &email) {
        const QByteArray body = QJsonDocument(QJsonObject{{"email", email}, {"password", "not the password"}}).toJson(QJsonDocument::Compact);
        QElapsedTimer clock;
        clock.start();
        const int status = statusOf(rawExchange(service.baseUrl(),
                                                "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: application/json\r\n"
                                                "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body));
        const qint64 elapsed = clock.nsecsElapsed();
        EXPECT_EQ(status, 401) << email.toStdString();
        return double(elapsed) / 1e6;
    };
    // Four tries each: the fifth wrong password would lock the known address.
    std::vector<double> known, unknown;
    for (int i = 0; i < 4; ++i) {
        known.push_back(refusalMs(a.email));
        unknown.push_back(refusalMs(QStringLiteral("nobody%1@example.com").arg(i)));
    }
    std::sort(known.begin(), known.end());
    std::sort(unknown.begin(), unknown.end());
    const double knownMedian = (known[1] + known[2]) / 2, unknownMedian = (unknown[1] + unknown[2]) / 2;
    std::printf("refused sign-in, median of 4: %.1f ms for an account's address, %.1f ms for an unknown one\n", knownMedian, unknownMedian);
    EXPECT_LE(knownMedian, 3 * unknownMedian);
}

namespace {

// Events of the least form unless properties are given.
QByteArray batchOf(int events, const QByteArray &properties = {})
{
    const QByteArray event = properties.isEmpty() ? QByteArray(R"({"event":"e"})")
                                                  : R"({"event":"e","distinct_id":"d","properties":)" + properties + '}';
    QByteArray out = R"({"api_key":"project token","batch":[)";
    for (int i = 0; i < events; ++i)
        out += (i ? "," : "") + event;
    return out + "]}";
}

QByteArray postBatch(const QUrl &service, const QByteArray &body)
{
    return rawExchange(service, "POST /batch/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: "
                                    + QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

int storedEvents(StandInService &service)
{
    return int(call(service.baseUrl(), "GET", QStringLiteral("/__test__/analytics/events"), {}).json().array().size());
}

} // namespace

// The analytics intake needs no sign-in, so its bounds are all that stand between a sender and
// the store: a body or an event count past what the program ever sends is refused, and a batch is
// stored whole or not at all.
TEST(HostileHttp, TheAnalyticsIntakeIsBoundedAndStoresABatchWholeOrNotAtAll)
{
    StandInService service;
    // A batch as large as the program's queue holds, with properties of a realistic size.
    const QByteArray properties = R"({"$lib":"ostrel-analytics","$lib_version":"1.0.0","$os":"Linux","$os_version":"Debian 12",)"
                                  R"("app_version":"1.4.2","$session_id":")" + QByteArray(36, 's') + R"(","section":")" + QByteArray(200, 'x') + "\"}";
    EXPECT_EQ(statusOf(postBatch(service.baseUrl(), batchOf(250, properties))), 200);
    EXPECT_EQ(storedEvents(service), 250);

    const struct {
        const char *what;
        QByteArray body;
        int status;
    } refused[] = {
        {"70,000 small events in 1 MB", batchOf(70000), 413},
        {"501 events", batchOf(501), 413},
        {"a good event, then a malformed one", R"({"api_key":"k","batch":[{"event":"kept?"},{"event":7}]})", 400},
        {"an event that is no object", R"({"api_key":"k","batch":[{"event":"kept?"},"e"]})", 400},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(statusOf(postBatch(service.baseUrl(), c.body)), c.status) << c.what;
        EXPECT_EQ(storedEvents(service), 250) << c.what;
    }
}

// Two senders pouring the largest batches into the intake keep no one from signing in: every
// sign-in is answered within the program's own timeout.
TEST(HostileHttp, SignInsAreAnsweredWhileBatchesPourIn)
{
    StandInService service;
    const StandInAccount account = StandInAccount::signUp(service);
    const QByteArray oversized = batchOf(70000);   // just under 1 MB
    const QByteArray largest = batchOf(500, R"({"section":")" + QByteArray(900, 'x') + "\"}");
    std::atomic<bool> stop = false;
    std::atomic<int> sent = 0;
    std::vector<std::thread> senders;
    for (int i = 0; i < 2; ++i)
        senders.emplace_back([&, i] {
            while (!stop) {
                postBatch(service.baseUrl(), i == 0 ? oversized : largest);
                ++sent;
            }
        });
    QThread::msleep(500);
    std::vector<double> latencies;
    for (int i = 0; i < 6; ++i) {
        const QByteArray body = QJsonDocument(QJsonObject{{"email", account.email}, {"password", account.password}}).toJson(QJsonDocument::Compact);
        QElapsedTimer clock;
        clock.start();
        const QByteArray raw = rawExchange(service.baseUrl(), "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                                              "Content-Type: application/json\r\nContent-Length: "
                                                              + QByteArray::number(body.size()) + "\r\n\r\n" + body, 10000);
        latencies.push_back(double(clock.elapsed()));
        EXPECT_EQ(statusOf(raw), 200) << "sign-in " << i << " after " << latencies.back() << " ms";
    }
    stop = true;
    for (std::thread &sender : senders)
        sender.join();
    std::sort(latencies.begin(), latencies.end());
    std::printf("sign-ins with two senders of %d-byte and %d-byte batches (%d sent): median %.0f ms, slowest %.0f ms\n",
                int(oversized.size()), int(largest.size()), sent.load(), (latencies[2] + latencies[3]) / 2, latencies.back());
    EXPECT_LT(latencies.back(), 10000);
}

// "+" in a form body is a space; "%2B" is a plus.
TEST(HostileHttp, FormBodiesReadPlusAsASpace)
{
    StandInService service;
    const StandInAccount a = StandInAccount::signUp(service);
    const Call added = call(service.baseUrl(), "POST", QStringLiteral("/api/calendar/sources"), a.accessToken,
                            "name=My+Calendar+%2B1&ics_url=https%3A%2F%2Fcalendar.example%2Fa.ics", "application/x-www-form-urlencoded");
    ASSERT_EQ(added.status, 201) << added.body.toStdString();
    EXPECT_EQ(added.json()["name"].toString(), QStringLiteral("My Calendar +1"));
    const QJsonArray sources = call(service.baseUrl(), "GET", QStringLiteral("/api/calendar/sources"), a.accessToken).json().array();
    ASSERT_EQ(sources.size(), 1);
    EXPECT_EQ(sources.first()["name"].toString(), QStringLiteral("My Calendar +1"));
}
