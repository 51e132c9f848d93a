#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include "OstrelKit/Media/MediaKind.h"
#include <optional>
#include <vector>

class QMimeData;

namespace ostrel {

// What a paste or a drop carries, item by item: a file, a web address, image data by type
// ("image/png", "image/tiff", "image/jpeg"), or a PDF or audio handed over as data, by type.
// A drag of one address with data beside it is one item: the data stands for that address.
struct EditorDropItem {
    std::optional<QUrl> fileURL;
    std::optional<QUrl> webURL;
    QMap<QString, QByteArray> data;
    QMap<QString, QByteArray> media;
    QStringList types;
};

struct EditorDropContents {
    std::vector<EditorDropItem> items;

    static EditorDropContents from(const QMimeData *mime);
    // The kind of a type's preferred file extension ("application/pdf": pdf); none for others.
    static std::optional<MediaKind> mediaKindOfType(const QString &type);
    // Every type of every item, joined by ",".
    QString typesText() const;
};

} // namespace ostrel
