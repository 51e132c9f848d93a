// The stand-in as a server others can lean on: strict request framing, bodies refused before they
// are read, slow connections closed, repeated wrong passwords slowed, test routes only under test
// control, and a local run a person can sign up to.

#include "ServiceCalls.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtCore/QUrlQuery>
#include <gtest/gtest.h>

#include <memory>

using namespace ostrel::test;

namespace {

// The service started by hand (StandInService always turns test control on).
struct PlainService {
    explicit PlainService(const QString &dataFolder, const QStringList &extra = {})
    {
        process.start(QStringLiteral(OSTREL_SERVICE_BINARY),
                      QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"), dataFolder} + extra);
        QByteArray line;
        while (!line.contains('\n') && process.waitForReadyRead(20000))
            line += process.readAllStandardOutput();
        base = QUrl(QString::fromUtf8(line.trimmed()));
    }
    ~PlainService()
    {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
    }
    // Everything the service printed on its console so far.
    QByteArray console()
    {
        process.waitForReadyRead(200);
        errors += process.readAllStandardError();
        return errors;
    }
    QProcess process;
    QUrl base;
    QByteArray errors;
};

QByteArray head(const QByteArray &requestLine, const QList<QByteArray> &headers)
{
    QByteArray out = requestLine + "\r\nHost: x\r\n";
    for (const QByteArray &h : headers)
        out += h + "\r\n";
    return out + "\r\n";
}

} // namespace

TEST(ServiceSoundness, RequestHeadsAreFramedStrictly)
{
    StandInService service;
    const StandInAccount account = StandInAccount::signUp(service);
    const QByteArray bearer = "Authorization: bearer " + account.accessToken.toLatin1();
    const struct {
        const char *what;
        QByteArray bytes;
        int status;
    } cases[] = {
        {"a 100 KB header line in one write", head("GET /healthz HTTP/1.1", {"X-Big: " + QByteArray(100 * 1024, 'a')}), 431},
        {"bare LF line endings", "GET /healthz HTTP/1.1\nHost: x\n\n", 400},
        {"two different lengths", head("POST /api/notes HTTP/1.1", {bearer, "Content-Length: 2", "Content-Length: 3"}) + "{}", 400},
        {"a length and chunked", head("POST /api/notes HTTP/1.1", {bearer, "Content-Length: 2", "Transfer-Encoding: chunked"}) + "{}", 400},
        {"an unknown transfer coding", head("POST /api/notes HTTP/1.1", {bearer, "Transfer-Encoding: gzip"}), 400},
        {"one length said twice", head("POST /api/notes HTTP/1.1", {bearer, "Content-Length: 2", "Content-Length: 2", "Connection: close"}) + "{}", 201},
        {"the scheme in lower case", head("GET /api/notes HTTP/1.1", {bearer, "Connection: close"}), 200},
        {"a chunked body", head("POST /api/notes HTTP/1.1", {bearer, "Transfer-Encoding: chunked", "Connection: close"}) + "2\r\n{}\r\n0\r\n\r\n", 201},
    };
    for (const auto &c : cases)
        EXPECT_EQ(statusOf(rawExchange(service.baseUrl(), c.bytes)), c.status) << c.what;
    EXPECT_EQ(call(service.baseUrl(), "GET", QStringLiteral("/healthz"), {}).status, 200);
}

TEST(ServiceSoundness, BodiesAreRefusedBeforeTheyAreRead)
{
    StandInService service;
    const StandInAccount account = StandInAccount::signUp(service);
    const QByteArray bearer = "Authorization: Bearer " + account.accessToken.toLatin1();

    // Without a live token, a large upload is refused from its head alone.
    EXPECT_EQ(statusOf(rawExchange(service.baseUrl(), head("POST /api/uploads/image HTTP/1.1", {"Content-Length: 5000000"}))), 401);
    // Over the route's own limit: JSON routes take 1 MB, uploads more.
    EXPECT_EQ(statusOf(rawExchange(service.baseUrl(), head("POST /api/notes HTTP/1.1", {bearer, "Content-Length: 1048577"}))), 413);
    EXPECT_EQ(statusOf(rawExchange(service.baseUrl(), head("POST /api/uploads/image HTTP/1.1", {bearer, "Content-Length: 209715200"}))), 413);
    // A chunked body is stopped once it passes the limit.
    QByteArray chunked = head("POST /api/notes HTTP/1.1", {bearer, "Transfer-Encoding: chunked"});
    for (int i = 0; i < 3; ++i)
        chunked += "80000\r\n" + QByteArray(0x80000, ' ') + "\r\n";
    EXPECT_EQ(statusOf(rawExchange(service.baseUrl(), chunked)), 413);

    // 200 MB sent in full after a head that says so: refused, and the service's memory stays put.
    const qint64 before = residentKiB(service.processId());
    ASSERT_GT(before, 0);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(service.baseUrl().port()));
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(head("POST /api/notes HTTP/1.1", {bearer, "Content-Length: 209715200"}));
    const QByteArray megabyte(1024 * 1024, 'x');
    QByteArray received;
    for (int sent = 0; sent < 200 && socket.state() == QAbstractSocket::ConnectedState; ++sent) {
        socket.write(megabyte);
        socket.waitForBytesWritten(5000);
        received += socket.readAll();
    }
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(2000))
        received += socket.readAll();
    received += socket.readAll();
    EXPECT_EQ(statusOf(received), 413);
    const qint64 peak = residentKiB(service.processId(), "VmHWM:");
    std::printf("200 MB body: resident %lld KiB before, peak %lld KiB after (growth %lld KiB)\n", static_cast<long long>(before),
                static_cast<long long>(peak), static_cast<long long>(peak - before));
    EXPECT_LE(peak - before, 64 * 1024);
    EXPECT_EQ(call(service.baseUrl(), "GET", QStringLiteral("/healthz"), {}).status, 200);
}

