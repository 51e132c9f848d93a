// The share helper: what it chooses to hand over, the inbox file it writes, and the hand-off over
// the app's single-instance socket.

#include "OstrelShare/ShareHandOff.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

using namespace ostrel::share;
using ostrel::test::TempFolder;

namespace {

// The smallest PNG there is: a 1x1 picture.
const QByteArray kPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

QString write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The query value as the app's reader takes it: percent escapes decoded, "+" left alone.
QString value(const QUrl &url, const QString &key)
{
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

QStringList inbox(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// Standard input as a pipe gives it: a piece per read, never the whole text at once.
class Trickle : public QIODevice {
public:
    explicit Trickle(QList<QByteArray> pieces) : m_pieces(std::move(pieces)) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_pieces.isEmpty())
            return 0;
        QByteArray &piece = m_pieces.front();
        const qint64 n = std::min<qint64>(maxSize, piece.size());
        memcpy(data, piece.constData(), size_t(n));
        piece.remove(0, n);
        if (piece.isEmpty())
            m_pieces.removeFirst();
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QList<QByteArray> m_pieces;
};

} // namespace

TEST(ShareHandOff, PipedTextIsReadToItsEnd)
{
    const TempFolder temp(false);
    const QString inboxFolder = temp.file(QStringLiteral("ShareInbox"));
    Trickle twoWrites({"first ", "second"});
    EXPECT_EQ(value(prepareHandOff({{}, std::nullopt, &twoWrites}, QStringLiteral("ostrel"), inboxFolder).url, QStringLiteral("text")),
              QStringLiteral("first second"));
    QList<QByteArray> pieces;
    for (int i = 0; i < 12; ++i)
        pieces << QByteArray(64 * 1024, char('a' + i));
    Trickle long1({pieces});
    EXPECT_EQ(value(prepareHandOff({{}, std::nullopt, &long1}, QStringLiteral("ostrel"), inboxFolder).url, QStringLiteral("text")).size(),
              12 * 64 * 1024);
    // A real pipe whose writer pauses between its writes.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([fd = ends[1]] {
        ASSERT_EQ(::write(fd, "first ", 6), 6);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(::write(fd, "second", 6), 6);
        ::close(fd);
    });
    QFile piped;
    ASSERT_TRUE(piped.open(ends[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const HandOff fromPipe = prepareHandOff({{}, std::nullopt, &piped}, QStringLiteral("ostrel"), inboxFolder);
    writer.join();
    EXPECT_EQ(value(fromPipe.url, QStringLiteral("text")), QStringLiteral("first second"));

    // Past what the socket carries, in pieces too: refused, not cut.
    pieces << QByteArray(200 * 1024, 'z');
    Trickle tooLong({pieces});
    EXPECT_THROW(prepareHandOff({{}, std::nullopt, &tooLong}, QStringLiteral("ostrel"), inboxFolder), ShareError);
}

TEST(ShareHandOff, TextAndLinksTravelInTheCaptureURL)
{
    const TempFolder temp(false);
    const QString inboxFolder = temp.file(QStringLiteral("ShareInbox"));
    const auto handOff = [&](QStringList items, std::optional<QString> title = std::nullopt, QByteArray piped = {}) {
        QBuffer in(&piped);
        in.open(QIODevice::ReadOnly);
        return prepareHandOff({items, title, &in}, QStringLiteral("ostrel"), inboxFolder);
    };

    const HandOff text = handOff({}, std::nullopt, "\n  first line\nsecond & third + 100%=yes\n\n");
    EXPECT_EQ(text.url.scheme(), QStringLiteral("ostrel"));
    EXPECT_EQ(text.url.host(), QStringLiteral("capture"));
    EXPECT_EQ(value(text.url, QStringLiteral("text")), QStringLiteral("first line\nsecond & third + 100%=yes"));
    EXPECT_TRUE(text.url.toEncoded().contains("%0A"));

    const HandOff link = handOff({QStringLiteral("https://example.com/a?b=c&d=e")}, QStringLiteral("A page"));
    EXPECT_EQ(value(link.url, QStringLiteral("text")), QStringLiteral("A page\n\nhttps://example.com/a?b=c&d=e"));
    EXPECT_EQ(value(handOff({QStringLiteral("https://example.com/")}, QStringLiteral("   ")).url, QStringLiteral("text")),
              QStringLiteral("https://example.com/"));

    // Only a link takes the title, untrimmed before the whole is trimmed; piped text and a file's
    // name go as they are, and a title alone is nothing.
    EXPECT_EQ(value(handOff({QStringLiteral("https://example.com/")}, QStringLiteral(" A page ")).url, QStringLiteral("text")),
              QStringLiteral("A page \n\nhttps://example.com/"));
    EXPECT_EQ(value(handOff({}, QStringLiteral("Groceries"), "milk\neggs\n").url, QStringLiteral("text")),
              QStringLiteral("milk\neggs"));
    EXPECT_EQ(value(handOff({write(temp.file(QStringLiteral("plan.txt")), "x")}, QStringLiteral("Plan")).url, QStringLiteral("text")),
              QStringLiteral("plan.txt"));
    EXPECT_THROW(handOff({}, QStringLiteral("Only a title"), " \n"), ShareError);

    // A link wins over a picture, wherever it stands.
    const QString picture = write(temp.file(QStringLiteral("p.png")), kPng);
    EXPECT_EQ(value(handOff({picture, QStringLiteral("https://example.com/x")}).url, QStringLiteral("text")),
              QStringLiteral("https://example.com/x"));

    // A file that is no picture: only its name goes, never its content.
    const QString notes = write(temp.file(QStringLiteral("secret notes.txt")), "do not send");
    EXPECT_EQ(value(handOff({notes}).url, QStringLiteral("text")), QStringLiteral("secret notes.txt"));
    EXPECT_TRUE(inbox(inboxFolder).isEmpty());

    // Nothing, or too much, to hand over.
    for (const QByteArray &piped : {QByteArray(" \n\t\n"), QByteArray(1000 * 1024, 'x')})
        EXPECT_THROW(handOff({}, std::nullopt, piped), ShareError);
    EXPECT_THROW(handOff({temp.file(QStringLiteral("missing.png"))}), ShareError);
    EXPECT_EQ(shareURLScheme(QStringLiteral(" \tostrel-dev\t ")), QStringLiteral("ostrel-dev"));
    EXPECT_EQ(shareURLScheme(QStringLiteral(" \t")), QStringLiteral("ostrel"));
    EXPECT_EQ(shareURLScheme(std::nullopt), QStringLiteral("ostrel"));
}

TEST(ShareHandOff, PicturesAreCopiedIntoTheInboxUnderFreshNames)
{
    const TempFolder temp(false);
    const QString inboxFolder = temp.file(QStringLiteral("ShareInbox"));
    const auto handOff = [&](QStringList items, std::optional<QString> title = std::nullopt, ShareLimits limits = {}) {
        return prepareHandOff({items, title, nullptr}, QStringLiteral("ostrel"), inboxFolder, limits);
    };

    const HandOff shot = handOff({write(temp.file(QStringLiteral("Holiday Shot.JPG")), kPng)});
    const QString name = value(shot.url, QStringLiteral("image"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.JPG$")).match(name).hasMatch())
        << name.toStdString();
    EXPECT_EQ(value(shot.url, QStringLiteral("title")), QStringLiteral("Holiday Shot"));
    EXPECT_EQ(QFileInfo(shot.inboxFile).fileName(), name);
    QFile copied(shot.inboxFile);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), kPng);
    EXPECT_FALSE(QFileInfo(shot.inboxFile).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));

    // Hostile names: nothing of them reaches a path, the title travels escaped.
    const QString hostile = write(temp.file(QStringLiteral("a&title=x\n..%2F.png")), kPng);
    const HandOff odd = handOff({QUrl::fromLocalFile(hostile).toString()}, QStringLiteral("../../etc&image=passwd"));
    EXPECT_TRUE(value(odd.url, QStringLiteral("image")).endsWith(QStringLiteral(".png")));
    EXPECT_EQ(value(odd.url, QStringLiteral("title")), QStringLiteral("../../etc&image=passwd"));
    EXPECT_EQ(QUrlQuery(odd.url).allQueryItemValues(QStringLiteral("image")).size(), 1);
    const HandOff noType = handOff({write(temp.file(QStringLiteral("picture.we ird")), kPng)});
    EXPECT_TRUE(value(noType.url, QStringLiteral("image")).endsWith(QStringLiteral(".png")));
    EXPECT_EQ(inbox(inboxFolder).size(), 3);

    // Too large, whether the size shows up front or only while copying: refused, nothing left.
    const QString huge = temp.file(QStringLiteral("huge.png"));
    write(huge, kPng);
    ASSERT_TRUE(QFile::resize(huge, (qint64(64) << 20) + 1));
    EXPECT_THROW(handOff({huge}), ShareError);
    ShareLimits small;
    small.imageBytes = kPng.size() - 1;
    EXPECT_THROW(handOff({write(temp.file(QStringLiteral("q.png")), kPng)}, std::nullopt, small), ShareError);
    // A pipe that never ends, named like a picture: not a file, refused before any reading.
    const QString pipe = temp.file(QStringLiteral("endless.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_THROW(handOff({pipe}), ShareError);
    // A link named like a picture, to a file of secrets: never followed, nothing copied.
    const QString session = write(temp.file(QStringLiteral("auth.json")), "{\"refresh_token\":\"live\"}");
    const QString link = temp.file(QStringLiteral("x.png"));
    ASSERT_TRUE(QFile::link(session, link));
    EXPECT_THROW(handOff({link}), ShareError);
    EXPECT_EQ(inbox(inboxFolder).size(), 3);
}

TEST(ShareHandOff, DeliversOverTheAppSocketStartingTheAppWhenNeeded)
{
    const TempFolder temp(false);
    const QString socketPath = temp.file(QStringLiteral("instance"));
    const QUrl url = textCaptureURL(QStringLiteral("ostrel"), QString(200 * 1024, QLatin1Char('y')));

    QLocalServer app;
    QStringList received;
    QByteArray answer = "ok\n";
    QObject::connect(&app, &QLocalServer::newConnection, [&] {
        QLocalSocket *socket = app.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, [&, socket] {
            if (!socket->canReadLine())
                return;
            for (const auto &item : QJsonDocument::fromJson(socket->readLine()).array())
                received << item.toString();
            socket->write(answer);
            socket->flush();
        });
    });

    // Nobody listens and the app cannot be started: not delivered.
    EXPECT_FALSE(deliverToApp(url, socketPath, [] { return false; }, 500));
    // The app starts when asked (here: the test begins to listen) and takes the URL.
    bool started = false;
    std::thread client;
    bool delivered = false;
    const auto start = [&] {
        started = true;
        QMetaObject::invokeMethod(&app, [&] { app.listen(socketPath); }, Qt::QueuedConnection);
        return true;
    };
    client = std::thread([&] { delivered = deliverToApp(url, socketPath, start, 10000); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 15000));
    client.join();
    EXPECT_TRUE(started);
    EXPECT_TRUE(delivered);
    // A launch's command line: the app skips the first argument, the program's name.
    EXPECT_EQ(received, (QStringList{QStringLiteral("ostrel-share"), QString::fromUtf8(url.toEncoded())}));

    // The app answers that it did not take the capture: delivered, and the reason comes back.
    answer = "refused Too many shares are waiting.\n";
    received.clear();
    QString refusal;
    client = std::thread([&] { delivered = deliverToApp(url, socketPath, {}, 10000, &refusal); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 15000));
    client.join();
    EXPECT_TRUE(delivered);
    EXPECT_EQ(refusal, QStringLiteral("Too many shares are waiting."));
}
