/*
 * Keeps images as files whose names carry all there is to know: a random id and an extension
 * detected from the bytes. save() makes both parts, load() finds a file again from the id alone by
 * listing the folder, and remove() needs both. The folder is asked for anew on each call, and no
 * list of images is held in memory.
 */
#include "OstrelKit/Media/ImageStore.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Media/MediaFolder.h"
#include "OstrelKit/Media/MediaStore.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>


namespace ostrel::ImageStore {
namespace {

MediaFolder::Setting folderSetting(QStringLiteral("PendingImages"));

// Judges content alone. For unknown bytes Qt returns a valid general type, so callers must also
// test for "image/".
QMimeType detectedType(const QByteArray &data)
{
    static const QMimeDatabase database;
    return database.mimeTypeForData(data);
}

} // namespace

QString scheme()
{
    return QStringLiteral("ostrel-image");
}

MediaFolder::Setting &folder()
{
    return folderSetting;
}

std::optional<Saved> save(const QByteArray &data)
{
    // The bytes are not checked here: data that is no image is stored too, under "png". Callers
    // that want images only have to ask isImage() first.
    Saved saved{Uuid::random().lowercaseString(), fileExtension(data)};
    try {
        // Mode 0600 lets only the owner read and write the file.
        writeFileAtomically(fileURL(saved.id, saved.ext), data, 0600);
    } catch (const FileWriteError &error) {
        FailureScope::shared().report(FailureOperation::mediaWrite, error);
        qCCritical(Log::app(), "ImageStore write failed: %s", qUtf8Printable(error.reason));
        return std::nullopt;
    }
    return saved;
}

// The result is a file path, not a URL, with id and ext joined as given. The folder is ensured on
// the way.
QString fileURL(const QString &id, const QString &ext)
{
    return QDir(folder().ensure()).filePath(id + QLatin1Char('.') + ext);
}

std::optional<Image> load(const QString &id)
{
    if (!isImageID(id))
        return std::nullopt;
    const QString dir = folder().ensure();
    // A reference does not name the extension, so the folder has to be searched.
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names) {
        // completeBaseName() cuts at the last dot only, so "<id>.png" matches but "<id>.a.png"
        // does not.
        if (QFileInfo(name).completeBaseName() != id)
            continue;
        Image image;
        if (!MediaFolder::readContained(dir, name, image.data))
            return std::nullopt;
        image.mime = MediaFolder::mimeTypeForFileName(name, QStringLiteral("image/png"));
        return image;
    }
    return std::nullopt;
}

void remove(const QString &id, const QString &ext)
{
    const QString name = id + QLatin1Char('.') + ext;
    // The name is checked before it becomes a path. The dot test also refuses an empty id, which
    // would give ".png".
    if (!MediaFolder::isPlainFileName(name) || name.startsWith(QLatin1Char('.')))
        throw FileRemoveError(QStringLiteral("not a stored image name"));
    QFile file(QDir(folder().ensure()).filePath(name));
    if (!file.remove())
        throw FileRemoveError(file.errorString());
}

bool isImage(const QByteArray &data)
{
    if (data.isEmpty())
        return false;
    const QMimeType type = detectedType(data);
    return type.isValid() && type.name().startsWith(QLatin1String("image/"));
}

QString fileExtension(const QByteArray &data)
{
    const QMimeType type = detectedType(data);
    if (!type.isValid() || !type.name().startsWith(QLatin1String("image/")))
        return QStringLiteral("png");
    // The platform's type table names JPEG files "jpeg", which the stored names keep.
    if (type.name() == QLatin1String("image/jpeg"))
        return QStringLiteral("jpeg");
    const QString suffix = type.preferredSuffix();
    // A suffix with a dot in it would make a file load() cannot find, as its base name would be
    // longer than the id. Such a suffix falls back to "png".
    return MediaFolder::isPlainFileName(suffix) && !suffix.contains(QLatin1Char('.')) ? suffix.toLower()
                                                                                       : QStringLiteral("png");
}

// Parsing alone is not enough: the text must equal the lower-case form, since load() compares it
// with file names case by case.
bool isImageID(const QString &text)
{
    const std::optional<Uuid> parsed = Uuid::parse(text);
    return parsed && parsed->lowercaseString() == text;
}

} // namespace ostrel::ImageStore