TEST(ServiceSoundness, SlowConnectionsAreClosedAndTheServiceKeepsAnswering)
{
    StandInService service({}, {QStringLiteral("--request-timeout-ms"), QStringLiteral("1000"), QStringLiteral("--idle-timeout-ms"),
                                QStringLiteral("1500")});
    constexpr int kSlow = 50;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < kSlow; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, quint16(service.baseUrl().port()));
        ASSERT_TRUE(socket->waitForConnected(5000));
        socket->write("GET /healthz HTTP/1.1\r\n");
        sockets.push_back(std::move(socket));
    }
    auto idle = std::make_unique<QTcpSocket>();
    idle->connectToHost(QHostAddress::LocalHost, quint16(service.baseUrl().port()));
    ASSERT_TRUE(idle->waitForConnected(5000));

    // Each sends a header line now and then, never the blank line that ends the head.
    QElapsedTimer clock;
    clock.start();
    int open = kSlow;
    while (open > 0 && clock.elapsed() < 15000) {
        open = 0;
        for (auto &socket : sockets) {
            if (socket->state() == QAbstractSocket::ConnectedState) {
                socket->write("X-Slow: 1\r\n");
                socket->waitForBytesWritten(100);
                ++open;
            }
        }
        EXPECT_EQ(call(service.baseUrl(), "GET", QStringLiteral("/healthz"), {}).status, 200);
        QThread::msleep(200);
        for (auto &socket : sockets)
            socket->waitForReadyRead(1);
    }
    EXPECT_EQ(open, 0) << "slow connections still open after " << clock.elapsed() << " ms";
    int timedOut = 0;
    for (auto &socket : sockets)
        timedOut += statusOf(socket->readAll()) == 408;
    EXPECT_EQ(timedOut, kSlow);
    std::printf("%d slow connections: %d answered 408, all closed after %lld ms (request timeout 1000 ms)\n", kSlow, timedOut,
                static_cast<long long>(clock.elapsed()));
    idle->waitForDisconnected(5000);
    EXPECT_NE(idle->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(call(service.baseUrl(), "GET", QStringLiteral("/healthz"), {}).status, 200);
}

TEST(ServiceSoundness, RepeatedWrongPasswordsLockTheAddressForAWhile)
{
    StandInService service;
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("locked@example.com"));
    const StandInAccount other = StandInAccount::signUp(service, QStringLiteral("other@example.com"));
    auto login = [&](const QString &email, const QString &password) {
        return call(service.baseUrl(), "POST", QStringLiteral("/api/auth/login"), {},
                    QJsonDocument(QJsonObject{{"email", email}, {"password", password}}).toJson());
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(login(account.email, QStringLiteral("wrong password")).status, 401);
    // Locked now, even for the right password; another address is not.
    const Call locked = login(account.email, account.password);
    EXPECT_EQ(locked.status, 429);
    EXPECT_TRUE(locked.body.contains("Too many attempts")) << locked.body.toStdString();
    EXPECT_EQ(login(other.email, other.password).status, 200);
}

