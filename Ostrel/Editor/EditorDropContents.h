#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <optional>
#include <vector>

class QMimeData;

namespace ostrel {

// What a paste or a drop carries, item by item: a file, a web address, or image data by type
// ("image/png", "image/tiff", "image/jpeg").
struct EditorDropItem {
    std::optional<QUrl> fileURL;
    std::optional<QUrl> webURL;
    QMap<QString, QByteArray> data;
    QStringList types;
};

struct EditorDropContents {
    std::vector<EditorDropItem> items;

    static EditorDropContents from(const QMimeData *mime);
    // Every type of every item, joined by ",".
    QString typesText() const;
};

} // namespace ostrel
