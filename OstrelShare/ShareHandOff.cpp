#include "OstrelShare/ShareHandOff.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QMimeDatabase>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QThread>
#include <QtCore/QUrlQuery>
#include <QtCore/QUuid>
#include <QtNetwork/QLocalSocket>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::share {

namespace {

// Every character that may not stand in a query value, and the separators, travel escaped.
QString queryValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QUrl captureURL(const QString &scheme, const QList<std::pair<QString, QString>> &items)
{
    QStringList parts;
    for (const auto &[key, value] : items)
        parts << key + QLatin1Char('=') + queryValue(value);
    QUrl url;
    url.setScheme(scheme);
    url.setHost(QStringLiteral("capture"));
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

// Trimmed of white space and line breaks at both ends.
QString trimmed(const QString &text)
{
    return text.trimmed();
}

bool isImage(const QString &path)
{
    // By the name first, as a file manager would; the content decides for a name without a type.
    const QMimeDatabase mimes;
    QMimeType type = mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (type.isDefault())
        type = mimes.mimeTypeForFile(path, QMimeDatabase::MatchContent);
    return type.name().startsWith(QLatin1String("image/"));
}

// The extension the inbox file keeps: the source's own when it is a plain one, else "png".
QString inboxExtension(const QFileInfo &source)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    const QString suffix = source.suffix();
    return plain.match(suffix).hasMatch() ? suffix : QStringLiteral("png");
}

QString copyIntoInbox(const QString &source, const QString &inboxFolder, const ShareLimits &limits)
{
    const QString notAFile = QStringLiteral("%1 is not a file that can be shared.").arg(QFileInfo(source).fileName());
    // Opened first, then looked at: a link is never followed, and a FIFO or device swapped in
    // after a look by name can neither block the copy nor be read.
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw ShareError(notAFile);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw ShareError(notAFile);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const QString tooLarge = QStringLiteral("%1 is larger than %2 MB and can't be shared with Ostrel.")
                                 .arg(QFileInfo(source).fileName())
                                 .arg(limits.imageBytes >> 20);
    if (info.st_size > limits.imageBytes) {
        ::close(fd);
        throw ShareError(tooLarge);
    }
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw ShareError(QStringLiteral("%1 could not be read.").arg(QFileInfo(source).fileName()));
    }
    if (!QDir().mkpath(inboxFolder))
        throw ShareError(QStringLiteral("Ostrel's share inbox could not be created."));
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower() + QLatin1Char('.') +
                         inboxExtension(QFileInfo(source));
    const QString target = QDir(inboxFolder).filePath(name);
    // Written whole or not at all, readable by this user only, copied in chunks: the file may be
    // large and may still grow while it is read.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw ShareError(QStringLiteral("Ostrel's share inbox could not be written."));
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qint64 total = 0;
    QByteArray chunk;
    for (;;) {
        chunk = in.read(256 * 1024);
        if (chunk.isEmpty())
            break;
        total += chunk.size();
        if (total > limits.imageBytes) {
            out.cancelWriting();
            out.commit();
            throw ShareError(tooLarge);
        }
        if (out.write(chunk) != chunk.size())
            break;
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        out.commit();
        throw ShareError(QStringLiteral("%1 could not be read.").arg(QFileInfo(source).fileName()));
    }
    if (!out.commit())
        throw ShareError(QStringLiteral("Ostrel's share inbox could not be written."));
    return target;
}

// Text travels trimmed; nothing left is nothing to share.
HandOff handOffText(const QString &scheme, const QString &text, const ShareLimits &limits)
{
    const QString clean = trimmed(text);
    if (clean.isEmpty())
        throw ShareError(QStringLiteral("There is nothing to share."));
    HandOff out{textCaptureURL(scheme, clean), {}};
    if (out.url.toEncoded().size() > limits.urlBytes)
        throw ShareError(QStringLiteral("The text is too long to share with Ostrel."));
    return out;
}

} // namespace

QString shareURLScheme(const std::optional<QString> &configured)
{
    if (configured) {
        QString scheme = *configured;
        while (!scheme.isEmpty() && (scheme.front() == QLatin1Char(' ') || scheme.front() == QLatin1Char('\t')))
            scheme.remove(0, 1);
        while (!scheme.isEmpty() && (scheme.back() == QLatin1Char(' ') || scheme.back() == QLatin1Char('\t')))
            scheme.chop(1);
        if (!scheme.isEmpty())
            return scheme;
    }
    return QStringLiteral("ostrel");
}