// Guessing an e-mail change code: a code is void after five wrong tries (the right one no longer
// takes the address, and the answer says so), and the account's wrong codes then lock its
// confirmations for a while, so a new code cannot be guessed either.
TEST(ServiceSoundness, WrongEmailCodesVoidTheCodeAndLockTheConfirmations)
{
    StandInService service;
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("owner@example.com"));
    auto requestChange = [&](const QString &email) {
        const Call asked = call(service.baseUrl(), "POST", QStringLiteral("/api/auth/email/change"), account.accessToken,
                                QJsonDocument(QJsonObject{{"email", email}, {"current_password", account.password}}).toJson());
        EXPECT_EQ(asked.status, 200) << asked.body.toStdString();
        const QJsonArray mails = service.mail(email);
        return std::pair{asked.json().object().value(QStringLiteral("request_id")).toString(),
                         mails.isEmpty() ? QString() : mails.last().toObject().value(QStringLiteral("code")).toString()};
    };
    auto confirm = [&](const QString &request, const QString &code) {
        return call(service.baseUrl(), "POST", QStringLiteral("/api/auth/email/confirm"), account.accessToken,
                    QJsonDocument(QJsonObject{{"request_id", request}, {"new_code", code}}).toJson());
    };
    auto wrong = [](const QString &code) { return QString::number((code.toInt() + 1) % 1000000).rightJustified(6, QLatin1Char('0')); };

    const auto [first, firstCode] = requestChange(QStringLiteral("victim@example.com"));
    ASSERT_EQ(firstCode.size(), 6);
    for (int i = 0; i < 4; ++i) {
        const Call guess = confirm(first, wrong(firstCode));
        EXPECT_EQ(guess.status, 400);
        EXPECT_TRUE(guess.body.contains("isn't right")) << guess.body.toStdString();
    }
    const Call fifth = confirm(first, wrong(firstCode));
    EXPECT_EQ(fifth.status, 400);
    EXPECT_TRUE(fifth.body.contains("no longer works")) << fifth.body.toStdString();
    // The right code is now refused too, saying why; the address stays the account's own.
    const Call late = confirm(first, firstCode);
    EXPECT_EQ(late.status, 400) << late.body.toStdString();
    EXPECT_TRUE(late.body.contains("no longer works")) << late.body.toStdString();
    const QJsonObject profile =
        call(service.baseUrl(), "GET", QStringLiteral("/api/auth/account"), account.accessToken).json().object().value(QStringLiteral("profile")).toObject();
    EXPECT_EQ(profile.value(QStringLiteral("email")).toString(), account.email);

    // A fresh code cannot be tried at once: the account's confirmations are locked for a while.
    const auto [second, secondCode] = requestChange(QStringLiteral("victim2@example.com"));
    const Call lockedOut = confirm(second, secondCode);
    EXPECT_EQ(lockedOut.status, 429) << lockedOut.body.toStdString();
    EXPECT_TRUE(lockedOut.body.contains("Too many attempts")) << lockedOut.body.toStdString();
}

