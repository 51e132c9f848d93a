#include "OstrelKit/Media/RemoteImageCache.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Paths.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace ostrel {

RemoteImageCache::RemoteImageCache(QString folder) : m_folder(std::move(folder)) {}

RemoteImageCache RemoteImageCache::standard()
{
    return RemoteImageCache(QDir(Paths::supportFolder()).filePath(QStringLiteral("RemoteImageCache")));
}

QString RemoteImageCache::fileName(const QString &key)
{
    QString name = key;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name;
}

QString RemoteImageCache::filePath(const QString &key) const
{
    const QString name = fileName(key);
    // With every "/" gone the name is one path component; these are the ones that still leave
    // the folder (or name it).
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
        return {};
    return m_folder + QLatin1Char('/') + name;
}

QString RemoteImageCache::mediaType(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (ext == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (ext == QLatin1String("heic"))
        return QStringLiteral("image/heic");
    if (ext == QLatin1String("svg"))
        return QStringLiteral("image/svg+xml");
    return QStringLiteral("image/png");
}

std::optional<RemoteImageCache::Entry> RemoteImageCache::read(const QString &key) const
{
    const QString path = filePath(key);
    if (path.isEmpty())
        return std::nullopt;
    QByteArray data;
    if (!readWholeFile(path, data))
        return std::nullopt;
    return Entry{std::move(data), mediaType(path)};
}

void RemoteImageCache::markUsed(const QString &key) const
{
    const QString path = filePath(key);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

bool RemoteImageCache::store(const QString &key, const QByteArray &data) const
{
    const QString path = filePath(key);
    if (path.isEmpty() || !QDir().mkpath(m_folder))
        return false;
    try {
        writeFileAtomically(path, data, 0600);
    } catch (const FileWriteError &) {
        return false;
    }
    return true;
}

} // namespace ostrel
