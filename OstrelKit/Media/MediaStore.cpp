/*
 * Keeps attachment files under random names and reads references to them back into those names.
 * Writing makes up a name and returns it; reading and removing accept only names that pass
 * isValidName, since a name may come from a document. The reference helpers at the end work on
 * text alone and never look at the disk. The folder is created on demand by each operation that
 * needs it.
 */
#include "OstrelKit/Media/MediaStore.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Media/MediaFolder.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QUrl>


namespace ostrel {

FileRemoveError::FileRemoveError(const QString &reason) : std::runtime_error(reason.toStdString()) {}

namespace MediaStore {
namespace {

// Only the default name is stored at start-up; the support folder is looked up at the first use.
MediaFolder::Setting folderSetting(QStringLiteral("PendingMedia"));

} // namespace

QString scheme()
{
    return QStringLiteral("ostrel-media");
}

MediaFolder::Setting &folder()
{
    return folderSetting;
}

// The result is a plain file system path, not a URL, and asking for it creates the folder. The
// name is not checked here.
QString fileURL(const QString &name)
{
    return QDir(folder().ensure()).filePath(name);
}

std::optional<QString> write(const QByteArray &data, MediaKind kind)
{
    // The extension follows from the kind, not from the bytes, so audio is stored as ".m4a"
    // whatever its format. The name is lower case, which suits its later use as the host of a URL,
    // since QUrl lower-cases hosts.
    const QString name = Uuid::random().lowercaseString() + QLatin1Char('.') + MediaKinds::fileExtension(kind);
    try {
        writeFileAtomically(QDir(folder().ensure()).filePath(name), data, 0600);
    } catch (const FileWriteError &error) {
        FailureScope::shared().report(FailureOperation::mediaWrite, error);
        qCCritical(Log::app(), "MediaStore write failed: %s", qUtf8Printable(error.reason));
        return std::nullopt;
    }
    return name;
}

std::optional<File> read(const QString &name)
{
    if (!isValidName(name))
        return std::nullopt;
    File file;
    // The folder check comes on top of the name check: a valid name can still be a symbolic link
    // that leads elsewhere.
    if (!MediaFolder::readContained(folder().ensure(), name, file.data))
        return std::nullopt;
    file.mime = MediaFolder::mimeTypeForFileName(name, QStringLiteral("application/octet-stream"));
    return file;
}

void remove(const QString &name)
{
    if (!isValidName(name))
        return;
    QFile file(QDir(folder().ensure()).filePath(name));
    // A file that is already gone also counts as a failure and throws.
    if (!file.remove())
        throw FileRemoveError(file.errorString());
}

bool isValidName(const QString &name)
{
    if (name.isEmpty() || name.size() > 80)
        return false;
    if (name.startsWith(QLatin1Char('.')))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return false;
    // Exactly one stem and one extension are wanted: "a.pdf" has two pieces and goes on,
    // "a.tar.gz" has three and is refused. A name from write is 40 characters long, a UUID of 36
    // and ".pdf" or ".m4a", well under the limit of 80.
    const QStringList pieces = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() != 2 || pieces[0].isEmpty() || pieces[1].isEmpty())
        return false;
    for (const QChar c : name.toLower()) {
        const ushort u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.';
        if (!allowed)
            return false;
    }
    return true;
}

// Knows the same eight extensions as MediaKinds::fromFileExtension, and like it treats "mp4" as
// audio.
std::optional<QString> mimeType(const QString &extension)
{
    const QString ext = extension.toLower();
    if (ext == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    if (ext == QLatin1String("m4a") || ext == QLatin1String("mp4"))
        return QStringLiteral("audio/mp4");
    if (ext == QLatin1String("mp3"))
        return QStringLiteral("audio/mpeg");
    if (ext == QLatin1String("wav"))
        return QStringLiteral("audio/wav");
    if (ext == QLatin1String("aac"))
        return QStringLiteral("audio/aac");
    if (ext == QLatin1String("flac"))
        return QStringLiteral("audio/flac");
    if (ext == QLatin1String("ogg"))
        return QStringLiteral("audio/ogg");
    return std::nullopt;
}

} // namespace MediaStore

namespace MediaRefs {

std::optional<MediaKind> kind(const QString &reference)
{
    // The query goes first, so that a dot inside it cannot pass for the extension: "a.pdf?v=1.mp3"
    // is a PDF.
    const QStringList pieces = reference.split(QLatin1Char('?'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    const QStringList dotted = pieces.first().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (dotted.isEmpty() || dotted.last().isEmpty())
        return std::nullopt;
    return MediaKinds::fromFileExtension(dotted.last());
}

std::optional<QString> localName(const QString &reference)
{
    const QUrl url(reference, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != MediaStore::scheme())
        return std::nullopt;
    // The name sits in the host position, so even a trailing slash makes a path and is refused.
    if (!url.path().isEmpty())
        return std::nullopt;
    // The host is decoded before it is judged, so an encoded slash or dot meets the same rules as
    // a plain one.
    const std::optional<QString> host = MediaFolder::decodedHost(url);
    if (!host || !MediaStore::isValidName(*host))
        return std::nullopt;
    return host;
}

// Looks only at the prefix, in any letter case; what follows may still be an invalid reference.
bool isAppSchemeURL(const QString &text)
{
    const QString lower = text.toLower();
    return lower.startsWith(QLatin1String("ostrel-media://")) || lower.startsWith(QLatin1String("ostrel-remote://"))
        || lower.startsWith(QLatin1String("ostrel-image://"));
}

} // namespace MediaRefs
} // namespace ostrel