// An upload is served from the service's own origin: an "image" must be the picture its type
// names, and a file that is not such a picture is a download the browser never renders or sniffs.
TEST(ServiceSoundness, UploadsAreShownInPlaceOnlyWhenTheyAreThePictureTheyName)
{
    StandInService service;
    const StandInAccount account = StandInAccount::signUp(service);
    const QByteArray page = "<html><script>fetch('/api/auth/account')</script></html>";
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    auto upload = [&](const char *kind, const QByteArray &mime, const QByteArray &data) {
        const QByteArray body = "--b0undary\r\ncontent-disposition: form-data; name=\"file\"; filename=\"a.png\"\r\ncontent-type: " + mime
            + "\r\n\r\n" + data + "\r\n--b0undary--\r\n";
        return call(service.baseUrl(), "POST", QStringLiteral("/api/uploads/") + QLatin1String(kind), account.accessToken, body,
                    "multipart/form-data; boundary=b0undary");
    };
    // The file's head, as the service sends it to a browser that follows the upload's address.
    auto served = [&](const Call &stored) {
        const QString key = stored.json().object().value(QStringLiteral("key")).toString();
        const QUrl url(call(service.baseUrl(), "GET", QStringLiteral("/api/uploads/") + key, account.accessToken).json().object().value(QStringLiteral("url")).toString());
        return rawExchange(service.baseUrl(), "GET " + url.path().toUtf8() + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    };

    const struct {
        const char *what;
        QByteArray mime;
        QByteArray data;
    } notPictures[] = {
        {"a page named a page", "text/html", page},
        {"a page named a PNG", "image/png", page},
        {"a PNG named a JPEG", "image/jpeg", png},
        {"an SVG with a script", "image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>"},
    };
    for (const auto &c : notPictures) {
        const Call refused = upload("image", c.mime, c.data);
        EXPECT_EQ(refused.status, 422) << c.what << ": " << refused.body.toStdString();
        // As a file it is kept, and served as a download the browser does not sniff.
        const Call kept = upload("file", c.mime, c.data);
        ASSERT_EQ(kept.status, 201) << c.what;
        const QByteArray raw = served(kept);
        EXPECT_EQ(statusOf(raw), 200) << c.what;
        const QByteArray answer = raw.toLower();
        EXPECT_TRUE(answer.contains("\r\ncontent-disposition: attachment")) << c.what << ": " << answer.toStdString();
        EXPECT_TRUE(answer.contains("\r\nx-content-type-options: nosniff")) << c.what;
    }

    const Call picture = upload("image", "image/png", png);
    ASSERT_EQ(picture.status, 201) << picture.body.toStdString();
    const QByteArray shown = served(picture).toLower();
    EXPECT_TRUE(shown.contains("\r\ncontent-type: image/png")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\r\nx-content-type-options: nosniff"));
    EXPECT_FALSE(shown.contains("content-disposition")) << "a true picture is shown in place";
}

// A part's type is given back as the file's Content-Type: one holding a control character (a
// bare CR ends a header line for many readers) is refused at the upload, so no answer's head
// ever carries a line the uploader wrote.
TEST(ServiceSoundness, AnUploadTypeWithAControlCharacterIsRefused)
{
    StandInService service;
    const StandInAccount account = StandInAccount::signUp(service);
    auto upload = [&](const QByteArray &mime) {
        const QByteArray body = "--b0undary\r\ncontent-disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\ncontent-type: " + mime
            + "\r\n\r\nplain words\r\n--b0undary--\r\n";
        return call(service.baseUrl(), "POST", QStringLiteral("/api/uploads/file"), account.accessToken, body,
                    "multipart/form-data; boundary=b0undary");
    };
    const QByteArray hostile[] = {"text/plain\rSet-Cookie: session=stolen", "text/plain\r\rX-Injected: 1", QByteArray("text/plain\0x", 12),
                                  "text/plain\x7f", "text/plain\x1b[2J"};
    for (const QByteArray &mime : hostile) {
        const Call refused = upload(mime);
        EXPECT_EQ(refused.status, 422) << mime.toPercentEncoding().toStdString() << ": " << refused.body.toStdString();
    }
    // A tab is allowed within a value, and an ordinary type is served as it was given.
    const Call kept = upload("text/plain;\tcharset=utf-8");
    ASSERT_EQ(kept.status, 201) << kept.body.toStdString();
    const QString key = kept.json().object().value(QStringLiteral("key")).toString();
    const QUrl url(call(service.baseUrl(), "GET", QStringLiteral("/api/uploads/") + key, account.accessToken).json().object().value(QStringLiteral("url")).toString());
    const QByteArray raw = rawExchange(service.baseUrl(), "GET " + url.path().toUtf8() + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(raw.contains("\r\ncontent-type: text/plain;\tcharset=utf-8\r\n")) << raw.toStdString();
}

TEST(ServiceSoundness, TestRoutesAnswerOnlyUnderTestControl)
{
    TempFolder data;
    PlainService plain(data.path());
    ASSERT_TRUE(plain.base.isValid());
    for (const char *path : {"/__test__/analytics/events", "/analytics/events", "/__test__/mail", "/__test__/routes"})
        EXPECT_EQ(call(plain.base, "GET", QString::fromLatin1(path), {}).status, 404) << path;
    EXPECT_EQ(call(plain.base, "DELETE", QStringLiteral("/__test__/analytics/events"), {}).status, 404);
    EXPECT_EQ(call(plain.base, "PUT", QStringLiteral("/__test__/analytics/flags/x"), {}, R"({"enabled":true})").status, 404);
    EXPECT_EQ(call(plain.base, "POST", QStringLiteral("/__test__/auth/invites"), {}).status, 404);
    // The event intake itself is an ordinary route.
    EXPECT_EQ(call(plain.base, "POST", QStringLiteral("/batch"), {}, R"({"api_key":"k","batch":[]})").status, 200);
}

TEST(ServiceSoundness, AnInvitationAUserMadeLetsANewcomerSignUpOnce)
{
    StandInService service;
    const StandInAccount host = StandInAccount::signUp(service);
    const QString code = call(service.baseUrl(), "POST", QStringLiteral("/api/auth/invites"), host.accessToken, "{}").json()["code"].toString();
    ASSERT_FALSE(code.isEmpty());
    // The mailed link opens a page with the code while it can be used.
    ASSERT_EQ(call(service.baseUrl(), "POST", QStringLiteral("/api/auth/invites/") + code + QStringLiteral("/email"), host.accessToken,
                   R"({"email":"newcomer@example.com","request_id":"r1"})").status,
              200);
    const QJsonArray mailed = service.mail(QStringLiteral("newcomer@example.com"));
    ASSERT_EQ(mailed.size(), 1);
    const QString linkPath = QUrl(mailed.first()["link"].toString()).path();
    ASSERT_EQ(linkPath, QStringLiteral("/invite/") + code);
    const Call page = call(service.baseUrl(), "GET", linkPath, {});
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains(code.toUtf8())) << page.body.constData();
    for (const char *unknown : {"/invite/ZZZZZZZZ", "/invite/%3Cb%3E", "/invite/abc"})
        EXPECT_EQ(call(service.baseUrl(), "GET", QString::fromLatin1(unknown), {}).status, 404) << unknown;
    auto signUp = [&](const QString &email) {
        return call(service.baseUrl(), "POST", QStringLiteral("/api/auth/signup"), {},
                    QJsonDocument(QJsonObject{{"email", email}, {"password", "newcomer password"}, {"invite_code", code}}).toJson());
    };
    EXPECT_EQ(signUp(QStringLiteral("newcomer@example.com")).status, 200);
    EXPECT_EQ(signUp(QStringLiteral("second@example.com")).status, 403);
    const QJsonArray invites = call(service.baseUrl(), "GET", QStringLiteral("/api/auth/invites"), host.accessToken).json().array();
    ASSERT_EQ(invites.size(), 1);
    EXPECT_TRUE(invites.first()["used"].toBool());
    EXPECT_EQ(call(service.baseUrl(), "GET", linkPath, {}).status, 404);
}

// Codes are read aloud, typed and pasted into other programs: capitals and digits only, with no
// look-alikes and nothing a command line takes for an option.
TEST(ServiceSoundness, InvitationCodesAreCapitalsAndDigitsAPersonCanPassOn)
{
    StandInService service;
    const StandInAccount host = StandInAccount::signUp(service);
    const QRegularExpression readable(QStringLiteral("^[A-HJ-NP-Z2-9]+$"));
    QSet<QString> signUpCodes;
    // 64 codes of the sign-up gate: a base64 token would hold '-', '_' or a small letter in
    // nearly every one of them.
    for (int i = 0; i < 64; ++i) {
        const QString code = call(service.baseUrl(), "POST", QStringLiteral("/__test__/auth/invites"), {}).json()["code"].toString();
        EXPECT_TRUE(readable.match(code).hasMatch()) << code.toStdString();
        EXPECT_EQ(code.size(), 12) << code.toStdString();
        signUpCodes.insert(code);
    }
    EXPECT_EQ(signUpCodes.size(), 64);
    for (int i = 0; i < 3; ++i) {
        const QString code = call(service.baseUrl(), "POST", QStringLiteral("/api/auth/invites"), host.accessToken, "{}").json()["code"].toString();
        EXPECT_TRUE(readable.match(code).hasMatch()) << code.toStdString();
        EXPECT_EQ(code.size(), 8) << code.toStdString();
    }
}

// Mail sent on request is bounded per address and per account, and what the caller is told never
// depends on whether an address has an account: 30 requests of each kind send a handful of mails.
TEST(ServiceSoundness, MailsSentOnRequestAreBoundedAndTellNothingOfOtherAccounts)
{
    StandInService service;
    const StandInAccount a = StandInAccount::signUp(service, QStringLiteral("a@example.com"));
    const StandInAccount b = StandInAccount::signUp(service, QStringLiteral("b@example.com"));
    auto mails = [&](const QString &to, const char *kind) {
        int count = 0;
        for (const QJsonValue &mail : service.mail(to))
            count += mail[QStringLiteral("kind")].toString() == QLatin1String(kind);
        return count;
    };
    auto post = [&](const QString &path, const QString &token, const QJsonObject &body) {
        return call(service.baseUrl(), "POST", path, token, QJsonDocument(body).toJson());
    };

    // Reset links: the same answer for an account's address and for an unknown one, and at most
    // three live links for the account however often it is asked.
    for (const QString &email : {a.email, QStringLiteral("nobody@example.com")}) {
        for (int i = 0; i < 30; ++i) {
            const Call asked = post(QStringLiteral("/api/auth/password/forgot"), {}, {{"email", email}});
            EXPECT_EQ(asked.status, 200) << email.toStdString() << " " << i;
            EXPECT_EQ(asked.json().object(), (QJsonObject{{"ok", true}})) << asked.body.toStdString();
        }
    }
    const int resets = mails(a.email, "password_reset");
    EXPECT_EQ(resets, 3);
    EXPECT_TRUE(service.mail(QStringLiteral("nobody@example.com")).isEmpty());

    // E-mail change codes: five an hour to one address, whoever asks, and five an hour per account.
    auto change = [&](const StandInAccount &who, const QString &to) {
        return post(QStringLiteral("/api/auth/email/change"), who.accessToken, {{"email", to}, {"current_password", who.password}});
    };
    int codesAnswered = 0;
    for (int i = 0; i < 30; ++i) {
        const Call asked = change(a, QStringLiteral("target@example.com"));
        EXPECT_TRUE(asked.status == 200 || asked.status == 429) << asked.status;
        codesAnswered += asked.status == 200;
    }
    const int codes = mails(QStringLiteral("target@example.com"), "email_change");
    EXPECT_EQ(codesAnswered, 5);
    EXPECT_EQ(codes, 5);
    EXPECT_EQ(change(b, QStringLiteral("target@example.com")).status, 429) << "another account asking for the same address";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(change(a, QStringLiteral("elsewhere%1@example.com").arg(i)).status, 429) << "the account's own bound";
    std::printf("mails for 30 requests each: %d reset links, %d e-mail change codes\n", resets, codes);

    // An address another account has gets the same answer as a free one, and no code.
    const Call taken = change(b, a.email);
    const Call free = change(b, QStringLiteral("free@example.com"));
    ASSERT_EQ(taken.status, 200) << taken.body.toStdString();
    ASSERT_EQ(free.status, 200) << free.body.toStdString();
    EXPECT_EQ(taken.json().object().keys(), free.json().object().keys());
    EXPECT_EQ(mails(a.email, "email_change"), 0);
    auto confirm = [&](const Call &asked) {
        return post(QStringLiteral("/api/auth/email/confirm"), b.accessToken,
                    {{"request_id", asked.json()[QStringLiteral("request_id")].toString()}, {"new_code", "000000"}});
    };
    const Call confirmTaken = confirm(taken);
    const Call confirmFree = confirm(free);
    EXPECT_EQ(confirmTaken.status, confirmFree.status);
    EXPECT_EQ(confirmTaken.body, confirmFree.body);

    // Verification mails sent again: three more an hour, and none for a verified account.
    const QString invite = call(service.baseUrl(), "POST", QStringLiteral("/__test__/auth/invites"), {}, "{}").json()[QStringLiteral("code")].toString();
    ASSERT_EQ(post(QStringLiteral("/api/auth/signup"), {},
                   {{"email", "unverified@example.com"}, {"password", "a long password"}, {"invite_code", invite}}).status,
              200);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(post(QStringLiteral("/api/auth/verify/resend"), {}, {{"email", "unverified@example.com"}}).status, 200);
        EXPECT_EQ(post(QStringLiteral("/api/auth/verify/resend"), {}, {{"email", a.email}}).status, 200);
    }
    EXPECT_EQ(mails(QStringLiteral("unverified@example.com"), "verify"), 1 + 3);
}

TEST(ServiceSoundness, TheMailedResetLinkOpensAPageThatSetsTheNewPassword)
{
    StandInService service;
    const StandInAccount account = StandInAccount::signUp(service);
    ASSERT_EQ(call(service.baseUrl(), "POST", QStringLiteral("/api/auth/password/forgot"), {},
                   QJsonDocument(QJsonObject{{"email", account.email}}).toJson()).status,
              200);
    const QJsonArray mailed = service.mail(account.email);
    ASSERT_FALSE(mailed.isEmpty());
    const QUrl link(mailed.last()["link"].toString());
    ASSERT_EQ(link.path(), QStringLiteral("/reset"));
    const QString token = QUrlQuery(link).queryItemValue(QStringLiteral("token"));
    const QString target = link.path() + u'?' + link.query();

    const Call page = call(service.baseUrl(), "GET", target, {});
    ASSERT_EQ(page.status, 200) << page.body.constData();
    EXPECT_TRUE(page.body.contains("name=\"new_password\"")) << page.body.constData();
    // The browser's own copy of the link (web=1) opens the same page.
    EXPECT_EQ(call(service.baseUrl(), "GET", target + QStringLiteral("&web=1"), {}).status, 200);

    auto post = [&](const QByteArray &form) {
        return call(service.baseUrl(), "POST", QStringLiteral("/reset"), {}, form, "application/x-www-form-urlencoded");
    };
    const QByteArray tokenField = "token=" + token.toLatin1();
    // Mismatched fields keep the form and the old password.
    const Call mismatch = post(tokenField + "&new_password=first+new+one&confirmation=other+one");
    EXPECT_EQ(mismatch.status, 200);
    EXPECT_TRUE(mismatch.body.contains("don't match")) << mismatch.body.constData();
    const Call done = post(tokenField + "&new_password=new+p%40ssword&confirmation=new+p%40ssword");
    ASSERT_EQ(done.status, 200) << done.body.constData();
    EXPECT_TRUE(done.body.contains("ostrel://auth/sign-in")) << done.body.constData();

    auto login = [&](const QString &password) {
        return call(service.baseUrl(), "POST", QStringLiteral("/api/auth/login"), {},
                    QJsonDocument(QJsonObject{{"email", account.email}, {"password", password}}).toJson())
            .status;
    };
    EXPECT_EQ(login(QStringLiteral("new p@ssword")), 200);
    EXPECT_EQ(login(account.password), 401);
    // The link is spent, and a made-up one is no page.
    EXPECT_EQ(call(service.baseUrl(), "GET", target, {}).status, 404);
    EXPECT_EQ(post(tokenField + "&new_password=again+and+again&confirmation=again+and+again").status, 404);
    for (const char *bad : {"/reset", "/reset?token=", "/reset?token=%3Cscript%3E"})
        EXPECT_EQ(call(service.baseUrl(), "GET", QString::fromLatin1(bad), {}).status, 404) << bad;
}

TEST(ServiceSoundness, ALocalRunPrintsAnInvitationAndTheMailItSends)
{
    TempFolder data;
    PlainService local(data.path(), {QStringLiteral("--local-run")});
    ASSERT_TRUE(local.base.isValid());
    QRegularExpressionMatch invite;
    for (int i = 0; i < 50 && !invite.hasMatch(); ++i)
        invite = QRegularExpression(QStringLiteral("invitation code for sign-up: (\\S+)")).match(QString::fromUtf8(local.console()));
    ASSERT_TRUE(invite.hasMatch()) << local.errors.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-HJ-NP-Z2-9]+$")).match(invite.captured(1)).hasMatch()) << invite.captured(1).toStdString();
    EXPECT_EQ(call(local.base, "POST", QStringLiteral("/api/auth/signup"), {},
                   QJsonDocument(QJsonObject{{"email", "person@example.com"}, {"password", "person password"},
                                             {"invite_code", invite.captured(1)}}).toJson()).status,
              200);
    QRegularExpressionMatch link;
    for (int i = 0; i < 50 && !link.hasMatch(); ++i)
        link = QRegularExpression(QStringLiteral("mail to person@example.com \\(verify\\): link (\\S+)")).match(QString::fromUtf8(local.console()));
    ASSERT_TRUE(link.hasMatch()) << local.errors.toStdString();
    const QUrl verify(link.captured(1));
    EXPECT_EQ(call(local.base, "GET", verify.path() + QLatin1Char('?') + verify.query(), {}).status, 200);
    EXPECT_EQ(call(local.base, "POST", QStringLiteral("/api/auth/login"), {},
                   R"({"email":"person@example.com","password":"person password"})").status,
              200);
    // A local run's accounts have the calendar, as new hosted accounts do; a plain service
    // (tests) answers only the flags set for it.
    auto calendarFlag = [](const QUrl &base) {
        const Call flags = call(base, "POST", QStringLiteral("/flags?v=2"), {}, R"({"api_key":"otk_local","distinct_id":"someone"})");
        return flags.json()["flags"]["ostrel-calendar-app"]["enabled"];
    };
    EXPECT_EQ(calendarFlag(local.base), QJsonValue(true));
    TempFolder plainData;
    PlainService plain(plainData.path());
    ASSERT_TRUE(plain.base.isValid());
    EXPECT_EQ(calendarFlag(plain.base), QJsonValue(QJsonValue::Undefined));
}

