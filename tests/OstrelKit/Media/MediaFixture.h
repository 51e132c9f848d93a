#pragma once

#include "OstrelKit/Media/ImageStore.h"
#include "OstrelKit/Media/MediaStore.h"
#include "OstrelKit/Media/RemoteImageCache.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

namespace ostrel::test {

// A PNG of 1 x 1 pixel (content sniffing needs the real signature).
inline QByteArray tinyPNG()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
}

// The three stores pointed at folders of a fresh temp folder.
struct MediaFolders {
    TempFolder temp;
    QString images = temp.file(QStringLiteral("PendingImages"));
    QString media = temp.file(QStringLiteral("PendingMedia"));
    QString remote = temp.file(QStringLiteral("RemoteImageCache"));

    MediaFolders()
    {
        ImageStore::folder().set(images);
        MediaStore::folder().set(media);
        RemoteImageCache::setDirectory(remote);
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

} // namespace ostrel::test
