/*
 * Keeps the notes typed for a desktop-calendar event in a file whose name is derived from server,
 * account and event, so the same three values lead back to the same file without an index.
 * Reading, writing and removing all find the file through filePath, while counting lists the
 * folder by the account's name prefix. The store holds no cache or open file, so each call sees
 * what is on disk. An event without a localEventID never reaches the disk.
 */
#include "OstrelKit/Meetings/LocalMeetingPreparationStore.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "OstrelKit/Saves/PreparationStore.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>

#include <sys/stat.h>

namespace ostrel {

PreparationUnavailable::PreparationUnavailable()
    : std::runtime_error(Strings::CaptureSelection::thisMeetingIsNoLonger().toStdString())
{
}

PreparationUnreadable::PreparationUnreadable(const QString &path)
    : std::runtime_error("preparation notes file does not read: " + QFileInfo(path).fileName().toStdString())
{
}

QStringList hexPairs(const QByteArray &digest)
{
    QStringList pairs;
    pairs.reserve(digest.size());
    // The cast matters where char is signed: byte 0xff would otherwise be widened to -1 and
    // printed as "ffffffff" instead of "ff".
    for (char byte : digest)
        pairs.append(QString::asprintf("%02x", static_cast<unsigned char>(byte)));
    return pairs;
}

namespace {

// The stored text, or nullopt when the file is there but will not read as UTF-8.
std::optional<QString> readText(const QString &path)
{
    QByteArray bytes;
    if (!readWholeFile(path, bytes))
        return std::nullopt;
    // Stateless makes a sequence cut off at the end of the file an error; otherwise the decoder
    // would hold it back for a next call. The conversion runs when the result is assigned to the
    // QString, so hasError() must be asked after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

LocalMeetingPreparationStore LocalMeetingPreparationStore::standard(const std::optional<QString> &directory, const QString &server)
{
    return LocalMeetingPreparationStore{directory ? *directory : Paths::supportFolder() + QStringLiteral("/local-meeting-preparation"),
                                        server};
}

QString LocalMeetingPreparationStore::fileStem(const UpcomingEvent &event, const QString &account) const
{
    // Hashing gives a name of fixed length and plain characters, whatever the event's id contains.
    // Changing the hash or the key would leave existing notes unfound.
    const QByteArray digest = QCryptographicHash::hash(event.id().toUtf8(), QCryptographicHash::Sha256);
    return WorkSessionScope::key(server, account) + QLatin1Char('-') + hexPairs(digest).join(QString());
}

QString LocalMeetingPreparationStore::filePath(const UpcomingEvent &event, const QString &account) const
{
    return directory + QLatin1Char('/') + fileStem(event, account) + QStringLiteral(".md");
}

bool LocalMeetingPreparationStore::remove(const UpcomingEvent &event, const QString &account) const
{
    if (!event.localEventID)
        return true;
    const QString path = filePath(event, account);
    return !QFile::exists(path) || QFile::remove(path);
}

QString LocalMeetingPreparationStore::read(const UpcomingEvent &event, const QString &account) const
{
    if (!event.localEventID)
        return {};
    const QString path = filePath(event, account);
    // Asked separately so that "nothing stored" gives empty text, while a file that is there but
    // fails to read throws.
    if (!QFileInfo::exists(path))
        return {};
    std::optional<QString> text = readText(path);
    if (!text)
        throw PreparationUnreadable(path);
    return *text;
}

QCoro::Task<QString> LocalMeetingPreparationStore::readAsync(UpcomingEvent event, QString account) const
{
    // Small whole-file reads stay on the main thread; the copy keeps the store alive across the await.
    const LocalMeetingPreparationStore store = *this;
    // Nothing is awaited, so the read is done before the task is returned; a PreparationUnreadable
    // surfaces when the caller awaits it.
    co_return store.read(event, account);
}

void LocalMeetingPreparationStore::write(const QString &body, const UpcomingEvent &event, const QString &account) const
{
    // Only writing refuses an event in conflict; read() and remove() still reach its file.
    if (!event.localEventID || event.identityResolution == QLatin1String("conflict"))
        throw PreparationUnavailable();
    const QString path = filePath(event, account);
    const bool exists = QFileInfo::exists(path);
    if (!PreparationContent::hasVisibleText(body) && !exists)
        return;
    if (!QFileInfo(directory).isDir()) {
        if (!QDir().mkpath(directory))
            throw FileWriteError(directory, QStringLiteral("cannot make the folder"));
        ::chmod(QFile::encodeName(directory).constData(), 0700);
    }
    // What an unreadable file holds is not ours to drop: it goes aside, and a failure to move it
    // refuses the write.
    if (exists && !readText(path) && keepFileAside(path).isEmpty())
        throw FileWriteError(path, QStringLiteral("an unreadable file could not be moved aside"));
    // Reached with a blank body only when a file exists, so clearing the notes really empties
    // them.
    writeFileAtomically(path, body.toUtf8(), 0600);
}

int LocalMeetingPreparationStore::countWithText(const QString &account) const
{
    // The closing hyphen ends the key, so the pattern matches this server and account only. A
    // missing folder lists no names and gives 0.
    const QString prefix = WorkSessionScope::key(server, account) + QLatin1Char('-');
    int count = 0;
    const QStringList names = QDir(directory).entryList({prefix + QStringLiteral("*.md")}, QDir::Files);
    for (const QString &name : names) {
        const std::optional<QString> text = readText(directory + QLatin1Char('/') + name);
        if (!text || PreparationContent::hasVisibleText(*text))
            ++count;
    }
    return count;
}

} // namespace ostrel