// Sessions a program stored name the service by its address: a run on the same folder with
// "any port" comes back on the port of the last one while that port is free.
// The fake sign-in provider signs in whoever types an address: a service that is neither a
// person's local run nor under test control offers no provider sign-in and serves no such page.
TEST(ServiceSoundness, TheFakeSignInProviderIsServedOnlyInALocalRun)
{
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "local run" : "plain run");
        TempFolder data;
        PlainService plain(data.path(), local ? QStringList{QStringLiteral("--local-run")} : QStringList{});
        ASSERT_TRUE(plain.base.isValid());
        const Call providers = call(plain.base, "GET", QStringLiteral("/api/auth/oauth/providers"), {});
        EXPECT_EQ(providers.json().object(), (QJsonObject{{"google", local}, {"microsoft", local}}));
        const Call started = call(plain.base, "POST", QStringLiteral("/api/auth/oauth/google/start"), {},
                                  R"({"mode":"login","return_scheme":"ostrel"})");
        ASSERT_EQ(started.status, local ? 200 : 404) << started.body.toStdString();
        // The page itself, with a state it handed out or not.
        const QString page = local ? QUrl(started.json()[QStringLiteral("authorize_url")].toString()).path() + QStringLiteral("?")
                                         + QUrl(started.json()[QStringLiteral("authorize_url")].toString()).query()
                                   : QStringLiteral("/oauth/fake/google?state=anything");
        EXPECT_EQ(call(plain.base, "GET", page, {}).status, local ? 200 : 404);
    }
}

