#include "Ostrel/Editor/EditorDropContents.h"

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtGui/QImage>

namespace ostrel {

EditorDropContents EditorDropContents::from(const QMimeData *mime)
{
    EditorDropContents board;
    if (!mime)
        return board;
    for (const QUrl &url : mime->urls()) {
        EditorDropItem item;
        if (url.isLocalFile()) {
            item.fileURL = url;
            item.types << QStringLiteral("public.file-url");
        } else {
            item.webURL = url;
            item.types << QStringLiteral("public.url");
        }
        board.items.push_back(item);
    }
    EditorDropItem images;
    for (const QString &type : {QStringLiteral("image/png"), QStringLiteral("image/tiff"), QStringLiteral("image/jpeg")}) {
        if (mime->hasFormat(type))
            images.data.insert(type, mime->data(type));
    }
    if (images.data.isEmpty() && mime->hasImage()) {
        // An image handed over as a picture only: PNG is what the store keeps.
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.isNull() && image.save(&buffer, "PNG"))
            images.data.insert(QStringLiteral("image/png"), png);
    }
    if (!images.data.isEmpty()) {
        images.types = images.data.keys();
        board.items.push_back(images);
    }
    if (board.items.empty() && !mime->formats().isEmpty()) {
        EditorDropItem other;
        other.types = mime->formats();
        board.items.push_back(other);
    }
    return board;
}

QString EditorDropContents::typesText() const
{
    QStringList all;
    for (const auto &item : items)
        all << item.types;
    return all.join(QLatin1Char(','));
}

} // namespace ostrel