QUrl textCaptureURL(const QString &scheme, const QString &text)
{
    return captureURL(scheme, {{QStringLiteral("text"), text}});
}

QUrl imageCaptureURL(const QString &scheme, const QString &fileName, const std::optional<QString> &title)
{
    QList<std::pair<QString, QString>> items{{QStringLiteral("image"), fileName}};
    if (title && !title->isEmpty())
        items.append({QStringLiteral("title"), *title});
    return captureURL(scheme, items);
}

HandOff prepareHandOff(const ShareInput &input, const QString &scheme, const QString &inboxFolder, const ShareLimits &limits)
{
    if (input.items.isEmpty()) {
        if (!input.standardInput)
            throw ShareError(QStringLiteral("There is nothing to share."));
        // Read to the end (a pipe hands its text over in pieces), and no more than could ever
        // be handed over.
        QByteArray bytes;
        while (bytes.size() <= limits.urlBytes) {
            const QByteArray chunk = input.standardInput->read(limits.urlBytes + 1 - bytes.size());
            if (chunk.isEmpty())
                break;
            bytes += chunk;
        }
        if (bytes.size() > limits.urlBytes)
            throw ShareError(QStringLiteral("The text is too long to share with Ostrel."));
        return handOffText(scheme, QString::fromUtf8(bytes), limits);
    }
    // One thing per share: a link before a picture before text, wherever it stands.
    QString chosen = input.items.front();
    for (const QString &item : input.items) {
        const QUrl url(item, QUrl::StrictMode);
        if (url.isValid() && url.scheme().size() > 1 && !url.isLocalFile() && !QFileInfo::exists(item)) {
            chosen = item;
            break;
        }
    }
    const QUrl url(chosen, QUrl::StrictMode);
    const bool link = url.isValid() && url.scheme().size() > 1 && !url.isLocalFile() && !QFileInfo::exists(chosen);
    if (link) {
        // A link's title heads it, two line breaks above it; only a link takes one as text.
        const QString address = QString::fromUtf8(url.toEncoded());
        const bool titled = input.title && !input.title->isEmpty();
        return handOffText(scheme, titled ? *input.title + QStringLiteral("\n\n") + address : address, limits);
    }
    const QString path = url.isLocalFile() ? url.toLocalFile() : chosen;
    const QFileInfo file(path);
    if (!file.exists())
        throw ShareError(QStringLiteral("%1 does not exist.").arg(file.fileName()));
    // Anything but a picture: only its name is handed over, never its content.
    if (!isImage(path))
        return handOffText(scheme, file.fileName(), limits);
    const QString written = copyIntoInbox(path, inboxFolder, limits);
    const QString title = input.title && !input.title->isEmpty() ? *input.title : file.completeBaseName();
    HandOff out{imageCaptureURL(scheme, QFileInfo(written).fileName(), title), written};
    if (out.url.toEncoded().size() > limits.urlBytes) {
        out.url = imageCaptureURL(scheme, QFileInfo(written).fileName(), std::nullopt);
    }
    return out;
}

namespace {
bool forward(const QUrl &url, const QString &socketPath, int timeoutMs, QString *refusal)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(std::min(timeoutMs, 1000)))
        return false;
    // The single-instance message: a launch's arguments as one JSON array on one line, answered
    // "ok". The app reads them as a command line, so the first is the program's name.
    QByteArray message = QJsonDocument(QJsonArray{QStringLiteral("ostrel-share"), QString::fromUtf8(url.toEncoded())})
                             .toJson(QJsonDocument::Compact);
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    // "refused " and why, when the program did not take the capture (a full queue, editing blocked).
    const QByteArray answer = socket.readLine().trimmed();
    if (answer.startsWith("refused ")) {
        if (refusal)
            *refusal = QString::fromUtf8(answer.mid(8));
        return true;
    }
    return answer == "ok";
}
} // namespace

bool deliverToApp(const QUrl &url, const QString &socketPath, const std::function<bool()> &startApp, int timeoutMs,
                  QString *refusal)
{
    if (forward(url, socketPath, timeoutMs, refusal))
        return true;
    if (!startApp || !startApp())
        return false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (forward(url, socketPath, int(std::max<qint64>(500, timeoutMs - timer.elapsed())), refusal))
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace ostrel::share