TEST(ServiceSoundness, ALocalServiceKeepsItsPortAcrossRuns)
{
    TempFolder data;
    int firstPort = 0;
    {
        PlainService first(data.path());
        ASSERT_TRUE(first.base.isValid());
        firstPort = first.base.port();
    }
    PlainService second(data.path());
    ASSERT_TRUE(second.base.isValid());
    EXPECT_EQ(second.base.port(), firstPort);
    EXPECT_EQ(call(second.base, "GET", QStringLiteral("/healthz"), {}).status, 200);
    // While a stranger holds that port, the service takes another rather than failing.
    TempFolder other;
    QFile::copy(data.file(QStringLiteral("listen-port")), other.file(QStringLiteral("listen-port")));
    PlainService third(other.path());
    ASSERT_TRUE(third.base.isValid());
    EXPECT_NE(third.base.port(), firstPort);
}

TEST(ServiceSoundness, OneServicePerDataFolder)
{
    TempFolder data;
    PlainService first(data.path());
    ASSERT_TRUE(first.base.isValid());
    QProcess second;
    second.start(QStringLiteral(OSTREL_SERVICE_BINARY),
                 {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"), data.path()});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 2);
    EXPECT_TRUE(second.readAllStandardError().contains("already using"));
    EXPECT_EQ(call(first.base, "GET", QStringLiteral("/healthz"), {}).status, 200);
}
