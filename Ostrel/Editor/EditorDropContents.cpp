/*
 * Turns clipboard or drag data into a list of items in three passes: addresses first, then image
 * bytes and other media bytes, and last a fallback that only names the formats. The order matters,
 * because the byte pass looks at how many address items exist to decide whether its data joins one
 * of them or forms an item of its own. Null data gives an empty list.
 */
#include "Ostrel/Editor/EditorDropContents.h"

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtCore/QMimeDatabase>
#include <QtGui/QImage>

namespace ostrel {

std::optional<MediaKind> EditorDropContents::mediaKindOfType(const QString &type)
{
    // The lookup goes from type to preferred suffix to kind, so a type unknown to the MIME
    // database, or one without a suffix, has none.
    const QMimeType known = QMimeDatabase().mimeTypeForName(type);
    if (!known.isValid() || known.preferredSuffix().isEmpty())
        return std::nullopt;
    return MediaKinds::fromFileExtension(known.preferredSuffix());
}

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
    EditorDropItem carried;
    for (const QString &type : {QStringLiteral("image/png"), QStringLiteral("image/tiff"), QStringLiteral("image/jpeg")}) {
        if (mime->hasFormat(type))
            carried.data.insert(type, mime->data(type));
    }
    // Reached only when none of the three encoded formats is offered, so original bytes are
    // preferred to a re-encoded picture.
    if (carried.data.isEmpty() && mime->hasImage()) {
        // An image handed over as a picture only: PNG is what the store keeps.
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.isNull() && image.save(&buffer, "PNG"))
            carried.data.insert(QStringLiteral("image/png"), png);
    }
    for (const QString &type : mime->formats()) {
        if (mediaKindOfType(type))
            carried.media.insert(type, mime->data(type));
    }
    if (!carried.data.isEmpty() || !carried.media.isEmpty()) {
        carried.types = carried.data.keys() + carried.media.keys();
        // A browser's drag of one picture gives its address and its bytes: one item, not two
        // insertions of the same picture.
        if (board.items.size() == 1) {
            // One address with image bytes gives one item; two addresses with the same bytes give
            // three, as the bytes cannot be matched to either. A single local file is merged in
            // the same way.
            EditorDropItem &only = board.items.front();
            only.data = carried.data;
            only.media = carried.media;
            only.types += carried.types;
        } else {
            board.items.push_back(carried);
        }
    }
    // Content with neither an address nor usable bytes still yields one item, so typesText() can
    // report what was offered.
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
